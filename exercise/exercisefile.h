#pragma once

#include <QString>

#include <array>

namespace pruvel {

// An exercise file: eleven lines (the title, then sentences 1 to 10), each ended by CR LF.
constexpr int kExerciseLines = 11;
constexpr int kSentences = 10;

// One line keeps at most this many bytes; the rest of an over-long line is skipped.
constexpr qint64 kMaxLineBytes = 64 * 1024;
// Nothing past this many bytes of a file is ever read, whatever it holds.
constexpr qint64 kMaxScanBytes = 1024 * 1024;

using ExerciseLines = std::array<QString, kExerciseLines>;

struct ExerciseRead {
    ExerciseLines lines;  // lines that could not be read are empty
    int linesRead = 0;    // 0 when the file could not be opened
};

// Reads the first eleven lines. A line ends at CR or CR LF (a lone LF is kept as text);
// the last line may lack its terminator. Never reads past the eleventh line.
ExerciseRead readExercise(const QString &path);

// True when any of the ten sentence lines holds text.
bool holdsSentences(const ExerciseLines &lines);

// The file's bytes for the given texts: each text in Windows-1252 followed by CR LF.
QByteArray encodeExercise(const ExerciseLines &lines);

// What becomes of the file that a save replaces.
enum class EarlierVersion { Replace, MoveToTrash };

// Writes the file atomically: either the whole new file replaces the old one, or the old
// one (if any) stays exactly as it was and the reason goes to *error. With MoveToTrash the
// old one goes to the desktop's trash once the new one is written, where the desktop has a
// trash for that folder; elsewhere it is replaced.
bool writeExercise(const QString &path, const ExerciseLines &lines, QString *error = nullptr,
                   EarlierVersion earlier = EarlierVersion::Replace);

} // namespace pruvel
