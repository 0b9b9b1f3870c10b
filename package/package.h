// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercisefile.h"
#include "outcome.h"

#include <QByteArray>
#include <QString>

namespace pruvel
{

// A package is a zip file (*.pvz) holding at its root one exercise file and the recordings
// named after it by the usual rule; other entries are ignored. These limits keep a wrong or
// hostile package harmless: whatever it claims, opening one writes at most kMaxPackageBytes.
constexpr qint64 kMaxPackageEntryBytes = 20 * 1024 * 1024;
constexpr qint64 kMaxPackageBytes = 200 * 1024 * 1024;
constexpr int kMaxPackageEntries = 64;
// Unpacked bytes per packed byte; more is how a small file hides a huge one.
constexpr int kMaxPackageRatio = 100;

// True when the path names a package rather than an exercise: it ends in ".pvz", in any case.
bool isPackagePath(const QString &path);

// Checks every entry of the package and, when all are harmless, writes its exercise and the
// recordings that exercise names into `folder` (which must exist and hold nothing of the same
// names); gives the full path of the exercise file written there. A package with no exercise or
// several, an entry that would leave the folder (a "..", an absolute path, a link), that is
// encrypted, too large or too compressed, or too many entries, is refused whole; on failure nothing
// it wrote is left in the folder.
Result<QString> unpackPackage(const QString &package, const QString &folder);
// The same, from the package's bytes in memory.
Result<QString> unpackPackageBytes(const QByteArray &bytes, const QString &folder);

// Writes a package of the exercise file `exercise` and each of its recordings present beside
// it, under the names they have there, to `target`, atomically: either the whole new package
// replaces the earlier file, or that stays as it was and the reason says why. With
// MoveToTrash the earlier file goes to the desktop's trash once the new one is complete.
// The entries are stored uncompressed (recordings hardly shrink), so every package written
// here opens again within the limits above, which writing checks too.
Outcome writePackage(const QString &target, const QString &exercise,
                     EarlierVersion earlier = EarlierVersion::Replace);

// The lines of the exercise inside a package, read as from a loose file; no lines (linesRead
// 0) when the package cannot be opened.
ExerciseRead readPackageExercise(const QString &package);

// The red arrow's type list (exercises and packages) and the blue arrow's (either kind), in
// the file dialog's "description|pattern" form.
QString exerciseOpenFilter();
QString exerciseSaveFilter();

// Asked before another opening would drop recordings of the open package that were kept or
// deleted since it was saved; its answers are openAnywayAnswer() and a way back.
QString unsavedPackageQuestion(const QString &package);
QString openAnywayAnswer();

// The message that tells why a package could not be opened.
QString packageNotOpenedMessage(const QString &package, const QString &reason);

} // namespace pruvel
