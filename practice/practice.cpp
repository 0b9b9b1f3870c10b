// SPDX-License-Identifier: GPL-3.0-or-later
#include "practice.h"

#include "grading.h"
#include "soundname.h"

#include <QStringList>

#include <algorithm>

namespace pruvel
{

namespace
{

// Sentence numbers run 1..kSentences; the per-sentence arrays are indexed n - 1.
bool valid(int n)
{
    return n >= 1 && n <= kSentences;
}

// count(1, "mirada", "mirades") gives "1 mirada"; 0 and 3 take the plural, "0 mirades" and "3
// mirades".
QString count(int number, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(number).arg(QString::fromUtf8(number == 1 ? one : many));
}

} // namespace

// Resets the counters, per-sentence helps, marks and checks, but not the sentences or file loaded
// by open().
void Practice::start(bool teacherMode)
{
    m_state.resetCounters();
    m_helps.fill({});
    m_marked.fill(false);
    m_checked.fill(false);
    m_feedbackClosed = false;
    // A teacher who opens an exercise with the code still in its box goes on editing it.
    m_authoring = teacherMode;
    m_unsavedEdits = false;
}

// `lines` is read at 1..kSentences into frase[0..kSentences-1]. The returned rows mark present
// sentences, and frases counts them: three present gives frases 3.
std::array<bool, kSentences> Practice::open(const QString &path, const ExerciseLines &lines)
{
    m_state.fitxer = path;
    for (int n = 1; n <= kSentences; ++n)
        m_state.frase[n - 1] = lines[n];
    std::array<bool, kSentences> rows{};
    const QList<int> present = sentencesPresent();
    for (int n : present)
        rows[n - 1] = true;
    m_state.frases = int(present.size());
    return rows;
}

// Text that does not fit an exercise line comes back cleaned for the box to take, and nothing else
// changes.
BoxChange Practice::textChanged(int n, const QString &text)
{
    BoxChange change;
    if (!valid(n))
        return change;
    // The peek of a sentence read from an odd file is shown as it is.
    if (!fitsExerciseLine(text) && text != peekText(m_state.frase[n - 1])) {
        change.cleaned = cleanExerciseLine(text);
        return change;
    }
    // An edit voids the last check, so checking again costs a help again.
    m_checked[n - 1] = false;
    if (m_marked[n - 1]) {
        m_marked[n - 1] = false;
        change.clearMarks = true;
        change.description = boxDescription(n, false);
    }
    // A matching answer locks the box and counts one more correct sentence toward encerts.
    if (answerMatches(text, m_state.frase[n - 1])) {
        change.lock = true;
        change.description = boxDescription(n, true);
        ++m_state.encerts;
    }
    return change;
}

// Each peek costs one help in the total and one peek for the sentence.
QString Practice::peek(int n)
{
    if (!valid(n))
        return {};
    ++m_state.ajudes;
    ++m_helps[n - 1].peeks;
    return peekText(m_state.frase[n - 1]);
}

std::optional<QString> Practice::press(int n, const QString &held, bool teacherMode)
{
    // In teacher mode, a nonempty `held`, a bad number or an empty sentence gives nullopt: nothing
    // is shown and no help counted.
    if (teacherMode && (!held.isEmpty() || !valid(n) || m_state.frase[n - 1].isEmpty()))
        return std::nullopt;
    return peek(n);
}

QString Practice::soundPath(int n) const
{
    // Recordings are found by naming rule beside the current exercise file.
    return valid(n) ? sentenceSoundPath(m_state.fitxer, n) : QString();
}

// Refused listens cost nothing. An accepted one costs a help, plays at kSlowTempo when slow, and
// is remembered in fitxerwav.
Listen Practice::listen(int n, bool slow)
{
    Listen listen;
    if (!mayListen(n))
        return listen;
    listen.path = soundPath(n);
    listen.play = true;
    listen.tempo = slow ? kSlowTempo : 1.0;
    ++m_state.ajudes;
    ++(slow ? m_helps[n - 1].slowListens : m_helps[n - 1].listens);
    m_state.fitxerwav = listen.path;
    return listen;
}

WordCheck Practice::checkWords(int n, const QString &answer, bool teacherMode)
{
    WordCheck check;
    // The teacher's boxes show the teacher's own marks; an empty sentence has nothing to
    // compare with.
    if (!valid(n) || teacherMode || m_state.frase[n - 1].isEmpty())
        return check;
    // A check of nothing, or of what was checked already, would cost a help and tell nothing.
    if (answer.isEmpty()) {
        check.description = nothingToCheckText();
        return check;
    }
    // A repeated check returns the earlier description without cost.
    if (m_checked[n - 1]) {
        check.description = m_lastCheck[n - 1];
        return check;
    }
    check.done = true;
    check.marks = compareWords(m_state.frase[n - 1], answer);
    // No marks leave the box with its usual prompt; otherwise the count of words to revise is
    // given.
    check.description = check.marks.isEmpty() ? boxDescription(n, false)
                                              : wordsToReviseText(int(check.marks.size()));
    m_marked[n - 1] = !check.marks.isEmpty();
    m_checked[n - 1] = true;
    m_lastCheck[n - 1] = check.description;
    ++m_state.ajudes;
    ++m_helps[n - 1].wordChecks;
    return check;
}

// With no sentences the tick stays idle. Otherwise the grade is recomputed from frases, ajudes and
// the previous grade. Completion is all sentences correct, and the panel shows unless closed.
Tick Practice::tick()
{
    Tick tick;
    if (m_state.frases < 1)
        return tick;
    tick.idle = false;
    m_state.nota = grade(m_state.frases, m_state.ajudes, m_state.nota);
    tick.gradeLine = gradeText(m_state.nota);
    tick.complete = m_state.encerts == m_state.frases;
    if (tick.complete) {
        tick.showPanel = !m_feedbackClosed;
        tick.feedback = feedbackSentence(m_state.nota);
    }
    return tick;
}

void Practice::noteEdit()
{
    // Edits count as unsaved only while authoring.
    if (m_authoring)
        m_unsavedEdits = true;
}

void Practice::saved(const QString &path)
{
    // A save under a new path drops the selected sentence. fitxer then follows the path, so
    // recordings are found beside the new file.
    if (path != m_state.fitxer)
        dropSelectedSentence();
    m_state.fitxer = path;
    m_unsavedEdits = false;
}

QString Practice::boxDescription(int n, bool locked)
{
    // boxDescription(2, true) gives "Frase 2: correcta".
    return (locked ? QStringLiteral("Frase %1: correcta")
                   : QStringLiteral("Escriu la frase %1 que has escoltat"))
        .arg(n);
}

QString Practice::lockedAndNextText(int n, int next)
{
    return QStringLiteral("Frase %1: correcta. Ara, la frase %2").arg(n).arg(next);
}

QString Practice::nothingToReviseText()
{
    return QStringLiteral("Cap paraula per revisar");
}

QString Practice::teacherBoxText(int n)
{
    return QStringLiteral("Escriu la frase %1 del pruvel").arg(n);
}

QString Practice::boxKeysText()
{
    return QStringLiteral(
        "F5 l'escolta, F6 l'escolta a poc a poc i F2, mentre el prems, la mostra");
}

QString Practice::nothingToCheckText()
{
    return QStringLiteral("Escriu la frase abans de revisar-la");
}

// The multi-argument arg fills %2..%5: helps {2, 0, 1, 1} for sentence 1 read "Frase 1: 2
// escoltes, 0 escoltes lentes, 1 mirada, 1 revisió".
QString Practice::helpText(int n, const SentenceHelps &helps)
{
    return QStringLiteral("Frase %1: %2, %3, %4, %5")
        .arg(n)
        .arg(count(helps.listens, "escolta", "escoltes"),
             count(helps.slowListens, "escolta lenta", "escoltes lentes"),
             count(helps.peeks, "mirada", "mirades"),
             count(helps.wordChecks, "revisió", "revisions"));
}

QString Practice::helpReport() const
{
    QStringList lines;
    // One line per present sentence, each ending in a full stop; absent sentences are left out.
    for (int n : sentencesPresent())
        lines << helpText(n, m_helps[n - 1]) + QLatin1Char('.');
    return lines.join(QLatin1Char('\n'));
}

QList<int> Practice::sentencesPresent() const
{
    ExerciseLines lines;
    // Copied from index 1 on, so an entry's index equals its sentence number, as in the lines
    // given to open().
    std::copy(m_state.frase.begin(), m_state.frase.end(), lines.begin() + 1);
    return pruvel::sentencesPresent(lines);
}

Practice::HelpTable Practice::helpTable() const
{
    // Member pointers pick each row's counter, in the same order as `kinds`.
    static const std::array<int SentenceHelps::*, 4> counts{
        &SentenceHelps::listens, &SentenceHelps::slowListens, &SentenceHelps::peeks,
        &SentenceHelps::wordChecks};
    HelpTable table;
    table.kinds = QStringList{QStringLiteral("Escoltes"), QStringLiteral("A poc a poc"),
                              QStringLiteral("Mirades"), QStringLiteral("Revisions")};
    table.sentences = sentencesPresent();
    // One row per kind and one column per present sentence: sentences {1, 3} give counts[2] =
    // {peeks of 1, peeks of 3}.
    for (int SentenceHelps::*count : counts) {
        QList<int> row;
        for (int n : table.sentences)
            row << m_helps[n - 1].*count;
        table.counts << row;
    }
    return table;
}

} // namespace pruvel
