// SPDX-License-Identifier: GPL-3.0-or-later
#include "fileerror.h"
#include "scratchmount.h"
#include "soundfile.h"
#include "soundtestsupport.h"
#include "takelevel.h"
#include "waveaudiodevice.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QStandardPaths>
#include <QThreadPool>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pruvel;
using namespace soundtest;
using State = WaveAudioDevice::State;

namespace
{

// Bundles a WaveAudioDevice with fake sound output and input. The test keeps raw pointers to the
// fakes so it can drive them and read their counters after their ownership has passed to the
// device.
struct Rig {
    FakeOut *out = new FakeOut;
    FakeIn *in = new FakeIn;
    // Members are initialised in the order they are declared. out and in therefore already exist
    // when this initialiser wraps them in unique_ptrs for the device's constructor.
    WaveAudioDevice device{std::unique_ptr<SoundOut>(out), std::unique_ptr<SoundIn>(in)};

    // What the window's listen button does.
    bool listen(const QString &path)
    {
        // Each command is evaluated before "&& ok", so every step still runs after an earlier one
        // fails. The result is true only if every step succeeded.
        bool ok = device.command(QStringLiteral("close")).ok();
        device.setFileName(path);
        ok = device.command(QStringLiteral("Open")).ok() && ok;
        // "prev" goes back to the start, as backAndStep shows when it moves from 1800 ms to 0.
        // Play then begins at the first frame even if the device was left further on.
        ok = device.command(QStringLiteral("prev")).ok() && ok;
        return device.command(QStringLiteral("play")).ok() && ok;
    }

    // What the teacher's listen button does before a take: the sentence's sound, opened.
    bool open(const QString &path)
    {
        // Unlike listen(), there is no close before and no play after.
        // openWhilePlayingStopsThePreviousSound relies on Open alone stopping whatever was
        // playing.
        device.setFileName(path);
        return device.command(QStringLiteral("Open")).ok();
    }

    // Starts a take and lets the microphone say samples; the recording goes on.
    void startTake(const std::vector<float> &samples)
    {
        // The fake microphone's samples reach the take only through say() followed by pump(). No
        // stop is sent, so the device is still Recording when this returns, unless pump() hit the
        // length bound.
        QVERIFY(device.command(QStringLiteral("record")).ok());
        QCOMPARE(device.state(), State::Recording);
        in->say(samples);
        device.pump();
    }

    // A short take still being recorded, enough to be kept.
    void startShortTake() { startTake(tone(440, in->inRate, 1, 2000)); }

    // takeSound() to its end: the copy is made in a worker, and told by soundTaken().
    Outcome takeSound(const QString &path)
    {
        // The spy exists before takeSound() is called, so it also catches a soundTaken emitted
        // during the call itself.
        QSignalSpy taken(&device, &WaveAudioDevice::soundTaken);
        const Outcome started = device.takeSound(path);
        if (!started.ok())
            return started;
        // If the signal has already arrived, the test does not wait; otherwise it waits up to ten
        // seconds. A refusal at the start is returned as it is, and no signal is expected for it.
        if (taken.isEmpty() && !taken.wait(10000))
            return Outcome::failure(QStringLiteral("the test waited in vain"));
        // soundTaken carries the source path first and the Outcome second, which is why argument 1
        // is read here.
        return taken.first().at(1).value<Outcome>();
    }

    // Records samples as the microphone's whole take.
    void recordTake(const std::vector<float> &samples)
    {
        // A failing QVERIFY inside startTake() returns only from startTake(). This check keeps a
        // failed start from being followed by a "stop".
        startTake(samples);
        if (QTest::currentTestFailed())
            return;
        // After stop, the device is Stopped and holds the take as unsaved, as
        // recordSaveReopenGivesTheTakeBack checks.
        QVERIFY(device.command(QStringLiteral("stop")).ok());
    }
};

// Equal within a step of the 16-bit scale a take is kept in.
bool closeTo(const std::vector<float> &a, const std::vector<float> &b)
{
    // Samples of different counts are never close. The per-sample bound, 1.5/32768 (about 4.6e-5),
    // allows for float samples being rounded to 16-bit and read back.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::fabs(a[i] - b[i]) > 1.5f / 32768)
            return false;
    }
    return true;
}

// Returns n values starting at index from. The caller keeps from + n within v's size: slice(sound,
// 0, 1400) needs at least 1400 samples.
std::vector<float> slice(const std::vector<float> &v, size_t from, size_t n)
{
    return {v.begin() + qsizetype(from), v.begin() + qsizetype(from + n)};
}

} // namespace

// Drives WaveAudioDevice through its text commands and its save and take calls, with fake sound
// hardware and real files in a temporary folder.
class TestWaveAudioDevice : public QObject
{
    Q_OBJECT
  private slots:
    // QtTest calls init() before every test function, so each one starts with a new, empty folder.
    void init();
    void listenPlaysTheFileToItsEnd();
    void commandLetterCase_data();
    void commandLetterCase();
    void refusalsSayWhy_data();
    void refusalsSayWhy();
    void pauseResumesWhereHearingStopped();
    void backAndStep_data();
    void backAndStep();
    void openWhilePlayingStopsThePreviousSound();
    void withoutSoundCardNothingHappens();
    void recordSaveReopenGivesTheTakeBack();
    void aCopyCutByAFullDiskIsNeverKept();
    void stopAfterRecordingPlaysTheTakeFromItsStart();
    void closeDropsAnUnsavedTake();
    void saveWithNothingNewWritesNothing_data();
    void saveWithNothingNewWritesNothing();
    void failedSaveKeepsTheEarlierFile_data();
    void failedSaveKeepsTheEarlierFile();
    void recordingStopsAtTheLengthBound();
    void unreadableFilesOpenEmptyToRecordOver_data();
    void unreadableFilesOpenEmptyToRecordOver();
    void loopingHeadersOpenEmpty_data();
    void loopingHeadersOpenEmpty();
    void shortFilesPlayWhatTheyHold_data();
    void shortFilesPlayWhatTheyHold();
    void flacWithoutLengthPlaysUpToTheBound_data();
    void flacWithoutLengthPlaysUpToTheBound();
    void takeInAFolderNearTheNameLimit();
    void leftoverTakesGoAtTheNextStart();
    void liveTakesStayWhateverTheirNoteSays();
    void vanishedTakeIsNeverSaved();
    void keptInPlaceWhereOnlyTheFileIsWritable();
    void levelledSaveWorksOffTheWindowsThread_data();
    void levelledSaveWorksOffTheWindowsThread();
    void aBlockTheDiskRefusedIsNeverKept_data();
    void aBlockTheDiskRefusedIsNeverKept();
    void aSoundFileBecomesAnUnkeptTake_data();
    void aSoundFileBecomesAnUnkeptTake();
    void aFileThatIsNoSoundLeavesWhatWasHeld();

