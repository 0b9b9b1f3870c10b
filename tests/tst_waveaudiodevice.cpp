#include "soundfile.h"
#include "soundtestsupport.h"
#include "waveaudiodevice.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace pruvel;
using namespace soundtest;
using State = WaveAudioDevice::State;

namespace
{

struct Rig {
    FakeOut *out = new FakeOut;
    FakeIn *in = new FakeIn;
    WaveAudioDevice device{std::unique_ptr<SoundOut>(out), std::unique_ptr<SoundIn>(in)};

    // What the window's listen button does.
    bool listen(const QString &path)
    {
        bool ok = device.command(QStringLiteral("close"));
        device.setFileName(path);
        ok = device.command(QStringLiteral("Open")) && ok;
        ok = device.command(QStringLiteral("prev")) && ok;
        return device.command(QStringLiteral("play")) && ok;
    }

    // Records samples as the microphone's whole take.
    void recordTake(const std::vector<float> &samples)
    {
        QVERIFY(device.command(QStringLiteral("record")));
        QCOMPARE(device.state(), State::Recording);
        in->say(samples);
        device.pump();
        QVERIFY(device.command(QStringLiteral("stop")));
    }
};

std::vector<float> slice(const std::vector<float> &v, size_t from, size_t n)
{
    return {v.begin() + qsizetype(from), v.begin() + qsizetype(from + n)};
}

} // namespace

class TestWaveAudioDevice : public QObject
{
    Q_OBJECT
  private slots:
    void init();
    void listenPlaysTheFileToItsEnd();
    void commandLetterCase_data();
    void commandLetterCase();
    void pauseResumesWhereHearingStopped();
    void backAndStep_data();
    void backAndStep();
    void openWhilePlayingStopsThePreviousSound();
    void withoutSoundCardNothingHappens();
    void recordSaveReopenGivesTheTakeBack();
    void stopAfterRecordingPlaysTheTakeFromItsStart();
    void closeDropsAnUnsavedTake();
    void saveWithNothingNewWritesNothing_data();
    void saveWithNothingNewWritesNothing();
    void failedSaveKeepsTheEarlierFile_data();
    void failedSaveKeepsTheEarlierFile();
    void recordingStopsAtTheLengthBound();
    void badFilesGiveNothingToPlay_data();
    void badFilesGiveNothingToPlay();

