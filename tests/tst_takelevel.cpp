// SPDX-License-Identifier: GPL-3.0-or-later
// The rules behind the teacher's recording controls: the status line, the level meter, and
// the trimming and levelling of a kept take, on made-up sound.
#include "levelmeter.h"
#include "recordingstatus.h"
#include "takelevel.h"

#include <QTest>

#include <cmath>
#include <random>

using namespace pruvel;
using Device = RecordingFacts::Device;
using Event = RecordingFacts::Event;

// Lets RecordingFacts be carried in a QVariant, which QTest::addColumn and QFETCH need for the
// status rows.
Q_DECLARE_METATYPE(RecordingFacts)

namespace
{

// Frames per second of every made-up take. The takes are mono, so a frame is one sample, and each
// length in seconds becomes a sample count by multiplying by this.
constexpr int kRate = 44100;

// A recording as the test describes it: stretches of room noise and of a voice-like sound
// (a 220 Hz tone with its overtones, its level rising and falling four times a second).
struct Take {
    // Samples in the order the builder calls appended them; done() copies them out.
    std::vector<float> s;
    // A fixed seed, so each run of one build draws the same noise and the expected edges stay put.
    std::mt19937 random{7};

    // Appends `seconds` of uniform noise whose RMS is `db` dBFS. For example, -70 dB gives an RMS
    // of 10^-3.5 ≈ 0.00032 and a peak of about 0.00055.
    Take &noise(double seconds, double db)
    {
        std::uniform_real_distribution<float> d(-1, 1);
        // Uniform noise in [-a, a] has an RMS of a / sqrt(3).
        const float a = float(std::pow(10, db / 20) * std::sqrt(3.0));
        for (qint64 i = 0; i < qint64(seconds * kRate); ++i)
            s.push_back(a * d(random));
        return *this;
    }
    // Appends `seconds` of the voice-like tone, peaking near `peakDb` dBFS, mixed with noise at
    // `noiseDb`. The default of -120 dB leaves practically none.
    Take &voice(double seconds, double peakDb, double noiseDb = -120)
    {
        std::uniform_real_distribution<float> d(-1, 1);
        const float noiseA = float(std::pow(10, noiseDb / 20) * std::sqrt(3.0));
        // 1.75 is the sum of the three harmonics' amplitudes (1 + 0.5 + 0.25), and the envelope is
        // at most 1.0, so the peak stays at or under 10^(peakDb/20). For -20 dB that is 0.1, so a
        // ≈ 0.057.
        const double a = std::pow(10, peakDb / 20) / 1.75;
        for (qint64 i = 0; i < qint64(seconds * kRate); ++i) {
            // Time restarts at zero on each call, so every voice stretch begins at the start of
            // its cycles.
            const double t = double(i) / kRate;
            // Swings between 0.4 and 1.0 four times a second.
            const double envelope = 0.7 + 0.3 * std::sin(2 * M_PI * 4 * t);
            const double tone = std::sin(2 * M_PI * 220 * t) + 0.5 * std::sin(2 * M_PI * 440 * t) +
                                0.25 * std::sin(2 * M_PI * 660 * t);
            s.push_back(float(a * envelope * tone) + noiseA * d(random));
        }
        return *this;
    }
    Take &click(double db)
    {
        // kRate / 200 is 220 samples, about 5 ms, alternating between minus and plus the level
        // that `db` gives, starting with minus.
        for (int i = 0; i < kRate / 200; ++i)
            s.push_back(float(std::pow(10, db / 20)) * (i % 2 ? 1 : -1));
        return *this;
    }
    // One sample: a knock on the microphone's stand.
    Take &spike(float value)
    {
        s.push_back(value);
        return *this;
    }
    Take &level(float value, double seconds)
    {
        // A constant run: 0 makes digital silence, and ±1 in turn makes full-scale, clipped square
        // waves.
        s.insert(s.end(), size_t(seconds * kRate), value);
        return *this;
    }
    // Copies the samples into the QVector type that the data rows carry.
    QVector<float> done() const { return QVector<float>(s.begin(), s.end()); }
};

} // namespace

// Data-driven checks of recordingStatus's text, of LevelMeter's peak, fall and clip hold, and of
// planTake and applyTakePlan on the takes built above.
class TestTakeLevel : public QObject
{
    Q_OBJECT