  private:
    // Replacing this pointer in init() destroys the previous QTemporaryDir, and with it that
    // test's folder and files.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void TestWaveAudioDevice::init()
{
    // Notes of running takes go to a test folder, not the user's.
    QStandardPaths::setTestModeEnabled(true);
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// "Save" of a held sound under another name copies it block by block: a block the disk does
// not take fails the save, and nothing cut short is ever put in the target's place.
void TestWaveAudioDevice::aCopyCutByAFullDiskIsNeverKept()
{
    const QString source = path(QStringLiteral("frase1.wav"));
    // Ten seconds at 22050 Hz is 220500 frames, far more than the 64k scratch disk can hold. The
    // copy must therefore run out of space part way through.
    QVERIFY(writeTone(source, 10, 22050));
    testing::ScratchMount disk(path(QStringLiteral("disk")), QStringLiteral("64k"));
    if (!disk.mounted())
        QSKIP("mounting needs root");
    // The cache folder, where a take goes on when its own disk fills up, is full as well.
    const QByteArray home = qgetenv("HOME");
    // HOME points into the full disk, so the cache folder beneath it is full as well and offers no
    // second place to write.
    qputenv("HOME", QFile::encodeName(path(QStringLiteral("disk"))));
    const QString target = path(QStringLiteral("disk/frase2.wav"));
    bool saved = true;
    QString reason;
    {
        // The device lives in an inner scope so that it is destroyed, with whatever it leaves,
        // before HOME is restored and the disk is inspected.
        Rig rig;
        QVERIFY(rig.open(source));
        // Renaming after Open makes "Save" write the held sound under a new name instead of the
        // one it was read from.
        rig.device.setFileName(target);
        const Outcome done = rig.device.command(QStringLiteral("Save"));
        saved = done.ok();
        reason = done.reason();
    }
    qputenv("HOME", home);
    QVERIFY(!saved);
    // The failure is reported as the reason text for ENOSPC, the no-space error.
    QCOMPARE(reason, fileErrorReason(ENOSPC));
    QVERIFY(!QFile::exists(target));
    // No part of the copy is left on the disk either.
    QDirIterator it(path(QStringLiteral("disk")), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    QVERIFY2(!it.hasNext(), qPrintable(it.hasNext() ? it.next() : QString()));
}

void TestWaveAudioDevice::listenPlaysTheFileToItsEnd()
{
    const QString file = path(QStringLiteral("frase1.wav"));
    // 0.3 s at 22050 Hz is 6615 frames, the length compared at the end.
    QVERIFY(writeTone(file, 0.3, 22050));
    Rig rig;
    QSignalSpy states(&rig.device, &WaveAudioDevice::stateChanged);
    QVERIFY(rig.listen(file));

    QCOMPARE(rig.device.state(), State::Playing);
    QCOMPARE(rig.out->starts, 1);
    QCOMPARE(rig.out->rate, 22050);
    QCOMPARE(rig.out->channels, 1);
    // The fake output takes the whole file in one go, so every sample has been handed over and the
    // end of the data has been signalled once.
    QCOMPARE(rig.out->played, readSound(file).samples);
    QCOMPARE(rig.out->finishes, 1);

    // Everything is handed over at once, but it has not been heard yet.
    rig.device.pump();
    QCOMPARE(rig.device.state(), State::Playing);
    rig.out->hear(1000);
    // position() follows what the output reports as heard, not what has been handed over: 1000
    // frames out of 6615.
    QCOMPARE(rig.device.position(), 1000);
    rig.out->hear(rig.device.length());
    // Once everything has been heard, pump() notices the end and the device stops, with its
    // position at the end.
    rig.device.pump();
    QCOMPARE(rig.device.state(), State::Stopped);
    QCOMPARE(rig.device.position(), rig.device.length());
    QCOMPARE(rig.device.length(), qint64(0.3 * 22050));

    // Open, play and the end each emit one stateChanged. The close before Open emits none on this
    // new device.
    const QList<State> expected{State::Stopped, State::Playing, State::Stopped};
    QCOMPARE(states.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(states.at(i).at(0).value<State>(), expected.at(i));
}

// Command names are matched whatever the letter case. An unknown name fails with a reason.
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
    QVERIFY(rig.device.command(open).ok());
    QVERIFY(rig.device.command(play).ok());
    QCOMPARE(rig.device.state(), State::Playing);
    const Outcome unknown = rig.device.command(QStringLiteral("rewind"));
    QVERIFY(!unknown.ok());
    QVERIFY(!unknown.reason().isEmpty());
}

void TestWaveAudioDevice::refusalsSayWhy_data()
{
    // The starting state is chosen by number: 0 leaves the device unopened, 1 plays the file
    // through listen(), 2 records a short take over it.
    QTest::addColumn<int>("held"); // 0 nothing open, 1 playing, 2 recording
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("reason");
    QTest::newRow("play with nothing open") << 0 << "play"
                                            << "no hi ha cap so obert";
    QTest::newRow("back with nothing open") << 0 << "back"
                                            << "no hi ha cap so obert";
    QTest::newRow("open with no file named") << 0 << "Open"
                                             << "no hi ha cap nom de fitxer";
    QTest::newRow("record while playing") << 1 << "record"
                                          << "s'està reproduint";
    QTest::newRow("next while recording") << 2 << "next"
                                          << "s'està enregistrant";
    QTest::newRow("play while recording") << 2 << "play"
                                          << "s'està enregistrant";
    QTest::newRow("an unknown command") << 1 << "rewind"
                                        << "l'ordre «rewind» no existeix";
}

// A command that cannot be carried out changes nothing and says why, in Catalan, as every
// failure does.
void TestWaveAudioDevice::refusalsSayWhy()
{
    QFETCH(int, held);
    QFETCH(QString, command);
    QFETCH(QString, reason);
    const QString file = path(QStringLiteral("frase1.wav"));
    QVERIFY(writeTone(file, 1.0));
    Rig rig;
    if (held == 1)
        QVERIFY(rig.listen(file));
    if (held == 2) {
        QVERIFY(rig.open(file));
        rig.startShortTake();
    }
    // State and length are captured before the refused command so the test can show that the
    // refusal changed neither.
    const State before = rig.device.state();
    const qint64 length = rig.device.length();
    const Outcome refused = rig.device.command(command);
    QVERIFY(!refused.ok());
    QCOMPARE(refused.reason(), reason);
    QCOMPARE(rig.device.state(), before);
    QCOMPARE(rig.device.length(), length);
}

void TestWaveAudioDevice::pauseResumesWhereHearingStopped()
{
    const QString file = path(QStringLiteral("a.wav"));
    QVERIFY(writeTone(file, 1.0, 8000));
    Rig rig;
    // The fake output accepts at most 1000 samples ahead of what has been heard. Each pump
    // therefore hands over only what hearing has freed.
    rig.out->capacity = 1000;
    QVERIFY(rig.listen(file));
    const std::vector<float> sound = readSound(file).samples;
    QCOMPARE(rig.out->played.size(), size_t(1000));

    rig.out->hear(400);
    rig.device.pump();
    // Hearing 400 frees 400 places, so after the pump 1000 + 400 = 1400 samples have been handed
    // over, the first 1400 of the file.
    QCOMPARE(rig.out->played, slice(sound, 0, 1400));
    QVERIFY(rig.device.command(QStringLiteral("pause")).ok());
    QCOMPARE(rig.device.state(), State::Paused);
    QCOMPARE(rig.out->stops, 1);
    // Pausing stops the output and keeps the place that was heard (400), not the 1400 that were
    // handed over.
    QCOMPARE(rig.device.position(), 400);

    QVERIFY(rig.device.command(QStringLiteral("play")).ok());
    QCOMPARE(rig.out->starts, 2);
    // Resuming starts the output again from frame 400. The 1000 samples after the first 1400
    // handed over are therefore file frames 400 to 1399.
    QCOMPARE(slice(rig.out->played, 1400, 1000), slice(sound, 400, 1000));
}

void TestWaveAudioDevice::backAndStep_data()
{
    // Times are in milliseconds on a 2 s file. "back" and "step" move 500 ms and stop at the start
    // or the end; "next" goes to the end and "prev" to the start.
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
    QVERIFY(rig.device.command(QStringLiteral("open")).ok());
    // Milliseconds become frames at 8000 Hz: 1200 ms is 9600 frames, and "back" leads to 700 ms,
    // which is 5600 frames.
    QVERIFY(rig.device.seek(qint64(fromMs) * rate / 1000).ok());
    QVERIFY(rig.device.command(command).ok());
    QCOMPARE(rig.device.position(), qint64(toMs) * rate / 1000);

    // While playing, the sound goes on from the new place.
    QVERIFY(rig.device.seek(qint64(fromMs) * rate / 1000).ok());
    QVERIFY(rig.device.command(QStringLiteral("play")).ok());
    const size_t before = rig.out->played.size();
    QVERIFY(rig.device.command(command).ok());
    const qint64 to = qint64(toMs) * rate / 1000;
    // When the move reaches the end, there is nothing left to play and the device stops. Otherwise
    // the next samples handed over start at the new place.
    if (to == rig.device.length()) {
        QCOMPARE(rig.device.state(), State::Stopped);
    } else {
        QCOMPARE(rig.device.state(), State::Playing);
        QCOMPARE(slice(rig.out->played, before, 10),
                 slice(readSound(file).samples, size_t(to), 10));
    }
}

void TestWaveAudioDevice::openWhilePlayingStopsThePreviousSound()
{
    const QString first = path(QStringLiteral("frase1.wav"));
    const QString second = path(QStringLiteral("frase2.wav"));
    QVERIFY(writeTone(first, 1.0, 22050, 440));
    // The second file differs in both rate and channel count, so the checks show the output being
    // restarted with the new sound's format.
    QVERIFY(writeTone(second, 0.5, 11025, 660, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2));
    Rig rig;
    QVERIFY(rig.listen(first));
    rig.out->hear(100);

    QVERIFY(rig.open(second));
    // Opening another sound while playing stops the output once and leaves the device Stopped at
    // frame 0.
    QCOMPARE(rig.out->stops, 1);
    QCOMPARE(rig.device.state(), State::Stopped);
    QCOMPARE(rig.device.position(), 0);

    const size_t before = rig.out->played.size();
    QVERIFY(rig.device.command(QStringLiteral("play")).ok());
    QCOMPARE(rig.out->rate, 11025);
    QCOMPARE(rig.out->channels, 2);
    QCOMPARE(slice(rig.out->played, before, rig.out->played.size() - before),
             readSound(second).samples);
}

void TestWaveAudioDevice::withoutSoundCardNothingHappens()
{
    const QString file = path(QStringLiteral("a.wav"));
    QVERIFY(writeTone(file, 0.2));
    Rig rig;
    // With neither fake card available, the commands still report success, but nothing is played
    // and no take is started.
    rig.out->available = false;
    rig.in->available = false;
    QVERIFY(rig.listen(file));
    QCOMPARE(rig.device.state(), State::Stopped);
    QVERIFY(rig.out->played.empty());

    const qint64 held = rig.device.length();
    QVERIFY(rig.device.command(QStringLiteral("record")).ok());
    QCOMPARE(rig.device.state(), State::Stopped);
    QCOMPARE(rig.device.length(), held);
    QVERIFY(!rig.device.hasUnsavedTake());
}

void TestWaveAudioDevice::recordSaveReopenGivesTheTakeBack()
{
    const QString clean = path(QStringLiteral("frase3.wav"));
    Rig rig;
    // Opening a name with no file yet gives an empty sound of length 0, ready to be recorded over.
    QVERIFY(rig.open(clean));
    QCOMPARE(rig.device.state(), State::Stopped);
    QCOMPARE(rig.device.length(), 0);

    const std::vector<float> take = tone(880, rig.in->inRate, 1, rig.in->inRate);
    rig.recordTake(take);
    QCOMPARE(rig.device.state(), State::Stopped);
    QCOMPARE(rig.device.length(), qint64(take.size()));
    QVERIFY(rig.device.hasUnsavedTake());
    QVERIFY(!QFile::exists(clean));
    // The take is on disk beside its target as it is recorded, under a short name.
    const QFileInfo temp(rig.device.takePath());
    QCOMPARE(temp.absolutePath(), m_dir->path());
    QVERIFY(temp.exists());
    QVERIFY(temp.fileName().size() <= 12);

    QVERIFY(rig.device.command(QStringLiteral("Save")).ok());
    QVERIFY(!rig.device.hasUnsavedTake());
    QVERIFY(rig.device.command(QStringLiteral("close")).ok());
    QVERIFY(rig.device.command(QStringLiteral("Open")).ok());
    // Reopening reads back the saved take at the microphone's rate and length, within 16-bit
    // rounding.
    QCOMPARE(rig.device.rate(), rig.in->inRate);
    QCOMPARE(rig.device.length(), qint64(take.size()));
    QVERIFY(closeTo(readSound(clean).samples, take));
    // Kept by a rename: nothing else is left in the folder.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("frase3.wav")});
}

void TestWaveAudioDevice::stopAfterRecordingPlaysTheTakeFromItsStart()
{
    Rig rig;
    QVERIFY(rig.open(path(QStringLiteral("nou.wav"))));
    const std::vector<float> take = tone(500, rig.in->inRate, 1, 4000);
    rig.recordTake(take);
    // Stopping a recording moves the position back to 0, so "play" hands over the take from its
    // first sample.
    QCOMPARE(rig.device.position(), 0);
    QVERIFY(rig.device.command(QStringLiteral("play")).ok());
    QCOMPARE(rig.out->rate, rig.in->inRate);
    QVERIFY(closeTo(rig.out->played, take));
}

void TestWaveAudioDevice::closeDropsAnUnsavedTake()
{
    const QString file = path(QStringLiteral("frase1.wav"));
    QVERIFY(writeTone(file, 0.3));
    const QByteArray before = fileBytes(file);
    Rig rig;
    QVERIFY(rig.open(file));
    const qint64 original = rig.device.length();
    rig.recordTake(tone(880, rig.in->inRate, 1, 2000));

    QVERIFY(rig.device.command(QStringLiteral("close")).ok());
    QCOMPARE(rig.device.state(), State::Closed);
    // Closing leaves the earlier file byte for byte as it was and deletes the take's temporary
    // file. Reopening gives the earlier length.
    QCOMPARE(fileBytes(file), before);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("frase1.wav")});
    QVERIFY(rig.device.command(QStringLiteral("Open")).ok());
    QCOMPARE(rig.device.length(), original);
    // Closing what is already closed is no failure.
    QVERIFY(rig.device.command(QStringLiteral("close")).ok());
    // A second close on a closed device still succeeds.
    QVERIFY(rig.device.command(QStringLiteral("close")).ok());
}

void TestWaveAudioDevice::saveWithNothingNewWritesNothing_data()
{
    // Each row combines whether the device was opened and whether the file existed beforehand.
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
        QVERIFY(rig.device.command(QStringLiteral("Open")).ok());

    // With no new take, "Save" succeeds without writing. A missing file stays missing, and an
    // existing float stereo file keeps its exact bytes.
    QVERIFY(rig.device.command(QStringLiteral("Save")).ok());
    QCOMPARE(QFile::exists(file), fileThere);
    QCOMPARE(fileBytes(file), before);
}

// The three ways the save in failedSaveKeepsTheEarlierFile is made to fail.
enum class SaveTrouble { ThroughRegularFile, FolderGone, TargetIsAFolder };

void TestWaveAudioDevice::failedSaveKeepsTheEarlierFile_data()
{
    QTest::addColumn<SaveTrouble>("trouble");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder path through a regular file")
        << SaveTrouble::ThroughRegularFile << "no s'ha trobat el fitxer o la carpeta";
    // The take was written in that folder, and went with it.
    QTest::newRow("folder gone") << SaveTrouble::FolderGone << takeLostReason();
    QTest::newRow("a folder of that name")
        << SaveTrouble::TargetIsAFolder << "el nom és el d'una carpeta";
}

void TestWaveAudioDevice::failedSaveKeepsTheEarlierFile()
{
    QFETCH(SaveTrouble, trouble);
    QFETCH(QString, reason);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
    QString folder = path(QStringLiteral("sub"));
    const QString earlier = folder + QStringLiteral("/frase1.wav");
    QVERIFY(writeTone(earlier, 0.3));
    const QByteArray before = fileBytes(earlier);

    Rig rig;
    QVERIFY(rig.open(earlier));
    const std::vector<float> take = tone(880, rig.in->inRate, 1, 3 * rig.in->inRate);
    rig.recordTake(take);

    switch (trouble) {
    case SaveTrouble::ThroughRegularFile:
        // The target's path goes through the earlier recording as if that file were a folder.
        rig.device.setFileName(earlier + QStringLiteral("/frase1.wav"));
        break;
    case SaveTrouble::FolderGone:
        // Renaming the folder moves the take with it, since the take was written beside its
        // target. folder follows the move so the checks look in the new place.
        QVERIFY(QDir(m_dir->path()).rename(QStringLiteral("sub"), QStringLiteral("moved")));
        folder = path(QStringLiteral("moved"));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("sub"))));
        break;
    case SaveTrouble::TargetIsAFolder:
        QVERIFY(QDir(folder).mkdir(QStringLiteral("carpeta.wav")));
        rig.device.setFileName(folder + QStringLiteral("/carpeta.wav"));
        break;
    }
    const Outcome saved = rig.device.command(QStringLiteral("Save"));
    QVERIFY(!saved.ok());
    // Only the reason, in Catalan: the window puts it in its own sentence.
    QCOMPARE(saved.reason(), reason);
    QCOMPARE(fileBytes(folder + QStringLiteral("/frase1.wav")), before);
    // Beside it, at most the take itself, still held to be kept somewhere else.
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    files.removeAll(QStringLiteral("frase1.wav"));
    QVERIFY(files.size() <= 1);
    if (!files.isEmpty())
        QVERIFY(files.first().startsWith(QLatin1String(".pvt")));
    // After a failed save, the take is still held at full length, so it can still be saved under
    // another name.
    QVERIFY(rig.device.hasUnsavedTake());
    QCOMPARE(rig.device.length(), qint64(take.size()));
    if (trouble == SaveTrouble::TargetIsAFolder) {
        // Saving the same take to a usable name then works, and the take's temporary file is
        // renamed onto the target, leaving no other file.
        rig.device.setFileName(folder + QStringLiteral("/frase1.wav"));
        QVERIFY(rig.device.command(QStringLiteral("Save")).ok());
        QVERIFY(closeTo(readSound(folder + QStringLiteral("/frase1.wav")).samples, take));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("frase1.wav")});
    }
}

