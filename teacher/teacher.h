#pragma once

#include <QString>

namespace pruvel {

// Teacher mode is on exactly while the code box holds this text, compared whole and exactly.
inline constexpr const char kAccessCode[] = "tutor";

bool isAccessCode(const QString &codeBoxText);

// The message that tells the teacher an exercise could not be saved.
QString saveFailedMessage(const QString &path, const QString &reason);

// The message that tells the teacher a recording could not be kept.
QString recordingNotSavedMessage(const QString &path, const QString &reason);

// What closing the window now would lose, as a question to the teacher; empty when nothing.
QString closeQuestion(bool unsavedExercise, bool unsavedRecording);

} // namespace pruvel
