// The rules of one attempt, without a window or a clock: each row is a script of what the
// pupil does and what the attempt must say afterwards.
#include "practice.h"

#include <QTest>

using namespace pruvel;

namespace
{

const QString kPath = QStringLiteral("/aula/ocells.pvl");

// Three sentences at 1, 2 and 4; 3 and 5..10 are empty.
ExerciseLines lines()
{
    ExerciseLines l;
    l[0] = QStringLiteral("Els ocells");
    l[1] = QString::fromUtf8("L'àvia canta.");
    l[2] = QString::fromUtf8("El col·legi és gran.");
    l[4] = QStringLiteral("Dona-m'ho ara.");
    return l;
}

// Runs one step: "type N text", "peek N", "listen N", "slow N", "check N text", "tick",
// "close", "start". Returns the last tick, for the rows that look at it.
Tick run(Practice &p, const QString &step, Tick last)
{
    const QString verb = step.section(' ', 0, 0);
    const int n = step.section(' ', 1, 1).toInt();
    const QString rest = step.section(' ', 2);
    if (verb == "type")
        p.textChanged(n, rest);
    else if (verb == "peek")
        p.peek(n);
    else if (verb == "listen")
        p.listen(n, false);
    else if (verb == "slow")
        p.listen(n, true);
    else if (verb == "check")
        p.checkWords(n, rest, false);
    else if (verb == "tick")
        return p.tick();
    else if (verb == "close")
        p.closeFeedback();
    else if (verb == "start") {
        p.start(false);
        p.open(kPath, lines());
    } else
        qFatal("unknown step %s", qPrintable(step));
    return last;
}

} // namespace

class TestPractice : public QObject
{
    Q_OBJECT

  private slots:
    void opening()
    {
        Practice p;
        QCOMPARE(p.tick().idle, true);
        const auto rows = p.open(kPath, lines());
        QCOMPARE(rows, (std::array<bool, 10>{true, true, false, true}));
        QCOMPARE(p.state().frases, 3);
        QCOMPARE(p.state().fitxer, kPath);
        QCOMPARE(p.state().frase[1], QString::fromUtf8("El col·legi és gran."));
        // An exercise whose sentences are all empty stays idle, however long it is open.
        p.start(false);
        p.open(kPath, ExerciseLines{});
        QCOMPARE(p.state().frases, 0);
        QVERIFY(p.tick().idle);
        QVERIFY(p.tick().gradeLine.isEmpty());
    }

