// SPDX-License-Identifier: GPL-3.0-or-later
// Starting with an exercise named on the command line, the terminal's answers, and the
// folder the file dialogs start in.
#include "commandline.h"
#include "mmcontrol.h"
#include "windowtest.h"

#include <QFileDialog>
#include <QStandardPaths>

#include <sys/stat.h>

using namespace testing;
using pruvel::CommandLine;
using pruvel::Form1;

namespace
{

// What the pupil sees and what the window keeps after an opening.
QStringList snapshot(Form1 &w)
{
    // isVisibleTo asks about visibility relative to the given window, so two windows can be
    // compared however they themselves are shown.
    const auto shown = [&w](QWidget *c) { return c->isVisibleTo(&w) ? "shown" : "hidden"; };
    const pruvel::ExerciseState &s = w.state();
    // One line per item, so comparing two snapshots points at the first item that differs.
    QStringList lines{
        "caption " + w.windowTitle(),
        "titol " + w.titol->text(),
        "fitxer " + s.fitxer,
        "dialog " + w.CMDialog1.fileName(),
        QStringLiteral("counters %1 %2 %3 %4")
            .arg(s.frases)
            .arg(s.ajudes)
            .arg(s.nota)
            .arg(s.encerts),
        "grade " + w.Label2->text(),
        QStringLiteral("panels %1 %2 %3")
            .arg(shown(w.Picture3), shown(w.Picture5), shown(w.Label6)),
        QStringLiteral("recording %1 %2 %3")
            .arg(shown(w.MMControl1), shown(w.Command3), shown(w.Command4)),
    };
    // One line per sentence slot, from 1 to kSentences, with its box visibility, lock state, text,
    // listen control and stored sentence.
    for (int n = 1; n <= pruvel::kSentences; ++n)
        lines << QStringLiteral("%1: %2 %3 [%4] wav %5 [%6]")
                     .arg(n)
                     .arg(shown(box(w, n)), box(w, n)->isEnabled() ? "open" : "locked",
                          box(w, n)->text(), shown(listen(w, n)), s.frase[n - 1]);
    return lines;
}

QProcess *runProgram(const QStringList &arguments, const QProcessEnvironment &env)
{
    // The caller owns the returned process; the tests wrap it in a unique_ptr.
    auto *p = new QProcess;
    p->setProcessEnvironment(env);
    p->start(QStringLiteral(PRUVEL_BINARY), arguments);
    // Waits at most 30 seconds; the exit checks that follow then fail if the program has not
    // finished.
    p->waitForFinished(30000);
    return p;
}

} // namespace

// Each test function gets fresh fixture state, because init and cleanup call setUp and tearDown
// around it; w, chooser, dir, file() and tick() come from the fixture.
class StartupTest : public QObject, private WindowFixture
{
    Q_OBJECT

  private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void opensLikeTheRedArrow_data();
    void opensLikeTheRedArrow();
    void afterStartTheDialogProposesTheFile();
    void dialogsStartBesideTheExerciseOrInDocuments_data();
    void dialogsStartBesideTheExerciseOrInDocuments();
    void platformDialogStartsInTheGivenFolder_data();
    void platformDialogStartsInTheGivenFolder();
    void commandLine_data();
    void commandLine();
    void terminalAnswers_data();
    void terminalAnswers();
    void programReportsWhatItOpened_data();
    void programReportsWhatItOpened();
};

void StartupTest::opensLikeTheRedArrow_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("frases");
    // Three of the sentences are non-empty ("u", "dos", "cinc"), so three sentences are expected.
    QTest::newRow("exercise") << "exercise"
                              << "Títol" << 3;
    // A file that cannot be read is a failed read, as when chosen in the dialog.
    QTest::newRow("missing file") << "missing"
                                  << "" << 0;
    // A folder or a named pipe at the path is expected to give the same empty result as a missing
    // file.
    QTest::newRow("folder") << "folder"
                            << "" << 0;
    QTest::newRow("named pipe") << "pipe"
                                << "" << 0;
}

