// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "attempt.h"

#include <QJsonDocument>
#include <QString>

namespace pruvel
{

// The verbs of a record: every sentence locked, or an attempt left before that.
extern const char *const kVerbCompleted;
extern const char *const kVerbTerminated;
// Where this program's own parts of a statement live.
extern const char *const kSentencesExtension;

// An id for the exercise that is the same wherever its file is copied: a URN over the
// SHA-256 of its eleven lines as the file holds them (Windows-1252, CR LF).
QString activityId(const ExerciseLines &lines);

// An ISO 8601 duration to the hundredth of a second: "PT1M5.25S", "PT0S".
QString isoDuration(qint64 msecs);

// The attempt as one xAPI 1.0.3 statement with the given id (a UUID).
QJsonDocument statement(const Attempt &attempt, const QString &statementId);

// A file name for the attempt's record that no other pupil or machine will pick: exercise,
// pupil, UTC time, host and `randomPart`, in letters, digits, '-' and '_' only.
QString recordFileName(const QString &exercisePath, const Attempt &attempt,
                       const QString &randomPart);

} // namespace pruvel
