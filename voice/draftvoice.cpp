// SPDX-License-Identifier: GPL-3.0-or-later
#include "draftvoice.h"

#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <signal.h>
#include <unistd.h>

namespace pruvel
{

namespace
{
// Festival's error output kept for the message: its last words are the ones that matter.
constexpr qsizetype kErrorsKept = 4096;
// A RIFF header and at least one sample.
constexpr qint64 kSmallestWave = 46;

bool looksLikeWave(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < kSmallestWave)
        return false;
    const QByteArray head = file.read(12);
    return head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

// The last non-empty line of Festival's complaints, plain.
QString lastLine(const QByteArray &errors)
{
    const QList<QByteArray> lines = errors.trimmed().split('\n');
    return lines.isEmpty() ? QString() : QString::fromLocal8Bit(lines.last().trimmed()).left(200);
}
} // namespace

DraftVoice::DraftVoice(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (!m_process)
            return;
        m_timedOut = true;
        // Its children too: a voice behind a wrapper script must not go on speaking.
        const qint64 pid = m_process->processId();
        if (pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        m_process->kill();
    });
}

DraftVoice::~DraftVoice()
{
    cancel();
}

void DraftVoice::cancel()
{
    ++m_generation;
    m_timer->stop();
    endProcess();
}

void DraftVoice::endProcess()
{
    if (!m_process)
        return;
    QProcess *process = m_process;
    m_process = nullptr;
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        const qint64 pid = process->processId();
        if (pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        process->kill();
        // Reaped here, so that no process outlives the voice; a killed one ends at once.
        process->waitForFinished(1000);
    }
    process->deleteLater();
}

void DraftVoice::report(const QString &wavPath, const QString &message)
{
    const quint64 generation = m_generation;
    const int sentence = m_sentence;
    QTimer::singleShot(0, this, [this, generation, sentence, wavPath, message] {
        if (generation != m_generation)
            return;
        if (message.isEmpty())
            emit finished(wavPath, sentence);
        else
            emit failed(message, sentence);
    });
}

void DraftVoice::start(const QString &text, int sentence)
{
    cancel();
    m_sentence = sentence;
    m_errors.clear();
    m_timedOut = false;
    if (!hasWords(text)) {
        report({}, draftErrorMessage(DraftError::NoText, sentence));
        return;
    }
    if (!m_folder.isValid()) {
        fail(DraftError::Failed, m_folder.errorString());
        return;
    }
    m_wavPath = m_folder.filePath(QStringLiteral("veu.wav"));
    QFile::remove(m_wavPath);

    const DraftCommand command = draftCommand(m_program, m_wavPath);
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    // A group of its own, so that ending it ends whatever it started.
    m_process->setChildProcessModifier([] { ::setpgid(0, 0); });
    connect(m_process, &QProcess::readyReadStandardError, this, [this] {
        m_errors += m_process->readAllStandardError();
        if (m_errors.size() > kErrorsKept)
            m_errors = m_errors.right(kErrorsKept);
    });
    // Nothing is expected there; read so that a chatty voice never fills the pipe and stalls.
    connect(m_process, &QProcess::readyReadStandardOutput, this,
            [this] { m_process->readAllStandardOutput(); });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(DraftError::NoFestival);
    });
    connect(m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &DraftVoice::processEnded);
    m_limitMs = m_fixedLimitMs > 0 ? m_fixedLimitMs : draftTimeLimitMs(text.size());
    m_timer->start(m_limitMs);
    m_process->start(command.program, command.arguments);
    if (m_process) {
        m_process->write(festivalText(text) + '\n');
        m_process->closeWriteChannel();
    }
}

void DraftVoice::processEnded()
{
    if (!m_process)
        return;
    m_errors += m_process->readAllStandardError();
    const bool crashed = m_process->exitStatus() != QProcess::NormalExit;
    const int code = m_process->exitCode();
    if (m_timedOut)
        fail(DraftError::TimedOut);
    else if (voiceMissing(m_errors))
        fail(DraftError::NoVoice);
    else if (crashed || code != 0)
        fail(DraftError::Failed, lastLine(m_errors));
    else if (!looksLikeWave(m_wavPath))
        fail(DraftError::NoSound);
    else {
        m_timer->stop();
        endProcess();
        report(m_wavPath, {});
    }
}

void DraftVoice::fail(DraftError error, const QString &detail)
{
    m_timer->stop();
    endProcess();
    report({}, draftErrorMessage(error, m_sentence, (m_limitMs + 999) / 1000, detail));
}

} // namespace pruvel
