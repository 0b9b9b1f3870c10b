// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace pruvel
{

// The file-name ending of sentence n (1..10). Sentence 8 ends in "81.wav", the name that
// every recording of an eighth sentence has always carried.
QString sentenceSoundSuffix(int n);

// The sound file of sentence n: the exercise path less its last four characters (whatever
// they are), then the suffix. Empty when the path is shorter than four characters, that is
// before any exercise has been opened or saved.
QString sentenceSoundPath(const QString &exercisePath, int n);

// The sentence (1..10) whose sound file, for this exercise, is `soundPath`; 0 when none is.
int sentenceOfSoundPath(const QString &exercisePath, const QString &soundPath);

// True when the path ends the way sentenceSoundPath() ends a name, so that deleting it can
// never remove an exercise or any other file.
bool isSentenceSoundPath(const QString &path);

// True when the sound file is in the exercise's own folder. A name of fewer than four
// characters after its folder ("a.b") forms sound names in the folder above, where keeping
// or deleting a recording would touch files of another exercise.
bool isBesideExercise(const QString &soundPath, const QString &exercisePath);

} // namespace pruvel
