// SPDX-License-Identifier: GPL-3.0-or-later
#include "soundfile.h"
#include "soundtestsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace pruvel;
using namespace soundtest;

// Qt Test cases for loading and saving sounds. Every case writes its files into m_dir, one
// temporary folder shared by all rows for the life of the test object, and later rows overwrite
// fixed names such as tone.wav and bytes.wav.
class TestSoundFile : public QObject
{
    Q_OBJECT
  private slots:
    // Each foo_data fills a table of rows, and QTest runs foo once per row, reading the columns
    // with QFETCH.
    void readsEveryWavFormat_data();
    void readsEveryWavFormat();
    void missingFileIsEmpty();
    void refusesWhatItCannotPlay_data();
    void refusesWhatItCannotPlay();
    void playsWhatTheFileHolds_data();
    void playsWhatTheFileHolds();
    void lengthBound_data();
    void lengthBound();
    void savesSixteenBitMono_data();
    void savesSixteenBitMono();

  private:
    // Loads a file holding these bytes.
    Result<std::optional<Sound>> loadBytes(const QByteArray &bytes)
    {
        // Every call writes to the same name. Truncate matters: without it, a short row written
        // after a longer one would keep the longer row's tail.
        const QString path = m_dir.filePath(QStringLiteral("bytes.wav"));
        QFile f(path);
        // A short or failed write returns a failure whose reason is not the loader's. A refusal
        // row then fails its reason comparison instead of passing by accident.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return Outcome::failure(QStringLiteral("the test's file was not written"));
        // Closing flushes the bytes to disk before loadSound reopens the file by its path.
        f.close();
        return loadSound(path);
    }

    // QTemporaryDir removes the folder and everything in it when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestSoundFile::readsEveryWavFormat_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    // The number of extra frames a loaded sound may have beyond those written: 1024 for the mono
    // ADPCM rows and 2048 for the stereo one.
    QTest::addColumn<int>("blockSlack"); // ADPCM fills its last block with silence

    const int wav = SF_FORMAT_WAV;
    QTest::newRow("8-bit 11025 Hz mono") << (wav | SF_FORMAT_PCM_U8) << 11025 << 1 << 0;
    QTest::newRow("16-bit") << (wav | SF_FORMAT_PCM_16) << 22050 << 1 << 0;
    QTest::newRow("24-bit") << (wav | SF_FORMAT_PCM_24) << 44100 << 1 << 0;
    QTest::newRow("32-bit") << (wav | SF_FORMAT_PCM_32) << 48000 << 1 << 0;
    QTest::newRow("float") << (wav | SF_FORMAT_FLOAT) << 44100 << 1 << 0;
    QTest::newRow("A-law") << (wav | SF_FORMAT_ALAW) << 8000 << 1 << 0;
    QTest::newRow("mu-law") << (wav | SF_FORMAT_ULAW) << 8000 << 1 << 0;
    QTest::newRow("IMA ADPCM") << (wav | SF_FORMAT_IMA_ADPCM) << 11025 << 1 << 1024;
    QTest::newRow("MS ADPCM") << (wav | SF_FORMAT_MS_ADPCM) << 22050 << 1 << 1024;
    QTest::newRow("16-bit stereo") << (wav | SF_FORMAT_PCM_16) << 44100 << 2 << 0;
    QTest::newRow("float stereo") << (wav | SF_FORMAT_FLOAT) << 48000 << 2 << 0;
    QTest::newRow("IMA ADPCM stereo") << (wav | SF_FORMAT_IMA_ADPCM) << 22050 << 2 << 2048;
}

