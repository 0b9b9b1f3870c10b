// SPDX-License-Identifier: GPL-3.0-or-later
#include "keeptake.h"

#include "fileerror.h"
#include "soundfile.h"

#include <algorithm>
#include <cerrno>
#include <limits>

namespace pruvel
{

namespace
{

// Reads [start, end) of a mono take block by block.
bool readRange(SoundReader &reader, qint64 start, qint64 end,
               const std::function<bool(const float *, qint64)> &to)
{
    return reader.seek(start) && copyBlocks(reader, end - start, to);
}

} // namespace

KeptTake keepLevelled(const QString &take, const TakeLevels &levels, const QString &target,
                      bool inCache)
{
    OpenedSound<SoundReader> opened = SoundReader::open(take);
    if (!opened.ok())
        return {opened.outcome()};
    const std::unique_ptr<SoundReader> reader = sourceOrNull(std::move(opened));
    if (!reader)
        return {Outcome::fromErrno(ENOENT)};
    // The levels describe what was written; a file that says otherwise is not that take.
    if (reader->channels() != 1 || reader->rate() != levels.rate() ||
        reader->frames() != levels.frames())
        return {Outcome::failure(notASoundReason())};
    const int rate = reader->rate();
    TakePlan plan = trimTake(levels);
    if (plan.silent) {
        plan.start = 0;
        plan.end = levels.frames();
    }
    LoudnessMeter kept(rate);
    if (!plan.silent) {
        readRange(*reader, plan.start, plan.end, [&kept](const float *frames, qint64 count) {
            kept.add(frames, count);
            return true;
        });
    }
    setTakeGain(plan, kept.result(), [&] {
        // Rare: so little is kept that only the whole take can be measured.
        LoudnessMeter whole(rate);
        readRange(*reader, 0, levels.frames(), [&whole](const float *frames, qint64 count) {
            whole.add(frames, count);
            return true;
        });
        return whole.result().integrated;
    });

    Result<std::unique_ptr<TakeWriter>> made = TakeWriter::create(target, rate, inCache);
    if (!made.ok())
        return {made.outcome()};
    const std::unique_ptr<TakeWriter> out = std::move(made).value();
    out->setFlushedAtFinish();
    std::vector<float> block;
    const float gain = float(plan.gain);
    Outcome put;
    const bool written =
        readRange(*reader, plan.start, plan.end, [&](const float *frames, qint64 count) {
            block.assign(frames, frames + count);
            for (float &s : block)
                s = std::clamp(s * gain, -1.0f, 1.0f);
            put = out->write(block.data(), count, 1);
            return put.ok();
        });
    // A take cut short on the way (its file shrank, or could not be read back) is not kept
    // either.
    if (!written || out->frames() != plan.end - plan.start)
        return {put.ok() ? Outcome::failure(notASoundReason()) : put};
    if (const Outcome keptAs = out->keepAs(target); !keptAs.ok())
        return {keptAs};
    return {Outcome(), plan, plan.end - plan.start, rate};
}

Result<std::unique_ptr<TakeWriter>> takeFromFile(const QString &path, const QString &target,
                                                 bool inCache)
{
    // Read in this process, behind the header checks: the file is the program's own (the
    // draft voice's), and a worker thread has no decoder process to ask.
    OpenedSound<SoundReader> opened = SoundReader::open(path);
    if (!opened.ok())
        return opened.outcome();
    const std::unique_ptr<SoundReader> source = sourceOrNull(std::move(opened));
    if (!source || source->frames() == 0)
        return Outcome::failure(notASoundReason());
    Result<std::unique_ptr<TakeWriter>> made = TakeWriter::create(target, source->rate(), inCache);
    if (!made.ok())
        return made;
    std::unique_ptr<TakeWriter> take = std::move(made).value();
    const int channels = source->channels();
    Outcome written;
    const bool copied = copyBlocks(*source, qint64(kMaxSoundSeconds) * source->rate(),
                                   [&take, &written, channels](const float *frames, qint64 count) {
                                       written = take->write(frames, count, channels);
                                       return written.ok();
                                   });
    if (!copied)
        return written;
    if (const Outcome finished = take->finish(); !finished.ok())
        return finished;
    if (take->frames() == 0)
        return Outcome::failure(notASoundReason());
    return take;
}

} // namespace pruvel