  private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void TestWaveAudioDevice::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestWaveAudioDevice::listenPlaysTheFileToItsEnd()
{
    const QString file = path(QStringLiteral("frase1.wav"));
    QVERIFY(writeTone(file, 0.3, 22050));
    Rig rig;
    QSignalSpy states(&rig.device, &WaveAudioDevice::stateChanged);
    QVERIFY(rig.listen(file));

    QCOMPARE(rig.device.state(), State::Playing);
    QCOMPARE(rig.out->starts, 1);
    QCOMPARE(rig.out->rate, 22050);
    QCOMPARE(rig.out->channels, 1);
    QCOMPARE(rig.out->played, rig.device.sound().samples);
    QCOMPARE(rig.out->finishes, 1);

    // Everything is handed over at once, but it has not been heard yet.
    rig.device.pump();
    QCOMPARE(rig.device.state(), State::Playing);
    rig.out->hear(1000);
    QCOMPARE(rig.device.position(), 1000);
    rig.out->hear(rig.device.length());
    rig.device.pump();
    QCOMPARE(rig.device.state(), State::Stopped);
    QCOMPARE(rig.device.position(), rig.device.length());
    QCOMPARE(rig.device.length(), qint64(0.3 * 22050));

    const QList<State> expected{State::Stopped, State::Playing, State::Stopped};
    QCOMPARE(states.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(states.at(i).at(0).value<State>(), expected.at(i));
}

void TestWaveAudioDevice::commandLetterCase_data()
{
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("play");
    QTest::newRow("as the window writes them") << "Open"
                                               << "play";
    QTest::newRow("capitals") << "OPEN"
                              << "PLAY";
    QTest::newRow("mixed") << "oPeN"
                           << "Play";
}

void TestWaveAudioDevice::commandLetterCase()
{
    QFETCH(QString, open);
    QFETCH(QString, play);
    const QString file = path(QStringLiteral("a.wav"));
    QVERIFY(writeTone(file, 0.1));
    Rig rig;
    rig.device.setFileName(file);
    QVERIFY(rig.device.command(open));
    QVERIFY(rig.device.command(play));
    QCOMPARE(rig.device.state(), State::Playing);
    QVERIFY(!rig.device.command(QStringLiteral("rewind")));
    QVERIFY(!rig.device.errorString().isEmpty());
}

void TestWaveAudioDevice::pauseResumesWhereHearingStopped()
{
    const QString file = path(QStringLiteral("a.wav"));
    QVERIFY(writeTone(file, 1.0, 8000));
    Rig rig;
    rig.out->capacity = 1000;
    QVERIFY(rig.listen(file));
    const std::vector<float> &sound = rig.device.sound().samples;
    QCOMPARE(rig.out->played.size(), size_t(1000));

    rig.out->hear(400);
    rig.device.pump();
    QCOMPARE(rig.out->played, slice(sound, 0, 1400));
    QVERIFY(rig.device.command(QStringLiteral("pause")));
    QCOMPARE(rig.device.state(), State::Paused);
    QCOMPARE(rig.out->stops, 1);
    QCOMPARE(rig.device.position(), 400);

    QVERIFY(rig.device.command(QStringLiteral("play")));
    QCOMPARE(rig.out->starts, 2);
    QCOMPARE(slice(rig.out->played, 1400, 1000), slice(sound, 400, 1000));
}

void TestWaveAudioDevice::backAndStep_data()
{
    QTest::addColumn<int>("fromMs");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("toMs");
    QTest::newRow("back") << 1200 << "back" << 700;
    QTest::newRow("back past the start") << 300 << "back" << 0;
    QTest::newRow("step") << 1000 << "step" << 1500;
    QTest::newRow("step past the end") << 1800 << "step" << 2000;
    QTest::newRow("next") << 300 << "next" << 2000;
    QTest::newRow("prev") << 1800 << "prev" << 0;
}

void TestWaveAudioDevice::backAndStep()
{
    QFETCH(int, fromMs);
    QFETCH(QString, command);
    QFETCH(int, toMs);
    const int rate = 8000;
    const QString file = path(QStringLiteral("a.wav"));
    QVERIFY(writeTone(file, 2.0, rate));
    Rig rig;
    rig.device.setFileName(file);
    QVERIFY(rig.device.command(QStringLiteral("open")));
    QVERIFY(rig.device.seek(qint64(fromMs) * rate / 1000));
    QVERIFY(rig.device.command(command));
    QCOMPARE(rig.device.position(), qint64(toMs) * rate / 1000);

    // While playing, the sound goes on from the new place.
    QVERIFY(rig.device.seek(qint64(fromMs) * rate / 1000));
    QVERIFY(rig.device.command(QStringLiteral("play")));
    const size_t before = rig.out->played.size();
    QVERIFY(rig.device.command(command));
    const qint64 to = qint64(toMs) * rate / 1000;
    if (to == rig.device.length()) {
        QCOMPARE(rig.device.state(), State::Stopped);
    } else {
        QCOMPARE(rig.device.state(), State::Playing);
        QCOMPARE(slice(rig.out->played, before, 10),
                 slice(rig.device.sound().samples, size_t(to), 10));
    }
}

void TestWaveAudioDevice::openWhilePlayingStopsThePreviousSound()
{
    const QString first = path(QStringLiteral("frase1.wav"));
    const QString second = path(QStringLiteral("frase2.wav"));
    QVERIFY(writeTone(first, 1.0, 22050, 440));
    QVERIFY(writeTone(second, 0.5, 11025, 660, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2));
    Rig rig;
    QVERIFY(rig.listen(first));
    rig.out->hear(100);

    rig.device.setFileName(second);
    QVERIFY(rig.device.command(QStringLiteral("Open")));
    QCOMPARE(rig.out->stops, 1);
    QCOMPARE(rig.device.state(), State::Stopped);
    QCOMPARE(rig.device.position(), 0);

    const size_t before = rig.out->played.size();
    QVERIFY(rig.device.command(QStringLiteral("play")));
    QCOMPARE(rig.out->rate, 11025);
    QCOMPARE(rig.out->channels, 2);
    QCOMPARE(slice(rig.out->played, before, rig.out->played.size() - before),
             rig.device.sound().samples);
}

void TestWaveAudioDevice::withoutSoundCardNothingHappens()
{
    const QString file = path(QStringLiteral("a.wav"));
    QVERIFY(writeTone(file, 0.2));
    Rig rig;
    rig.out->available = false;
    rig.in->available = false;
    QVERIFY(rig.listen(file));
    QCOMPARE(rig.device.state(), State::Stopped);
    QVERIFY(rig.out->played.empty());

    const std::vector<float> held = rig.device.sound().samples;
    QVERIFY(rig.device.command(QStringLiteral("record")));
    QCOMPARE(rig.device.state(), State::Stopped);
    QCOMPARE(rig.device.sound().samples, held);
    QVERIFY(!rig.device.hasUnsavedTake());
}

void TestWaveAudioDevice::recordSaveReopenGivesTheTakeBack()
{
    const QString clean = path(QStringLiteral("frase3.wav"));
    Rig rig;
    rig.device.setFileName(clean);
    QVERIFY(rig.device.command(QStringLiteral("Open")));
    QCOMPARE(rig.device.state(), State::Stopped);
    QCOMPARE(rig.device.length(), 0);

    const std::vector<float> take = tone(880, rig.in->inRate, 1, rig.in->inRate);
    rig.recordTake(take);
    QCOMPARE(rig.device.state(), State::Stopped);
    QCOMPARE(rig.device.sound().samples, take);
    QVERIFY(rig.device.hasUnsavedTake());
    QVERIFY(!QFile::exists(clean));

    QVERIFY(rig.device.command(QStringLiteral("Save")));
    QVERIFY(!rig.device.hasUnsavedTake());
    QVERIFY(rig.device.command(QStringLiteral("close")));
    QVERIFY(rig.device.command(QStringLiteral("Open")));
    QCOMPARE(rig.device.sound().rate, rig.in->inRate);
    QCOMPARE(rig.device.length(), qint64(take.size()));
    for (size_t i = 0; i < take.size(); ++i)
        QVERIFY(std::fabs(rig.device.sound().samples[i] - take[i]) < 1.0f / 32768);
}

void TestWaveAudioDevice::stopAfterRecordingPlaysTheTakeFromItsStart()
{
    Rig rig;
    rig.device.setFileName(path(QStringLiteral("nou.wav")));
    QVERIFY(rig.device.command(QStringLiteral("Open")));
    const std::vector<float> take = tone(500, rig.in->inRate, 1, 4000);
    rig.recordTake(take);
    QCOMPARE(rig.device.position(), 0);
    QVERIFY(rig.device.command(QStringLiteral("play")));
    QCOMPARE(rig.out->rate, rig.in->inRate);
    QCOMPARE(rig.out->played, take);
}

void TestWaveAudioDevice::closeDropsAnUnsavedTake()
{
    const QString file = path(QStringLiteral("frase1.wav"));
    QVERIFY(writeTone(file, 0.3));
    const QByteArray before = fileBytes(file);
    Rig rig;
    rig.device.setFileName(file);
    QVERIFY(rig.device.command(QStringLiteral("Open")));
    const std::vector<float> original = rig.device.sound().samples;
    rig.recordTake(tone(880, rig.in->inRate, 1, 2000));

    QVERIFY(rig.device.command(QStringLiteral("close")));
    QCOMPARE(rig.device.state(), State::Closed);
    QCOMPARE(fileBytes(file), before);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("frase1.wav")});
    QVERIFY(rig.device.command(QStringLiteral("Open")));
    QCOMPARE(rig.device.sound().samples, original);
    // Closing what is already closed is no failure.
    QVERIFY(rig.device.command(QStringLiteral("close")));
    QVERIFY(rig.device.command(QStringLiteral("close")));
}