void TestWaveAudioDevice::recordingStopsAtTheLengthBound()
{
    Rig rig;
    rig.in->inRate = 50; // keeps the bound's worth of sound small
    QVERIFY(rig.open(path(QStringLiteral("llarg.wav"))));
    // The bound is kMaxSoundSeconds times the rate. At 50 Hz, the 500 extra samples give the
    // microphone more than the bound allows.
    const qint64 bound = qint64(kMaxSoundSeconds) * rig.in->inRate;
    rig.startTake(std::vector<float>(size_t(bound + 500), 0.25f));
    // The pump stops the take exactly at the bound, stops the device and turns off the microphone.
    // "Save" then writes exactly that many frames.
    QCOMPARE(rig.device.length(), bound);
    QCOMPARE(rig.device.state(), State::Stopped);
    QVERIFY(!rig.in->running);
    QVERIFY(rig.device.command(QStringLiteral("Save")).ok());
    QCOMPARE(readSound(rig.device.fileName()).info.frames, bound);
}

void TestWaveAudioDevice::unreadableFilesOpenEmptyToRecordOver_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("fifo");
    QTest::addColumn<QString>("reason");
    const QString noSound = QStringLiteral("no és un fitxer de so");
    QTest::newRow("not audio") << QByteArray("<html>no</html>") << false << false << noSound;
    QTest::newRow("cut in the header")
        << QByteArray("RIFF\x24\x10\0\0WAVEfmt ", 16) << false << false << noSound;
    QTest::newRow("a folder") << QByteArray() << true << false
                              << QStringLiteral("el nom és el d'una carpeta");
    // Opening a FIFO for reading would wait for a writer for ever.
    QTest::newRow("a FIFO") << QByteArray() << false << true << noSound;
}

