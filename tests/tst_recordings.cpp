// SPDX-License-Identifier: GPL-3.0-or-later
// Where the teacher's recordings go: a recording belongs to the sentence it was made for, is
// never thrown away without asking, never lands beside another exercise, and never outside
// its exercise's own folder.
#include "recordingtest.h"

#include "teacher.h"

#include <QAccessible>

using namespace testing;
using namespace soundtest;

class RecordingsTest : public QObject, private RecordingFixture
{
    Q_OBJECT

  private slots:
    void init() { setUpRecording(); }
    void cleanup() { tearDown(); }

    void anotherExerciseDropsTheSelectedSentence_data();
    void anotherExerciseDropsTheSelectedSentence();
    void listenAsksBeforeLosingATake_data();
    void listenAsksBeforeLosingATake();
    void newExerciseAsksBeforeLosingATake();
    void shortNameKeepsRecordingsInItsFolder();
    void ejectNeverThrowsATakeAway_data();
    void ejectNeverThrowsATakeAway();
};

void RecordingsTest::anotherExerciseDropsTheSelectedSentence_data()
{
    QTest::addColumn<bool>("byOpening");
    QTest::newRow("saved under a new name") << false;
    QTest::newRow("another exercise opened") << true;
}

void RecordingsTest::anotherExerciseDropsTheSelectedSentence()
{
    QFETCH(bool, byOpening);
    save(file("vell.pvl"));
    record(1, 440);
    keep();
    const QByteArray earlier = readBytes(file("vell1.wav"));
    QVERIFY(!earlier.isEmpty());
    QTest::mouseClick(listen(*w, 1), Qt::LeftButton);
    QCOMPARE(w->state().fitxerwav, file("vell1.wav"));

    if (byOpening) {
        writeBytes(file("nou.pvl"),
                   exerciseBytes({"Nou", "u", "", "", "", "", "", "", "", "", ""}));
        openPath(file("nou.pvl"));
        enterTeacherMode();
    } else {
        save(file("nou.pvl"));
    }
    QCOMPARE(w->state().fitxer, file("nou.pvl"));
    QCOMPARE(w->state().fitxerwav, QString());
    QVERIFY(w->MMControl1->isVisible());
    // Nothing can be recorded, kept or deleted until a sentence of the new one is chosen.
    QVERIFY(!transport("recordButton")->isEnabled());
    keep();
    QTest::mouseClick(w->Command3, Qt::LeftButton);
    QCOMPARE(readBytes(file("vell1.wav")), earlier);
    QVERIFY(!QFile::exists(file("nou1.wav")));
    QVERIFY(messages.isEmpty());

    record(1, 880);
    keep();
    QCOMPARE(w->state().fitxerwav, file("nou1.wav"));
    QVERIFY(heardAt(file("nou1.wav"), 880) > 0.1);
    QCOMPARE(readBytes(file("vell1.wav")), earlier);
}

void RecordingsTest::listenAsksBeforeLosingATake_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("stopped");
    QTest::newRow("keep") << pruvel::keepTakeAnswer() << true;
    QTest::newRow("keep while still recording") << pruvel::keepTakeAnswer() << false;
    QTest::newRow("discard") << pruvel::discardTakeAnswer() << true;
    QTest::newRow("discard while still recording") << pruvel::discardTakeAnswer() << false;
    QTest::newRow("cancel") << pruvel::cancelAnswer() << true;
    QTest::newRow("closed without an answer") << QString() << true;
}

void RecordingsTest::listenAsksBeforeLosingATake()
{
    QFETCH(QString, answer);
    QFETCH(bool, stopped);
    save(file("ex.pvl"));
    record(1, 440);
    keep();
    const QByteArray kept = readBytes(file("ex1.wav"));
    record(1, 880, 0.25, stopped);
    const int ajudes = w->state().ajudes;

    replies.push_back(answer);
    QTest::mouseClick(listen(*w, 2), Qt::LeftButton);
    QCOMPARE(questions, QStringList{pruvel::unkeptTakeQuestion(1)});
    QVERIFY(questions.first().startsWith("L'enregistrament de la frase 1 encara no s'ha desat."));

    const bool goesOn = answer == pruvel::keepTakeAnswer() || answer == pruvel::discardTakeAnswer();
    if (answer == pruvel::keepTakeAnswer())
        QVERIFY(heardAt(file("ex1.wav"), 880) > 0.1);
    else
        QCOMPARE(readBytes(file("ex1.wav")), kept);
    QCOMPARE(w->state().ajudes, ajudes + (goesOn ? 1 : 0));
    QCOMPARE(w->state().fitxerwav, file(goesOn ? "ex2.wav" : "ex1.wav"));
    QCOMPARE(w->MMControl1->device()->hasUnsavedTake(), !goesOn);
    if (!goesOn) {
        // The take is still there for "oK", to the sentence it was made for.
        keep();
        QVERIFY(heardAt(file("ex1.wav"), 880) > 0.1);
    }
    QVERIFY(messages.isEmpty());
}

