// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <vector>

namespace pruvel
{

// Bounds on what is played and recorded: a sound plays at most this long (a longer file stops
// there) and a recording stops by itself when it reaches it. Files above this rate are refused.
inline constexpr int kMaxSoundSeconds = 600;
inline constexpr int kMaxSampleRate = 192000;
// Files with more channels are mixed down to mono as they are read.
inline constexpr int kMaxChannels = 2;

// How many frames the sound code reads, writes and copies at a time.
inline constexpr qint64 kBlockFrames = 4096;

// What a new recording asks the microphone for; speech needs no more.
inline constexpr int kRecordRate = 44100;
inline constexpr int kRecordChannels = 1;

// A sound read whole into memory (tests and the fuzzer; the device streams): interleaved
// frames in [-1, 1].
struct Sound {
    std::vector<float> samples;
    int rate = kRecordRate;
    int channels = kRecordChannels;

    qint64 frames() const { return channels > 0 ? qint64(samples.size()) / channels : 0; }
    bool isEmpty() const { return samples.empty(); }
    qint64 maxFrames() const { return qint64(kMaxSoundSeconds) * rate; }
};

} // namespace pruvel