void TestWaveAudioDevice::unreadableFilesOpenEmptyToRecordOver()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, folder);
    QFETCH(bool, fifo);
    QFETCH(QString, reason);
    const QString file = path(QStringLiteral("frase1.wav"));
    Rig rig;
    // No file yet is no failure: the sentence has no recording.
    QVERIFY(rig.listen(file));
    QVERIFY(rig.device.readFailure().ok());
    if (folder) {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("frase1.wav")));
    } else if (fifo) {
        // mkfifo makes a named pipe owned by the user, with mode 0600.
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    } else {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Each unreadable kind opens as an empty sound, with its reason kept in readFailure(), and no
    // output is started.
    QVERIFY(rig.listen(file));
    QCOMPARE(rig.device.readFailure().reason(), reason);
    QCOMPARE(rig.device.state(), State::Stopped);
    QCOMPARE(rig.device.length(), 0);
    QCOMPARE(rig.out->starts, 0);
    // Nothing new: the file stays as it is.
    QVERIFY(rig.device.command(QStringLiteral("Save")).ok());
    if (!folder && !fifo)
        QCOMPARE(fileBytes(file), bytes);

    const std::vector<float> take = tone(440, rig.in->inRate, 1, 2000);
    rig.recordTake(take);
    // A take recorded over the unreadable file can then be saved, except where the name belongs to
    // a folder.
    QCOMPARE(rig.device.command(QStringLiteral("Save")).ok(), !folder);
    if (!folder)
        QVERIFY(closeTo(readSound(file).samples, take));
}

