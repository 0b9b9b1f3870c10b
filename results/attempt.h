// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercisefile.h"
#include "wordcheck.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace pruvel
{

// What one sentence took in one attempt, as it is recorded.
struct SentenceRecord {
    int listens = 0;
    int slowListens = 0;
    int peeks = 0;
    int wordChecks = 0;
    bool locked = false;
    double secondsToLock = 0; // from the attempt's start; meaningful only when locked
    QStringList missedWords;  // the pupil's words that word checks marked, each once

    int helps() const { return listens + slowListens + peeks + wordChecks; }
};

// One attempt at an exercise, everything a record holds.
struct Attempt {
    ExerciseLines lines; // the title, then the ten sentences (empty: no sentence)
    QString pupil;
    QString machine;
    QString login;
    QDateTime start; // UTC
    QDateTime end;   // UTC
    int grade = 0;   // 0..10, as the grade line showed it
    bool completed = false;
    std::array<SentenceRecord, kSentences> sentences{};
};

// How an attempt ends.
enum class AttemptEnd {
    Completed, // every sentence locked
    Left,      // another exercise opened, the red arrow, the window closed
};

// At most this many marked words are kept per sentence and attempt, each at most this long:
// a record stays small whatever the pupil types.
constexpr int kMaxMissedWords = 20;
constexpr int kMaxMissedWordLength = 64;

// The words of `answer` that `marks` mark as wrong or extra, blanks trimmed; a mark of blanks
// only and a missing-word mark name no word.
QStringList markedWords(const QString &answer, const QVector<WordMark> &marks);

// Follows one attempt for its record, with no clock of its own: the window passes the times.
// An attempt is recorded at most once: when it is completed, or when it is left after at least
// one help or one lock.
class AttemptLog
{
  public:
    // A new attempt at the exercise whose lines are `lines`.
    void begin(const ExerciseLines &lines, const QDateTime &startUtc);
    // No attempt is followed any more (nothing to record, e.g. no name was given).
    void stop() { m_active = false; }
    bool active() const { return m_active; }

    // Sentence n (1..10) locked at `at`.
    void locked(int n, const QDateTime &at);
    // A word check of sentence n marked these words.
    void wordsMarked(int n, const QStringList &words);

    // The attempt ends this way with these counts (listens, slow listens, peeks, word checks
    // of each sentence filled in by the caller) and grade; returns the attempt to record, or
    // nothing when there is none (not followed, already recorded, left untouched).
    std::optional<Attempt> end(AttemptEnd how, std::array<SentenceRecord, kSentences> counts,
                               int grade, const QDateTime &atUtc);

  private:
    Attempt m_attempt;
    bool m_active = false;
};

} // namespace pruvel