    void locking_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("locks");
        QTest::newRow("exact") << 1 << QString::fromUtf8("L'àvia canta.") << true;
        QTest::newRow("middle dot") << 2 << QString::fromUtf8("El col·legi és gran.") << true;
        QTest::newRow("case") << 1 << QString::fromUtf8("l'àvia canta.") << false;
        QTest::newRow("accent") << 1 << QString::fromUtf8("L'avia canta.") << false;
        QTest::newRow("curly apostrophe") << 1 << QString::fromUtf8("L’àvia canta.") << false;
        QTest::newRow("trailing blank") << 1 << QString::fromUtf8("L'àvia canta. ") << false;
        QTest::newRow("empty sentence, empty text") << 3 << QString() << false;
        QTest::newRow("empty text") << 1 << QString() << false;
        QTest::newRow("out of range") << 11 << QString() << false;
    }
    void locking()
    {
        QFETCH(int, n);
        QFETCH(QString, text);
        QFETCH(bool, locks);
        Practice p;
        p.open(kPath, lines());
        const BoxChange change = p.textChanged(n, text);
        QCOMPARE(change.lock, locks);
        QCOMPARE(p.state().encerts, locks ? 1 : 0);
        QCOMPARE(change.description,
                 locks ? QStringLiteral("Frase %1: correcta").arg(n) : QString());
    }

    // Scripts of a pupil's attempt on the three-sentence exercise, and where they leave it.
    void attempt_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("ajudes");
        QTest::addColumn<int>("encerts");
        QTest::addColumn<QString>("gradeLine");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("showPanel");
        QTest::addColumn<QString>("feedback");
        const QString right1 = QString::fromUtf8("type 1 L'àvia canta.");
        const QString right2 = QString::fromUtf8("type 2 El col·legi és gran.");
        const QString right4 = QStringLiteral("type 4 Dona-m'ho ara.");
        const QString top =
            QString::fromUtf8("Molt bé ho has fet has gaire bé perfecte, segueix així.");
        QTest::newRow("first tick") << QStringList{"tick"} << 0 << 0 << "La teva nota es: 10"
                                    << false << false << QString();
        QTest::newRow("every help counts")
            << QStringList{"peek 1", "listen 2", "slow 2", "check 4 Dona", "tick"} << 4 << 0
            << "La teva nota es: 10" << false << false << QString();
        QTest::newRow("a peek never locks") << QStringList{"peek 1", "type 1 ", "tick"} << 1 << 0
                                            << "La teva nota es: 10" << false << false << QString();
        QTest::newRow("complete") << QStringList{right1, right2, right4, "tick"} << 0 << 3
                                  << "La teva nota es: 10" << true << true << top;
        // 2n + 2 = 8 helps keep the 10 they found; 9 are a 9, still the top band.
        QTest::newRow("carried grade")
            << QStringList{"tick",     "listen 1", "listen 1", "listen 1", "listen 1",
                           "listen 1", "listen 1", "listen 1", "listen 1", right1,
                           right2,     right4,     "tick"}
            << 8 << 3 << "La teva nota es: 10" << true << true << top;
        QTest::newRow("slow listens lower the grade like any")
            << QStringList{"tick",   "slow 1", "slow 1", "slow 1", "slow 1", "slow 1",
                           "slow 1", "slow 1", "slow 1", "slow 1", "slow 1", "slow 1",
                           right1,   right2,   right4,   "tick"}
            << 11 << 3 << "La teva nota es: 8" << true << true
            << QString::fromUtf8(
                   "Està força bé, encara que ha hagut alguna frase que ta costat una mica.");
        QTest::newRow("closed panel stays closed")
            << QStringList{right1, right2, right4, "tick", "close", "tick"} << 0 << 3
            << "La teva nota es: 10" << true << false << top;
        QTest::newRow("a new attempt shows it again")
            << QStringList{right1,  right2, right4, "tick", "close",
                           "start", right1, right2, right4, "tick"}
            << 0 << 3 << "La teva nota es: 10" << true << true << top;
        QTest::newRow("more matches than sentences is not complete")
            << QStringList{right1, right2, right4, right1, "tick"} << 0 << 4
            << "La teva nota es: 10" << false << false << QString();
    }
    void attempt()
    {
        QFETCH(QStringList, script);
        Practice p;
        p.start(false);
        p.open(kPath, lines());
        Tick last;
        for (const QString &step : script)
            last = run(p, step, last);
        QTEST(p.state().ajudes, "ajudes");
        QTEST(p.state().encerts, "encerts");
        QTEST(last.gradeLine, "gradeLine");
        QTEST(last.complete, "complete");
        QTEST(last.showPanel, "showPanel");
        QTEST(last.feedback, "feedback");
    }

    void peeks()
    {
        Practice p;
        // Before any exercise the sentence is empty: the peek shows a single blank.
        QCOMPARE(p.peek(1), QStringLiteral(" "));
        p.open(kPath, lines());
        QCOMPARE(p.peek(1), QString::fromUtf8("L'àvia canta. "));
        QCOMPARE(p.state().ajudes, 2);
        QCOMPARE(p.helps(1).peeks, 2);
        QVERIFY(Practice::emptiesAfterPeek(false));
        QVERIFY(!Practice::emptiesAfterPeek(true));
    }

    void listens_data()
    {
        QTest::addColumn<QString>("exercise");
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("slow");
        QTest::addColumn<bool>("play");
        QTest::addColumn<QString>("path");
        QTest::addColumn<double>("tempo");
        QTest::newRow("sentence 3") << kPath << 3 << false << true << "/aula/ocells3.wav" << 1.0;
        QTest::newRow("sentence 8") << kPath << 8 << false << true << "/aula/ocells81.wav" << 1.0;
        QTest::newRow("slowly") << kPath << 10 << true << true << "/aula/ocells10.wav" << 0.7;
        QTest::newRow("no exercise yet") << QString() << 1 << false << false << QString() << 1.0;
    }
    void listens()
    {
        QFETCH(QString, exercise);
        QFETCH(int, n);
        QFETCH(bool, slow);
        QFETCH(bool, play);
        Practice p;
        if (!exercise.isEmpty())
            p.open(exercise, lines());
        const Listen listen = p.listen(n, slow);
        QCOMPARE(listen.play, play);
        QTEST(listen.path, "path");
        QTEST(listen.tempo, "tempo");
        QCOMPARE(p.state().fitxerwav, listen.path);
        QCOMPARE(p.state().ajudes, play ? 1 : 0);
        QCOMPARE(p.helps(n).listens, play && !slow ? 1 : 0);
        QCOMPARE(p.helps(n).slowListens, play && slow ? 1 : 0);
    }

    void wordChecks_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("teacherMode");
        QTest::addColumn<bool>("done");
        QTest::addColumn<int>("marks");
        QTest::addColumn<QString>("description");
        QTest::newRow("one word") << 1 << QString::fromUtf8("L'àvia cante.") << false << true << 1
                                  << "1 paraula per revisar";
        QTest::newRow("two") << 2 << QString::fromUtf8("El colegi es gran.") << false << true << 2
                             << "2 paraules per revisar";
        QTest::newRow("doubled blank") << 1 << QString::fromUtf8("L'àvia  canta.") << false << true
                                       << 1 << "1 paraula per revisar";
        QTest::newRow("empty box")
            << 4 << QString() << false << true << 1 << "1 paraula per revisar";
        QTest::newRow("nothing to revise") << 1 << QString::fromUtf8("L'àvia canta.") << false
                                           << true << 0 << "Escriu la frase 1 que has escoltat";
        QTest::newRow("no sentence")
            << 3 << QStringLiteral("hola") << false << false << 0 << QString();
        QTest::newRow("teacher") << 1 << QStringLiteral("hola") << true << false << 0 << QString();
    }
    void wordChecks()
    {
        QFETCH(int, n);
        QFETCH(QString, answer);
        QFETCH(bool, teacherMode);
        QFETCH(bool, done);
        Practice p;
        p.open(kPath, lines());
        const WordCheck check = p.checkWords(n, answer, teacherMode);
        QCOMPARE(check.done, done);
        QTEST(int(check.marks.size()), "marks");
        QTEST(check.description, "description");
        QCOMPARE(p.state().ajudes, done ? 1 : 0);
        QCOMPARE(p.helps(n).wordChecks, done ? 1 : 0);
        // The marks go at the next change, and the box says what it said before.
        const BoxChange next = p.textChanged(n, answer + "x");
        QCOMPARE(next.clearMarks, !check.marks.isEmpty());
        if (next.clearMarks)
            QCOMPARE(next.description, Practice::boxDescription(n, false));
        QVERIFY(!p.textChanged(n, answer).clearMarks);
    }

    void teacherEdits()
    {
        Practice p;
        p.start(false);
        p.open(kPath, lines());
        // The pupil's typing is no edit of the exercise.
        p.noteEdit();
        QVERIFY(!p.hasUnsavedEdits());
        p.enterTeacherMode();
        p.noteEdit();
        QVERIFY(p.hasUnsavedEdits());
        p.listen(2, false);
        p.saved(kPath);
        QVERIFY(!p.hasUnsavedEdits());
        QCOMPARE(p.state().fitxerwav, QStringLiteral("/aula/ocells2.wav"));
        // Saving as another exercise leaves no sentence selected.
        p.saved("/aula/peixos.pvl");
        QCOMPARE(p.state().fitxer, QStringLiteral("/aula/peixos.pvl"));
        QVERIFY(p.state().fitxerwav.isEmpty());
        // Opening with the code in its box goes on with the teacher's editing.
        p.start(true);
        p.noteEdit();
        QVERIFY(p.hasUnsavedEdits());
        // Counters survive entering teacher mode; a new attempt zeroes them.
        p.peek(1);
        p.enterTeacherMode();
        QCOMPARE(p.state().ajudes, 1);
        p.start(false);
        QCOMPARE(p.state().ajudes, 0);
        QCOMPARE(p.helps(1), SentenceHelps{});
    }

    void report()
    {
        Practice p;
        p.open(kPath, lines());
        for (const QString &step :
             QStringList{"listen 1", "listen 1", "slow 1", "peek 2", "check 4 x"})
            run(p, step, {});
        QCOMPARE(
            p.helpReport(),
            QString::fromUtf8("Frase 1: 2 escoltes, 1 escolta lenta, 0 mirades, 0 revisions.\n"
                              "Frase 2: 0 escoltes, 0 escoltes lentes, 1 mirada, 0 revisions.\n"
                              "Frase 4: 0 escoltes, 0 escoltes lentes, 0 mirades, 1 revisió."));
    }
};

QTEST_GUILESS_MAIN(TestPractice)
#include "tst_practice.moc"