void TestWaveAudioDevice::loopingHeadersOpenEmpty_data()
{
    // Headers whose chunks send libsndfile 1.2 round in circles without a read, kept with the
    // fuzzer's findings.
    QTest::addColumn<QString>("name");
    // Each row names a file in the folder given by PRUVEL_SOUND_REGRESSIONS.
    for (const char *name : {"list-chunk-negative-length.wav", "info-chunk-at-top-level.wav",
                             "rf64-list-negative-length.wav", "list-odd-subchunks-unpadded.wav",
                             "list-behind-4100-chunks.wav"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestWaveAudioDevice::loopingHeadersOpenEmpty()
{
    QFETCH(QString, name);
    const QString file = path(QStringLiteral("frase1.wav"));
    QVERIFY(QFile::copy(QStringLiteral(PRUVEL_SOUND_REGRESSIONS "/") + name, file));
    Rig rig;
    rig.device.setFileName(file);
    {
        // Far beyond the decoder's bound; a loop inside libsndfile never comes back.
        Watchdog watchdog(30, "opening " + name.toUtf8());
        QVERIFY(rig.device.command(QStringLiteral("Open")).ok());
    }
    QCOMPARE(rig.device.readFailure().reason(), QStringLiteral("no és un fitxer de so"));
    // "play" on the empty sound succeeds, but the device stays Stopped with no output started.
    QVERIFY(rig.device.command(QStringLiteral("play")).ok());
    QCOMPARE(rig.device.state(), State::Stopped);
    QCOMPARE(rig.device.length(), 0);
    QCOMPARE(rig.out->starts, 0);
}

void TestWaveAudioDevice::shortFilesPlayWhatTheyHold_data()
{
    // writeTone's default here is 16-bit mono at 8000 Hz for 1 s: 8000 frames in 16000 bytes of
    // data.
    QTest::addColumn<int>("cut"); // bytes cut off the end of a 16-bit mono WAV
    QTest::newRow("whole") << 0;
    QTest::newRow("half the data gone") << 8000;
    QTest::newRow("all the data gone") << 16000;
}

void TestWaveAudioDevice::shortFilesPlayWhatTheyHold()
{
    QFETCH(int, cut);
    const QString file = path(QStringLiteral("frase1.wav"));
    QVERIFY(writeTone(file, 1.0, 8000));
    const std::vector<float> whole = readSound(file).samples;
    QVERIFY(QFile::resize(file, QFileInfo(file).size() - cut));
    Rig rig;
    QVERIFY(rig.listen(file));
    // Two bytes are lost per frame. Cutting 8000 bytes leaves 8000 - 4000 = 4000 frames, and
    // cutting 16000 bytes leaves none.
    const size_t held = whole.size() - size_t(cut / 2);
    if (held == 0) {
        // With no frames left, the file opens and nothing plays.
        QCOMPARE(rig.device.state(), State::Stopped);
        return;
    }
    QCOMPARE(rig.out->played, slice(whole, 0, held));
    rig.out->hear(qint64(held));
    rig.device.pump();
    QCOMPARE(rig.device.state(), State::Stopped);
    QCOMPARE(rig.device.length(), qint64(held));
}

namespace
{

// A FLAC as a streaming encoder leaves it: no length in its header.
bool writeFlacWithoutLength(const QString &file, int rate, double seconds)
{
    // The tone is written as 16-bit FLAC at 100 Hz pitch, then patched in place.
    if (!writeTone(file, seconds, rate, 100, SF_FORMAT_FLAC | SF_FORMAT_PCM_16))
        return false;
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = f.readAll();
    // "fLaC", the STREAMINFO block header, then 13 bytes before the 36-bit sample count.
    if (!bytes.startsWith("fLaC"))
        return false;
    // In FLAC's STREAMINFO block, the 36-bit total sample count fills the low four bits of byte 21
    // and bytes 22 to 25. A count of zero means the length is unknown. The high four bits of byte
    // 21 belong to the field before it and are kept.
    bytes[21] = char(bytes[21] & 0xf0);
    for (int i = 22; i < 26; ++i)
        bytes[i] = 0;
    f.seek(0);
    // The bytes go back over the file at the same size. The result is true only if all of them
    // were written.
    return f.write(bytes) == bytes.size();
}

} // namespace

void TestWaveAudioDevice::flacWithoutLengthPlaysUpToTheBound_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<qint64>("played");
    // At 1000 Hz, a 2 s file is 2000 frames. The longer file is cut to kMaxSoundSeconds × 1000
    // frames.
    const int rate = 1000; // keeps ten minutes small
    QTest::newRow("short") << 2.0 << qint64(2 * rate);
    QTest::newRow("longer than the bound")
        << kMaxSoundSeconds + 5.0 << qint64(kMaxSoundSeconds) * rate;
}

void TestWaveAudioDevice::flacWithoutLengthPlaysUpToTheBound()
{
    QFETCH(double, seconds);
    QFETCH(qint64, played);
    const QString file = path(QStringLiteral("frase1.wav"));
    QVERIFY(writeFlacWithoutLength(file, 1000, seconds));
    Rig rig;
    QVERIFY(rig.listen(file));
    QCOMPARE(rig.device.state(), State::Playing);
    // Decoded a share at a time, in turns of the event loop.
    QTRY_COMPARE(qint64(rig.out->played.size()), played);
    rig.out->hear(played);
    rig.device.pump();
    QCOMPARE(rig.device.state(), State::Stopped);
    // What played becomes the sound's length: the whole file, or the bound.
    QCOMPARE(rig.device.length(), played);
}

void TestWaveAudioDevice::takeInAFolderNearTheNameLimit()
{
    // 250 bytes, near the file system's 255: the temporary name must not grow from it.
    const QString file = path(QString(246, QLatin1Char('n')) + QStringLiteral("1.wav"));
    Rig rig;
    QVERIFY(rig.open(file));
    const std::vector<float> take = tone(440, rig.in->inRate, 1, 2000);
    rig.recordTake(take);
    const Outcome saved = rig.device.command(QStringLiteral("Save"));
    QVERIFY2(saved.ok(), qPrintable(saved.reason()));
    QVERIFY(closeTo(readSound(file).samples, take));
}

void TestWaveAudioDevice::leftoverTakesGoAtTheNextStart()
{
    QString leftover;
    {
        // The take started here is deleted along with the device when this scope ends.
        Rig rig;
        QVERIFY(rig.open(path(QStringLiteral("frase1.wav"))));
        rig.startShortTake();
        leftover = rig.device.takePath();
        QVERIFY(QFile::exists(leftover));
        // As if the program died here: the file and its note stay behind.
        QVERIFY(QFile::copy(leftover, leftover + QStringLiteral(".copy")));
    }
    // Waiting for the global thread pool lets any removal the device handed to a worker finish
    // before the file is checked.
    QThreadPool::globalInstance()->waitForDone();
    QVERIFY(!QFile::exists(leftover));
    // The copy made while recording is put back under the take's name, as if nothing had removed
    // it.
    QVERIFY(QFile::rename(leftover + QStringLiteral(".copy"), leftover));
    // A note naming it, as a program that is no longer running left it.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const QString notes = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                          QStringLiteral("/pruvel/takes");
    QVERIFY(QDir().mkpath(notes));
    // The note's name begins with the dead child's process id, and its content is the take's path.
    QFile note(notes + QStringLiteral("/%1-7").arg(child));
    QVERIFY(note.open(QIODevice::WriteOnly));
    note.write(QFile::encodeName(leftover));
    note.close();
    // A take it recorded is readable up to its last block.
    QVERIFY(readSound(leftover).ok);
    QCOMPARE(readSound(leftover).info.frames, 2000);

    // Only creating a new device is needed for the leftover and its note to disappear; the checks
    // are polled because that happens some time afterwards.
    Rig next;
    QTRY_VERIFY(!QFile::exists(leftover));
    QTRY_VERIFY(!note.exists());
}

// Another machine sharing the home folder sees a process id in a note as meaning nothing: the
// take's lock, not its name, keeps it.
void TestWaveAudioDevice::liveTakesStayWhateverTheirNoteSays()
{
    Rig rig;
    QVERIFY(rig.open(path(QStringLiteral("frase1.wav"))));
    rig.startShortTake();
    const QString take = rig.device.takePath();
    QVERIFY(QFile::exists(take));

    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const QDir notes(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                     QStringLiteral("/pruvel/takes"));
    const QStringList names = notes.entryList(QDir::Files | QDir::Hidden);
    // The only note is the one the running take wrote.
    QCOMPARE(names.size(), 1);
    // Renaming the note to the dead process id makes it look abandoned. The live take must survive
    // regardless.
    QVERIFY(
        QFile::rename(notes.filePath(names[0]), notes.filePath(QStringLiteral("%1-7").arg(gone))));

    // Run while the device still holds the take. The take stays, then stops and saves normally.
    TakeWriter::removeLeftovers();
    QVERIFY(QFile::exists(take));
    QVERIFY(rig.device.command(QStringLiteral("stop")).ok());
    const Outcome saved = rig.device.command(QStringLiteral("Save"));
    QVERIFY2(saved.ok(), qPrintable(saved.reason()));
    QCOMPARE(readSound(path(QStringLiteral("frase1.wav"))).info.frames, 2000);
}

// "Save" never takes a vanished take for an empty sound with nothing to keep.
void TestWaveAudioDevice::vanishedTakeIsNeverSaved()
{
    const QString file = path(QStringLiteral("frase1.wav"));
    QVERIFY(writeTone(file, 0.3, 22050));
    QFile original(file);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray earlier = original.readAll();
    original.close();
    Rig rig;
    QVERIFY(rig.open(file));
    rig.startShortTake();
    QVERIFY(!rig.device.takeLost());
    // Deleting the take's file from under the device is detected at once by takeLost().
    QVERIFY(QFile::remove(rig.device.takePath()));
    QVERIFY(rig.device.takeLost());
    QVERIFY(rig.device.command(QStringLiteral("stop")).ok());
    const Outcome saved = rig.device.command(QStringLiteral("Save"));
    QVERIFY(!saved.ok());
    // "Save" fails with the lost-take reason instead of writing an empty sound, and the earlier
    // file keeps its bytes.
    QCOMPARE(saved.reason(), takeLostReason());
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), earlier);
}