void TestSoundFile::readsEveryWavFormat()
{
    QFETCH(int, format);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(int, blockSlack);
    const QString path = m_dir.filePath(QStringLiteral("tone.wav"));
    // Half a second of frames, by integer division: 11025 Hz gives 5512 frames.
    const qint64 frames = rate / 2;
    QVERIFY(writeSound(path, format, rate, channels, tone(440, rate, channels, frames)));

    const Result<std::optional<Sound>> loaded = loadSound(path);
    QVERIFY2(loaded.ok(), qPrintable(loaded.reason()));
    QVERIFY(loaded.value());
    const Sound &sound = *loaded.value();
    QCOMPARE(sound.rate, rate);
    QCOMPARE(sound.channels, channels);
    // Worked case: IMA ADPCM at 11025 Hz writes 5512 frames, so the loaded sound may have from
    // 5512 to 6536 frames.
    QVERIFY2(sound.frames() >= frames && sound.frames() <= frames + blockSlack,
             qPrintable(QString::number(sound.frames())));
    // Full level, not the near-silence of integer reads of a float file.
    for (int c = 0; c < channels; ++c) {
        // Samples are interleaved, so frame f of channel c sits at f * channels + c. In stereo,
        // frame 3 of channel 1 is index 7.
        std::vector<float> channel;
        for (qint64 f = 0; f < frames; ++f)
            channel.push_back(sound.samples[size_t(f * channels + c)]);
        // A sine of amplitude 0.5 has an RMS of 0.5 / √2 ≈ 0.354. The 0.03 margin leaves room for
        // the lossy encodings among the rows.
        QVERIFY2(std::fabs(rms(channel) - 0.5 / std::sqrt(2.0)) < 0.03,
                 qPrintable(QString::number(rms(channel))));
        // The level measured at 440 Hz must also be about 0.5, so the energy has to be the written
        // tone and not noise of the same RMS.
        QVERIFY(std::fabs(amplitudeAt(channel.data(), channel.size(), 440, rate) - 0.5) < 0.05);
    }
}

void TestSoundFile::missingFileIsEmpty()
{
    // No recording yet is not a failure.
    const Result<std::optional<Sound>> loaded =
        loadSound(m_dir.filePath(QStringLiteral("nowhere/none.wav")));
    // A path whose folder does not exist still loads as ok with no value. Callers tell "nothing
    // recorded" apart from a broken file by ok() versus value().
    QVERIFY(loaded.ok());
    QVERIFY(!loaded.value());
}

void TestSoundFile::refusesWhatItCannotPlay_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QString goodPath = m_dir.filePath(QStringLiteral("good.wav"));
    QVERIFY(writeTone(goodPath, 0.5));
    const QByteArray good = fileBytes(goodPath);
    // The real file must be well over 30 bytes, so the "cut in the header" row truly cuts a longer
    // file.
    QVERIFY(good.size() > 1000);
    QTest::newRow("text") << QByteArray("Bon dia! Aquesta no és una gravació.\n");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("cut in the header") << good.left(30);
    QTest::newRow("noise after a RIFF tag")
        << QByteArray("RIFF\x10\0\0\0WAVEjunk", 16) + QByteArray(300, '\x7f');
    QByteArray badFormat = good;
    badFormat[20] = '\x55'; // an encoding tag no codec has
    badFormat[21] = '\x55';
    QTest::newRow("unknown encoding") << badFormat;
    // A LIST chunk whose sub-chunk claims a negative length once sent the header parser
    // round in circles for good.
    QTest::newRow("LIST chunk of negative length")
        << QByteArray("RIFF\x38\x02\0\0WAVELISTda\xff\x62\x90\x01\x01\xa5\xf8\xff\xff\xff", 28);
    // Builds a valid 16-bit PCM file of 100 frames whose only problem is its rate or its channel
    // count.
    const auto costly = [this](const char *name, int rate, int channels) {
        const QString file = m_dir.filePath(QString::fromLatin1(name));
        QVERIFY(writeSound(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, channels,
                           tone(440, rate, channels, 100)));
        QTest::newRow(name) << fileBytes(file);
    };
    // Together with playsWhatTheFileHolds these rows mark the bounds: eight channels load, mixed
    // down, while nine are refused; 192000 Hz loads while 192001 Hz is refused.
    costly("nine channels", 8000, 9);
    costly("1024 channels", 8000, 1024);
    costly("above 192 kHz", 192001, 1);
}

void TestSoundFile::refusesWhatItCannotPlay()
{
    QFETCH(QByteArray, bytes);
    const Result<std::optional<Sound>> loaded = loadBytes(bytes);
    // Every refused input, whatever its fault, gives no sound and the same reason string.
    QVERIFY(!loaded.ok());
    QVERIFY(!loaded.value());
    QCOMPARE(loaded.reason(), QStringLiteral("no és un fitxer de so"));
}