  private slots:
    void status_data()
    {
        QTest::addColumn<RecordingFacts>("facts");
        QTest::addColumn<QString>("status");
        // Builds one row's facts. Fields it does not set keep RecordingFacts' defaults, so rows
        // that need noExercise or syntheticTake set them afterwards.
        auto facts = [](int n, bool exists, double seconds, Device device, bool unkept = false,
                        Event event = Event::None, const QString &detail = {}) {
            RecordingFacts f;
            f.sentence = n;
            f.fileExists = exists;
            f.seconds = seconds;
            f.device = device;
            f.unkeptTake = unkept;
            f.event = event;
            f.detail = detail;
            return f;
        };
        QTest::newRow("nothing selected")
            << facts(0, false, -1, Device::Closed)
            << QString::fromUtf8("Tria una frase amb el seu botó d'escoltar.");
        QTest::newRow("record with nothing selected")
            << facts(0, false, -1, Device::Closed, false, Event::NoSentence)
            << QString::fromUtf8("Tria primer una frase amb el seu botó d'escoltar.");
        RecordingFacts unsaved = facts(0, false, -1, Device::Closed);
        unsaved.noExercise = true;
        QTest::newRow("no exercise yet")
            << unsaved
            << QString::fromUtf8("Desa el pruvel amb la fletxa blava abans d'enregistrar.");
        unsaved.event = Event::NoSentence;
        QTest::newRow("record with no exercise yet")
            << unsaved
            << QString::fromUtf8("Desa primer el pruvel amb la fletxa blava i tria una frase "
                                 "amb el seu botó d'escoltar.");
        QTest::newRow("record after h")
            << facts(6, false, -1, Device::Closed, false, Event::ListenFirst)
            << QString::fromUtf8("Prem el botó d'escoltar de la frase 6 per tornar-la a "
                                 "enregistrar.");
        // Seconds are shown to one decimal with a comma: 2.44 gives 2,4, 0.96 rounds up to 1,0,
        // and 1.25 gives 1,3.
        QTest::newRow("recorded, stopped") << facts(3, true, 2.44, Device::Stopped)
                                           << QString::fromUtf8("Frase 3 · 2,4 s · aturat");
        QTest::newRow("playing") << facts(3, true, 2.0, Device::Playing)
                                 << QString::fromUtf8("Frase 3 · 2,0 s · reproduint");
        QTest::newRow("paused") << facts(10, true, 0.96, Device::Paused)
                                << QString::fromUtf8("Frase 10 · 1,0 s · en pausa");
        // With no file, the text says there is no recording, whatever the seconds.
        QTest::newRow("no recording yet")
            << facts(2, false, 0, Device::Stopped)
            << QString::fromUtf8("Frase 2 · sense enregistrament · aturat");
        // With the device closed, no device word is added.
        QTest::newRow("after h, closed") << facts(2, false, -1, Device::Closed)
                                         << QString::fromUtf8("Frase 2 · sense enregistrament");
        // While recording, the length follows the device word instead of coming before it.
        QTest::newRow("recording") << facts(4, true, 1.25, Device::Recording, true)
                                   << QString::fromUtf8("Frase 4 · enregistrant · 1,3 s");
        QTest::newRow("take not kept") << facts(4, true, 3.0, Device::Stopped, true)
                                       << QString::fromUtf8("Frase 4 · 3,0 s sense desar · aturat");
        RecordingFacts draft = facts(4, true, 3.0, Device::Stopped, true);
        draft.syntheticTake = true;
        QTest::newRow("draft not kept")
            << draft << QString::fromUtf8("Frase 4 · veu sintètica, 3,0 s sense desar · aturat");
        draft.device = Device::Playing;
        QTest::newRow("draft playing")
            << draft
            << QString::fromUtf8("Frase 4 · veu sintètica, 3,0 s sense desar · reproduint");
        draft.device = Device::Recording;
        // Recording over a draft drops the synthetic-voice wording and uses the plain recording
        // form.
        QTest::newRow("recording over a draft")
            << draft << QString::fromUtf8("Frase 4 · enregistrant · 3,0 s");
        QTest::newRow("drafting") << facts(7, false, 0, Device::Stopped, false, Event::Drafting)
                                  << QString::fromUtf8("Frase 7 · veu sintètica…");
        QTest::newRow("kept") << facts(4, true, 2.1, Device::Stopped, false, Event::Kept)
                              << QString::fromUtf8("Frase 4 desada: 2,1 s.");
        QTest::newRow("kept silent")
            << facts(4, true, 2.1, Device::Stopped, false, Event::KeptSilent)
            << QString::fromUtf8(
                   "Frase 4 desada tal com s'ha enregistrat, però sembla en silenci.");
        // The detail is appended after the colon exactly as given.
        QTest::newRow("keep failed")
            << facts(4, false, 2.1, Device::Stopped, true, Event::KeepFailed,
                     QString::fromUtf8("el disc és ple."))
            << QString::fromUtf8("No s'ha pogut desar la frase 4: el disc és ple.");
        QTest::newRow("trashed") << facts(5, false, -1, Device::Closed, false, Event::Trashed)
                                 << QString::fromUtf8(
                                        "L'enregistrament de la frase 5 és a la paperera.");
        QTest::newRow("deleted") << facts(5, false, -1, Device::Closed, false, Event::Deleted)
                                 << QString::fromUtf8("Enregistrament de la frase 5 esborrat.");
    }
    void status()
    {
        QFETCH(RecordingFacts, facts);
        QFETCH(QString, status);
        QCOMPARE(recordingStatus(facts), status);
    }