void TestWaveAudioDevice::saveWithNothingNewWritesNothing_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("fileThere");
    QTest::newRow("nothing open") << false << false;
    QTest::newRow("missing file opened, nothing recorded") << true << false;
    QTest::newRow("file opened, nothing recorded") << true << true;
}

void TestWaveAudioDevice::saveWithNothingNewWritesNothing()
{
    QFETCH(bool, open);
    QFETCH(bool, fileThere);
    const QString file = path(QStringLiteral("frase1.wav"));
    // A float stereo file would come back as 16-bit mono if it were written again.
    if (fileThere)
        QVERIFY(writeTone(file, 0.2, 44100, 440, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2));
    const QByteArray before = fileBytes(file);
    Rig rig;
    rig.device.setFileName(file);
    if (open)
        QVERIFY(rig.device.command(QStringLiteral("Open")));

    QVERIFY(rig.device.command(QStringLiteral("Save")));
    QCOMPARE(QFile::exists(file), fileThere);
    QCOMPARE(fileBytes(file), before);
}

enum class SaveTrouble { ThroughRegularFile, FolderGone, FileSizeLimit };

void TestWaveAudioDevice::failedSaveKeepsTheEarlierFile_data()
{
    QTest::addColumn<SaveTrouble>("trouble");
    QTest::newRow("folder path through a regular file") << SaveTrouble::ThroughRegularFile;
    QTest::newRow("folder gone") << SaveTrouble::FolderGone;
    QTest::newRow("write cut off half way") << SaveTrouble::FileSizeLimit;
}