void StartupTest::opensLikeTheRedArrow()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(int, frases);
    const QString path = file("start.pvl");
    if (kind == "exercise")
        writeBytes(path, exerciseBytes({"Títol", "u", "dos", "", "", "cinc", "", "", "", "", ""}));
    else if (kind == "folder")
        QVERIFY(QDir().mkpath(path));
    else if (kind == "pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

    w->openAtStart(path);
    // Opening at start must go straight to the file without showing the dialog.
    QVERIFY2(chooser->requests.empty(), "the dialog was shown");
    QCOMPARE(w->titol->text(), title);
    QCOMPARE(w->state().frases, frases);
    // The path is kept as the current file, and offered by the dialog, even when reading fails.
    QCOMPARE(w->state().fitxer, path);
    QCOMPARE(w->CMDialog1.fileName(), path);

    // A second window opens the same path through the red arrow with a scripted confirmation.
    // Equal snapshots show start-up opening matches dialog opening.
    Form1 pupil;
    ScriptedChooser pupilChooser(pupil);
    pupil.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pupil));
    pupilChooser.confirm(path);
    QTest::mouseClick(pupil.Command1, Qt::LeftButton);
    QCOMPARE(snapshot(*w), snapshot(pupil));

    // Both go on alike: the grade appears on the next tick.
    tick();
    QCOMPARE(snapshot(*w), snapshot(pupil));
}

void StartupTest::afterStartTheDialogProposesTheFile()
{
    writeBytes(file("start.pvl"), exerciseBytes({"T", "u", "", "", "", "", "", "", "", "", ""}));
    w->openAtStart(file("start.pvl"));
    // The red arrow's dialog now offers that file; cancelling starts it over.
    writeBytes(file("start.pvl"),
               exerciseBytes({"T2", "u", "dos", "", "", "", "", "", "", "", ""}));
    // cancel() scripts the answer for the next dialog. The request records the file and folder
    // offered, and the T2 title with 2 sentences shows the file was read again from disk.
    chooser->cancel();
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QCOMPARE(chooser->requests.size(), size_t(1));
    QCOMPARE(chooser->requests[0].currentFile, file("start.pvl"));
    QCOMPARE(chooser->requests[0].folder, dir->path());
    QCOMPARE(w->titol->text(), QString("T2"));
    QCOMPARE(w->state().frases, 2);
}

void StartupTest::dialogsStartBesideTheExerciseOrInDocuments_data()
{
    QTest::addColumn<bool>("documentsExist");
    QTest::newRow("documents folder") << true;
    QTest::newRow("no documents folder") << false;
}

void StartupTest::dialogsStartBesideTheExerciseOrInDocuments()
{
    QFETCH(bool, documentsExist);
    // A home of our own, and a working folder that must never be offered.
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QString oldCurrent = QDir::currentPath();
    const QString home = file("home");
    QVERIFY(QDir().mkpath(home + "/.config") && QDir().mkpath(file("work")));
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config"));
    QDir::setCurrent(file("work"));
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
        QDir::setCurrent(oldCurrent);
    });
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents location must resolve inside the fake home, or the folder checks below would
    // test the real home.
    QCOMPARE(documents, home + "/Documents");
    if (documentsExist)
        QVERIFY(QDir().mkpath(documents));
    // The expected first folder: Documents when it exists, else home.
    const QString first = documentsExist ? documents : home;

    // No exercise yet: opening, and saving, start in the documents folder (else home).
    chooser->cancel();
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QTest::keyClicks(w->codi, "tutor");
    QVERIFY(QDir().mkpath(file("saved")));
    chooser->confirm(file("saved/nou.pvl"));
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    // Then beside the exercise last confirmed.
    chooser->cancel();
    QTest::mouseClick(w->Command1, Qt::LeftButton);

    // Three requests: an open that is cancelled, a save confirmed as saved/nou.pvl, then another
    // cancelled open.
    QCOMPARE(chooser->requests.size(), size_t(3));
    QCOMPARE(chooser->requests[0].folder, first);
    QCOMPARE(chooser->requests[1].mode, pruvel::FileDialog::Mode::Save);
    QCOMPARE(chooser->requests[1].folder, first);
    // After the save, the open dialog starts in the saved file's folder and proposes that file.
    QCOMPARE(chooser->requests[2].folder, file("saved"));
    QCOMPARE(chooser->requests[2].currentFile, file("saved/nou.pvl"));
}

