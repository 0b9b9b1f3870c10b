// SPDX-License-Identifier: GPL-3.0-or-later
// Packages on the real window: opened by the red arrow or the command line, heard, refused
// when bad, edited in their copy and saved by the blue arrow.
#include "recordingtest.h"

#include "package.h"
#include "soundname.h"
#include "teacher.h"

#include <QFileDialog>

using namespace testing;
using namespace soundtest;

class WindowPackageTest : public QObject, private RecordingFixture
{
    Q_OBJECT

  private:
    // A package of a two-sentence exercise: sentence 1 a 440 Hz tone, sentence 2 one of 660.
    // The loose files it was made from are removed, so whatever plays comes from the package.
    QString makePackage(const QString &name = "paquet")
    {
        const QString loose = file(name + ".pvl");
        writeBytes(loose, exerciseBytes({"Paquet", "u", "dos", "", "", "", "", "", "", "", ""}));
        writeTone(pruvel::sentenceSoundPath(loose, 1), 0.5, 22050, 440);
        writeTone(pruvel::sentenceSoundPath(loose, 2), 0.5, 22050, 660);
        const QString package = file(name + ".pvz");
        const pruvel::Outcome written = pruvel::writePackage(package, loose);
        if (!written.ok())
            qWarning("%s", qPrintable(written.reason()));
        for (const QString &f :
             {loose, pruvel::sentenceSoundPath(loose, 1), pruvel::sentenceSoundPath(loose, 2)})
            QFile::remove(f);
        return package;
    }
    double heardAt440() const
    {
        return amplitudeAt(speaker->played.data(), speaker->played.size(), 440, speaker->rate);
    }

  private slots:
    void init() { setUpRecording(); }
    void cleanup() { tearDown(); }

    void opensAPackageAndHearsSentence1_data();
    void opensAPackageAndHearsSentence1();
    void badPackageKeepsTheExerciseOpen();
    void teacherEditsAPackageAndSavesIt();
    void openingAnotherAsksBeforeDroppingUnsavedRecordings();
    void savesAnExerciseAsAPackage();
    void platformSaveDialogFollowsTheKind_data();
    void platformSaveDialogFollowsTheKind();
};

void WindowPackageTest::opensAPackageAndHearsSentence1_data()
{
    QTest::addColumn<bool>("fromCommandLine");
    QTest::newRow("red arrow") << false;
    QTest::newRow("command line") << true;
}

void WindowPackageTest::opensAPackageAndHearsSentence1()
{
    QFETCH(bool, fromCommandLine);
    const QString package = makePackage();
    if (fromCommandLine)
        w->openAtStart(package);
    else
        openPath(package);
    if (!fromCommandLine)
        QCOMPARE(chooser->requests.back().nameFilter, QString("Exercicis de Pruvel (*.pvl *.pvz)"));
    QCOMPARE(w->titol->text(), QString("Paquet"));
    QCOMPARE(w->state().frases, 2);
    QCOMPARE(w->windowTitle(), QString("paquet.pvz - Vuz uvureru"));
    QVERIFY(messages.isEmpty());
    // The pupil's path is the one for loose files, in the package's private folder.
    const QString copy = w->state().fitxer;
    QVERIFY(copy.endsWith("/paquet.pvl"));
    QVERIFY(!copy.startsWith(dir->path() + "/paquet"));
    QCOMPARE(w->CMDialog1.fileName(), package);

    QTest::mouseClick(listen(*w, 1), Qt::LeftButton);
    QCOMPARE(w->state().fitxerwav, pruvel::sentenceSoundPath(copy, 1));
    QTRY_VERIFY(!speaker->played.empty());
    QVERIFY(heardAt440() > 0.2);

    // The private folder goes with the window.
    const QString folder = QFileInfo(copy).path();
    QVERIFY(QFileInfo(folder).isDir());
    tearDown();
    QVERIFY(!QFileInfo::exists(folder));
}

