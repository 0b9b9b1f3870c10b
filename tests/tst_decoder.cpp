// SPDX-License-Identifier: GPL-3.0-or-later
// The decoder process: it reads what this process would read, and one that hangs, dies or
// talks nonsense costs a bounded wait and is replaced, never the window.
#include "sounddecoder.h"
#include "soundfile.h"
#include "soundtestsupport.h"
#include "windowtest.h"

#include "mmcontrol.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QApplication>

#include <cerrno>
#include <csignal>

#include <unistd.h>

using namespace pruvel;
using namespace soundtest;
using namespace testing;

namespace
{

// Reads in the order a listen, a seek and a save read, through either kind of source.
std::vector<float> readPattern(SoundSource &s)
{
    std::vector<float> all;
    std::vector<float> block;
    const auto take = [&](qint64 frames) {
        block.resize(size_t(frames * s.channels()));
        const qint64 got = s.read(block.data(), frames);
        all.insert(all.end(), block.begin(), block.begin() + got * s.channels());
        all.push_back(float(got)); // so that a short read shows
    };
    take(1000);
    take(5000);
    s.seek(300);
    take(7000);
    s.seek(0);
    for (int i = 0; i < 40; ++i)
        take(4096);
    take(10);
    return all;
}

bool gone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

class DecoderTest : public QObject
{
    Q_OBJECT
  private slots:
    void initTestCase();
    void readsWhatThisProcessReads_data();
    void readsWhatThisProcessReads();
    void brokenDecoderIsReplaced_data();
    void brokenDecoderIsReplaced();
    void killedDecoderEndsTheSoundAndComesBack();
    void playingNeverWaitsForTheDecoder();
    void windowAnswersWhileTheDecoderHangs();
    void aSlowOpenEndsWhenItsAnswerComes_data();
    void aSlowOpenEndsWhenItsAnswerComes();

  private:
    QTemporaryDir m_dir;
    QString m_program;
    QString path(const QString &name) const { return m_dir.filePath(name); }
};

void DecoderTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_program = SoundDecoder::findProgram();
    QVERIFY2(!m_program.isEmpty(), "pruvel-decoder is not built");
}

void DecoderTest::readsWhatThisProcessReads_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<double>("seconds");
    QTest::newRow("16-bit WAV") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 22050 << 1 << 1.3;
    QTest::newRow("stereo FLAC") << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << 48000 << 2 << 0.7;
    QTest::newRow("eight channels, mixed down")
        << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 48000 << 8 << 0.5;
    QTest::newRow("eight-channel 192 kHz Vorbis")
        << (SF_FORMAT_OGG | SF_FORMAT_VORBIS) << 192000 << 8 << 0.3;
    QTest::newRow("empty") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 8000 << 1 << 0.0;
}

void DecoderTest::readsWhatThisProcessReads()
{
    QFETCH(int, format);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(double, seconds);
    const QString file = path(QStringLiteral("sound"));
    QVERIFY(writeTone(file, seconds, rate, 440, format, channels));

    const std::unique_ptr<SoundReader> here = sourceOrNull(SoundReader::open(file));
    QVERIFY(here);
    SoundDecoder decoder(m_program);
    const std::unique_ptr<SoundSource> there = sourceOrNull(decoder.open(file));
    QVERIFY(there);
    QCOMPARE(there->rate(), here->rate());
    QCOMPARE(there->channels(), here->channels());
    QCOMPARE(there->frames(), here->frames());
    QCOMPARE(readPattern(*there), readPattern(*here));
}

void DecoderTest::brokenDecoderIsReplaced_data()
{
    QTest::addColumn<QString>("script");
    QTest::newRow("spins") << "while :; do :; done";
    QTest::newRow("never answers") << "exec sleep 600";
    QTest::newRow("dies") << "exit 3";
    QTest::newRow("talks nonsense") << "printf 'nonsense, and more nonsense'; exec sleep 600";
}

