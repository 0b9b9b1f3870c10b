// SPDX-License-Identifier: GPL-3.0-or-later
// The teacher's level meter and levelled takes through the real sound path, against the
// private PulseAudio daemon of the "pulse" fixture.
#include "realsoundsupport.h"
#include "takelevel.h"
#include "waveaudiodevice.h"
#include "windowtest.h"

#include "mmcontrol.h"

#include <QAbstractButton>
#include <QProgressBar>

using namespace testing;
using namespace soundtest;
using State = pruvel::WaveAudioDevice::State;

// Drives the real window through a live sound server, so the meter readings and kept-take lengths
// are checked within ranges rather than exact values.
class StudioSoundTest : public QObject, private WindowFixture
{
    Q_OBJECT

  private:
    // Looks up a transport button of MMControl1 by its object name, so it gives null if no child
    // has that name.
    QAbstractButton *transport(const char *name) const
    {
        return w->MMControl1->findChild<QAbstractButton *>(QString::fromLatin1(name));
    }
    State deviceState() const { return w->MMControl1->device()->state(); }

  private slots:
    // Runs once before any test, so every test here depends on this sound-server check.
    void initTestCase() { requireSoundServer(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void meterMovesAndTheKeptTakeIsLevelled()
    {
        QStringList messages;
        w->showMessage = [&](const QString &text) { messages << text; };
        int highest = 0;
        QList<int> levels;
        // Every reading is collected, not just the last, because the meter is back at 0 by the
        // time the checks run.
        connect(w->levelMeter, &QProgressBar::valueChanged, this, [&](int value) {
            highest = std::max(highest, value);
            levels << value;
        });

        QTest::keyClicks(w->codi, "tutor");
        QTest::keyClicks(box(*w, 1), "La primera.");
        chooser->confirm(file("ex.pvl"));
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        // Listening to sentence 1 selects it for recording; the wait lets any playback end before
        // record is pressed.
        QTest::mouseClick(listen(*w, 1), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return deviceState() != State::Playing; }, 5000));

        // A soft voice: 1.2 s of a tone 26 dB below full scale, in the room's silence.
        const QString voice = file("voice.wav");
        QVERIFY(writeTone(voice, 1.2, kRate, 330, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        {
            // Scales every sample by 0.1, which is 20 dB quieter, and rewrites the file before it
            // is played.
            FileSound s = readSound(voice);
            for (float &x : s.samples)
                x *= 0.1f;
            QVERIFY(writeSound(voice, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 1, s.samples));
        }
        QTest::mouseClick(transport("recordButton"), Qt::LeftButton);
        QCOMPARE(deviceState(), State::Recording);
        // Half a second of the room alone gives the meter a reading before the voice starts.
        QTest::qWait(500);
        const int beforeVoice = w->levelMeter->value();
        QVERIFY(paplay(voice));
        QTest::qWait(500);
        QTest::mouseClick(transport("stopButton"), Qt::LeftButton);
        // -26 dBFS peaks on a scale from -60 to 0 dBFS.
        qInfo("meter: %d before the voice, %d at its highest, %lld readings", beforeVoice, highest,
              qint64(levels.size()));
        // Below 20 means under -48 dBFS, since 20% of the 60 dB scale sits 12 dB above -60.
        QVERIFY(beforeVoice < 20);
        // Peaks at -26 dBFS are 34 of the 60 dB, about 57, so the 45 to 70 bounds leave room
        // either side.
        QVERIFY2(highest > 45 && highest < 70, qPrintable(QString::number(highest)));
        // At least five readings show the meter updated repeatedly while recording.
        QVERIFY(levels.size() >= 5);
        QCOMPARE(w->levelMeter->value(), 0);

        // After this click the take is read back from ex1.wav, and the empty message list shows no
        // error was reported.
        QTest::mouseClick(w->Command4, Qt::LeftButton);
        QVERIFY(messages.isEmpty());
        const FileSound kept = readSound(file("ex1.wav"));
        QVERIFY(kept.ok);
        const double seconds = double(kept.info.frames) / kept.info.samplerate;
        const pruvel::Loudness after = pruvel::measureLoudness(
            kept.samples.data(), qint64(kept.samples.size()), kept.info.samplerate);
        const pruvel::Loudness played = [&] {
            const FileSound s = readSound(voice);
            return pruvel::measureLoudness(s.samples.data(), qint64(s.samples.size()), kRate);
        }();
        qInfo("played %.2f LUFS; recorded about %.1f s; kept %.3f s at %.2f LUFS, %.2f dBTP",
              played.integrated, 0.5 + 1.2 + 0.5, seconds, after.integrated, after.truePeak);
        // The voice and about 0.15 s either side; the silence around it is gone.
        QVERIFY2(seconds > 1.3 && seconds < 1.8, qPrintable(QString::number(seconds)));
        // Loudness is allowed 1 LU either side of the target.
        QVERIFY(std::abs(after.integrated - pruvel::kTakeLoudness) < 1.0);
        QVERIFY(after.truePeak <= pruvel::kTakeTruePeak + 0.1);

        // Playing the kept take moves the meter too.
        highest = 0;
        QTest::mouseClick(listen(*w, 1), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return deviceState() != State::Playing; }, 5000));
        qInfo("meter while playing the kept take: %d at its highest", highest);
        // Above 60 means peaks louder than -24 dBFS while the kept take plays.
        QVERIFY(highest > 60);
        QCOMPARE(w->levelMeter->value(), 0);
    }
};

QTEST_MAIN(StudioSoundTest)
#include "tst_studiosound.moc"