namespace
{

// A folder whose entries cannot change while its files can still be written: by its mode, or
// for root, who ignores modes, by the immutable attribute.
bool lockFolder(const QString &folder, bool locked)
{
    // Without root, owner read and search without write stop entries being added or renamed. Root
    // ignores modes, so it uses chattr's immutable flag. The result tells whether the change took
    // effect.
    if (::geteuid() != 0)
        return QFile::setPermissions(folder, locked ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                    : QFileDevice::ReadOwner |
                                                          QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner);
    return QProcess::execute(QStringLiteral("chattr"),
                             {locked ? QStringLiteral("+i") : QStringLiteral("-i"), folder}) == 0;
}

} // namespace

void TestWaveAudioDevice::keptInPlaceWhereOnlyTheFileIsWritable()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("classe")));
    const QString folder = path(QStringLiteral("classe"));
    const QString file = folder + QStringLiteral("/frase1.wav");
    QVERIFY(writeTone(file, 0.3));
    if (!lockFolder(folder, true))
        QSKIP("no way to make a folder unwritable here");
    Rig rig;
    QVERIFY(rig.open(file));
    const std::vector<float> take = tone(660, rig.in->inRate, 1, 3000);
    rig.recordTake(take);
    // The take could not go beside its target.
    QVERIFY(!rig.device.takePath().startsWith(folder));
    const QString temp = rig.device.takePath();
    const Outcome saved = rig.device.command(QStringLiteral("Save"));
    // The folder is unlocked straight after the save and before any check that could return early,
    // so the temporary folder can still be removed.
    QVERIFY(lockFolder(folder, false));
    QVERIFY2(saved.ok(), qPrintable(saved.reason()));
    // Since a rename into the locked folder is impossible, the take is written into the existing
    // file in place. Its temporary file then goes.
    QVERIFY(closeTo(readSound(file).samples, take));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("frase1.wav")});
    QVERIFY(!QFile::exists(temp));
    QVERIFY(!rig.device.hasUnsavedTake());
}

namespace
{
// The ways a levelled save is checked: beside the target, in place, silent, to a folder name,
// closed mid-save, and waited for.
enum class KeepCase { Beside, InPlace, Silent, TargetIsAFolder, ClosedMeanwhile, WaitedFor };

// Half a second of silence, a second of a soft voice-like tone, half a second of silence.
std::vector<float> spokenTake(int rate)
{
    // The take is half a second of zeros, one second of tone, and half a second of zeros. At 16000
    // Hz that is 8000 + 16000 + 8000 = 32000 samples.
    std::vector<float> take(size_t(rate / 2), 0.0f);
    const std::vector<float> voice = tone(300, rate, 1, rate, 0.05f);
    take.insert(take.end(), voice.begin(), voice.end());
    take.insert(take.end(), size_t(rate / 2), 0.0f);
    return take;
}
} // namespace

