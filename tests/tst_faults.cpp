// SPDX-License-Identifier: GPL-3.0-or-later
// Faults while the teacher saves: a full disk and a folder that has become read-only must
// leave the earlier exercise and recordings as they were, and the teacher must be told.
#include "recordingtest.h"

#include "teacher.h"

#include <QThreadPool>

using namespace testing;
using namespace soundtest;

class FaultsTest : public QObject, private RecordingFixture
{
    Q_OBJECT

  private:
    std::unique_ptr<ScratchMount> disk;

    QString onDisk(const QString &name) const { return file("disk/" + name); }

    // The teacher records `seconds` of tone for sentence 1 and keeps it with "oK".
    void recordSentence1(double seconds, double hz)
    {
        record(1, hz, seconds);
        keep();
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
        setUpRecording();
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
    void listenKeepsATakeOnlyWhereItCan();
};

void FaultsTest::fullDiskKeepsEarlierWork()
{
    saveExercise("Primera versio");
    recordSentence1(0.5, 440);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    const QByteArray exercise = readBytes(onDisk("ex.pvl"));
    const QByteArray recording = readBytes(onDisk("ex1.wav"));
    QVERIFY(!recording.isEmpty());

    // The kept take's raw file goes in the background: gone before the disk is filled, so
    // that its room is not freed afterwards.
    QThreadPool::globalInstance()->waitForDone();
    disk->fill();
    saveExercise(QString(20000, 'x'));
    QCOMPARE(readBytes(onDisk("ex.pvl")), exercise);
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.last().startsWith("No s'ha pogut desar el pruvel"));
    QVERIFY(messages.last().endsWith(QString::fromUtf8("(el disc és ple)")));

    // The full disk's trash takes no entry either: replacing for good is asked first.
    replies.push_back(pruvel::deleteForGoodAnswer());
    recordSentence1(3.0, 880);
    QCOMPARE(questions, QStringList{pruvel::deleteForGoodQuestion()});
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
    saveExercise("Frase");
    record(1, 440, 0.5);
    QVERIFY(!w->close());
    QCOMPARE(questions,
             QStringList{"L'últim enregistrament no s'ha desat.\n\nVols sortir igualment?"});
    QTest::mouseClick(w->Command4, Qt::LeftButton);
    QVERIFY(w->close());
    QCOMPARE(questions.size(), 1);
}

// Keeping a take on the way to another sentence can fail like "oK": the teacher is told, the
// click does nothing, and the take is still held.
void FaultsTest::listenKeepsATakeOnlyWhereItCan()
{
    saveExercise("Frase");
    recordSentence1(0.5, 440);
    const QByteArray recording = readBytes(onDisk("ex1.wav"));
    QVERIFY(disk->makeReadOnly());
    record(1, 880, 0.5);
    const int ajudes = w->state().ajudes;
    replies.push_back(pruvel::keepTakeAnswer());
    QTest::mouseClick(listen(*w, 2), Qt::LeftButton);
    QCOMPARE(questions.size(), 1);
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.last().startsWith("No s'ha pogut desar l'enregistrament"));
    QCOMPARE(readBytes(onDisk("ex1.wav")), recording);
    QCOMPARE(w->state().ajudes, ajudes);
    QCOMPARE(w->state().fitxerwav, onDisk("ex1.wav"));
    QVERIFY(w->MMControl1->device()->hasUnsavedTake());
}

QTEST_MAIN(FaultsTest)
#include "tst_faults.moc"
