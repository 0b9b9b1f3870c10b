// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

namespace pruvel
{

// Teacher mode is on exactly while the code box holds this text, compared whole and exactly.
inline constexpr const char kAccessCode[] = "tutor";

bool isAccessCode(const QString &codeBoxText);

// The message that tells the teacher an exercise could not be saved.
QString saveFailedMessage(const QString &path, const QString &reason);

// The message that tells the teacher a recording could not be kept.
QString recordingNotSavedMessage(const QString &path, const QString &reason);

// What closing the window now would lose, as a question to the teacher; empty when nothing.
// Its answers are leaveAnswer() and stayAnswer().
// `unsavedPackage`: recordings of an opened package were kept or deleted since its last save.
QString closeQuestion(bool unsavedExercise, bool unsavedRecording, bool unsavedPackage = false);

// Asked before a listen click or a new exercise would throw away the recording of sentence
// `sentence` (1..10) that was not kept; its answers are keepTakeAnswer(), discardTakeAnswer()
// and cancelAnswer().
QString unkeptTakeQuestion(int sentence);

// Asked before a file that no trash takes is deleted or replaced for good; its answers are
// deleteForGoodAnswer() and cancelAnswer().
QString deleteForGoodQuestion();

// Asked before saving with every sentence box empty over a file that holds sentences; its
// answers are saveAnywayAnswer() and cancelAnswer().
QString emptySaveQuestion(const QString &path);

// Asked before saving over a file when the sentences numbered `numbers` (in order), which the
// file holds, would be saved empty while others are not; same answers.
QString emptiedSentencesQuestion(const QList<int> &numbers);

// The status after a save that moved the earlier version of the file to the trash.
QString earlierVersionTrashedStatus();

// Tells the teacher that an exercise name too short for its recordings to stay in its folder
// keeps "oK" and "h" from acting.
QString shortNameMessage(const QString &exercisePath);

// The answers that the window's questions offer; the last one of each question backs out.
QString leaveAnswer();
QString stayAnswer();
QString keepTakeAnswer();
QString discardTakeAnswer();
QString saveAnywayAnswer();
QString deleteForGoodAnswer();
QString cancelAnswer();

} // namespace pruvel
