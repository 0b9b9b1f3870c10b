// SPDX-License-Identifier: GPL-3.0-or-later
// The sound file loader on arbitrary bytes: it either loads a sound that the window can play
// and that saves and loads back the same, or refuses with a reason and an empty sound.
#include "fuzzcheck.h"
#include "seeds.h"
#include "soundfile.h"

#include <cmath>
#include <cstdint>

using namespace pruvel;

int pruvel::fuzz::writeSeeds(const QString &dir)
{
    return writeSoundSeeds(dir);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The window only ever loads names ending in .wav.
    const QString path = fuzz::writeScratch(QStringLiteral("input.wav"), data, size);
    const Result<std::optional<Sound>> loaded = loadSound(path);
    if (!loaded.ok()) {
        FUZZ_CHECK(!loaded.value());
        FUZZ_CHECK(!loaded.reason().isEmpty());
        return 0;
    }
    FUZZ_CHECK(loaded.value().has_value());
    const Sound &sound = *loaded.value();

    FUZZ_CHECK(sound.channels >= 1 && sound.channels <= kMaxChannels);
    FUZZ_CHECK(sound.rate >= 1 && sound.rate <= kMaxSampleRate);
    FUZZ_CHECK(sound.samples.size() % size_t(sound.channels) == 0);
    FUZZ_CHECK(sound.frames() <= sound.maxFrames());
    for (float s : sound.samples)
        FUZZ_CHECK(std::isfinite(s) && s >= -1.0f && s <= 1.0f);

    const QString copy = fuzz::scratchPath(QStringLiteral("copy.wav"));
    FUZZ_CHECK(saveSound(copy, sound).ok());
    const Result<std::optional<Sound>> loadedBack = loadSound(copy);
    FUZZ_CHECK(loadedBack.ok() && loadedBack.value());
    const Sound &back = *loadedBack.value();
    FUZZ_CHECK(back.channels == 1);
    FUZZ_CHECK(back.rate == sound.rate);
    FUZZ_CHECK(back.frames() == sound.frames());
    // Saved as 16-bit mono: the channels' mean, within a step of the 16-bit scale.
    for (qint64 f = 0; f < sound.frames(); ++f) {
        float mix = 0;
        for (int c = 0; c < sound.channels; ++c)
            mix += sound.samples[size_t(f * sound.channels + c)];
        mix /= float(sound.channels);
        FUZZ_CHECK(std::fabs(back.samples[size_t(f)] - mix) <= 2.0f / 32768);
    }
    return 0;
}