void StartupTest::platformDialogStartsInTheGivenFolder_data()
{
    QTest::addColumn<pruvel::FileDialog::Mode>("mode");
    QTest::addColumn<QString>("current");
    QTest::newRow("open, nothing yet") << pruvel::FileDialog::Mode::Open << "";
    QTest::newRow("save, nothing yet") << pruvel::FileDialog::Mode::Save << "";
    QTest::newRow("open beside the exercise") << pruvel::FileDialog::Mode::Open << "ex.pvl";
    QTest::newRow("save beside the exercise") << pruvel::FileDialog::Mode::Save << "ex.pvl";
    // The folder comes from the request even when the name was last confirmed elsewhere.
    QTest::newRow("name from a folder that is gone")
        << pruvel::FileDialog::Mode::Save << "gone/ex.pvl";
}

void StartupTest::platformDialogStartsInTheGivenFolder()
{
    QFETCH(pruvel::FileDialog::Mode, mode);
    QFETCH(QString, current);
    writeBytes(file("ex.pvl"), exerciseBytes({"T"}));
    const QString folder = dir->path();
    QFileDialog dialog;
    // The Qt dialog is used, so directory() and selectedFiles() report what setUpFileDialog set.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The request carries the mode, the current file (or none), the name filter and the starting
    // folder.
    Form1::setUpFileDialog(
        dialog, {mode, current.isEmpty() ? QString() : file(current), "Pruvels (*.pvl)", folder});
    QCOMPARE(dialog.directory().absolutePath(), folder);
    QCOMPARE(dialog.nameFilters(), QStringList{"Pruvels (*.pvl)"});
    if (!current.isEmpty())
        QCOMPARE(dialog.selectedFiles(), QStringList{file("ex.pvl")});
}

void StartupTest::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Action>("action");
    QTest::addColumn<QString>("exercise");
    QTest::addColumn<QString>("message");

    using A = CommandLine::Action;
    // Relative names are resolved against the working folder at parse time.
    const QString here = QDir::currentPath();
    QTest::newRow("nothing") << QStringList{"pruvel"} << A::Run << ""
                             << "";
    QTest::newRow("full path") << QStringList{"pruvel", "/escola/animals.pvl"} << A::Run
                               << "/escola/animals.pvl"
                               << "";
    QTest::newRow("relative path")
        << QStringList{"pruvel", "animals.pvl"} << A::Run << here + "/animals.pvl"
        << "";
    QTest::newRow("dots") << QStringList{"pruvel", "/escola/./a/../animals.pvl"} << A::Run
                          << "/escola/animals.pvl"
                          << "";
    QTest::newRow("file URL") << QStringList{"pruvel", "file:///escola/els%20gats.pvl"} << A::Run
                              << "/escola/els gats.pvl"
                              << "";
    // "--" ends the options, so "-x.pvl" after it is a file name.
    QTest::newRow("name like an option")
        << QStringList{"pruvel", "--", "-x.pvl"} << A::Run << here + "/-x.pvl"
        << "";
    QTest::newRow("help") << QStringList{"pruvel", "--help"} << A::Help << ""
                          << "Ús: pruvel";
    // Help wins over a file name, and over an unknown option beside it.
    QTest::newRow("-h") << QStringList{"pruvel", "-h", "a.pvl"} << A::Help << ""
                        << "Ús: pruvel";
    QTest::newRow("help beside a mistake")
        << QStringList{"pruvel", "--bad", "--help"} << A::Help << ""
        << "Ús: pruvel";
    // PRUVEL_VERSION is a string macro joined to the literal at compile time.
    QTest::newRow("version") << QStringList{"pruvel", "--version"} << A::Version << ""
                             << "pruvel " PRUVEL_VERSION "\n";
    QTest::newRow("-v") << QStringList{"pruvel", "-v"} << A::Version << ""
                        << "GPL";
    QTest::newRow("unknown option") << QStringList{"pruvel", "--obre", "a.pvl"} << A::Error << ""
                                    << "pruvel: opció desconeguda: «--obre»";
    QTest::newRow("unknown letter") << QStringList{"pruvel", "-x"} << A::Error << ""
                                    << "opció desconeguda: «-x»";
    QTest::newRow("value after an option")
        << QStringList{"pruvel", "--report-opened=1"} << A::Error << ""
        << "pruvel: les opcions no prenen cap valor";
    QTest::newRow("two files") << QStringList{"pruvel", "a.pvl", "b.pvl"} << A::Error << ""
                               << "només es pot obrir un fitxer alhora";
    QTest::newRow("empty name") << QStringList{"pruvel", ""} << A::Error << ""
                                << "el nom del fitxer és buit";
}

