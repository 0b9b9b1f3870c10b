// SPDX-License-Identifier: GPL-3.0-or-later
// Plays and records through the real sound path (libpulse, PulseAudio) against the
// private daemon of the "pulse" test fixture: whatever plays into its null sink is captured
// from the sink's monitor, and its default source hears that sink.

#include "mmcontrol.h"
#include "realsoundsupport.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace pruvel;
using namespace soundtest;
using State = WaveAudioDevice::State;

class TestRealSound : public QObject
{
    Q_OBJECT
  private slots:
    void initTestCase();
    void toneIsHeardOnceTheServerIsThere();
    void recordButtonKeepsWhatTheMicrophoneHears();
    void closingWhileTheSoundDrains();
    void pauseHoldsThePlaceHeard();
    void slowListenKeepsThePitch();
    void playsWhateverBufferTheServerGrants_data();
    void playsWhateverBufferTheServerGrants();
    void playsOnAfterManyStreams();

  private:
    QTemporaryDir m_dir;
    // How loud a mono tone of amplitude 0.5 from any client comes back from the sink's monitor:
    // servers mix mono into stereo and back each in their own way (PipeWire keeps the power,
    // PulseAudio the amplitude).
    double m_heardLevel = 0.5;
};

void TestRealSound::initTestCase()
{
    requireSoundServer();
    // The run meant for another server must really be on it.
    const QString server = qEnvironmentVariable("PRUVEL_SOUND_SERVER");
    if (!server.isEmpty()) {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
        QVERIFY(pactl.waitForFinished(5000));
        QVERIFY(QString::fromUtf8(pactl.readAllStandardOutput()).contains(server));
    }
    const QString file = m_dir.filePath(QStringLiteral("nivell.wav"));
    QVERIFY(writeTone(file, 0.5, kRate, 440));
    MonitorCapture capture;
    QVERIFY(capture.start());
    QVERIFY(paplay(file));
    QTest::qWait(200);
    const std::vector<float> heard = capture.stop();
    const auto [first, last] = loudSpan(heard, 0.1f);
    QVERIFY(last > first);
    m_heardLevel = amplitudeAt(heard.data() + first, last - first, 440, kRate);
    qInfo("a mono tone of 0.5 comes back at %.3f", m_heardLevel);
    QVERIFY(m_heardLevel > 0.4 && m_heardLevel < 0.8);
}

void TestRealSound::toneIsHeardOnceTheServerIsThere()
{
    const QString file = m_dir.filePath(QStringLiteral("frase1.wav"));
    QVERIFY(writeTone(file, 1.0, kRate, 440));
    auto listen = [&](MMControl &control) {
        static_cast<void>(control.setCommand(QStringLiteral("close")));
        control.setFileName(file);
        QVERIFY(control.setCommand(QStringLiteral("Open")).ok());
        QVERIFY(control.setCommand(QStringLiteral("prev")).ok());
        QVERIFY(control.setCommand(QStringLiteral("play")).ok());
    };

    // First no server at all: nothing plays and nothing waits.
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(m_dir.filePath(QStringLiteral("none"))));
    MMControl control;
    listen(control);
    QCOMPARE(control.device()->state(), State::Stopped);

    // Then the server is there, and the same control plays on it.
    qputenv("PULSE_SERVER", server);
    MonitorCapture capture;
    QVERIFY(capture.start());
    listen(control);
    QCOMPARE(control.device()->state(), State::Playing);
    QTRY_COMPARE_WITH_TIMEOUT(control.device()->state(), State::Stopped, 10000);
    QTest::qWait(200);
    const std::vector<float> heard = capture.stop();

    const auto [first, last] = loudSpan(heard, 0.1f);
    const double seconds = double(last - first) / kRate;
    qInfo("heard %.3f s of tone", seconds);
    QVERIFY2(std::fabs(seconds - 1.0) < 0.05, qPrintable(QString::number(seconds)));
    const double at440 = amplitudeAt(heard.data() + first, last - first, 440, kRate);
    const double at1000 = amplitudeAt(heard.data() + first, last - first, 1000, kRate);
    qInfo("amplitude at 440 Hz %.3f, at 1000 Hz %.4f", at440, at1000);
    QVERIFY(std::fabs(at440 - m_heardLevel) < 0.05);
    QVERIFY(at1000 < 0.02);
}

