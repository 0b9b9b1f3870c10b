// SPDX-License-Identifier: GPL-3.0-or-later
#include "resultsrecorder.h"

#include "namedialog.h"
#include "practice.h"
#include "recordfile.h"
#include "statement.h"

#include <QLabel>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QUuid>

namespace pruvel
{

void ResultsRecorder::say(const QString &text, const QString &detail)
{
    // Without a note label, the record is still written; only the message is dropped.
    if (!m_note)
        return;
    m_note->setText(text);
    m_note->setToolTip(detail);
    m_note->setAccessibleDescription(detail);
}

void ResultsRecorder::opened(const QString &path, const ExerciseLines &lines, bool teacherMode)
{
    // Any attempt still being followed is dropped first, so it is never written under the new
    // exercise's path.
    m_log.stop();
    m_path = path;
    // The teacher trying an exercise out is no pupil of the class.
    if (teacherMode || !collectsResults(path)) {
        // A failed write stays on the note until a later record is written; otherwise the note is
        // cleared.
        if (!m_failed)
            say({});
        return;
    }
    // Asked once per run: a cancelled answer leaves m_pupil empty for good, and every later
    // exercise shows the "no name" note without asking again.
    if (!m_asked) {
        m_asked = true;
        m_pupil = askName ? askName(accountFullName()) : std::nullopt;
    }
    if (!m_pupil) {
        say(QStringLiteral("Sense nom: el resultat no es desarà"));
        return;
    }
    if (!m_failed)
        say({});
    m_log.begin(lines, QDateTime::currentDateTimeUtc());
}

void ResultsRecorder::locked(int n)
{
    m_log.locked(n, QDateTime::currentDateTimeUtc());
}

void ResultsRecorder::wordsChecked(int n, const QString &answer, const QVector<WordMark> &marks)
{
    m_log.wordsMarked(n, markedWords(answer, marks));
}

void ResultsRecorder::ended(AttemptEnd how, const Practice &practice, bool teacherMode)
{
    // A teacher's attempt is stopped, not recorded.
    if (teacherMode) {
        m_log.stop();
        return;
    }
    // The tick tells completion again every 200 ms: once recorded, nothing is left to do.
    if (!m_log.active())
        return;
    std::array<SentenceRecord, kSentences> counts{};
    for (int n = 1; n <= kSentences; ++n) {
        const SentenceHelps &h = practice.helps(n);
        // Sentence n's helps go into slot n - 1 of the counts.
        counts[size_t(n - 1)] = {h.listens, h.slowListens, h.peeks, h.wordChecks, false, 0, {}};
    }
    std::optional<Attempt> attempt =
        m_log.end(how, counts, practice.state().nota, QDateTime::currentDateTimeUtc());
    // end may give no attempt, and then nothing is written.
    if (!attempt)
        return;
    // The log only begins when m_pupil holds a name, and the name is never cleared, so it is set
    // here.
    attempt->pupil = *m_pupil;
    attempt->machine = QSysInfo::machineHostName();
    attempt->login = accountLogin();
    const QByteArray bytes =
        statement(*attempt, QUuid::createUuid().toString(QUuid::WithoutBraces)).toJson();
    // A random hex part, from the system generator, goes into the record's file name.
    const QString random = QString::number(QRandomGenerator::system()->generate(), 16);
    const Result<QString> written =
        writeRecord(resultsFolder(m_path), recordFileName(m_path, *attempt, random), bytes);
    // A success clears m_failed, so the next exercise no longer shows the earlier failure.
    if (written.ok()) {
        m_lastRecord = written.value();
        m_failed = false;
        say(QStringLiteral("Resultat desat"));
    } else {
        m_failed = true;
        say(QStringLiteral("No s'ha pogut desar el resultat"), written.reason());
    }
}

} // namespace pruvel