void TestWaveAudioDevice::levelledSaveWorksOffTheWindowsThread_data()
{
    QTest::addColumn<KeepCase>("keep");
    QTest::newRow("beside its target") << KeepCase::Beside;
    QTest::newRow("in place, the folder cannot be written") << KeepCase::InPlace;
    QTest::newRow("silent: kept as recorded") << KeepCase::Silent;
    QTest::newRow("target is a folder: nothing lost") << KeepCase::TargetIsAFolder;
    QTest::newRow("closed while saving: kept all the same") << KeepCase::ClosedMeanwhile;
    QTest::newRow("waited for: told once, at once") << KeepCase::WaitedFor;
}

// "oK": the take is trimmed and levelled in a worker, straight into the file that replaces the
// target; meanwhile the device refuses a new recording and another save.
void TestWaveAudioDevice::levelledSaveWorksOffTheWindowsThread()
{
    QFETCH(KeepCase, keep);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("classe")));
    const QString folder = path(QStringLiteral("classe"));
    const QString file = folder + QStringLiteral("/frase1.wav");
    QVERIFY(writeTone(file, 0.3));
    const QByteArray before = fileBytes(file);
    if (keep == KeepCase::InPlace && !lockFolder(folder, true))
        QSKIP("no way to make a folder unwritable here");
    Rig rig;
    const int rate = rig.in->inRate;
    rig.device.setFileName(file);
    QVERIFY(rig.device.command(QStringLiteral("Open")).ok());
    // The silent case is one second of zeros, which the save must keep as recorded.
    const std::vector<float> take =
        keep == KeepCase::Silent ? std::vector<float>(size_t(rate), 0.0f) : spokenTake(rate);
    rig.recordTake(take);
    QString target = file;
    if (keep == KeepCase::TargetIsAFolder) {
        target = folder + QStringLiteral("/carpeta.wav");
        QVERIFY(QDir(folder).mkdir(QStringLiteral("carpeta.wav")));
        rig.device.setFileName(target);
    }

    QSignalSpy saved(&rig.device, &WaveAudioDevice::takeSaved);
    // The start's result is stored, not verified, so that a locked folder is unlocked before any
    // QVERIFY can return.
    const bool started = rig.device.saveLevelled().ok();
    // While the worker runs, the device reports saving, refuses to record and refuses a second
    // save, and still holds the take.
    QVERIFY(rig.device.saving());
    QVERIFY(!rig.device.command(QStringLiteral("record")).ok());
    QVERIFY(!rig.device.saveLevelled().ok());
    QVERIFY(rig.device.hasUnsavedTake());
    if (keep == KeepCase::ClosedMeanwhile)
        QVERIFY(rig.device.command(QStringLiteral("close")).ok());
    if (keep == KeepCase::WaitedFor) {
        // finishSaving() waits for the worker, and takeSaved has been emitted exactly once by the
        // time it returns.
        rig.device.finishSaving();
        QCOMPARE(saved.count(), 1);
    }
    const bool ended = saved.count() == 1 || saved.wait(10000);
    if (keep == KeepCase::InPlace)
        QVERIFY(lockFolder(folder, false));
    QVERIFY(started);
    QVERIFY(ended);
    QVERIFY(!rig.device.saving());
    // The worker's own end, which comes later, is not told again.
    QTest::qWait(20);
    QCOMPARE(saved.count(), 1);
    // takeSaved carries the target's path first and the KeptTake second.
    const KeptTake result = saved.first().at(1).value<KeptTake>();
    QCOMPARE(saved.first().at(0).toString(), target);

    if (keep == KeepCase::TargetIsAFolder) {
        QVERIFY(!result.outcome.ok());
        QCOMPARE(result.outcome.reason(), QStringLiteral("el nom és el d'una carpeta"));
        // The take is still held, to be kept elsewhere; the earlier recording is untouched.
        QVERIFY(rig.device.hasUnsavedTake());
        QCOMPARE(rig.device.length(), qint64(take.size()));
        QCOMPARE(fileBytes(file), before);
        QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        files.removeAll(QStringLiteral("frase1.wav"));
        // The only other file in the folder is the take, still held for a later save.
        QCOMPARE(files.size(), 1); // the take itself
        return;
    }
    QVERIFY2(result.outcome.ok(), qPrintable(result.outcome.reason()));
    QVERIFY(!rig.device.hasUnsavedTake());
    const FileSound kept = readSound(file);
    // The device plays what was kept, unless it was closed meanwhile.
    if (keep == KeepCase::ClosedMeanwhile) {
        // A device closed mid-save still keeps the take in the file, but holds nothing afterwards,
        // so its length is 0.
        QCOMPARE(rig.device.state(), State::Closed);
        QTRY_COMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                     QStringList{QStringLiteral("frase1.wav")});
    }
    QCOMPARE(rig.device.length(),
             keep == KeepCase::ClosedMeanwhile ? 0 : qint64(kept.samples.size()));
    QCOMPARE(result.frames, qint64(kept.samples.size()));
    // The take itself goes a moment later, off the window's thread.
    QTRY_COMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("frase1.wav")});
    if (keep == KeepCase::Silent) {
        // A silent take is marked silent in the plan and written unchanged.
        QVERIFY(result.plan.silent);
        QVERIFY(closeTo(kept.samples, take));
        return;
    }
    // Trimmed to the voice and its margins, and brought to the kept loudness.
    const double seconds = double(kept.samples.size()) / rate;
    QVERIFY2(std::abs(seconds - (1.0 + 2 * kTakeMarginSeconds)) < 0.03,
             qPrintable(QString::number(seconds)));
    // The kept file's integrated loudness must be within 0.5 of kTakeLoudness.
    const Loudness after = measureLoudness(kept.samples.data(), qint64(kept.samples.size()), rate);
    QVERIFY2(std::abs(after.integrated - kTakeLoudness) < 0.5,
             qPrintable(QString::number(after.integrated)));
}

void TestWaveAudioDevice::aBlockTheDiskRefusedIsNeverKept_data()
{
    QTest::addColumn<bool>("levelled");
    QTest::newRow("save") << false;
    QTest::newRow("levelled save") << true;
}

