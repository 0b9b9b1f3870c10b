// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "draftrules.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QProcess;
class QTimer;

namespace pruvel
{

// Speaks one sentence at a time into a WAV file with Festival's Catalan voice, in a process of
// its own: the window's thread only hands it the text and hears back when it is done. A voice
// that takes longer than its time limit is ended. Exactly one of finished() and failed() follows
// each start().
class DraftVoice : public QObject
{
    Q_OBJECT
  public:
    explicit DraftVoice(QObject *parent = nullptr);
    ~DraftVoice() override;

    // The text2wave to run (found on PATH unless absolute); tests put a fake one in its place.
    void setProgram(const QString &program) { m_program = program; }
    // A fixed time limit instead of one by the text's length (draftTimeLimitMs); 0 for that.
    void setTimeLimitMs(int ms) { m_fixedLimitMs = ms; }

    bool isBusy() const { return m_process != nullptr; }
    // The sentence number goes into the messages only.
    void start(const QString &text, int sentence);
    // Ends the voice under way; nothing follows.
    void cancel();

  signals:
    // The WAV file, in a private folder; it stays until the next start().
    void finished(const QString &wavPath, int sentence);
    // Why not, in Catalan.
    void failed(const QString &message, int sentence);

  private:
    void processEnded();
    void fail(DraftError error, const QString &detail = {});
    // Ends the process and its children, if any, and forgets it.
    void endProcess();
    // The answer goes out from the event loop, never inside start(), and not at all once a
    // later start() or cancel() came.
    void report(const QString &wavPath, const QString &message);

    QString m_program = QStringLiteral("text2wave");
    int m_fixedLimitMs = 0;
    int m_limitMs = 0;
    int m_sentence = 0;
    QTemporaryDir m_folder;
    QString m_wavPath;
    QProcess *m_process = nullptr;
    QTimer *m_timer = nullptr;
    QByteArray m_errors;
    bool m_timedOut = false;
    // Counts starts and cancels: an answer of an earlier one is dropped.
    quint64 m_generation = 0;
};

} // namespace pruvel
