// Faults while the teacher saves: a full disk and a folder that has become read-only must
// leave the earlier exercise and recordings as they were, and the teacher must be told.
#include "soundtestsupport.h"
#include "windowtest.h"

#include "mmcontrol.h"

#include <QAbstractButton>

using namespace testing;
using namespace soundtest;

class FaultsTest : public QObject, private WindowFixture
{
    Q_OBJECT

  private:
    QStringList messages;
    FakeIn *mic = nullptr;
    std::unique_ptr<ScratchMount> disk;

    QString onDisk(const QString &name) const { return file("disk/" + name); }

    void press(const char *transportButton)
    {
        auto *b = w->MMControl1->findChild<QAbstractButton *>(QString::fromLatin1(transportButton));
        QVERIFY(b && b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // The teacher records `seconds` of tone for sentence 1 and keeps it with "oK".
    void recordSentence1(double seconds, double hz)
    {
        QTest::mouseClick(listen(*w, 1), Qt::LeftButton);
        // The fake sound card never finishes playing an earlier recording: stop it first.
        if (w->MMControl1->device()->state() == pruvel::WaveAudioDevice::State::Playing)
            press("stopButton");
        press("recordButton");
        mic->say(tone(hz, mic->inRate, 1, qint64(seconds * mic->inRate)));
        QTest::qWait(100);
        press("stopButton");
        QTest::mouseClick(w->Command4, Qt::LeftButton);
    }

    void saveExercise(const QString &sentence)
    {
        QTest::keyClicks(w->codi, "tutor");
        box(*w, 1)->setText(sentence);
        chooser->confirm(onDisk("ex.pvl"));
        QTest::mouseClick(w->Command2, Qt::LeftButton);
    }

  private slots:
    void init()
    {
        auto in = std::make_unique<FakeIn>();
        mic = in.get();
        setUp(std::make_unique<FakeOut>(), std::move(in));
        messages.clear();
        w->showMessage = [this](const QString &text) { messages << text; };
        disk = std::make_unique<ScratchMount>(file("disk"), "256k");
        if (!disk->mounted())
            QSKIP("mounting a scratch file system needs root");
    }
    void cleanup()
    {
        tearDown();
        disk.reset();
    }

    void fullDiskKeepsEarlierWork();
    void readOnlyFolderKeepsEarlierRecording();
    void closingAsksBeforeLosingATake();
};

void FaultsTest::fullDiskKeepsEarlierWork()
{
    saveExercise("Primera versio");
    recordSentence1(0.5, 440);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    const QByteArray exercise = readBytes(onDisk("ex.pvl"));
    const QByteArray recording = readBytes(onDisk("ex1.wav"));
    QVERIFY(!recording.isEmpty());

    disk->fill();
    saveExercise(QString(20000, 'x'));
    QCOMPARE(readBytes(onDisk("ex.pvl")), exercise);
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.last().startsWith("No s'ha pogut desar el pruvel"));

    recordSentence1(3.0, 880);
    QCOMPARE(readBytes(onDisk("ex1.wav")), recording);
    QCOMPARE(messages.size(), 2);
    QVERIFY(messages.last().startsWith("No s'ha pogut desar l'enregistrament"));
    QVERIFY(messages.last().contains(onDisk("ex1.wav")));
    QVERIFY2(messages.last().contains("el disc és ple"), qPrintable(messages.last()));
    // Nothing half-written is left beside them.
    QCOMPARE(QDir(file("disk")).entryList(QDir::Files | QDir::Hidden),
             QStringList({"ex.pvl", "ex1.wav", "filler"}));
}

void FaultsTest::readOnlyFolderKeepsEarlierRecording()
{
    saveExercise("Frase");
    recordSentence1(0.5, 440);
    const QByteArray recording = readBytes(onDisk("ex1.wav"));
    QVERIFY(!recording.isEmpty());
    QVERIFY(disk->makeReadOnly());

    recordSentence1(1.0, 880);
    QCOMPARE(readBytes(onDisk("ex1.wav")), recording);
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.last().startsWith("No s'ha pogut desar l'enregistrament"));
    QVERIFY2(messages.last().contains("la carpeta és només de lectura"),
             qPrintable(messages.last()));
    // The take is still held: once the folder is writable again, "oK" keeps it.
    QVERIFY(w->MMControl1->device()->hasUnsavedTake());
}

void FaultsTest::closingAsksBeforeLosingATake()
{
    QStringList questions;
    w->confirmClose = [&](const QString &question) {
        questions << question;
        return false;
    };
    saveExercise("Frase");
    QTest::mouseClick(listen(*w, 1), Qt::LeftButton);
    press("recordButton");
    mic->say(tone(440, mic->inRate, 1, mic->inRate / 2));
    QTest::qWait(100);
    press("stopButton");
    QVERIFY(!w->close());
    QCOMPARE(questions, QStringList{"L'últim enregistrament no s'ha desat.\n\nVols sortir igualment?"});
    QTest::mouseClick(w->Command4, Qt::LeftButton);
    QVERIFY(w->close());
    QCOMPARE(questions.size(), 1);
}

QTEST_MAIN(FaultsTest)
#include "tst_faults.moc"
