// SPDX-License-Identifier: GPL-3.0-or-later
// Slowing sound down without changing its pitch.
#include "mmcontrol.h"
#include "soundtestsupport.h"
#include "tempostretch.h"

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <vector>

using pruvel::TempoStretch;

namespace
{

// Everything that comes out, fed in blocks as the device reads a file.
std::vector<float> stretch(TempoStretch &s, const std::vector<float> &in, int channels)
{
    // Input goes in as 1024-frame blocks, and all ready output is drained after each block. The
    // buffer holds one block of frames at up to two channels, which covers the channel counts
    // these tests use.
    std::vector<float> out;
    const qint64 frames = qint64(in.size()) / channels;
    constexpr qint64 block = 1024;
    float buffer[block * 2];
    auto drain = [&] {
        // take is asked for at most one block and returns a frame count. A zero return ends the
        // drain, and got times channels floats are copied out.
        while (qint64 got = s.take(buffer, block))
            out.insert(out.end(), buffer, buffer + got * channels);
    };
    // The last block may be short. With 88200 frames there are 86 full blocks and then one of 136
    // frames.
    for (qint64 at = 0; at < frames; at += block) {
        s.put(in.data() + at * channels, std::min(block, frames - at));
        drain();
    }
    // finish followed by one more drain brings out whatever the stretcher still holds. Without it
    // the output would come up short of the expected length.
    s.finish();
    drain();
    return out;
}

// Upward zero crossings per second of the first channel: the tone's pitch.
double pitch(const std::vector<float> &samples, int rate, int channels)
{
    // Only the first channel is read, at a stride of channels, and only negative-to-nonnegative
    // steps are counted. A 440 Hz tone over 88200 frames at 44100 gives about 880 crossings, and
    // 880 × 44100 / 88200 = 440.
    int crossings = 0;
    const size_t frames = samples.size() / size_t(channels);
    for (size_t i = 1; i < frames; ++i)
        crossings += samples[(i - 1) * channels] < 0 && samples[i * channels] >= 0;
    return crossings * double(rate) / double(frames);
}

} // namespace

class TempoStretchTest : public QObject
{
    Q_OBJECT

