// SPDX-License-Identifier: GPL-3.0-or-later
// The class's results on the real window: the pupil's name, the record of each attempt by
// every way it ends, and the teacher's folder, view, export and print.
#include "windowtest.h"

#include "classresults.h"
#include "namedialog.h"
#include "resultsview.h"

#include <QAccessible>
#include <QPrinter>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace testing;
using namespace pruvel;

namespace
{

// Drives the real main window through WindowFixture to check how attempts are recorded into a
// "resultats" folder beside the exercise, and how the teacher's ResultsView shows, exports and
// prints them. init replaces the window's name prompt with a lambda that logs each proposed name
// into asked and returns answer, so tests can count prompts and play a cancelled dialog. Recording
// depends on that folder, which openWithResults creates before opening kExercise. kExercise's
// blank entries leave only sentences 1 and 3, which is why exports have no Frase 2 column.
const QStringList kExercise{"Animals", "El gat dorm.", "", "La vaca menja.", "", "", "", "", "", "",
                            ""};

} // namespace

class ResultsWindowTest : public QObject, private WindowFixture
{
    Q_OBJECT

    QStringList asked;
    std::optional<QString> answer;

    QString folder() const { return file("resultats"); }
    static bool writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    QStringList records() const
    {
        // QDir::Files without QDir::Hidden leaves out hidden partial files, so only finished
        // *.json records are listed, sorted by name.
        return QDir(folder()).entryList({"*.json"}, QDir::Files, QDir::Name);
    }
    std::optional<ResultRow> onlyRecord() const
    {
        const QStringList names = records();
        // Returns nothing unless there is exactly one record, so a duplicate fails the test just
        // as an absent record does.
        if (names.size() != 1)
            return std::nullopt;
        return readRecordFile(QDir(folder()).filePath(names[0]));
    }
    void openWithResults()
    {
        QDir(dir->path()).mkdir("resultats");
        open(kExercise);
    }
    void finish()
    {
        // Typing the correct text of both sentences, then calling tick(), is what the tests use to
        // complete the exercise.
        box(*w, 1)->setText("El gat dorm.");
        box(*w, 3)->setText("La vaca menja.");
        tick();
    }

  private slots:
    void init()
    {
        setUp();
        asked.clear();
        answer = QString::fromUtf8("Núria");
        // Every prompt is logged and the current answer returned; an empty optional plays a
        // cancelled dialog.
        w->results.askName = [this](const QString &proposed) {
            asked << proposed;
            return answer;
        };
    }
    void cleanup() { tearDown(); }

