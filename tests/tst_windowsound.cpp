// SPDX-License-Identifier: GPL-3.0-or-later
// The window's listen buttons and recording controls through the real sound path, against
// the private PulseAudio daemon of the "pulse" fixture.
#include "realsoundsupport.h"
#include "soundname.h"
#include "waveaudiodevice.h"
#include "windowtest.h"

#include "mmcontrol.h"

#include <QAbstractButton>
#include <QFileInfo>

using namespace testing;
using namespace soundtest;
using State = pruvel::WaveAudioDevice::State;

namespace
{

// Sentence n's recording is a tone of its own, so what is heard tells which file played.
double sentenceHz(int n)
{
    return 250.0 + 110.0 * n;
}

} // namespace

class WindowSoundTest : public QObject, private WindowFixture
{
    Q_OBJECT

  private:
    QStringList messages;

    QAbstractButton *transport(const char *name) const
    {
        return w->MMControl1->findChild<QAbstractButton *>(QString::fromLatin1(name));
    }
    State deviceState() const { return w->MMControl1->device()->state(); }

    // Clicks a listen button and returns what the sink played meanwhile.
    std::vector<float> listenTo(int n)
    {
        MonitorCapture capture;
        if (!capture.start())
            return {};
        QTest::mouseClick(listen(*w, n), Qt::LeftButton);
        if (!QTest::qWaitFor([this] { return deviceState() != State::Playing; }, 10000))
            return {};
        QTest::qWait(200);
        return capture.stop();
    }

    // Records whatever the sink plays while a tone of `hz` is played into it, then "oK".
    void recordAndKeep(double hz)
    {
        const QString tonePath = file(QStringLiteral("tone%1.wav").arg(hz));
        QVERIFY(writeTone(tonePath, 0.6, kRate, hz));
        QVERIFY(w->MMControl1->isVisible());
        QVERIFY(transport("recordButton")->isEnabled());
        QTest::mouseClick(transport("recordButton"), Qt::LeftButton);
        QCOMPARE(deviceState(), State::Recording);
        QTest::qWait(200);
        QVERIFY(paplay(tonePath));
        QTest::qWait(200);
        QTest::mouseClick(transport("stopButton"), Qt::LeftButton);
        QCOMPARE(deviceState(), State::Stopped);
        QTest::mouseClick(w->Command4, Qt::LeftButton);
    }

    static double strength(const std::vector<float> &heard, double hz, int rate)
    {
        const auto [first, last] = loudSpan(heard, 0.1f);
        if (last <= first)
            return 0;
        return amplitudeAt(heard.data() + first, last - first, hz, rate);
    }

  private slots:
    void initTestCase() { requireSoundServer(); }
    void init()
    {
        setUp();
        messages.clear();
        w->showMessage = [this](const QString &text) { messages << text; };
    }
    void cleanup() { tearDown(); }

    void eachListenButtonPlaysItsSentence();
    void teacherRecordsKeepsAndDeletes();
    void soundServerDiesAndReturns();
};

void WindowSoundTest::eachListenButtonPlaysItsSentence()
{
    // Recordings as different recorders have written them over the years.
    const std::array<int, 10> formats{
        SF_FORMAT_WAV | SF_FORMAT_PCM_U8,   SF_FORMAT_WAV | SF_FORMAT_PCM_16,
        SF_FORMAT_WAV | SF_FORMAT_PCM_24,   SF_FORMAT_WAV | SF_FORMAT_PCM_32,
        SF_FORMAT_WAV | SF_FORMAT_FLOAT,    SF_FORMAT_WAV | SF_FORMAT_ALAW,
        SF_FORMAT_WAV | SF_FORMAT_ULAW,     SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM,
        SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, SF_FORMAT_WAV | SF_FORMAT_PCM_16};
    for (int n = 1; n <= pruvel::kSentences; ++n) {
        const int rate = n == 1 ? 11025 : 22050;
        const int channels = n == 10 ? 2 : 1;
        QVERIFY(writeTone(file("nom" + pruvel::sentenceSoundSuffix(n)), 0.5, rate, sentenceHz(n),
                          formats[size_t(n - 1)], channels));
    }
    // The plain "8" name is not sentence 8's recording.
    QVERIFY(writeTone(file("nom8.wav"), 0.5, 22050, 2000));
    open({"Sons", "u", "dos", "tres", "quatre", "cinc", "sis", "set", "vuit", "nou", "deu"},
         "nom.pvl");

    for (int n = 1; n <= pruvel::kSentences; ++n) {
        const std::vector<float> heard = listenTo(n);
        const double own = strength(heard, sentenceHz(n), kRate);
        const double other = strength(heard, sentenceHz(n == 10 ? 1 : n + 1), kRate);
        const double decoy = strength(heard, 2000, kRate);
        qInfo("sentence %d: %.3f at its own tone, %.3f at another, %.3f at the decoy", n, own,
              other, decoy);
        QVERIFY2(own > 0.3, qPrintable(QString::number(n)));
        QVERIFY(other < 0.05);
        QVERIFY(decoy < 0.05);
        QCOMPARE(w->state().fitxerwav, file("nom" + pruvel::sentenceSoundSuffix(n)));
    }
    QCOMPARE(w->state().ajudes, 10);
}