void RecordingsTest::newExerciseAsksBeforeLosingATake()
{
    save(file("ex.pvl"));
    record(3, 440);
    // Cancelled: the reset button does nothing at all.
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QCOMPARE(questions.size(), 1);
    QVERIFY(chooser->requests.size() == 1);
    QVERIFY(w->MMControl1->isVisible());
    // Saving under another name: cancelled, nothing is written.
    save(file("altre.pvl"));
    QCOMPARE(questions.size(), 2);
    QVERIFY(!QFile::exists(file("altre.pvl")));
    QCOMPARE(w->state().fitxer, file("ex.pvl"));
    // The dialog's name is what it was: a later cancelled opening reads ex.pvl.
    QCOMPARE(w->CMDialog1.fileName(), file("ex.pvl"));
    // Saving under the same name keeps the sentence selected: nothing to ask.
    save(file("ex.pvl"));
    QCOMPARE(questions.size(), 2);
    QVERIFY(w->MMControl1->device()->hasUnsavedTake());
    // Kept on the way to another exercise: it goes to the sentence it was made for.
    replies.push_back(pruvel::keepTakeAnswer());
    chooser->confirm(file("ex.pvl"));
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QCOMPARE(questions.size(), 3);
    QVERIFY(heardAt(file("ex3.wav"), 440) > 0.1);
    QVERIFY(!w->MMControl1->device()->hasUnsavedTake());
}

void RecordingsTest::shortNameKeepsRecordingsInItsFolder()
{
    // "lesson/a.b" less four characters is "lesson", so sentence 1 is "lesson1.wav" in the
    // folder above, where another exercise may keep its own recordings.
    QVERIFY(QDir(dir->path()).mkdir("lesson"));
    writeBytes(file("lesson1.wav"), "not ours");
    save(file("lesson/a.b"));
    QCOMPARE(w->state().fitxer, file("lesson/a.b"));
    QTest::mouseClick(listen(*w, 1), Qt::LeftButton);
    QCOMPARE(w->state().fitxerwav, file("lesson1.wav"));

    QTest::mouseClick(w->Command3, Qt::LeftButton);
    QCOMPARE(readBytes(file("lesson1.wav")), QByteArray("not ours"));
    QCOMPARE(messages, QStringList{pruvel::shortNameMessage(file("lesson/a.b"))});

    QVERIFY(QFile::remove(file("lesson1.wav")));
    record(1, 440);
    // Not even the temporary take is written in the folder above.
    QCOMPARE(QDir(dir->path()).entryList({".pvt*"}, QDir::Files | QDir::Hidden), QStringList());
    keep();
    QVERIFY(!QFile::exists(file("lesson1.wav")));
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.last(), pruvel::shortNameMessage(file("lesson/a.b")));
    // A longer name puts the recordings in the exercise's own folder again.
    replies.push_back(pruvel::discardTakeAnswer());
    save(file("lesson/abcd.pvl"));
    record(1, 440);
    keep();
    QVERIFY(heardAt(file("lesson/abcd1.wav"), 440) > 0.1);
    QCOMPARE(messages.size(), 2);
}

void RecordingsTest::ejectNeverThrowsATakeAway_data()
{
    QTest::addColumn<bool>("recording");
    QTest::newRow("take recorded") << false;
    QTest::newRow("while recording") << true;
}

// The control's eject lies under "oK", reachable by its border and by a screen reader's press
// action: neither may drop a take the teacher was not asked about.
void RecordingsTest::ejectNeverThrowsATakeAway()
{
    QFETCH(bool, recording);
    save(file("ex.pvl"));
    record(1, 440, 0.25, !recording);
    QAbstractButton *eject = transport("ejectButton");
    QVERIFY(!eject->isEnabled());
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(eject);
    QVERIFY(access && access->actionInterface());
    access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    eject->click();
    QTest::mouseClick(eject, Qt::LeftButton, {}, QPoint(1, 1));
    QVERIFY(w->MMControl1->device()->hasUnsavedTake());
    QVERIFY(w->MMControl1->device()->isOpen());

    keep();
    QVERIFY(heardAt(file("ex1.wav"), 440) > 0.1);
    // Once the take is kept, eject closes the device again.
    QVERIFY(eject->isEnabled());
    press("ejectButton");
    QVERIFY(!w->MMControl1->device()->isOpen());
}

QTEST_MAIN(RecordingsTest)
#include "tst_recordings.moc"