    void completedAttemptIsRecordedAndShown()
    {
        openWithResults();
        QCOMPARE(asked.size(), 1);
        QTest::mouseClick(box(*w, 1), Qt::LeftButton); // a peek
        box(*w, 1)->setText("El gatt dorm");
        // Return on a wrong answer counts as a word check and marks "gatt" as missed.
        QTest::keyClick(box(*w, 1), Qt::Key_Return);
        // F6 on sentence 3 shows up as a slow listen in sentences[2].
        QTest::keyClick(box(*w, 3), Qt::Key_F6);
        finish();
        QVERIFY(w->Picture3->isVisible());
        QCOMPARE(w->resultsNote->text(), QString("Resultat desat"));
        // A screen reader reads what the note says, not a fixed name.
        QAccessibleInterface *note = QAccessible::queryAccessibleInterface(w->resultsNote);
        QVERIFY(note);
        QCOMPARE(note->text(QAccessible::Name), QString("Resultat desat"));

        const std::optional<ResultRow> row = onlyRecord();
        QVERIFY(row);
        QCOMPARE(row->pupil, QString::fromUtf8("Núria"));
        QVERIFY(row->completed);
        QCOMPARE(QString("La teva nota es: %1").arg(row->grade), w->Label2->text());
        QCOMPARE(row->sentences[0].peeks, 1);
        QCOMPARE(row->sentences[0].wordChecks, 1);
        QCOMPARE(row->sentences[0].missedWords, QStringList({"gatt"})); // and "." missing
        QVERIFY(row->sentences[0].locked);
        QCOMPARE(row->sentences[2].slowListens, 1);
        QVERIFY(!row->sentences[1].present);
        struct stat st {
        };
        QCOMPARE(::stat(QFile::encodeName(QDir(folder()).filePath(records()[0])), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0644));

        // Recorded once: leaving afterwards adds nothing. The name is asked once a run.
        open(kExercise, "other.pvl");
        QCOMPARE(records().size(), 1);
        QCOMPARE(asked.size(), 1);

        // The teacher's view shows the row, refreshes on a new record, exports and prints.
        open(kExercise);
        // Typing "tutor" into codi reveals the teacher's buttons.
        QTest::keyClicks(w->codi, "tutor");
        QVERIFY(w->resultats->isVisible());
        QTest::mouseClick(w->resultats, Qt::LeftButton);
        ResultsView *view = w->resultsView;
        QVERIFY(view && view->isVisible());
        QTRY_VERIFY(!view->loading());
        QCOMPARE(view->table->model()->rowCount(), 1);
        QCOMPARE(view->table->model()->index(0, 0).data().toString(), QString::fromUtf8("Núria"));
        // Five fixed columns plus one for each present sentence (1 and 3).
        QCOMPARE(view->table->model()->columnCount(), 5 + 2);
        QCOMPARE(view->missedWords->rowCount(), 1);
        QCOMPARE(view->missedWords->item(0, 0)->text(), QString("gatt"));
        QVERIFY(view->summary->text().contains("Intents: 1"));

        QFile::copy(QDir(folder()).filePath(records()[0]), QDir(folder()).filePath("copy.json"));
        writeBytes(QDir(folder()).filePath("broken.json"), "{\"actor\":");
        // The open view picks up new files: the copy adds a row and the broken file is counted as
        // unreadable, within the timeouts.
        QTRY_COMPARE_WITH_TIMEOUT(view->table->model()->rowCount(), 2, 5000);
        QTRY_COMPARE(view->unreadable->text(), QString("1 fitxer no s'ha pogut llegir"));
        // Sorting by a column: the attempt that took longer goes last.
        QVERIFY(writeFile(QDir(folder()).filePath("slow.json"),
                          QByteArray(readBytes(QDir(folder()).filePath("copy.json")))
                              .replace("\"Núria\"", "\"Zoe\"")
                              .replace("\"PT", "\"PT59M")));
        QTRY_COMPARE_WITH_TIMEOUT(view->table->model()->rowCount(), 3, 5000);
        view->table->sortByColumn(4, Qt::DescendingOrder);
        QCOMPARE(view->table->model()->index(0, 0).data().toString(), QString("Zoe"));
        view->table->sortByColumn(4, Qt::AscendingOrder);
        QCOMPARE(view->table->model()->index(2, 0).data().toString(), QString("Zoe"));

        view->chooseExportFile = [this](const QString &) { return file("class.csv"); };
        QTest::mouseClick(view->exportButton, Qt::LeftButton);
        const QByteArray csv = readBytes(file("class.csv"));
        QVERIFY(csv.startsWith("Alumne,Data (UTC),Nota,Completat,Temps (s),Frase 1,Frase 3\r\n"));
        // A header and three rows give four CRLF line ends.
        QCOMPARE(csv.count("\r\n"), 4);
        QVERIFY(csv.endsWith("\r\n") && csv.contains("\r\nZoe,")); // in the table's order

        // The lambda sends the print to a PDF file, and returning true lets printing go ahead.
        view->preparePrinter = [this](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file("class.pdf"));
            return true;
        };
        QTest::mouseClick(view->printButton, Qt::LeftButton);
        QVERIFY(readBytes(file("class.pdf")).startsWith("%PDF"));
    }

    // An export that cannot be written says why, and never leaves a cut file in place of an
    // earlier one (a full disk is told by the file size limit, which binds root too).
    void exportFailures_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<qint64>("sizeLimit"); // 0 for none
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder gone") << "no-hi-es/class.csv" << qint64(0)
                                     << QString::fromUtf8("no s'ha trobat el fitxer o la carpeta");
        QTest::newRow("disk full")
            << "class.csv" << qint64(10) << QString::fromUtf8("el disc és ple");
    }
    void exportFailures()
    {
        QFETCH(QString, target);
        QFETCH(qint64, sizeLimit);
        QFETCH(QString, reason);
        QDir(dir->path()).mkdir("resultats");
        // An earlier export, whose content must survive the failed one.
        writeBytes(file("class.csv"), "abans");
        ResultsView view(folder(), ExerciseLines{});
        QTRY_VERIFY(!view.loading());
        QStringList told;
        view.showMessage = [&told](const QString &message) { told << message; };
        view.chooseExportFile = [&](const QString &) { return file(target); };

        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // When a write passes the size limit, SIGXFSZ would end the process by default; ignoring
        // it makes the write fail with an error instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = rlim_t(sizeLimit);
        // A sizeLimit of 0 leaves the process limit unchanged.
        if (sizeLimit > 0)
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QTest::mouseClick(view.exportButton, Qt::LeftButton);
        // The limit and the handler are restored before any check, so a failing QCOMPARE cannot
        // leave them in force.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QCOMPARE(told,
                 QStringList{QStringLiteral("No s'han pogut exportar els resultats: ") + reason});
        QCOMPARE(readBytes(file("class.csv")), QByteArray("abans"));
        // No temporary or partial CSV, hidden or not, is left beside the kept file.
        QCOMPARE(QDir(dir->path()).entryList({"*.csv*"}, QDir::Files | QDir::Hidden),
                 QStringList{"class.csv"});
    }

    void nameDialog()
    {
        NameDialog dialog(QString::fromUtf8("Núria Puig"));
        QCOMPARE(dialog.windowTitle(), QString("Com et dius?"));
        QCOMPARE(dialog.nameBox->accessibleName(), QString("El teu nom"));
        QCOMPARE(dialog.nameBox->text(), QString::fromUtf8("Núria Puig"));
        QCOMPARE(dialog.okButton->text(), QString("D'acord"));
        QCOMPARE(dialog.cancelButton->text(), QString::fromUtf8("Cancel·la"));
        QVERIFY(dialog.okButton->isEnabled());
        dialog.nameBox->setText("   ");
        QVERIFY(!dialog.okButton->isEnabled()); // a record needs a name
        dialog.nameBox->setText("  Pau   Vila ");
        // name() trims the ends and collapses inner runs of spaces.
        QCOMPARE(dialog.name(), QString("Pau Vila"));
    }

    void leftAttempts_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("touched");
        QTest::newRow("red arrow") << "arrow" << true;
        QTest::newRow("another exercise") << "other" << true;
        QTest::newRow("window closed") << "close" << true;
        QTest::newRow("red arrow, untouched") << "arrow" << false;
        QTest::newRow("window closed, untouched") << "close" << false;
    }
    void leftAttempts()
    {
        QFETCH(QString, route);
        QFETCH(bool, touched);
        openWithResults();
        if (touched) {
            box(*w, 3)->setText("La vaca menja."); // a lock, and no help
            tick();
        }
        if (route == "arrow") {
            chooser->cancel(); // the same exercise again
            QTest::mouseClick(w->Command1, Qt::LeftButton);
        } else if (route == "other") {
            writeBytes(file("b.pvl"), exerciseBytes(kExercise));
            w->openAtStart(file("b.pvl"));
        } else {
            QVERIFY(w->close());
        }
        // An untouched attempt leaves no record, whichever way it is left.
        if (!touched) {
            QVERIFY(records().isEmpty());
            return;
        }
        const std::optional<ResultRow> row = onlyRecord();
        QVERIFY(row);
        QVERIFY(!row->completed);
        // Sentence 3 is at index 2; only it was locked.
        QVERIFY(row->sentences[2].locked);
        QVERIFY(!row->sentences[0].locked);
    }

    void cancelledNameMeansNoRecord()
    {
        // An empty answer plays a cancelled name dialog.
        answer.reset();
        openWithResults();
        QCOMPARE(w->resultsNote->text(), QString::fromUtf8("Sense nom: el resultat no es desarà"));
        finish();
        QVERIFY(w->Picture3->isVisible());
        QVERIFY(records().isEmpty());
        open(kExercise);
        // After a cancel, the name is not asked again for the rest of the run.
        QCOMPARE(asked.size(), 1);
    }

    void noFolderNoQuestion()
    {
        open(kExercise);
        finish();
        QVERIFY(asked.isEmpty());
        QVERIFY(w->resultsNote->text().isEmpty());
        // Without the folder, nothing is asked, no note is shown and no folder is created.
        QVERIFY(!QDir(folder()).exists());
    }

    void unwritableFolderLeavesThePupilBe()
    {
        openWithResults();
        QVERIFY(QDir(folder()).removeRecursively()); // the share went away meanwhile
        finish();
        QVERIFY(w->Picture3->isVisible());
        QCOMPARE(w->resultsNote->text(), QString("No s'ha pogut desar el resultat"));
        // The tooltip carries writeRecord's reason text for a folder that does not exist.
        QCOMPARE(w->resultsNote->toolTip(), QString("no s'ha trobat el fitxer o la carpeta"));
        // The pupil goes on with the next exercise and is told until a record is written.
        open(kExercise, "b.pvl");
        QCOMPARE(w->resultsNote->text(), QString("No s'ha pogut desar el resultat"));
    }

    void teacherMakesTheDropBox()
    {
        open(kExercise);
        QVERIFY(!w->recull->isVisible());
        QTest::keyClicks(w->codi, "tutor");
        QVERIFY(w->recull->isVisible());
        QCOMPARE(w->recull->accessibleName(), QString("Recull els resultats de la classe"));
        QCOMPARE(w->resultats->accessibleName(), QString("Resultats de la classe"));
        QTest::mouseClick(w->recull, Qt::LeftButton);
        struct stat st {
        };
        QCOMPARE(::stat(QFile::encodeName(folder()), &st), 0);
        // The button makes the folder with the same 01733 mode as makeResultsFolder.
        QCOMPARE(st.st_mode & 07777, mode_t(01733));
        // The teacher trying the exercise out is not asked for a name nor recorded.
        open(kExercise);
        finish();
        QVERIFY(asked.isEmpty());
        QVERIFY(records().isEmpty());
    }
};

QTEST_MAIN(ResultsWindowTest)
#include "tst_resultswindow.moc"