void WindowSoundTest::teacherRecordsKeepsAndDeletes()
{
    QTest::keyClicks(w->codi, "tutor");
    w->titol->setText("Lliçó");
    QTest::keyClicks(box(*w, 1), "La primera.");
    QTest::keyClicks(box(*w, 8), "La vuitena.");
    chooser->confirm(file("llico.pvl"));
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    QCOMPARE(w->state().fitxer, file("llico.pvl"));

    // A sentence without a recording yet: the listen opens an empty sound to record into.
    QTest::mouseClick(listen(*w, 1), Qt::LeftButton);
    recordAndKeep(sentenceHz(1));
    QTest::mouseClick(listen(*w, 8), Qt::LeftButton);
    recordAndKeep(sentenceHz(8));
    QVERIFY(messages.isEmpty());

    for (int n : {1, 8}) {
        const FileSound kept = readSound(file("llico" + pruvel::sentenceSoundSuffix(n)));
        QVERIFY2(kept.ok, qPrintable(QString::number(n)));
        QCOMPARE(kept.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        QCOMPARE(kept.info.channels, 1);
        const double seconds = double(kept.info.frames) / kept.info.samplerate;
        qInfo("sentence %d kept: %.3f s, %.3f at its tone", n, seconds,
              strength(kept.samples, sentenceHz(n), kept.info.samplerate));
        QVERIFY(seconds > 0.6 && seconds < 5);
        // Kept takes are levelled: a tone of one half comes down to about 0.17.
        QVERIFY(strength(kept.samples, sentenceHz(n), kept.info.samplerate) > 0.1);
    }
    QVERIFY(!QFile::exists(file("llico8.wav")));

    // The student hears the teacher's recording of sentence 8.
    chooser->cancel();
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QCOMPARE(w->state().frases, 2);
    QVERIFY(strength(listenTo(8), sentenceHz(8), kRate) > 0.1);

    // "h" deletes only the selected sentence's recording.
    QTest::keyClicks(w->codi, "tutor");
    QTest::mouseClick(listen(*w, 1), Qt::LeftButton);
    QTest::mouseClick(w->Command3, Qt::LeftButton);
    QVERIFY(!QFile::exists(file("llico1.wav")));
    QVERIFY(QFile::exists(file("llico81.wav")));
    QVERIFY(QFile::exists(file("llico.pvl")));
}

namespace
{

// Stops and starts the fixture's daemon, as when the desktop's sound server crashes and
// is started again.
bool pulseScript(const char *script)
{
    const QString dir = QFileInfo(qEnvironmentVariable("XDG_RUNTIME_DIR")).path();
    QProcess p;
    p.start(QStringLiteral(PRUVEL_PULSE_SCRIPTS "/") + QLatin1String(script), {dir});
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

void WindowSoundTest::soundServerDiesAndReturns()
{
    QVERIFY(writeTone(file("ex1.wav"), 3.0, kRate, sentenceHz(1)));
    QVERIFY(writeTone(file("ex2.wav"), 0.5, kRate, sentenceHz(2)));
    open({"T", "u", "dos", "", "", "", "", "", "", "", ""});
    // During playback: the control shows it has stopped as soon as the server is gone.
    QTest::mouseClick(listen(*w, 1), Qt::LeftButton);
    QCOMPARE(deviceState(), State::Playing);
    QTest::qWait(300);
    QVERIFY(pulseScript("stop-pulse.sh"));
    QTRY_COMPARE_WITH_TIMEOUT(deviceState(), State::Stopped, 1000);
    QTest::mouseClick(listen(*w, 2), Qt::LeftButton);
    tick();
    QCOMPARE(w->Label2->text(), QString("La teva nota es: 10"));
    // However long the server stays away, the next listen once it is back is heard.
    QTest::qWait(10000);
    QVERIFY(pulseScript("start-pulse.sh"));
    std::vector<float> heard = listenTo(2);
    qInfo("after 10 s without a server: %.3f at the sentence's tone",
          strength(heard, sentenceHz(2), kRate));
    QVERIFY(strength(heard, sentenceHz(2), kRate) > 0.3);

    // During recording: the take ends cleanly, stays held and can still be kept.
    QTest::keyClicks(w->codi, "tutor");
    QTest::mouseClick(listen(*w, 2), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([this] { return deviceState() != State::Playing; }, 5000));
    QTest::mouseClick(transport("recordButton"), Qt::LeftButton);
    QCOMPARE(deviceState(), State::Recording);
    QVERIFY(writeTone(file("tone.wav"), 0.5, kRate, sentenceHz(3)));
    QVERIFY(paplay(file("tone.wav")));
    QTest::qWait(300);
    QVERIFY(pulseScript("stop-pulse.sh"));
    QTRY_COMPARE_WITH_TIMEOUT(deviceState(), State::Stopped, 1000);
    QVERIFY(w->MMControl1->device()->hasUnsavedTake());
    QTest::mouseClick(w->Command4, Qt::LeftButton);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    const FileSound kept = readSound(file("ex2.wav"));
    QVERIFY(kept.ok);
    qInfo("kept after the server died: %.3f s, %.3f at the tone recorded",
          double(kept.info.frames) / kept.info.samplerate,
          strength(kept.samples, sentenceHz(3), kept.info.samplerate));
    // Kept takes are levelled: a tone of one half comes down to about 0.17.
    QVERIFY(strength(kept.samples, sentenceHz(3), kept.info.samplerate) > 0.1);

    // Recording works again once a server is back, without restarting the program.
    QVERIFY(pulseScript("start-pulse.sh"));
    QTest::mouseClick(transport("recordButton"), Qt::LeftButton);
    QCOMPARE(deviceState(), State::Recording);
    QVERIFY(paplay(file("tone.wav")));
    QTest::qWait(300);
    QTest::mouseClick(transport("stopButton"), Qt::LeftButton);
    QCOMPARE(deviceState(), State::Stopped);
    QVERIFY(w->MMControl1->device()->length() > kRate / 2);
}

QTEST_MAIN(WindowSoundTest)
#include "tst_windowsound.moc"
