#pragma once

#include "sound.h"

#include <QString>

namespace pruvel
{

enum class LoadResult { Loaded, Missing, Failed };

// Reads any sound file libsndfile knows. Missing: no file at the path, sound left empty.
// Failed: the file is there but cannot be used (not audio, corrupt, truncated, too long);
// sound left empty and error says why.
LoadResult loadSound(const QString &path, Sound &sound, QString &error);

// Writes the sound as a 16-bit PCM mono WAV (other channel counts are mixed down) at its
// rate. The file appears complete or not at all: it is written beside the target and then
// renamed over it, so a failure keeps whatever was there before.
bool saveSound(const QString &path, const Sound &sound, QString &error);

} // namespace pruvel
