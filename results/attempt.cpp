// SPDX-License-Identifier: GPL-3.0-or-later
#include "attempt.h"

namespace pruvel
{

QStringList markedWords(const QString &answer, const QVector<WordMark> &marks)
{
    QStringList words;
    for (const WordMark &mark : marks) {
        if (mark.kind == WordMark::Kind::Missing)
            continue;
        // Trimming drops blanks the mark took in; a mark of blanks only trims to nothing and is
        // skipped.
        const QString word = answer.mid(mark.start, mark.length).trimmed();
        if (!word.isEmpty())
            words << word;
    }
    return words;
}

void AttemptLog::begin(const ExerciseLines &lines, const QDateTime &startUtc)
{
    // A fresh Attempt clears the locks, times and missed words left by the one before.
    m_attempt = Attempt{};
    m_attempt.lines = lines;
    m_attempt.start = startUtc.toUTC();
    m_active = true;
}

void AttemptLog::locked(int n, const QDateTime &at)
{
    if (!m_active || n < 1 || n > kSentences)
        return;
    SentenceRecord &s = m_attempt.sentences[size_t(n - 1)];
    // Only the first lock counts, so a sentence keeps its first time.
    if (s.locked)
        return;
    s.locked = true;
    // Milliseconds, clamped at 0 when `at` comes before the start, become seconds: 2500 ms gives
    // 2.5.
    s.secondsToLock = std::max<qint64>(0, m_attempt.start.msecsTo(at)) / 1000.0;
}

void AttemptLog::wordsMarked(int n, const QStringList &words)
{
    if (!m_active || n < 1 || n > kSentences)
        return;
    QStringList &kept = m_attempt.sentences[size_t(n - 1)].missedWords;
    for (const QString &word : words) {
        if (kept.size() >= kMaxMissedWords)
            break;
        // Cut before the duplicate test, so two words sharing their first 64 characters are kept
        // once.
        const QString w = word.left(kMaxMissedWordLength);
        if (!kept.contains(w))
            kept << w;
    }
}

std::optional<Attempt> AttemptLog::end(AttemptEnd how,
                                       std::array<SentenceRecord, kSentences> counts, int grade,
                                       const QDateTime &atUtc)
{
    if (!m_active)
        return std::nullopt;
    bool touched = false;
    for (int i = 0; i < kSentences; ++i) {
        SentenceRecord &s = m_attempt.sentences[size_t(i)];
        s.listens = counts[size_t(i)].listens;
        s.slowListens = counts[size_t(i)].slowListens;
        s.peeks = counts[size_t(i)].peeks;
        s.wordChecks = counts[size_t(i)].wordChecks;
        // The caller's counts replace any earlier ones; any lock or help marks the attempt
        // touched.
        touched = touched || s.locked || s.helps() > 0;
    }
    // An exercise opened and left without a help or a lock tells the teacher nothing.
    if (how == AttemptEnd::Left && !touched)
        return std::nullopt;
    // Clearing this makes a later end() return nothing; the untouched Left return above leaves the
    // attempt still followed.
    m_active = false;
    // The grade is held to 0..10 whatever the caller passes.
    m_attempt.grade = std::clamp(grade, 0, 10);
    m_attempt.completed = how == AttemptEnd::Completed;
    m_attempt.end = atUtc.toUTC();
    return m_attempt;
}

} // namespace pruvel
