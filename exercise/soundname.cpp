// SPDX-License-Identifier: GPL-3.0-or-later
#include "soundname.h"

#include "exercisefile.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace pruvel
{

// n=3 gives "3.wav" and n=8 gives "81.wav". Out of range (0, 11, negative) gives empty, which
// sentenceSoundPath() passes on.
QString sentenceSoundSuffix(int n)
{
    if (n < 1 || n > kSentences)
        return {};
    return n == 8 ? QStringLiteral("81.wav") : QString::number(n) + QStringLiteral(".wav");
}

QString sentenceSoundPath(const QString &exercisePath, int n)
{
    const QString suffix = sentenceSoundSuffix(n);
    if (exercisePath.size() < 4 || suffix.isEmpty())
        return {};
    // "/d/lesson.pvl" with n=3 gives "/d/lesson3.wav".
    return exercisePath.left(exercisePath.size() - 4) + suffix;
}

int sentenceOfSoundPath(const QString &exercisePath, const QString &soundPath)
{
    // An empty sound path returns 0 without comparing.
    for (int n = 1; n <= kSentences && !soundPath.isEmpty(); ++n)
        if (soundPath == sentenceSoundPath(exercisePath, n))
            return n;
    return 0;
}

bool isSentenceSoundPath(const QString &path)
{
    // The alternation lists exactly the endings sentenceSoundSuffix() makes, so "8.wav" never
    // matches. \z anchors at the very end, while any prefix is allowed.
    static const QRegularExpression pattern(QStringLiteral("(?:[1-79]|81|10)\\.wav\\z"));
    return pattern.match(path).hasMatch();
}

bool isBesideExercise(const QString &soundPath, const QString &exercisePath)
{
    if (soundPath.isEmpty() || exercisePath.isEmpty())
        return false;
    // Folders are compared as absolute paths, so a relative path and an absolute one to the same
    // folder still match.
    return QFileInfo(soundPath).absolutePath() == QFileInfo(exercisePath).absolutePath();
}

} // namespace pruvel
