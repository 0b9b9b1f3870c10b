// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "takelevel.h"

#include "outcome.h"
#include "soundfile.h"

#include <QMetaType>
#include <QString>

namespace pruvel
{

// What keeping a take came to.
struct KeptTake {
    // Kept, or why not.
    Outcome outcome;
    // The trim and gain it was kept with (silent: kept as recorded).
    TakePlan plan{};
    // Its length as kept, in frames, at rate.
    qint64 frames = 0;
    int rate = 0;
};

// Trims and levels the finished mono take at `take` (whose 10 ms levels were gathered while it
// was written) and puts the result in place of `target`: one streamed pass measures the
// loudness of the part kept, one more writes it, trimmed and levelled, into the file that then
// replaces the target. Memory stays flat whatever the take's length and the take itself is left
// as it is, so that on failure nothing is lost. Blocking and free of any QObject: it is meant
// for a worker thread. inCache as for TakeWriter::create.
KeptTake keepLevelled(const QString &take, const TakeLevels &levels, const QString &target,
                      bool inCache = false);

// Copies the sound file at `path` (channels mixed down, up to the length bound) into a new take
// for `target` (see TakeWriter::create), finished and ready to play. Fails when it is no sound
// that can be played, holds no sound at all, or the take cannot be written. Blocking: for a
// worker thread, as keepLevelled.
Result<std::unique_ptr<TakeWriter>> takeFromFile(const QString &path, const QString &target,
                                                 bool inCache = false);

} // namespace pruvel

Q_DECLARE_METATYPE(pruvel::KeptTake)