    void meter()
    {
        // A fresh meter reads 0 before any audio and stays at 0 for digital silence.
        LevelMeter m;
        QCOMPARE(m.percent(), 0);
        const std::vector<float> silence(kRate / 10, 0.0f);
        m.add(silence.data(), qint64(silence.size()), 1, kRate);
        QCOMPARE(m.percent(), 0);

        // A peak of one half is -6 dBFS: nine tenths of the scale.
        std::vector<float> half(kRate / 10, 0.0f);
        // Only the size of the peak counts, not its sign.
        half[100] = -0.5f;
        m.add(half.data(), qint64(half.size()), 1, kRate);
        // 90 % for -6 dB fits a scale that runs from -60 dB at 0 % to 0 dB at 100 %: 1 - 6/60 =
        // 0.9.
        QCOMPARE(m.percent(), 90);
        QVERIFY(!m.clipping());

        // Half a second later the level has fallen by 12 dB, not to nothing.
        for (int i = 0; i < 5; ++i)
            m.add(silence.data(), qint64(silence.size()), 1, kRate);
        // Five 0.1 s blocks of silence take -6 dB down to -18 dB, a fall of 24 dB a second
        // averaged over the half second.
        QVERIFY(std::abs(m.levelDb() - (-18.0)) < 0.05);

        // Stereo frames: the loudest channel counts; full scale shows as clipping for a while.
        std::vector<float> stereo(2 * kRate / 10, 0.0f);
        // Index 1 is the second channel of the first frame; the first channel stays silent.
        stereo[1] = 1.0f;
        // The frame count is kRate / 10, while the buffer holds twice as many floats.
        m.add(stereo.data(), kRate / 10, 2, kRate);
        QCOMPARE(m.percent(), 100);
        QVERIFY(m.clipping());
        // After 1.4 s of silence the clip warning is still lit; one more block, making 1.5 s,
        // clears it.
        for (int i = 0; i < 14; ++i)
            m.add(silence.data(), qint64(silence.size()), 1, kRate);
        QVERIFY(m.clipping());
        m.add(silence.data(), qint64(silence.size()), 1, kRate);
        QVERIFY(!m.clipping());
        // Three more seconds of silence bring the reading back to 0 %.
        for (int i = 0; i < 30; ++i)
            m.add(silence.data(), qint64(silence.size()), 1, kRate);
        QCOMPARE(m.percent(), 0);

        m.add(stereo.data(), kRate / 10, 2, kRate);
        // reset() drops both the level and the clip warning at once, without waiting for the fall
        // or the hold.
        m.reset();
        QCOMPARE(m.percent(), 0);
        QVERIFY(!m.clipping());
    }