// A disk that fills up while recording (and a cache folder full too) ends the take; what was
// recorded still plays, but a take with a block missing is never put in the target's place.
void TestWaveAudioDevice::aBlockTheDiskRefusedIsNeverKept()
{
    QFETCH(bool, levelled);
    testing::ScratchMount disk(path(QStringLiteral("disk")), QStringLiteral("256k"));
    if (!disk.mounted())
        QSKIP("mounting needs root");
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(path(QStringLiteral("disk"))));
    const QString target = path(QStringLiteral("disk/frase1.wav"));
    bool saved = true;
    QString reason;
    bool held = false;
    {
        Rig rig;
        rig.device.setFileName(target);
        QVERIFY(rig.device.command(QStringLiteral("Open")).ok());
        QVERIFY(rig.device.command(QStringLiteral("record")).ok());
        // Twice what the disk holds, in blocks as the sound card gives them.
        const std::vector<float> block = tone(440, rig.in->inRate, 1, 4096);
        for (int i = 0; i < 64 && rig.device.state() == State::Recording; ++i) {
            rig.in->say(block);
            rig.device.pump();
        }
        // Once the disk is full, the recording ends with the take still held. What was recorded
        // can still be played.
        QCOMPARE(rig.device.state(), State::Stopped);
        QVERIFY(rig.device.hasUnsavedTake());
        const Outcome done =
            levelled ? rig.device.saveLevelled() : rig.device.command(QStringLiteral("Save"));
        saved = done.ok();
        reason = done.reason();
        // held is read before the device is destroyed. It shows the take is still held and no save
        // is running, so even the levelled save was refused before any worker began.
        held = rig.device.hasUnsavedTake() && !rig.device.saving();
    }
    qputenv("HOME", home);
    QVERIFY(!saved);
    QCOMPARE(reason, fileErrorReason(ENOSPC));
    QVERIFY(held);
    QVERIFY(!QFile::exists(target));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestWaveAudioDevice)
#include "tst_waveaudiodevice.moc"

void TestWaveAudioDevice::aSoundFileBecomesAnUnkeptTake_data()
{
    // Whatever the device held: nothing open, the sentence's recording, an unkept take.
    QTest::addColumn<int>("before");
    // In the last case, the held take is an 880 Hz recording of 2000 samples that has not been
    // kept.
    QTest::newRow("closed") << 0;
    QTest::newRow("recording open") << 1;
    QTest::newRow("unkept take") << 2;
}

// A sound made elsewhere (the draft voice's) is a take like a recorded one: held unkept in its
// own temporary file, played from there, kept over the sentence's file only by save().
void TestWaveAudioDevice::aSoundFileBecomesAnUnkeptTake()
{
    QFETCH(int, before);
    const QString target = path(QStringLiteral("frase2.wav"));
    QVERIFY(writeTone(target, 0.3));
    const QByteArray earlier = fileBytes(target);
    const QString voice = path(QStringLiteral("veu.wav"));
    // 8000 samples at 16000 Hz: half a second, whose length and rate the device must report after
    // taking it.
    const std::vector<float> said = tone(330, 16000, 1, 8000);
    QVERIFY(writeSound(voice, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16000, 1, said));
    Rig rig;
    rig.device.setFileName(target);
    if (before >= 1)
        QVERIFY(rig.device.command(QStringLiteral("Open")).ok());
    if (before == 2)
        rig.recordTake(tone(880, rig.in->inRate, 1, 2000));

    // Copied off the window's thread: until it is told done, a save is in progress, with its
    // refusals, and what was held stays.
    QSignalSpy told(&rig.device, &WaveAudioDevice::soundTaken);
    QVERIFY(rig.device.takeSound(voice).ok());
    // Until soundTaken arrives, the device is saving: record and a second takeSound are refused,
    // and whatever it held beforehand is left unchanged.
    QVERIFY(rig.device.saving());
    QCOMPARE(rig.device.hasUnsavedTake(), before == 2);
    QCOMPARE(rig.device.record().reason(), QStringLiteral("encara s'està desant una presa"));
    QVERIFY(!rig.device.takeSound(voice).ok());
    QVERIFY(told.wait(10000));
    QCOMPARE(told.count(), 1);
    // The signal names the file that was copied and reports success in its Outcome.
    QCOMPARE(told.first().at(0).toString(), voice);
    const Outcome taken = told.first().at(1).value<Outcome>();
    QVERIFY2(taken.ok(), qPrintable(taken.reason()));
    QVERIFY(!rig.device.saving());
    QCOMPARE(rig.device.state(), State::Stopped);
    QVERIFY(rig.device.hasUnsavedTake());
    QCOMPARE(rig.device.length(), qint64(said.size()));
    QCOMPARE(rig.device.rate(), 16000);
    QCOMPARE(fileBytes(target), earlier);
    // The take is a copy in the device's own temporary file. The source file is not moved, as the
    // last check shows.
    QVERIFY(rig.device.takePath() != voice);
    // Played from its own file, from its start.
    QVERIFY(rig.device.command(QStringLiteral("play")).ok());
    rig.device.pump();
    QVERIFY(closeTo(slice(rig.out->played, 0, 1000), slice(said, 0, 1000)));
    QVERIFY(rig.device.command(QStringLiteral("stop")).ok());

    // Only "Save" puts the taken sound over the sentence's file, and it then counts as kept.
    QVERIFY(rig.device.command(QStringLiteral("Save")).ok());
    QVERIFY(!rig.device.hasUnsavedTake());
    QVERIFY(closeTo(readSound(target).samples, said));
    QVERIFY(QFileInfo(voice).isFile());
}

void TestWaveAudioDevice::aFileThatIsNoSoundLeavesWhatWasHeld()
{
    const QString target = path(QStringLiteral("frase2.wav"));
    Rig rig;
    rig.device.setFileName(target);
    QVERIFY(rig.device.command(QStringLiteral("Open")).ok());
    rig.recordTake(tone(880, rig.in->inRate, 1, 2000));
    const QString take = rig.device.takePath();
    // Truncate makes the second pass really leave the file empty after "garbage" was written in
    // the first.
    for (const QByteArray &bytes : {QByteArray("garbage"), QByteArray()}) {
        const QString voice = path(QStringLiteral("veu.wav"));
        QFile f(voice);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        const Outcome taken = rig.takeSound(voice);
        QVERIFY(!taken.ok());
        QVERIFY(!taken.reason().isEmpty());
        // A source that is not sound fails with a reason, and the take held before, with its path
        // and 2000 samples, stays.
        QCOMPARE(rig.device.takePath(), take);
        QCOMPARE(rig.device.length(), 2000);
    }
    QVERIFY(!rig.takeSound(path(QStringLiteral("absent.wav"))).ok());
    QCOMPARE(rig.device.takePath(), take);

    // A sound meant for a file no longer named (the teacher chose another sentence during the
    // copy) is dropped, its temporary file too.
    const QString voice = path(QStringLiteral("veu.wav"));
    QVERIFY(
        writeSound(voice, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16000, 1, tone(330, 16000, 1, 8000)));
    QSignalSpy told(&rig.device, &WaveAudioDevice::soundTaken);
    QVERIFY(rig.device.takeSound(voice).ok());
    // The name changes straight after the copy starts, before its result is handled on this
    // thread. The result therefore arrives for a file that is no longer named.
    rig.device.setFileName(path(QStringLiteral("frase3.wav")));
    QVERIFY(told.wait(10000));
    QVERIFY(!told.first().at(1).value<Outcome>().ok());
    QCOMPARE(rig.device.takePath(), take);
    QCOMPARE(rig.device.length(), 2000);
    // The copy's temporary file is removed afterwards, leaving only the held take's ".pvt" file,
    // so the count is polled.
    QTRY_COMPARE(QDir(m_dir->path()).entryList(QDir::Hidden | QDir::Files).filter(".pvt").size(),
                 1);
}
