// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// For tests that play and record through the private PulseAudio daemon of the "pulse" test
// fixture: whatever plays into its null sink is captured from the sink's monitor, and its
// default source hears that sink.

#include "soundtestsupport.h"

#include <QProcess>
#include <QTest>

#include <cstring>

namespace soundtest
{

constexpr int kRate = 44100;

inline QString sinkName()
{
    return qEnvironmentVariable("PRUVEL_PULSE_SINK", QStringLiteral("pruvel_sink"));
}

// Fails under CI and skips elsewhere when the fixture could not start a server.
#define requireSoundServer()                                                                       \
    do {                                                                                           \
        QProcess pactl;                                                                            \
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});                            \
        const bool up = pactl.waitForFinished(5000) &&                                             \
                        pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;       \
        if (!up && qEnvironmentVariableIsSet("CI"))                                                \
            QFAIL("No PulseAudio server from the pulse fixture, and under CI the real-sound "      \
                  "tests must run");                                                               \
        if (!up)                                                                                   \
            QSKIP("No PulseAudio server could be started here (the pulse fixture reported why)");  \
    } while (false)

// Plays a sound file into the sink with paplay, running the event loop (which feeds any
// recording in progress) until it has been played.
inline bool paplay(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("paplay"), {QStringLiteral("-d"), sinkName(), path});
    return p.waitForStarted(5000) &&
           QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, 15000) &&
           p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Everything the sink plays, from start() to stop(), as mono floats at kRate.
class MonitorCapture
{
  public:
    MonitorCapture()
    {
        QObject::connect(&m_parec, &QProcess::readyReadStandardOutput,
                         [this] { m_bytes += m_parec.readAllStandardOutput(); });
    }
    ~MonitorCapture() { stop(); }

    bool start()
    {
        m_parec.start(QStringLiteral("parec"),
                      {QStringLiteral("-d"), sinkName() + QStringLiteral(".monitor"),
                       QStringLiteral("--raw"), QStringLiteral("--format=float32le"),
                       QStringLiteral("--channels=1"), QStringLiteral("--rate=%1").arg(kRate),
                       QStringLiteral("--latency-msec=20")});
        // Running once the first sound (silence) comes through.
        return m_parec.waitForStarted(5000) &&
               QTest::qWaitFor([this] { return m_bytes.size() > 0; }, 5000);
    }

    std::vector<float> stop()
    {
        if (m_parec.state() != QProcess::NotRunning) {
            m_parec.terminate();
            m_parec.waitForFinished(5000);
            m_bytes += m_parec.readAllStandardOutput();
        }
        std::vector<float> samples(size_t(m_bytes.size()) / sizeof(float));
        std::memcpy(samples.data(), m_bytes.constData(), samples.size() * sizeof(float));
        return samples;
    }

  private:
    QProcess m_parec;
    QByteArray m_bytes;
};

} // namespace soundtest