void TestRealSound::recordButtonKeepsWhatTheMicrophoneHears()
{
    const QString tonePath = m_dir.filePath(QStringLiteral("to880.wav"));
    QVERIFY(writeTone(tonePath, 1.0, kRate, 880));
    const QString take = m_dir.filePath(QStringLiteral("frase2.wav"));

    MMControl control;
    control.resize(236, 21);
    control.show();
    control.setFileName(take);
    QVERIFY(control.setCommand(QStringLiteral("Open")).ok());
    QTest::mouseClick(control.findChild<QAbstractButton *>(QStringLiteral("recordButton")),
                      Qt::LeftButton);
    QCOMPARE(control.device()->state(), State::Recording);
    QTest::qWait(300);

    QVERIFY(paplay(tonePath));
    QTest::qWait(300);
    QTest::mouseClick(control.findChild<QAbstractButton *>(QStringLiteral("stopButton")),
                      Qt::LeftButton);
    QCOMPARE(control.device()->state(), State::Stopped);
    const Outcome kept = control.setCommand(QStringLiteral("Save"));
    QVERIFY2(kept.ok(), qPrintable(kept.reason()));

    const FileSound saved = readSound(take);
    QVERIFY(saved.ok);
    QCOMPARE(saved.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    QCOMPARE(saved.info.channels, 1);
    const int rate = saved.info.samplerate;
    const double length = double(saved.info.frames) / rate;
    const auto [first, last] = loudSpan(saved.samples, 0.1f);
    const double toneSeconds = double(last - first) / rate;
    const double at880 = amplitudeAt(saved.samples.data() + first, last - first, 880, rate);
    const double at440 = amplitudeAt(saved.samples.data() + first, last - first, 440, rate);
    qInfo("take %.3f s at %d Hz, tone %.3f s, amplitude at 880 Hz %.3f, at 440 Hz %.4f", length,
          rate, toneSeconds, at880, at440);
    QVERIFY2(length > 1.4 && length < 5.0, qPrintable(QString::number(length)));
    QVERIFY2(std::fabs(toneSeconds - 1.0) < 0.05, qPrintable(QString::number(toneSeconds)));
    QVERIFY(std::fabs(at880 - m_heardLevel) < 0.05);
    QVERIFY(at440 < 0.02);
}

void TestRealSound::closingWhileTheSoundDrains()
{
    // A short sound is handed over whole and its end awaited; a listen click on another
    // sentence then drops the stream while the server still owes the answer.
    const QString file = m_dir.filePath(QStringLiteral("curta.wav"));
    QVERIFY(writeTone(file, 0.6, kRate, 440));
    MMControl control;
    for (int round = 0; round < 4; ++round) {
        static_cast<void>(control.setCommand(QStringLiteral("close")));
        control.setFileName(file);
        QVERIFY(control.setCommand(QStringLiteral("Open")).ok());
        QVERIFY(control.setCommand(QStringLiteral("play")).ok());
        QTest::qWait(150);
        QCOMPARE(control.device()->state(), State::Playing);
    }
    static_cast<void>(control.setCommand(QStringLiteral("close")));
    // The answers come after the streams are gone.
    QTest::qWait(1500);
    QCOMPARE(control.device()->state(), State::Closed);
}

void TestRealSound::pauseHoldsThePlaceHeard()
{
    const QString file = m_dir.filePath(QStringLiteral("llarga.wav"));
    QVERIFY(writeTone(file, 5.0, kRate, 440));
    MMControl control;
    control.setFileName(file);
    QVERIFY(control.setCommand(QStringLiteral("Open")).ok());
    QElapsedTimer clock;
    clock.start();
    QVERIFY(control.setCommand(QStringLiteral("play")).ok());
    QTest::qWait(1200);
    const qint64 before = clock.elapsed();
    QVERIFY(control.setCommand(QStringLiteral("pause")).ok());
    const qint64 after = clock.elapsed();
    // What was heard, told by the server's clock: never ahead of the time that passed, and
    // behind it by no more than the server's own delay.
    const double heard = 1000.0 * double(control.device()->position()) / kRate;
    qInfo("paused after %lld ms at %.0f ms of sound", after, heard);
    QVERIFY2(heard <= double(after) + 50, qPrintable(QString::number(heard)));
    QVERIFY2(heard >= double(before) - 500, qPrintable(QString::number(heard)));
    QCOMPARE(control.device()->state(), State::Paused);
}

void TestRealSound::slowListenKeepsThePitch()
{
    const QString file = m_dir.filePath(QStringLiteral("frase3.wav"));
    QVERIFY(writeTone(file, 1.0, kRate, 440));
    MMControl control;
    MonitorCapture capture;
    QVERIFY(capture.start());
    control.setFileName(file);
    control.setTempo(0.7);
    QVERIFY(control.setCommand(QStringLiteral("Open")).ok());
    QVERIFY(control.setCommand(QStringLiteral("prev")).ok());
    QVERIFY(control.setCommand(QStringLiteral("play")).ok());
    QTRY_COMPARE_WITH_TIMEOUT(control.device()->state(), State::Playing, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(control.device()->state(), State::Stopped, 10000);
    QTest::qWait(200);
    const std::vector<float> heard = capture.stop();

    const auto [first, last] = loudSpan(heard, 0.1f);
    const double seconds = double(last - first) / kRate;
    const double at440 = amplitudeAt(heard.data() + first, last - first, 440, kRate);
    const double lower = amplitudeAt(heard.data() + first, last - first, 440 * 0.7, kRate);
    qInfo("heard %.3f s; amplitude at 440 Hz %.3f, at 308 Hz %.4f", seconds, at440, lower);
    QVERIFY2(std::fabs(seconds - 1 / 0.7) < 0.07, qPrintable(QString::number(seconds)));
    QVERIFY(at440 > 0.3);
    QVERIFY(lower < 0.05);
}

void TestRealSound::playsWhateverBufferTheServerGrants_data()
{
    QTest::addColumn<QByteArray>("latency");
    QTest::addColumn<double>("length");
    QTest::newRow("the server's own buffer") << QByteArray() << 2.0;
    QTest::newRow("the server's own buffer, 1 s") << QByteArray() << 1.0;
    QTest::newRow("20 ms") << QByteArray("20") << 2.0;
    QTest::newRow("100 ms") << QByteArray("100") << 2.0;
    QTest::newRow("400 ms") << QByteArray("400") << 2.0;
}

// libpulse asks the server for PULSE_LATENCY_MSEC's buffer instead of ours, as a server may
// grant a short one of its own accord: the whole sentence is heard all the same, and the
// control shows stopped once it has been heard, not when the buffer's drain is answered.
void TestRealSound::playsWhateverBufferTheServerGrants()
{
    QFETCH(QByteArray, latency);
    QFETCH(double, length);
    const QString file = m_dir.filePath(QStringLiteral("frase.wav"));
    QVERIFY(writeTone(file, length, kRate, 440));
    const QByteArray before = qgetenv("PULSE_LATENCY_MSEC");
    if (latency.isEmpty())
        qunsetenv("PULSE_LATENCY_MSEC");
    else
        qputenv("PULSE_LATENCY_MSEC", latency);
    MMControl control;
    MonitorCapture capture;
    QVERIFY(capture.start());
    control.setFileName(file);
    QVERIFY(control.setCommand(QStringLiteral("Open")).ok());
    QElapsedTimer clock;
    clock.start();
    QVERIFY(control.setCommand(QStringLiteral("play")).ok());
    QTRY_COMPARE_WITH_TIMEOUT(control.device()->state(), State::Stopped, 10000);
    const double playing = clock.elapsed() / 1000.0;
    QTest::qWait(300);
    const std::vector<float> heard = capture.stop();
    if (before.isEmpty())
        qunsetenv("PULSE_LATENCY_MSEC");
    else
        qputenv("PULSE_LATENCY_MSEC", before);

    const auto [first, last] = loudSpan(heard, 0.1f);
    const double seconds = double(last - first) / kRate;
    qInfo("heard %.3f s of tone; the control showed playing for %.3f s", seconds, playing);
    QVERIFY2(std::fabs(seconds - length) < 0.1, qPrintable(QString::number(seconds)));
    QVERIFY2(playing < seconds + 0.5, qPrintable(QString::number(playing)));
    QCOMPARE(control.device()->position(), control.device()->length());
}

// The connection to the server is made anew now and then between two streams (its shared
// memory would otherwise only grow): listens right before and after that still play.
void TestRealSound::playsOnAfterManyStreams()
{
    const QString file = m_dir.filePath(QStringLiteral("breu.wav"));
    QVERIFY(writeTone(file, 0.5, kRate, 440));
    MMControl control;
    control.setFileName(file);
    for (int round = 0; round < 150; ++round) {
        QVERIFY(control.setCommand(QStringLiteral("Open")).ok());
        QVERIFY(control.setCommand(QStringLiteral("play")).ok());
        QCOMPARE(control.device()->state(), State::Playing);
        if (round % 10 == 0)
            QTest::qWait(20);
        QVERIFY(control.setCommand(QStringLiteral("close")).ok());
    }
    MonitorCapture capture;
    QVERIFY(capture.start());
    QVERIFY(control.setCommand(QStringLiteral("Open")).ok());
    QVERIFY(control.setCommand(QStringLiteral("play")).ok());
    QTRY_COMPARE_WITH_TIMEOUT(control.device()->state(), State::Stopped, 10000);
    QTest::qWait(200);
    const std::vector<float> heard = capture.stop();
    const auto [first, last] = loudSpan(heard, 0.1f);
    QVERIFY2(std::fabs(double(last - first) / kRate - 0.5) < 0.05,
             qPrintable(QString::number(double(last - first) / kRate)));
}

QTEST_MAIN(TestRealSound)
#include "tst_realsound.moc"