  private slots:
    // Rows cover mono and stereo at three sample rates, so the timing and pitch checks are tried
    // at each.
    void slowerSamePitch_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::newRow("mono 44100") << 44100 << 1;
        QTest::newRow("stereo 48000") << 48000 << 2;
        QTest::newRow("mono 16000") << 16000 << 1;
    }
    void slowerSamePitch()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        // 2 × rate frames make two seconds of a 440 Hz tone.
        const std::vector<float> in = soundtest::tone(440, rate, channels, 2 * rate);
        TempoStretch s;
        s.start(rate, channels, 0.7);
        const std::vector<float> out = stretch(s, in, channels);
        // Both vectors have the same channel count, so the ratio of floats equals the ratio of
        // frames. At tempo 0.7 it should be near 1 / 0.7 ≈ 1.43.
        const double ratio = double(out.size()) / double(in.size());
        QVERIFY2(std::abs(ratio - 1 / 0.7) < 0.05, qPrintable(QString::number(ratio)));
        const double hz = pitch(out, rate, channels);
        QVERIFY2(std::abs(hz - 440) < 440 * 0.03, qPrintable(QString::number(hz)));
        // Every output sample must be finite and within ±1.
        for (float v : out)
            QVERIFY(std::isfinite(v) && std::abs(v) <= 1.0f);
    }

    void normalSpeedPassesThrough()
    {
        const std::vector<float> in = soundtest::tone(300, 22050, 2, 6615);
        TempoStretch s;
        s.start(22050, 2, 0.7);
        // 100 frames are put at tempo 0.7 so that the stretcher holds something before it is
        // restarted.
        s.put(in.data(), 100);
        // A new start drops what was held and, at tempo 1, hands the sound back unchanged.
        s.start(22050, 2, 1.0);
        QCOMPARE(s.ready(), qint64(0));
        QCOMPARE(stretch(s, in, 2), in);
    }

    // After a slow listen, the control's own play button plays the take as recorded.
    void transportPlayIsAtTheRecordedSpeed()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("frase1.wav");
        QVERIFY(soundtest::writeTone(file, 1.0, 22050, 440));
        // The control takes ownership through the unique_ptr. out stays as a raw pointer for
        // inspection while the control lives.
        auto *out = new soundtest::FakeOut;
        pruvel::MMControl control{std::unique_ptr<pruvel::SoundOut>(out)};
        control.setFileName(file);
        control.setTempo(0.7);
        QVERIFY(control.setCommand("Open").ok());
        QVERIFY(control.setCommand("play").ok());
        // Marking all played samples as heard, then pumping, lets the device reach Stopped.
        out->hear(qint64(out->played.size()));
        control.device()->pump();
        QCOMPARE(control.device()->state(), pruvel::WaveAudioDevice::State::Stopped);

        out->played.clear();
        auto *play = control.findChild<QAbstractButton *>("playButton");
        QVERIFY(play);
        // The click must give about one second of sound, and it leaves the tempo at 1.0 after the
        // slow listen.
        play->click();
        const double seconds = double(out->played.size()) / 22050;
        QVERIFY2(std::abs(seconds - 1.0) < 0.05, qPrintable(QString::number(seconds)));
        QCOMPARE(control.tempo(), 1.0);
    }

    // A listen at 0.7 through the multimedia control, as the window sends it.
    void slowListen()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("frase1.wav");
        QVERIFY(soundtest::writeTone(file, 1.0, 22050, 440));
        auto *out = new soundtest::FakeOut;
        pruvel::MMControl control{std::unique_ptr<pruvel::SoundOut>(out)};
        // Each round closes and reopens the file at its own tempo. The result of close is
        // discarded.
        for (double tempo : {0.7, 1.0}) {
            out->played.clear();
            static_cast<void>(control.setCommand("close"));
            control.setFileName(file);
            control.setTempo(tempo);
            QVERIFY(control.setCommand("Open").ok());
            QVERIFY(control.setCommand("prev").ok());
            QVERIFY(control.setCommand("play").ok());
            const double seconds = double(out->played.size()) / 22050;
            QVERIFY2(std::abs(seconds - 1 / tempo) < 0.05, qPrintable(QString::number(seconds)));
            // The voice keeps its pitch: the tone is there, nothing at seven tenths of it.
            const size_t n = out->played.size();
            // The 440 Hz tone must be strong in the output, and 308 Hz must be almost absent,
            // which shows the pitch was kept.
            QVERIFY(soundtest::amplitudeAt(out->played.data(), n, 440, 22050) > 0.3);
            QVERIFY(soundtest::amplitudeAt(out->played.data(), n, 440 * 0.7, 22050) < 0.05);
            // Half of it heard is half of the sentence.
            out->hear(qint64(n / 2));
            // Position is counted in file frames, so half the output heard is near 11025 of 22050
            // at either tempo.
            QVERIFY(std::abs(control.device()->position() - 11025) < 400);
            out->hear(qint64(n));
            control.device()->pump();
            QCOMPARE(control.device()->state(), pruvel::WaveAudioDevice::State::Stopped);
        }

        // A stream that takes a little at a time, as the sound server does.
        const auto playToTheEnd = [&] {
            // Turns are capped at 200 so that a stalled device fails the test instead of hanging
            // it. Each turn hears up to capacity samples.
            for (int turn = 0;
                 turn < 200 && control.device()->state() == pruvel::WaveAudioDevice::State::Playing;
                 ++turn) {
                out->hear(out->capacity);
                control.device()->pump();
            }
        };
        out->played.clear();
        out->capacity = 1000;
        control.setTempo(0.7);
        QVERIFY(control.setCommand("prev").ok());
        QVERIFY(control.setCommand("play").ok());
        playToTheEnd();
        QCOMPARE(control.device()->state(), pruvel::WaveAudioDevice::State::Stopped);
        // Played to the end in small steps, the position must land on the length.
        QCOMPARE(control.device()->position(), control.device()->length());
        const double seconds = double(out->played.size()) / 22050;
        QVERIFY2(std::abs(seconds - 1 / 0.7) < 0.05, qPrintable(QString::number(seconds)));

        // A pause keeps the place heard in the sentence, and play goes on slowly from there.
        out->played.clear();
        QVERIFY(control.setCommand("prev").ok());
        QVERIFY(control.setCommand("play").ok());
        for (int turn = 0; turn < 15; ++turn) {
            out->hear(out->capacity);
            control.device()->pump();
        }
        // Samples still pending have been handed to the output but not yet heard, so they are left
        // out of heard.
        const qint64 heard = qint64(out->played.size()) - out->pending;
        QVERIFY(control.setCommand("pause").ok());
        const qint64 at = control.device()->position();
        // Heard output maps back to the file at 0.7 frames per output sample. For example, 15000
        // heard gives a position near 10500.
        QVERIFY2(std::abs(at - qint64(double(heard) * 0.7)) < 300, qPrintable(QString::number(at)));
        const qint64 before = qint64(out->played.size());
        QVERIFY(control.setCommand("play").ok());
        playToTheEnd();
        const double rest = double(qint64(out->played.size()) - before) / 22050;
        // The remaining file frames are stretched by 1 / 0.7. With at = 10500, (22050 − 10500) /
        // 22050 / 0.7 ≈ 0.748 s.
        const double expected = double(22050 - at) / 22050 / 0.7;
        QVERIFY2(std::abs(rest - expected) < 0.05, qPrintable(QString::number(rest)));
    }
};

// The moc include below is needed because this Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TempoStretchTest)
#include "tst_tempostretch.moc"