void DecoderTest::brokenDecoderIsReplaced()
{
    QFETCH(QString, script);
    const QString file = path(QStringLiteral("frase1.wav"));
    QVERIFY(writeTone(file, 0.5));
    SoundDecoder decoder(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    decoder.setTimeoutMs(300);
    QVERIFY(decoder.start());
    const pid_t first = decoder.pid();
    {
        Watchdog watchdog(20, "opening through a broken decoder");
        const OpenedSound<SoundSource> opened = decoder.open(file);
        QVERIFY(!opened.ok());
        QVERIFY(!opened.value());
        QCOMPARE(opened.reason(), QStringLiteral("no és un fitxer de so"));
    }
    // Killed, so that it burns no core, and a fresh one is ready for the next file.
    QVERIFY(gone(first));
    QVERIFY(decoder.running());
    QVERIFY(decoder.pid() != first);
}

void DecoderTest::killedDecoderEndsTheSoundAndComesBack()
{
    const QString file = path(QStringLiteral("frase1.wav"));
    // Longer than the first block read ahead.
    QVERIFY(writeTone(file, 15.0, 22050));
    const std::vector<float> whole = readSound(file).samples;
    SoundDecoder decoder(m_program);
    std::unique_ptr<SoundSource> sound = sourceOrNull(decoder.open(file));
    QVERIFY(sound);
    std::vector<float> block(8000);
    QCOMPARE(sound->read(block.data(), 1000), 1000);
    const pid_t first = decoder.pid();
    QCOMPARE(::kill(first, SIGKILL), 0);
    // What was decoded ahead may still come; then the sound ends.
    qint64 got = 0;
    for (qint64 n; (n = sound->read(block.data(), 1000)) > 0;)
        got += n;
    QVERIFY(got < qint64(whole.size()) - 1000);
    QCOMPARE(sound->read(block.data(), 1000), 0);
    QVERIFY(!sound->seek(0));

    std::unique_ptr<SoundSource> again = sourceOrNull(decoder.open(file));
    QVERIFY(again);
    QVERIFY(decoder.pid() != first);
    QVERIFY(gone(first));
    block.resize(whole.size());
    QCOMPARE(again->read(block.data(), qint64(whole.size())), qint64(whole.size()));
    QCOMPARE(block, whole);
    sound.reset();
    again.reset();
}

void DecoderTest::playingNeverWaitsForTheDecoder()
{
    const QString file = path(QStringLiteral("frase1.wav"));
    QVERIFY(writeTone(file, 30.0, 22050));
    SoundDecoder stalling(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--decoder-that-stalls")});
    auto *out = new FakeOut;
    out->capacity = 22050; // a second
    WaveAudioDevice device(std::unique_ptr<SoundOut>(out), nullptr);
    device.setDecoder(&stalling);
    device.setFileName(file);
    QVERIFY(device.command(QStringLiteral("Open")).ok());
    QVERIFY(device.command(QStringLiteral("play")).ok());
    QCOMPARE(qint64(out->played.size()), 22050);
    // Played out: the next second still comes from the block read ahead on open.
    out->hear(22050);
    device.pump();
    QCOMPARE(qint64(out->played.size()), 44100);
    const pid_t decoder = stalling.pid();
    // The decoder is stuck on the next block. With sound still queued, the window does not
    // wait for it (which would end in the decoder being killed and the sound cut off).
    out->hear(11025);
    device.pump();
    QCOMPARE(qint64(out->played.size()), 44100);
    QCOMPARE(device.state(), WaveAudioDevice::State::Playing);
    QCOMPARE(stalling.pid(), decoder);
    QCOMPARE(device.length(), 30 * 22050);
}

void DecoderTest::windowAnswersWhileTheDecoderHangs()
{
    // The window's own decoder is one that spins at full speed and never answers.
    const QString script = path(QStringLiteral("spin.sh"));
    writeBytes(script, "#!/bin/sh\nwhile :; do :; done\n");
    QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner));
    qputenv("PRUVEL_DECODER", QFile::encodeName(script));
    WindowFixture f;
    auto *out = new FakeOut;
    f.setUp(std::unique_ptr<SoundOut>(out), std::make_unique<FakeIn>());
    QVERIFY(writeTone(f.file(QStringLiteral("ex1.wav")), 0.5));
    f.open({"Sons", "u"});
    // Started once the window was painted.
    QTRY_VERIFY(SoundDecoder::shared().running());
    const pid_t spinning = SoundDecoder::shared().pid();
    {
        Watchdog watchdog(30, "a listen click with a hung decoder");
        QTest::mouseClick(listen(*f.w, 1), Qt::LeftButton);
    }
    // The click came back long before the decoder's time bound: the open goes on while the
    // window runs, with an empty sound and nothing playing.
    WaveAudioDevice *device = f.w->MMControl1->device();
    QVERIFY(device->opening());
    QVERIFY(!gone(spinning));
    QCOMPARE(device->state(), WaveAudioDevice::State::Stopped);
    // Then the decoder is killed, and the sound stays empty: nothing is played.
    QTRY_VERIFY_WITH_TIMEOUT(gone(spinning), 20000);
    QVERIFY(!device->opening());
    QCOMPARE(device->readFailure().reason(), QStringLiteral("no és un fitxer de so"));
    QCOMPARE(device->state(), WaveAudioDevice::State::Stopped);
    QCOMPARE(device->length(), 0);
    QCOMPARE(out->starts, 0);
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    QTRY_VERIFY(ticked);
    f.tearDown();
}