void WindowPackageTest::badPackageKeepsTheExerciseOpen()
{
    open({"Vell", "u", "dos", "", "", "", "", "", "", "", ""}, "vell.pvl");
    writeBytes(file("dolent.pvz"), "no és cap zip");
    openPath(file("dolent.pvz"));
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith("No s'ha pogut obrir el paquet"),
             qPrintable(messages.first()));
    QVERIFY(messages.first().contains("no és un paquet de Pruvel"));
    QCOMPARE(w->titol->text(), QString("Vell"));
    QCOMPARE(w->state().frases, 2);
    QCOMPARE(w->state().fitxer, file("vell.pvl"));
    QCOMPARE(w->CMDialog1.fileName(), file("vell.pvl"));
    QCOMPARE(w->windowTitle(), QString("Vuz uvureru"));

    // An open package stays open, with its copy, when the next one is refused.
    const QString package = makePackage();
    openPath(package);
    const QString copy = w->state().fitxer;
    openPath(file("dolent.pvz"));
    QCOMPARE(messages.size(), 2);
    QCOMPARE(w->state().fitxer, copy);
    QCOMPARE(w->CMDialog1.fileName(), package);
    QCOMPARE(w->windowTitle(), QString("paquet.pvz - Vuz uvureru"));
    QCOMPARE(w->state().frases, 2);
    QVERIFY(QFile::exists(pruvel::sentenceSoundPath(copy, 1)));
}

void WindowPackageTest::teacherEditsAPackageAndSavesIt()
{
    const QString package = makePackage();
    openPath(package);
    const QString copy = w->state().fitxer;
    const QByteArray packed = readBytes(package);

    // A take kept for sentence 1 goes to the copy; nothing reaches the package.
    enterTeacherMode();
    box(*w, 1)->setText("u");
    box(*w, 2)->setText("dos");
    w->titol->setText("Paquet");
    record(1, 880);
    keep();
    QVERIFY(heardAt(pruvel::sentenceSoundPath(copy, 1), 880) > 0.1);
    QCOMPARE(readBytes(package), packed);
    // The recording it replaced in the copy is still in the package: nothing for the trash.
    QCOMPARE(QDir(file("share/Trash/files")).entryList(QDir::Files | QDir::Hidden), QStringList{});
    QVERIFY(messages.isEmpty());

    // Closing now asks, as for an exercise.
    QVERIFY(!w->close());
    QCOMPARE(questions.size(), 1);
    QVERIFY2(questions.first().contains("no s'han desat al paquet"), qPrintable(questions.first()));

    // The blue arrow offers the package itself, among both kinds.
    chooser->confirm(package);
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    QVERIFY(messages.isEmpty());
    const pruvel::FileDialog::Request &request = chooser->requests.back();
    QCOMPARE(request.mode, pruvel::FileDialog::Mode::Save);
    QCOMPARE(request.currentFile, package);
    QCOMPARE(request.nameFilter, QString("Exercici (*.pvl);;Paquet amb les gravacions (*.pvz)"));
    QCOMPARE(w->state().fitxer, copy);
    QCOMPARE(w->windowTitle(), QString("paquet.pvz - Vuz uvureru"));
    QVERIFY(readBytes(package) != packed);
    QCOMPARE(readBytes(file("share/Trash/files/paquet.pvz")), packed);
    QVERIFY(w->close());
    QCOMPARE(questions.size(), 1);

    // Opened again, the package holds the new take.
    w->show();
    openPath(package);
    QCOMPARE(w->state().frases, 2);
    QVERIFY(heardAt(pruvel::sentenceSoundPath(w->state().fitxer, 1), 880) > 0.1);
    QCOMPARE(questions.size(), 1);
}