void TestWaveAudioDevice::failedSaveKeepsTheEarlierFile()
{
    QFETCH(SaveTrouble, trouble);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
    QString folder = path(QStringLiteral("sub"));
    const QString earlier = folder + QStringLiteral("/frase1.wav");
    QVERIFY(writeTone(earlier, 0.3));
    const QByteArray before = fileBytes(earlier);

    Rig rig;
    rig.device.setFileName(earlier);
    QVERIFY(rig.device.command(QStringLiteral("Open")));
    const std::vector<float> take = tone(880, rig.in->inRate, 1, 3 * rig.in->inRate);
    rig.recordTake(take);

    bool saved = true;
    switch (trouble) {
    case SaveTrouble::ThroughRegularFile:
        rig.device.setFileName(earlier + QStringLiteral("/frase1.wav"));
        saved = rig.device.command(QStringLiteral("Save"));
        break;
    case SaveTrouble::FolderGone:
        QVERIFY(QDir(m_dir->path()).rename(QStringLiteral("sub"), QStringLiteral("moved")));
        folder = path(QStringLiteral("moved"));
        saved = rig.device.command(QStringLiteral("Save"));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("sub"))));
        break;
    case SaveTrouble::FileSizeLimit: {
        // The file system refuses to let any file grow past 4 KiB, whoever we run as.
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        saved = rig.device.command(QStringLiteral("Save"));
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        break;
    }
    }
    QVERIFY(!saved);
    QVERIFY(!rig.device.errorString().isEmpty());
    QCOMPARE(fileBytes(folder + QStringLiteral("/frase1.wav")), before);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("frase1.wav")});
    // The take is still there to save somewhere else.
    QVERIFY(rig.device.hasUnsavedTake());
    QCOMPARE(rig.device.sound().samples, take);
}

void TestWaveAudioDevice::recordingStopsAtTheLengthBound()
{
    Rig rig;
    rig.in->inRate = 50; // keeps the bound's worth of sound small
    rig.device.setFileName(path(QStringLiteral("llarg.wav")));
    QVERIFY(rig.device.command(QStringLiteral("Open")));
    QVERIFY(rig.device.command(QStringLiteral("record")));
    const qint64 bound = qint64(kMaxSoundSeconds) * rig.in->inRate;
    rig.in->say(std::vector<float>(size_t(bound + 500), 0.25f));
    rig.device.pump();
    QCOMPARE(rig.device.length(), bound);
    QCOMPARE(rig.device.state(), State::Stopped);
    QVERIFY(!rig.in->running);
    QVERIFY(rig.device.command(QStringLiteral("Save")));
    QCOMPARE(readSound(rig.device.fileName()).info.frames, bound);
}

void TestWaveAudioDevice::badFilesGiveNothingToPlay_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("folder");
    QTest::newRow("not audio") << QByteArray("<html>no</html>") << false;
    QTest::newRow("truncated") << QByteArray("RIFF\x24\x10\0\0WAVEfmt ", 16) << false;
    QTest::newRow("a folder") << QByteArray() << true;
}

void TestWaveAudioDevice::badFilesGiveNothingToPlay()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, folder);
    const QString file = path(QStringLiteral("frase1.wav"));
    if (folder) {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("frase1.wav")));
    } else {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    Rig rig;
    QVERIFY(!rig.listen(file));
    QVERIFY(!rig.device.errorString().isEmpty());
    QCOMPARE(rig.device.state(), State::Closed);
    QCOMPARE(rig.out->starts, 0);
    QVERIFY(!rig.device.command(QStringLiteral("record")));
    QVERIFY(rig.device.command(QStringLiteral("Save")));
    if (!folder)
        QCOMPARE(fileBytes(file), bytes);
}

QTEST_GUILESS_MAIN(TestWaveAudioDevice)
#include "tst_waveaudiodevice.moc"