void DecoderTest::aSlowOpenEndsWhenItsAnswerComes_data()
{
    // What the window does while the answer has not come.
    QTest::addColumn<int>("meanwhile"); // 0 nothing, 1 close, 2 open another file
    QTest::newRow("played when it comes") << 0;
    QTest::newRow("closed meanwhile") << 1;
    QTest::newRow("another file opened meanwhile") << 2;
}

// A decoder that takes a second to answer (a slow disk): the window does not wait for it, and
// a play asked meanwhile starts when the sound is there.
void DecoderTest::aSlowOpenEndsWhenItsAnswerComes()
{
    QFETCH(int, meanwhile);
    const QString slowFile = path(QStringLiteral("frase1.wav"));
    QVERIFY(writeTone(slowFile, 1.0, 22050));
    const QString other = path(QStringLiteral("frase2.wav"));
    QVERIFY(writeTone(other, 0.5, 8000));
    SoundDecoder slow(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral("sleep 1; exec \"$0\""), m_program});
    slow.setTimeoutMs(30000);
    QVERIFY(slow.start());
    auto *out = new FakeOut;
    WaveAudioDevice device(std::unique_ptr<SoundOut>(out), nullptr);
    device.setDecoder(&slow);
    device.setFileName(slowFile);
    QVERIFY(device.command(QStringLiteral("Open")).ok());
    QVERIFY(device.command(QStringLiteral("prev")).ok());
    QVERIFY(device.command(QStringLiteral("play")).ok());
    QVERIFY(device.opening());
    QCOMPARE(device.state(), WaveAudioDevice::State::Stopped);
    QCOMPARE(out->starts, 0);
    if (meanwhile == 1)
        QVERIFY(device.command(QStringLiteral("close")).ok());
    if (meanwhile == 2) {
        device.setFileName(other);
        QVERIFY(device.command(QStringLiteral("Open")).ok());
    }
    if (meanwhile == 1) {
        // The answer that comes is dropped, and the next open takes its own: nothing opens,
        // nothing plays.
        const std::unique_ptr<SoundSource> next = sourceOrNull(slow.open(other));
        QVERIFY(next);
        QCOMPARE(next->rate(), 8000);
        QTest::qWait(50);
        QVERIFY(!device.opening());
        QCOMPARE(device.state(), WaveAudioDevice::State::Closed);
        QCOMPARE(out->starts, 0);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!device.opening(), 20000);
    QVERIFY(device.readFailure().ok());
    if (meanwhile == 0) {
        // The play asked for starts now.
        QCOMPARE(device.state(), WaveAudioDevice::State::Playing);
        QCOMPARE(device.length(), 22050);
    } else {
        // Only the file named last is held; its own play was not asked for.
        QCOMPARE(device.state(), WaveAudioDevice::State::Stopped);
        QCOMPARE(device.rate(), 8000);
        QCOMPARE(device.length(), 4000);
        QCOMPARE(out->starts, 0);
    }
}

namespace
{

// A decoder that answers the opening of a sound and the block read ahead with it, and then
// never answers again, as one stuck in a costly file would.
int decoderThatStallsAfterTheFirstBlock()
{
    using namespace decoderwire;
    const auto readAll = [](void *to, size_t n) {
        for (auto *p = static_cast<char *>(to); n > 0;) {
            const ssize_t got = ::read(0, p, n);
            if (got <= 0)
                return false;
            p += got;
            n -= size_t(got);
        }
        return true;
    };
    const auto writeAll = [](const void *from, size_t n) {
        return ::write(1, from, n) == ssize_t(n);
    };
    std::unique_ptr<SoundReader> reader;
    Request request{};
    while (readAll(&request, sizeof request)) {
        QByteArray payload(request.bytes, Qt::Uninitialized);
        if (!readAll(payload.data(), size_t(payload.size())))
            return 0;
        Reply reply{};
        if (request.op == Open) {
            // The test's own sound: there, and playable.
            reader = sourceOrNull(SoundReader::open(QFile::decodeName(payload)));
            reply.status = Opened;
            reply.id = 1;
            reply.rate = reader->rate();
            reply.channels = reader->channels();
            reply.fileChannels = reader->fileChannels();
            reply.frames = reader->frames();
            writeAll(&reply, sizeof reply);
        } else if (request.op == Read) {
            std::vector<float> samples(size_t(request.count * reader->channels()));
            reply.channels = reader->channels();
            reply.frames = reader->read(samples.data(), request.count);
            reply.bytes = qint32(reply.frames * reply.channels * qint64(sizeof(float)));
            writeAll(&reply, sizeof reply);
            writeAll(samples.data(), size_t(reply.bytes));
            for (;;)
                ::pause();
        }
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--decoder-that-stalls") == 0)
        return decoderThatStallsAfterTheFirstBlock();
    QApplication app(argc, argv);
    DecoderTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_decoder.moc"