void WindowPackageTest::openingAnotherAsksBeforeDroppingUnsavedRecordings()
{
    const QString package = makePackage();
    openPath(package);
    const QString copy = w->state().fitxer;
    enterTeacherMode();
    QTest::mouseClick(listen(*w, 2), Qt::LeftButton);
    QTest::mouseClick(w->Command3, Qt::LeftButton);
    QVERIFY(!QFile::exists(pruvel::sentenceSoundPath(copy, 2)));
    // The package still holds it: nothing of the copy goes to the trash.
    QCOMPARE(QDir(file("share/Trash/files")).entryList(QDir::Files | QDir::Hidden), QStringList{});
    QCOMPARE(w->recordingStatus->text(), QString("Enregistrament de la frase 2 esborrat."));
    QVERIFY(questions.isEmpty());

    // Backed out of: the copy stays open, as after a cancel.
    open({"Altre", "u", "", "", "", "", "", "", "", "", ""}, "altre.pvl");
    QCOMPARE(questions.size(), 1);
    QVERIFY(questions.first().startsWith("Els canvis de les gravacions del paquet"));
    QCOMPARE(w->state().fitxer, copy);
    QCOMPARE(w->CMDialog1.fileName(), package);
    QCOMPARE(w->windowTitle(), QString("paquet.pvz - Vuz uvureru"));

    // Answered: the other exercise opens.
    replies.push_back(pruvel::openAnywayAnswer());
    openPath(file("altre.pvl"));
    QCOMPARE(questions.size(), 2);
    QCOMPARE(w->state().fitxer, file("altre.pvl"));
    QVERIFY(!QFile::exists(copy));
    // A cancelled dialog asks nothing.
    chooser->cancel();
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QCOMPARE(questions.size(), 2);
}

void WindowPackageTest::savesAnExerciseAsAPackage()
{
    open({"Solt", "u", "", "", "", "", "", "", "", "", ""}, "solt.pvl");
    writeTone(file("solt1.wav"), 0.5, 22050, 440);
    enterTeacherMode();
    w->titol->setText("Solt");
    box(*w, 1)->setText("u");
    chooser->confirm(file("nou.pvz"));
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    QVERIFY(messages.isEmpty());
    QCOMPARE(w->CMDialog1.fileName(), file("nou.pvz"));
    QCOMPARE(w->windowTitle(), QString("nou.pvz - Vuz uvureru"));
    // The package's exercise is named after it, and carries the recording.
    QVERIFY(w->state().fitxer.endsWith("/nou.pvl"));
    QCOMPARE(readBytes(pruvel::sentenceSoundPath(w->state().fitxer, 1)),
             readBytes(file("solt1.wav")));

    pruvel::Form1 pupil(std::make_unique<FakeOut>());
    ScriptedChooser pupilChooser(pupil);
    pupil.show();
    pupilChooser.confirm(file("nou.pvz"));
    QTest::mouseClick(pupil.Command1, Qt::LeftButton);
    QCOMPARE(pupil.titol->text(), QString("Solt"));
    QCOMPARE(pupil.state().frases, 1);
    QCOMPARE(readBytes(pruvel::sentenceSoundPath(pupil.state().fitxer, 1)),
             readBytes(file("solt1.wav")));
}

void WindowPackageTest::platformSaveDialogFollowsTheKind_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("nothing yet") << ""
                                 << "pvl";
    QTest::newRow("an exercise") << "ex.pvl"
                                 << "pvl";
    QTest::newRow("a package") << "ex.pvz"
                               << "pvz";
}

void WindowPackageTest::platformSaveDialogFollowsTheKind()
{
    QFETCH(QString, current);
    QFETCH(QString, suffix);
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    pruvel::Form1::setUpFileDialog(
        dialog, {pruvel::FileDialog::Mode::Save, current.isEmpty() ? QString() : file(current),
                 pruvel::FileDialog::toNameFilters(pruvel::exerciseSaveFilter()), dir->path()});
    QCOMPARE(dialog.nameFilters(),
             QStringList({"Exercici (*.pvl)", "Paquet amb les gravacions (*.pvz)"}));
    QCOMPARE(dialog.defaultSuffix(), suffix);
    QVERIFY(dialog.selectedNameFilter().contains("*." + suffix));
    // A name typed without an ending gets the one of the type chosen.
    dialog.selectNameFilter("Paquet amb les gravacions (*.pvz)");
    emit dialog.filterSelected("Paquet amb les gravacions (*.pvz)");
    QCOMPARE(dialog.defaultSuffix(), QString("pvz"));
    emit dialog.filterSelected("Exercici (*.pvl)");
    QCOMPARE(dialog.defaultSuffix(), QString("pvl"));
}

QTEST_MAIN(WindowPackageTest)
#include "tst_windowpackage.moc"