void TestSoundFile::playsWhatTheFileHolds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<qint64>("frames");
    const QString goodPath = m_dir.filePath(QStringLiteral("good.wav"));
    QVERIFY(writeTone(goodPath, 0.5, 22050));
    const QByteArray good = fileBytes(goodPath);
    // The 44 header bytes alone load as a sound with the header's rate and zero frames.
    QTest::newRow("header without data") << good.left(44) << 22050 << 1 << qint64(0);
    // 2000 data bytes after the header are expected to load as 1000 frames, two bytes per mono
    // frame.
    QTest::newRow("cut in the data") << good.left(44 + 2 * 1000) << 22050 << 1 << qint64(1000);
    // heard is the channel count expected after loading. frames is rate / 10, so 192 kHz writes
    // 19200 frames.
    const auto made = [this](const char *name, int rate, int channels, int heard) {
        const QString file = m_dir.filePath(QString::fromLatin1(name));
        QVERIFY(writeSound(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, channels,
                           tone(440, rate, channels, rate / 10)));
        QTest::newRow(name) << fileBytes(file) << rate << heard << qint64(rate / 10);
    };
    made("192 kHz", 192000, 2, 2);
    made("176.4 kHz", 176400, 1, 1);
    made("eight channels, mixed down", 48000, 8, 1);
}

void TestSoundFile::playsWhatTheFileHolds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(qint64, frames);
    const Result<std::optional<Sound>> loaded = loadBytes(bytes);
    QVERIFY2(loaded.ok(), qPrintable(loaded.reason()));
    QVERIFY(loaded.value());
    const Sound &sound = *loaded.value();
    QCOMPARE(sound.rate, rate);
    QCOMPARE(sound.channels, channels);
    // The frame count is kept even when the channels are mixed down.
    QCOMPARE(sound.frames(), frames);
}

void TestSoundFile::lengthBound_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<qint64>("frames");
    // At 1000 Hz, frames equal seconds × 1000. A file one second over the limit is still loaded,
    // cut to kMaxSoundSeconds × 1000 frames rather than refused.
    QTest::newRow("at the bound") << kMaxSoundSeconds << qint64(kMaxSoundSeconds) * 1000;
    QTest::newRow("a second over") << kMaxSoundSeconds + 1 << qint64(kMaxSoundSeconds) * 1000;
}

void TestSoundFile::lengthBound()
{
    QFETCH(int, seconds);
    QFETCH(qint64, frames);
    // A low rate keeps ten minutes small.
    const int rate = 1000;
    const QString path = m_dir.filePath(QStringLiteral("long.wav"));
    QVERIFY(writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 1,
                       tone(100, rate, 1, qint64(seconds) * rate)));
    const Result<std::optional<Sound>> loaded = loadSound(path);
    QVERIFY2(loaded.ok(), qPrintable(loaded.reason()));
    QVERIFY(loaded.value());
    QCOMPARE(loaded.value()->frames(), frames);
}

void TestSoundFile::savesSixteenBitMono_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<float>("level");
    QTest::newRow("mono") << 22050 << 1 << 0.5f;
    QTest::newRow("stereo mixed down") << 44100 << 2 << 0.5f;
    // Level 1.5 is over full scale, so the expected mix below is clamped to ±1.
    QTest::newRow("over full scale clipped") << 8000 << 1 << 1.5f;
}

void TestSoundFile::savesSixteenBitMono()
{
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(float, level);
    Sound sound;
    sound.rate = rate;
    sound.channels = channels;
    // A quarter second: 22050 Hz gives 5512 frames.
    sound.samples = tone(300, rate, channels, rate / 4, level);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.wav"));
    const Outcome written = saveSound(path, sound);
    QVERIFY2(written.ok(), qPrintable(written.reason()));

    // The saved file is read back through readSound, apart from loadSound, so the checks see the
    // file's own format, channels, rate and length.
    const FileSound saved = readSound(path);
    QVERIFY(saved.ok);
    QCOMPARE(saved.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    QCOMPARE(saved.info.channels, 1);
    QCOMPARE(saved.info.samplerate, rate);
    QCOMPARE(saved.info.frames, sound.frames());
    for (qint64 f = 0; f < sound.frames(); ++f) {
        float mix = 0;
        for (int c = 0; c < channels; ++c)
            mix += sound.samples[size_t(f * channels + c)];
        // Expected value: the channels averaged, then clamped to [-1, 1]. A stereo pair of 0.4 and
        // 0.6 gives 0.5.
        mix = std::clamp(mix / float(channels), -1.0f, 1.0f);
        // The margin of 1.5 / 32768 allows one and a half 16-bit steps of rounding.
        QVERIFY2(std::fabs(saved.samples[size_t(f)] - mix) < 1.5f / 32768,
                 qPrintable(QStringLiteral("frame %1").arg(f)));
    }
    // Hidden files are listed as well, so saving must leave no temporary or hidden file beside
    // saved.wav.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("saved.wav")});
}

QTEST_GUILESS_MAIN(TestSoundFile)
#include "tst_soundfile.moc"
