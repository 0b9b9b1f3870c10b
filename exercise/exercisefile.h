// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Saving moves the earlier version to the trash; the window uses the same trash.
#include "outcome.h"
#include "trash.h"

#include <QList>
#include <QString>

#include <array>

namespace pruvel
{

// An exercise file: eleven lines (the title, then sentences 1 to 10), each ended by CR LF.
constexpr int kExerciseLines = 11;
constexpr int kSentences = 10;

// One line keeps at most this many bytes; the rest of an over-long line is skipped.
constexpr qint64 kMaxLineBytes = 64 * 1024;
// Nothing past this many bytes of a file is ever read, whatever it holds.
constexpr qint64 kMaxScanBytes = 1024 * 1024;

using ExerciseLines = std::array<QString, kExerciseLines>;

struct ExerciseRead {
    ExerciseLines lines; // lines that could not be read are empty
    int linesRead = 0;   // 0 when the file could not be opened
};

// Reads the first eleven lines. A line ends at CR or CR LF (a lone LF is kept as text);
// the last line may lack its terminator. Never reads past the eleventh line.
ExerciseRead readExercise(const QString &path);

// The sentences (1..10) that `lines` hold, in order: a sentence is there when its line holds
// text. The rows shown, the help report and a result's record all list sentences by it.
QList<int> sentencesPresent(const ExerciseLines &lines);
// True when any of the ten sentence lines holds text.
bool holdsSentences(const ExerciseLines &lines);

// The file's bytes for the given texts: each text in Windows-1252 followed by CR LF.
QByteArray encodeExercise(const ExerciseLines &lines);

// What becomes of the file that a save replaces.
enum class EarlierVersion { Replace, MoveToTrash };

// True when a box may hold the text as a line of the file: every character has a
// Windows-1252 byte, and there is no CR, LF or TAB (a line break would split the line and shift
// the ones below it; a TAB is nothing a pupil can type, since it moves the focus).
bool fitsExerciseLine(const QString &text);

// What a line keeps of text that reached a box past its validator (a screen reader's or an
// input method's edit): its first line, without TABs and characters Windows-1252 lacks.
QString cleanExerciseLine(const QString &text);

// The text up to its first CR or LF: what a paste or drop of several lines puts in a box.
QString firstLine(const QString &text);

// What a save did with the file it replaced.
struct Written {
    bool trashed = false; // the earlier version went to the desktop's trash
};

// Writes the file atomically: either the whole new file replaces the old one, or the old
// one (if any) stays exactly as it was and the reason says why not. Only when the folder
// refuses new files but the file itself may be written is it written in place; if that write
// fails, the earlier bytes are put back.
// With MoveToTrash the old one goes to the desktop's trash once the new one is written; where
// no trash takes it, nothing is replaced and the reason is trashRefusedReason(). A line that
// fitsExerciseLine() refuses is never written: the file would not read back as it was saved.
Result<Written> writeExercise(const QString &path, const ExerciseLines &lines,
                              EarlierVersion earlier = EarlierVersion::Replace);

} // namespace pruvel