void StartupTest::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Action, action);
    QFETCH(QString, exercise);
    QFETCH(QString, message);
    const CommandLine parsed = pruvel::parseCommandLine(arguments);
    QCOMPARE(parsed.action, action);
    QCOMPARE(parsed.exercise, exercise);
    // Checked with contains, so an empty expected message matches any message.
    QVERIFY2(parsed.message.contains(message), qPrintable(parsed.message));
    // No row passes --report-opened, so the flag must stay off in every row.
    QVERIFY(!parsed.reportOpened);
}

void StartupTest::terminalAnswers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("help") << QStringList{"--help"} << 0
                          << "Pràctica d'escolta i transcripció en català."
                          << "";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "Això és programari lliure"
                             << "";
    QTest::newRow("mistake") << QStringList{"--bad"} << 1 << ""
                             << "Proveu «pruvel --help» per a més informació.";
}

void StartupTest::terminalAnswers()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // No display at all: answering must not need a window system.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no display variables and xcb forced, any attempt to open the window system cannot
    // connect. Answering therefore has to happen before that.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");
    std::unique_ptr<QProcess> p(runProgram(arguments, env));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    // Help and version exit with 0, a mistake with 1.
    QCOMPARE(p->exitCode(), status);
    const QString stdOut = QString::fromUtf8(p->readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(p->readAllStandardError());
    // An empty expectation means the stream must be empty; otherwise it must contain the given
    // text.
    QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.contains(out), qPrintable(stdOut));
    QVERIFY2(err.isEmpty() ? stdErr.isEmpty() : stdErr.contains(err), qPrintable(stdErr));
}

void StartupTest::programReportsWhatItOpened_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("report");
    const QString sample = QStringLiteral(PRUVEL_SAMPLE);
    QTest::newRow("sample") << sample
                            << "títol: Un dia al col·legi\nfrases: 6\nfitxer: " + sample + "\n";
    // The sample as a package: the same exercise, and the package is what was opened.
    const QString package = QStringLiteral(PRUVEL_SAMPLE_PACKAGE);
    QTest::newRow("sample package")
        << package << "títol: Un dia al col·legi\nfrases: 6\nfitxer: " + package + "\n";
    QTest::newRow("missing") << "/no/such/file.pvl"
                             << "títol: \nfrases: 0\nfitxer: /no/such/file.pvl\n";
    QTest::newRow("nothing") << ""
                             << "títol: \nfrases: 0\nfitxer: \n";
}

void StartupTest::programReportsWhatItOpened()
{
    QFETCH(QString, path);
    QFETCH(QString, report);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform needs no display. The cache is moved into the test folder so any
    // package folder can be inspected afterwards.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CACHE_HOME", file("cache"));
    QStringList arguments{"--report-opened"};
    if (!path.isEmpty())
        arguments << path;
    std::unique_ptr<QProcess> p(runProgram(arguments, env));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);
    // The report has three lines: title, sentence count and opened path. A missing file still
    // reports its path, with zero sentences.
    QCOMPARE(QString::fromUtf8(p->readAllStandardOutput()), report);
    // A package's private folder went with the program.
    QCOMPARE(QDir(file("cache/pruvel/paquets"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