    void plan_data()
    {
        QTest::addColumn<QVector<float>>("take");
        QTest::addColumn<bool>("silent");
        // Where the kept part should start and end, in seconds; negative: the take's ends.
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        // Whether the true peak, not the loudness, decides the gain.
        QTest::addColumn<bool>("peakLimited");

        // The margin the plan keeps around the voice it finds; each expected edge is widened by
        // it.
        const double m = kTakeMarginSeconds;
        QTest::newRow("quiet room, soft voice")
            << Take().noise(1.0, -70).voice(1.5, -30, -70).noise(1.0, -70).done() << false
            << 1.0 - m << 2.5 + m << false;
        QTest::newRow("noisy room, loud voice")
            << Take().noise(0.8, -38).voice(1.5, -8, -38).noise(1.2, -38).done() << false << 0.8 - m
            << 2.3 + m << false;
        QTest::newRow("digital silence around the voice")
            << Take().level(0, 0.5).voice(1.0, -20).level(0, 0.5).done() << false << 0.5 - m
            << 1.5 + m << false;
        // The click comes at 0.2 s, and the voice starts after 0.2 + 0.005 + 1.0 = 1.205 s and
        // ends at 2.205 s. The expected start leaves the click outside the kept part.
        QTest::newRow("a click long before the voice is trimmed")
            << Take()
                   .noise(0.2, -65)
                   .click(-6)
                   .noise(1.0, -65)
                   .voice(1.0, -25, -65)
                   .noise(0.4, -65)
                   .done()
            << false << 1.205 - m << 2.205 + m << false;
        // The voice fills the whole take, so the kept part is the whole take; -1 stands for its
        // ends.
        QTest::newRow("voice from the first to the last frame")
            << Take().voice(2.0, -30).done() << false << -1.0 << -1.0 << false;
        // One 0.7 sample sits in a -40 dB voice. Raising the voice to the loudness target would
        // push that sample past the true-peak limit, so the gain stops at the limit.
        QTest::newRow("voice with a sharp knock is raised only to the peak limit")
            << Take()
                   .noise(0.5, -70)
                   .voice(1.0, -40, -70)
                   .spike(0.7f)
                   .voice(1.0, -40, -70)
                   .noise(0.5, -70)
                   .done()
            << false << 0.5 - m << 2.5 + m << true;
        // 0.6 s of ±1 from 0.5 to 1.1 s. These full-scale peaks have to come down to the limit,
        // which leaves the loudness below the target.
        QTest::newRow("recorded too loud: clipped square waves are brought down")
            << Take()
                   .noise(0.5, -60)
                   .level(1, 0.2)
                   .level(-1, 0.2)
                   .level(1, 0.2)
                   .noise(0.5, -60)
                   .done()
            << false << 0.5 - m << 1.1 + m << true;
        // Silent takes keep every frame and, as plan() checks, a gain of 1.
        QTest::newRow("all silence")
            << Take().level(0, 2.0).done() << true << -1.0 << -1.0 << false;
        QTest::newRow("muted microphone hiss")
            << Take().noise(2.0, -75).done() << true << -1.0 << -1.0 << false;
        // No frames at all: planTake gets an empty buffer and 0 frames and must still report
        // silence.
        QTest::newRow("empty") << QVector<float>() << true << -1.0 << -1.0 << false;
    }
    void plan()
    {
        QFETCH(QVector<float>, take);
        QFETCH(bool, silent);
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(bool, peakLimited);

        const qint64 frames = take.size();
        const TakePlan p = planTake(take.constData(), frames, kRate);
        QCOMPARE(p.silent, silent);
        // 20 ms: two of the blocks in which sound is looked for.
        const qint64 slack = kRate / 50;
        // Negative times mean the take's own ends: frame 0 and the frame count.
        const qint64 wantStart = start < 0 ? 0 : qint64(start * kRate);
        const qint64 wantEnd = end < 0 ? frames : qint64(end * kRate);
        QVERIFY2(std::abs(p.start - wantStart) <= slack,
                 qPrintable(QString("start %1 s").arg(double(p.start) / kRate)));
        QVERIFY2(std::abs(p.end - wantEnd) <= slack,
                 qPrintable(QString("end %1 s").arg(double(p.end) / kRate)));

        // applyTakePlan works on a copy, so `take` stays as it was for the comparisons below.
        std::vector<float> out(take.begin(), take.end());
        applyTakePlan(out, p);
        // The applied plan leaves exactly end - start frames.
        QCOMPARE(qint64(out.size()), p.end - p.start);
        if (silent) {
            QCOMPARE(p.gain, 1.0);
            // A silent take comes through unchanged: its plan covers every frame at a gain of 1,
            // so the output matches the input sample for sample.
            QVERIFY(std::equal(out.begin(), out.end(), take.begin()));
            return;
        }
        // What the kept file measures, not what the plan predicts.
        const Loudness after = measureLoudness(out.data(), qint64(out.size()), kRate);
        // Allows 0.1 dB over the true-peak limit.
        QVERIFY2(after.truePeak <= kTakeTruePeak + 0.1,
                 qPrintable(QString::number(after.truePeak)));
        if (peakLimited) {
            // Held back by its peak, the kept take ends more than 0.5 below the loudness target,
            // with its true peak within 0.2 of the limit.
            QVERIFY2(after.integrated < kTakeLoudness - 0.5,
                     qPrintable(QString::number(after.integrated)));
            QVERIFY(std::abs(after.truePeak - kTakeTruePeak) < 0.2);
        } else {
            // Otherwise the gain brings the loudness to within 0.5 of the target.
            QVERIFY2(std::abs(after.integrated - kTakeLoudness) < 0.5,
                     qPrintable(QString::number(after.integrated)));
        }
        // The plan's predicted loudness must agree with the measurement to 0.1.
        QVERIFY(std::abs(after.integrated - p.loudnessAfter) < 0.1);
        // No sample may leave [-1, 1] once the gain is applied.
        for (float s : out)
            QVERIFY(s >= -1.0f && s <= 1.0f);
    }
};

// A QCoreApplication is enough, because nothing here shows a widget.
QTEST_GUILESS_MAIN(TestTakeLevel)
#include "tst_takelevel.moc"
