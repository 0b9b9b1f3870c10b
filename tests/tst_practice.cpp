// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of one attempt, without a window or a clock: each row is a script of what the
// pupil does and what the attempt must say afterwards.
#include "heldkeys.h"
#include "practice.h"
#include "savechain.h"

#include <QTest>

using namespace pruvel;

namespace
{

// The sound paths expected in listens and teacherEdits share this path's folder and base name, so
// changing it means changing those rows too.
const QString kPath = QStringLiteral("/aula/ocells.pvl");

// Three sentences at 1, 2 and 4; 3 and 5..10 are empty.
ExerciseLines lines()
{
    // Index 0 holds the title and indexes 1 to 10 hold the sentences; the emptiedSentences rows
    // also write index 10.
    ExerciseLines l;
    // The title is not a sentence, so opening reports frases as 3, not 4.
    l[0] = QStringLiteral("Els ocells");
    // The apostrophe and the accent are what the locking rows change one at a time to show that
    // matching is exact.
    l[1] = QString::fromUtf8("L'àvia canta.");
    l[2] = QString::fromUtf8("El col·legi és gran.");
    // Index 3 stays empty, so sentence 3 is the gap that the rows for empty sentences use.
    l[4] = QStringLiteral("Dona-m'ho ara.");
    return l;
}

// Runs one step: "type N text", "peek N", "listen N", "slow N", "check N text", "tick",
// "close", "start". Returns the last tick, for the rows that look at it.
Tick run(Practice &p, const QString &step, Tick last)
{
    // The first word picks the action; any other word stops the test through qFatal.
    const QString verb = step.section(' ', 0, 0);
    // The number is 0 when there is none or it is not a number, for example on "tick", and the
    // verbs without a number ignore it.
    const int n = step.section(' ', 1, 1).toInt();
    // Everything from the third field on, blanks included: "type 1 L'àvia canta." gives "L'àvia
    // canta.", and "type 1 " gives an empty text.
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
        // A new attempt comes first and then the same exercise is opened again, in the same order
        // as the attempt setup.
        p.start(false);
        p.open(kPath, lines());
    } else
        qFatal("unknown step %s", qPrintable(step));
    // Only "tick" gives a new Tick, so the caller's last result survives every other step.
    return last;
}

} // namespace

// Tests Practice, HeldKeys, SaveChain and emptiedSentences directly. There is no widget in the
// way, so each rule is driven by plain calls.
class TestPractice : public QObject
{
    Q_OBJECT

  private slots:
    void opening()
    {
        Practice p;
        // Before any exercise is opened, a tick reports idle.
        QCOMPARE(p.tick().idle, true);
        // open returns ten flags, one for each of sentences 1 to 10, set where the sentence has
        // text; the brace list fills the first four and leaves the other six false.
        const auto rows = p.open(kPath, lines());
        QCOMPARE(rows, (std::array<bool, 10>{true, true, false, true}));
        // Only sentences with text are counted, so the title and the empty indexes 3 and 5 to 10
        // leave 3.
        QCOMPARE(p.state().frases, 3);
        QCOMPARE(p.state().fitxer, kPath);
        // frase counts from zero over the sentences, so frase[1] is sentence 2, which is
        // lines()[2].
        QCOMPARE(p.state().frase[1], QString::fromUtf8("El col·legi és gran."));
        // An exercise whose sentences are all empty stays idle, however long it is open.
        p.start(false);
        // Reopening with every line empty gives frases 0, and the ticks below must then neither
        // grade nor leave idle.
        p.open(kPath, ExerciseLines{});
        QCOMPARE(p.state().frases, 0);
        QVERIFY(p.tick().idle);
        QVERIFY(p.tick().gradeLine.isEmpty());
    }

    // Only an exact character match locks a box: case, accent, apostrophe form and a trailing
    // blank each keep it unlocked.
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
        // An empty sentence does not lock even when the box is empty too, so encerts cannot be
        // earned on blanks.
        QTest::newRow("empty sentence, empty text") << 3 << QString() << false;
        QTest::newRow("empty text") << 1 << QString() << false;
        // 11 is outside 1 to 10, so there is no lock, no count and an empty description.
        QTest::newRow("out of range") << 11 << QString() << false;
    }
    void locking()
    {
        QFETCH(int, n);
        QFETCH(QString, text);
        QFETCH(bool, locks);
        Practice p;
        p.open(kPath, lines());
        // BoxChange carries the lock flag and the text for the box's description from one change
        // of text.
        const BoxChange change = p.textChanged(n, text);
        QCOMPARE(change.lock, locks);
        // encerts goes up by one for each lock, so one matching row leaves it at 1.
        QCOMPARE(p.state().encerts, locks ? 1 : 0);
        // The description is "Frase N: correcta" only when the box locks; otherwise it is empty.
        QCOMPARE(change.description,
                 locks ? QStringLiteral("Frase %1: correcta").arg(n) : QString());
    }

    // Scripts of a pupil's attempt on the three-sentence exercise, and where they leave it.
    void attempt_data()
    {
        // Each row runs its script through run() on a fresh attempt, then compares the counters
        // and the last tick's fields.
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("ajudes");
        QTest::addColumn<int>("encerts");
        QTest::addColumn<QString>("gradeLine");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("showPanel");
        QTest::addColumn<QString>("feedback");
        // These steps type sentences 1, 2 and 4 exactly, so each one locks its box and adds one to
        // encerts.
        const QString right1 = QString::fromUtf8("type 1 L'àvia canta.");
        const QString right2 = QString::fromUtf8("type 2 El col·legi és gran.");
        const QString right4 = QStringLiteral("type 4 Dona-m'ho ara.");
        // The text that the complete rows expect in the top grade band.
        const QString top =
            QString::fromUtf8("Molt bé ho has fet has gaire bé perfecte, segueix així.");
        // A fresh attempt with no helps already grades 10 on its first tick, but it is neither
        // complete nor showing the panel.
        QTest::newRow("first tick") << QStringList{"tick"} << 0 << 0 << "La teva nota es: 10"
                                    << false << false << QString();
        // A peek, a listen, a slow listen and a word check on unfinished text each add one, so
        // ajudes is 4 while the grade stays 10.
        QTest::newRow("every help counts")
            << QStringList{"peek 1", "listen 2", "slow 2", "check 4 Dona", "tick"} << 4 << 0
            << "La teva nota es: 10" << false << false << QString();
        // The peek counts as a help, and the empty text typed after it does not lock, so encerts
        // stays 0.
        QTest::newRow("a peek never locks") << QStringList{"peek 1", "type 1 ", "tick"} << 1 << 0
                                            << "La teva nota es: 10" << false << false << QString();
        // Three locks equal frases 3, so the tick reports the attempt complete, shows the panel
        // and gives the top text.
        QTest::newRow("complete") << QStringList{right1, right2, right4, "tick"} << 0 << 3
                                  << "La teva nota es: 10" << true << true << top;
        // 2n + 2 = 8 helps keep the 10 they found; 9 are a 9, still the top band.
        QTest::newRow("carried grade")
            << QStringList{"tick",     "listen 1", "listen 1", "listen 1", "listen 1",
                           "listen 1", "listen 1", "listen 1", "listen 1", right1,
                           right2,     right4,     "tick"}
            << 8 << 3 << "La teva nota es: 10" << true << true << top;
        // With three sentences, eleven slow listens lower the grade to 8 and switch to the second
        // feedback text, just as plain listens would.
        QTest::newRow("slow listens lower the grade like any")
            << QStringList{"tick",   "slow 1", "slow 1", "slow 1", "slow 1", "slow 1",
                           "slow 1", "slow 1", "slow 1", "slow 1", "slow 1", "slow 1",
                           right1,   right2,   right4,   "tick"}
            << 11 << 3 << "La teva nota es: 8" << true << true
            << QString::fromUtf8(
                   "Està força bé, encara que ha hagut alguna frase que ta costat una mica.");
        // Once closed, the panel stays closed on the next tick while complete stays true.
        QTest::newRow("closed panel stays closed")
            << QStringList{right1, right2, right4, "tick", "close", "tick"} << 0 << 3
            << "La teva nota es: 10" << true << false << top;
        // start zeroes the attempt and reopens it, so completing it again shows the panel once
        // more.
        QTest::newRow("a new attempt shows it again")
            << QStringList{right1,  right2, right4, "tick", "close",
                           "start", right1, right2, right4, "tick"}
            << 0 << 3 << "La teva nota es: 10" << true << true << top;
        // Typing sentence 1 correctly a second time locks again and makes encerts 4; being over
        // frases does not count as complete.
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
        // last starts as a default Tick and each "tick" step replaces it.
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
        // No exercise is open, so sentence 1 is empty.
        Practice p;
        // Before any exercise the sentence is empty: the peek shows a single blank.
        QCOMPARE(p.peek(1), QStringLiteral(" "));
        p.open(kPath, lines());
        // A peek returns the sentence with one blank after it, so an empty sentence peeks as " ".
        QCOMPARE(p.peek(1), QString::fromUtf8("L'àvia canta. "));
        // The peek made before any exercise was opened still counts: open keeps the counters, and
        // only start zeroes them (see teacherEdits).
        QCOMPARE(p.state().ajudes, 2);
        QCOMPARE(p.helps(1).peeks, 2);
        // The answer is pinned for both values: true for false and false for true.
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
        // Sentence 3 plays from the exercise's folder at normal tempo.
        QTest::newRow("sentence 3") << kPath << 3 << false << true << "/aula/ocells3.wav" << 1.0;
        // The expected name for sentence 8 is pinned as it stands.
        QTest::newRow("sentence 8") << kPath << 8 << false << true << "/aula/ocells81.wav" << 1.0;
        // A slow listen keeps the normal file name and only lowers the tempo to 0.7.
        QTest::newRow("slowly") << kPath << 10 << true << true << "/aula/ocells10.wav" << 0.7;
        // With no exercise opened, nothing plays, the path is empty and the tempo stays 1.0.
        QTest::newRow("no exercise yet") << QString() << 1 << false << false << QString() << 1.0;
        // Too short a name forms no sound name; nor does a number outside 1..10.
        QTest::newRow("name too short") << "abc" << 1 << false << false << QString() << 1.0;
        // Sentences 0 and 11 fall outside 1 to 10, so nothing plays whatever the speed.
        QTest::newRow("sentence 0") << kPath << 0 << false << false << QString() << 1.0;
        QTest::newRow("sentence 11") << kPath << 11 << true << false << QString() << 1.0;
    }
    void listens()
    {
        QFETCH(QString, exercise);
        QFETCH(int, n);
        QFETCH(bool, slow);
        QFETCH(bool, play);
        Practice p;
        // The no-exercise row skips open, so Practice keeps its initial state.
        if (!exercise.isEmpty())
            p.open(exercise, lines());
        // The window asks first (a take may have to be settled) and listens only then.
        QCOMPARE(p.mayListen(n), play);
        // Listen carries whether to play, the sound path and the playback tempo.
        const Listen listen = p.listen(n, slow);
        QCOMPARE(listen.play, play);
        QTEST(listen.path, "path");
        QTEST(listen.tempo, "tempo");
        // fitxerwav always equals the returned path, so it stays empty when nothing plays.
        QCOMPARE(p.state().fitxerwav, listen.path);
        // A listen counts as a help only when it plays.
        QCOMPARE(p.state().ajudes, play ? 1 : 0);
        // helps() is asked only for numbers in range, so the rows for 0 and 11 stop here.
        if (n < 1 || n > kSentences)
            return;
        // Plain and slow listens are kept apart: each row raises exactly one of the two counters.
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
        // One misspelled word gives one mark and the singular description.
        QTest::newRow("one word") << 1 << QString::fromUtf8("L'àvia cante.") << false << true << 1
                                  << "1 paraula per revisar";
        // Two wrong words, "colegi" and "es", give two marks and the plural form.
        QTest::newRow("two") << 2 << QString::fromUtf8("El colegi es gran.") << false << true << 2
                             << "2 paraules per revisar";
        // The doubled blank adds no second mark: the row expects one.
        QTest::newRow("doubled blank") << 1 << QString::fromUtf8("L'àvia  canta.") << false << true
                                       << 1 << "1 paraula per revisar";
        // An empty box is not checked and not counted, and gets the shared nothing-to-check text.
        QTest::newRow("empty box")
            << 4 << QString() << false << false << 0 << Practice::nothingToCheckText();
        // A correct answer is still a counted check, with no marks and its own description.
        QTest::newRow("nothing to revise") << 1 << QString::fromUtf8("L'àvia canta.") << false
                                           << true << 0 << "Escriu la frase 1 que has escoltat";
        // Sentence 3 is empty, so there is nothing to check against and the description is empty.
        QTest::newRow("no sentence")
            << 3 << QStringLiteral("hola") << false << false << 0 << QString();
        // In teacher mode no check is made, so nothing is counted.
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
        // WordCheck reports whether the check was made, the marks it placed and the box's
        // description.
        const WordCheck check = p.checkWords(n, answer, teacherMode);
        QCOMPARE(check.done, done);
        QTEST(int(check.marks.size()), "marks");
        QTEST(check.description, "description");
        // ajudes and the sentence's wordChecks rise together, and only when the check was made.
        QCOMPARE(p.state().ajudes, done ? 1 : 0);
        QCOMPARE(p.helps(n).wordChecks, done ? 1 : 0);
        // The marks go at the next change, and the box says what it said before.
        const BoxChange next = p.textChanged(n, answer + "x");
        // Appending "x" makes the text differ, and the marks are cleared only if there were any.
        QCOMPARE(next.clearMarks, !check.marks.isEmpty());
        // After clearing, the box shows its ordinary unlocked description again.
        if (next.clearMarks)
            QCOMPARE(next.description, Practice::boxDescription(n, false));
        // The marks are already gone, so a further change has nothing to clear.
        QVERIFY(!p.textChanged(n, answer).clearMarks);
    }

    // A word check counts only on text not checked since its last change; otherwise the box
    // says again what it said.
    void wordCheckCountsOnlyNewText_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("wordChecks");
        QTest::addColumn<QString>("description");
        // A check step on box 1 with one misspelled word.
        const QString wrong = QString::fromUtf8("check 1 L'àvia cante.");
        const QString oneWord = QStringLiteral("1 paraula per revisar");
        QTest::newRow("once") << QStringList{wrong} << 1 << oneWord;
        // The same text checked three times counts once, and each time the description is
        // repeated.
        QTest::newRow("unchanged text again") << QStringList{wrong, wrong, wrong} << 1 << oneWord;
        // Changing the text in between makes the next check new, so two checks are counted.
        QTest::newRow("changed in between")
            << QStringList{wrong, QString::fromUtf8("type 1 L'àvia canté."),
                           QString::fromUtf8("check 1 L'àvia canté.")}
            << 2 << oneWord;
        // Any change makes the box new again, even one typed back to the checked text, so the
        // final check counts.
        QTest::newRow("changed and typed back")
            << QStringList{wrong, QString::fromUtf8("type 1 L'àvia cant"),
                           QString::fromUtf8("type 1 L'àvia cante."), wrong}
            << 2 << oneWord;
        // Checking an empty box counts nothing.
        QTest::newRow("empty box")
            << QStringList{"check 1 "} << 0 << Practice::nothingToCheckText();
        // The first check counts; emptying the box and checking it again adds nothing and gives
        // the nothing-to-check text.
        QTest::newRow("emptied after a check")
            << QStringList{wrong, "type 1 ", "check 1 "} << 1 << Practice::nothingToCheckText();
        // Typing in box 2 does not reset box 1, so the repeated check of box 1 is not counted.
        QTest::newRow("another box's change is not this one's")
            << QStringList{wrong, "type 2 El", wrong} << 1 << oneWord;
        // start zeroes the counters, so only the check made after it remains: 1.
        QTest::newRow("a new attempt checks anew")
            << QStringList{wrong, "start", wrong} << 1 << oneWord;
    }
    void wordCheckCountsOnlyNewText()
    {
        QFETCH(QStringList, script);
        Practice p;
        p.start(false);
        p.open(kPath, lines());
        QString description;
        // Check steps are sent here to keep their description, which run() discards; they always
        // go to box 1.
        for (const QString &step : script) {
            if (step.startsWith("check"))
                description = p.checkWords(1, step.section(' ', 2), false).description;
            else
                run(p, step, {});
        }
        QTEST(p.helps(1).wordChecks, "wordChecks");
        // Only box 1 receives helps in these scripts, so ajudes must equal its wordChecks.
        QCOMPARE(p.state().ajudes, p.helps(1).wordChecks);
        QTEST(description, "description");
    }

    // A press on a box: the pupil always peeks; the teacher's typing is never replaced.
    void press_data()
    {
        QTest::addColumn<bool>("teacherMode");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("held");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<QString>("shown");
        // What a press shows when it peeks: the sentence and one blank.
        const QString peek = QString::fromUtf8("L'àvia canta. ");
        // The pupil's typed text is replaced by the peek.
        QTest::newRow("pupil, typed text") << false << 1 << "L'av" << true << peek;
        QTest::newRow("pupil, empty box") << false << 1 << "" << true << peek;
        // With no sentence, the pupil still gets the single-blank peek, and it counts.
        QTest::newRow("pupil, no sentence") << false << 3 << "" << true << " ";
        // The teacher's empty box is filled like the pupil's.
        QTest::newRow("teacher, empty box") << true << 1 << "" << true << peek;
        // Any text the teacher typed, even a single blank, keeps the box as it is, and no help is
        // counted.
        QTest::newRow("teacher, own typing") << true << 1 << "Una frase nova" << false << "";
        QTest::newRow("teacher, a blank typed") << true << 1 << " " << false << "";
        // The teacher gets nothing for an empty sentence, unlike the pupil.
        QTest::newRow("teacher, no sentence") << true << 3 << "" << false << "";
    }
    void press()
    {
        QFETCH(bool, teacherMode);
        QFETCH(int, n);
        QFETCH(QString, held);
        QFETCH(bool, changes);
        Practice p;
        p.open(kPath, lines());
        // An empty optional leaves the box untouched; a value is the text to show.
        const std::optional<QString> shown = p.press(n, held, teacherMode);
        QCOMPARE(shown.has_value(), changes);
        if (shown)
            QTEST(*shown, "shown");
        // Only a peek that shows the sentence is a help.
        QCOMPARE(p.state().ajudes, changes ? 1 : 0);
        // peeks rises exactly when ajudes does, so nothing else counts on a press.
        QCOMPARE(p.helps(n).peeks, changes ? 1 : 0);
    }

    // Text that came past a box's validator is cleaned before anything else is done with it.
    void textPastTheValidator_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cleaned");
        // A line break ends the text: the CR LF and everything after it are dropped.
        QTest::newRow("cr lf") << QStringLiteral("Dona-m'ho ara.\r\nx")
                               << QStringLiteral("Dona-m'ho ara.");
        // The tab vanishes, leaving the single blank that followed it.
        QTest::newRow("tab") << QStringLiteral("Dona-m'ho\t ara.")
                             << QStringLiteral("Dona-m'ho ara.");
        // A character with no Windows-1252 byte is dropped.
        QTest::newRow("no Windows-1252 byte")
            << QString::fromUtf8("Dona-m'ho ara.Ω") << QStringLiteral("Dona-m'ho ara.");
    }
    void textPastTheValidator()
    {
        QFETCH(QString, text);
        QFETCH(QString, cleaned);
        Practice p;
        p.open(kPath, lines());
        // Sentence 4 is the one the cleaned texts match.
        const BoxChange change = p.textChanged(4, text);
        // cleaned is set whenever the text had to change.
        QVERIFY(change.cleaned);
        QCOMPARE(*change.cleaned, cleaned);
        // Nothing counts on the text as it came; the cleaned text is a change of its own.
        QVERIFY(!change.lock);
        // The raw text did not lock, so encerts is still 0.
        QCOMPARE(p.state().encerts, 0);
        // The cleaned text fed back as its own change matches sentence 4 and locks.
        QVERIFY(p.textChanged(4, cleaned).lock);
        // Text that needs no change leaves cleaned empty.
        QVERIFY(!p.textChanged(4, QStringLiteral("Dona")).cleaned);
        // The peek of a sentence from an odd file is the window's own text: shown as it is.
        ExerciseLines odd = lines();
        // Sentence 1 now holds text with the characters that are cleaned from typing.
        odd[1] = text;
        p.open(kPath, odd);
        // The peek of that odd sentence is fed back unchanged rather than cleaned.
        QVERIFY(!p.textChanged(1, p.peek(1)).cleaned);
    }

    // A held key is one press: X11 sends its repeats as a release and a press with one
    // timestamp. Steps: "press KEY TIME", "release KEY TIME", "settle", "clear"; the log says
    // "+KEY" for each new press and "-KEY" for each key that went up.
    void heldKeys_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("log");
        // One held row for each key the window watches.
        for (const char *key : {"F2", "F5", "F6", "Return", "Enter"}) {
            const QString k = QString::fromLatin1(key);
            // The first press at time 1000.
            QStringList held{"press " + k + " 1000"};
            // Repeats every 33 time units from 1500: 28 release and press pairs up to 2391, each
            // pair sharing one timestamp.
            for (int t = 1500; t <= 2400; t += 33)
                held << QStringLiteral("release %1 %2").arg(k).arg(t)
                     << QStringLiteral("press %1 %2").arg(k).arg(t);
            // The last release has no press after it, so only settle reports it.
            held << "release " + k + " 2500"
                 << "settle";
            // The whole hold logs one press and one release.
            QTest::newRow(qPrintable("held " + k)) << held << QStringList{"+" + k, "-" + k};
        }
        // A release is held back until the next event, so without settle only "+F2" is logged.
        QTest::newRow("a release waits for the next event")
            << QStringList{"press F2 100", "release F2 200"} << QStringList{"+F2"};
        // A release and a later press with different times are two separate presses.
        QTest::newRow("two presses in a row")
            << QStringList{"press F5 100", "release F5 150", "press F5 300", "release F5 350",
                           "settle"}
            << QStringList{"+F5", "-F5", "+F5", "-F5"};
        // A press of another key at the release's time does not hide the release; "-F2" comes
        // before "+F5".
        QTest::newRow("another key at the same time")
            << QStringList{"press F2 100", "release F2 200", "press F5 200"}
            << QStringList{"+F2", "-F2", "+F5"};
        // With timestamp 0, no repeat can be told apart, so each pair is a full press and release.
        QTest::newRow("no timestamp: every release is final")
            << QStringList{"press F5 0", "release F5 0", "press F5 0", "release F5 0"}
            << QStringList{"+F5", "-F5", "+F5", "-F5"};
        // Presses with no releases between them are repeats, so only the first is logged.
        QTest::newRow("repeats as presses alone")
            << QStringList{"press F2 100", "press F2 140", "press F2 180", "release F2 500",
                           "settle"}
            << QStringList{"+F2", "-F2"};
        // F5's repeat at 160 is hidden; F2's release at 300 comes out when F5's release arrives,
        // and settle gives "-F5".
        QTest::newRow("two keys held, the second repeating")
            << QStringList{"press F2 100",   "press F5 120",   "release F5 160", "press F5 160",
                           "release F2 300", "release F5 310", "settle"}
            << QStringList{"+F2", "+F5", "-F2", "-F5"};
        // A release with no press seen before it logs nothing, not even at settle.
        QTest::newRow("release of a key pressed elsewhere")
            << QStringList{"release F2 100", "settle"} << QStringList{};
        // clear forgets F2, so the later press is logged as new even though no release came.
        QTest::newRow("forgotten when the keys go elsewhere")
            << QStringList{"press F2 100", "clear", "press F2 900"} << QStringList{"+F2", "+F2"};
    }
    void heldKeys()
    {
        QFETCH(QStringList, steps);
        // Names to Qt keys for feeding; keys.key maps back to names for the log.
        const QMap<QString, int> keys{{"F2", Qt::Key_F2},
                                      {"F5", Qt::Key_F5},
                                      {"F6", Qt::Key_F6},
                                      {"Return", Qt::Key_Return},
                                      {"Enter", Qt::Key_Enter}};
        HeldKeys held;
        QStringList log;
        // One "-" entry for each released key, in the order HeldKeys gives them.
        const auto logUp = [&](const QVector<int> &up) {
            for (int key : up)
                log << "-" + keys.key(key);
        };
        for (const QString &step : steps) {
            const QStringList parts = step.split(' ');
            // settle hands out any release still held back.
            if (parts[0] == "settle") {
                logUp(held.settle());
                continue;
            }
            if (parts[0] == "clear") {
                held.clear();
                continue;
            }
            const int key = keys.value(parts[1]);
            // The timestamp goes in as an unsigned long parsed from the step's third field.
            const HeldKeys::Step result = held.feed(
                key, parts[0] == "press" ? HeldKeys::Type::Press : HeldKeys::Type::Release,
                parts[2].toULong());
            // Releases are logged before the press, so a held-back release from an earlier event
            // comes first.
            logUp(result.released);
            if (result.pressed)
                log << "+" + parts[1];
            // A step is never both a new press and a repeat.
            QVERIFY(!(result.pressed && result.repeat));
        }
        QTEST(log, "log");
    }

    void teacherEdits()
    {
        Practice p;
        p.start(false);
        p.open(kPath, lines());
        // The pupil's typing is no edit of the exercise.
        p.noteEdit();
        QVERIFY(!p.hasUnsavedEdits());
        // Only after this does noteEdit mark the exercise as changed.
        p.enterTeacherMode();
        p.noteEdit();
        QVERIFY(p.hasUnsavedEdits());
        // Listening selects sentence 2, so fitxerwav is set before the save.
        p.listen(2, false);
        // A save clears the unsaved mark, and under the same path it keeps the selected sound.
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
        // start(false) zeroes ajudes and every sentence's helps.
        p.start(false);
        QCOMPARE(p.state().ajudes, 0);
        QCOMPARE(p.helps(1), SentenceHelps{});
    }

    // Each row: what the window knows when the dialog confirms a name, the answers given in
    // turn (the teacher's, then whether the file was written), and the steps taken.
    void saveChain_data()
    {
        // The first four columns set SaveFacts; answers are used in turn by the steps that ask;
        // steps is the expected trace.
        QTest::addColumn<bool>("otherExercise");
        QTest::addColumn<bool>("unkeptTake");
        QTest::addColumn<bool>("emptiesSentences");
        QTest::addColumn<bool>("noTrash");
        QTest::addColumn<QString>("answers");
        QTest::addColumn<QString>("steps");
        // With nothing to ask, the chain writes and then adopts the name.
        QTest::newRow("same file, nothing to ask") << false << false << false << false << "yes"
                                                   << "write adopt";
        // A write that fails tells the failure and puts the old name back.
        QTest::newRow("same file, not written") << false << false << false << false << "no"
                                                << "write failure restore";
        // The take stays selected: the exercise it belongs to is still the current one.
        QTest::newRow("same file, take held") << false << true << false << false << "yes"
                                              << "write adopt";
        // Saving under another file also drops the selected sentence, between the write and the
        // adopt.
        QTest::newRow("other file") << true << false << false << false << "yes"
                                    << "write drop adopt";
        QTest::newRow("other file, not written") << true << false << false << false << "no"
                                                 << "write failure restore";
        // Settling the take comes first and uses the first answer.
        QTest::newRow("other file, take settled") << true << true << false << false << "yes yes"
                                                  << "settle write drop adopt";
        // Cancelling at the take restores at once; the emptied and for-good questions are never
        // asked.
        QTest::newRow("other file, take question cancelled") << true << true << true << true << "no"
                                                             << "settle restore";
        // The question about emptied sentences comes before the write.
        QTest::newRow("sentences emptied, saved anyway")
            << false << false << true << false << "yes yes"
            << "emptied write adopt";
        QTest::newRow("sentences emptied, kept") << false << false << true << true << "no"
                                                 << "emptied restore";
        // Without trash, the for-good question comes first and the write is traced as "replace".
        QTest::newRow("no trash, replaced for good") << false << false << false << true << "yes yes"
                                                     << "forgood replace adopt";
        QTest::newRow("no trash, not replaced") << true << false << false << true << "no"
                                                << "forgood restore";
        // The full order: settle, emptied, for-good, replace, drop, adopt.
        QTest::newRow("every question, in order")
            << true << true << true << true << "yes yes yes yes"
            << "settle emptied forgood replace drop adopt";
        QTest::newRow("every question, the last declined")
            << true << true << true << true << "yes yes no"
            << "settle emptied forgood restore";
        QTest::newRow("every question, not written")
            << true << true << true << true << "yes yes yes no"
            << "settle emptied forgood replace failure restore";
        // "refused": the trash looked fit, but refused the earlier file when it came to it.
        QTest::newRow("trash refuses, replaced for good")
            << false << false << false << false << "refused yes yes"
            << "write forgood replace adopt";
        // After the refusal, declining the for-good question restores the name without writing.
        QTest::newRow("trash refuses, not replaced")
            << true << false << false << false << "refused no"
            << "write forgood restore";
        QTest::newRow("trash refuses, then not written")
            << false << false << false << false << "refused yes no"
            << "write forgood replace failure restore";
        // A refusal while already replacing for good ends in failure and restore.
        QTest::newRow("replacing for good, refused all the same")
            << false << false << false << true << "yes refused"
            << "forgood replace failure restore";
    }
    void saveChain()
    {
        // "replace" is not in this map; the loop names a for-good write itself.
        static const QMap<SaveStep, QString> names{
            {SaveStep::SettleTake, "settle"},         {SaveStep::AskEmptied, "emptied"},
            {SaveStep::AskDeleteForGood, "forgood"},  {SaveStep::Write, "write"},
            {SaveStep::DropSelectedSentence, "drop"}, {SaveStep::Adopt, "adopt"},
            {SaveStep::TellFailure, "failure"},       {SaveStep::RestoreName, "restore"}};
        // These steps use an answer; every other step is simply marked done.
        static const QList<SaveStep> answered{SaveStep::SettleTake, SaveStep::AskEmptied,
                                              SaveStep::AskDeleteForGood, SaveStep::Write};
        QFETCH(QString, answers);
        QFETCH(bool, otherExercise);
        QFETCH(bool, unkeptTake);
        QFETCH(bool, emptiesSentences);
        QFETCH(bool, noTrash);
        SaveFacts facts;
        facts.otherExercise = otherExercise;
        facts.unkeptTake = unkeptTake;
        facts.emptiesSentences = emptiesSentences;
        facts.replacesWithoutTrash = noTrash;
        // SkipEmptyParts turns an empty answers string into no answers at all.
        QStringList given = answers.split(' ', Qt::SkipEmptyParts);
        QStringList steps;
        SaveChain chain(facts);
        // Bounded, so that a chain going round in circles fails rather than hangs.
        for (int i = 0; i < 20 && chain.next() != SaveStep::Done; ++i) {
            // next() is called twice in each pass, and the loop expects the same step both times.
            const SaveStep step = chain.next();
            // A write that does not trash the earlier file is named apart.
            steps << (step == SaveStep::Write && chain.replacesForGood() ? QString("replace")
                                                                         : names.value(step));
            // Steps that ask nothing are finished with done() and no argument.
            if (!answered.contains(step)) {
                chain.done();
                continue;
            }
            QVERIFY2(!given.isEmpty(), qPrintable("no answer left for " + names.value(step)));
            const QString answer = given.takeFirst();
            // Any answer other than "refused" or "yes" counts as no.
            if (answer == "refused")
                chain.trashRefused();
            else
                chain.done(answer == "yes");
        }
        // Answers left over fail the row, as do chains that never reach Done.
        QTEST(steps.join(' '), "steps");
        QVERIFY2(given.isEmpty(), qPrintable("answers not asked for: " + given.join(' ')));
        QCOMPARE(chain.next(), SaveStep::Done);
    }

    void emptiedSentences_data()
    {
        QTest::addColumn<QString>("onDisk");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("emptied");
        // Sentences as "n:text" pairs; the title never counts.
        QTest::newRow("new file") << ""
                                  << "1:a 2:b" << QList<int>{};
        // Sentences added in the typed text are not emptied ones.
        QTest::newRow("nothing emptied") << "1:a 2:b"
                                         << "1:x 2:y 3:z" << QList<int>{};
        // Sentences 3 and 10 were on disk but are empty now, reported in ascending order.
        QTest::newRow("two emptied") << "1:a 3:c 10:j"
                                     << "1:a" << QList<int>{3, 10};
        // Index 0 is kept and left out; 2 and 8 are reported.
        QTest::newRow("all emptied") << "0:t 2:b 8:h"
                                     << "0:t" << QList<int>{2, 8};
        // An emptied title alone gives an empty list.
        QTest::newRow("only the title emptied") << "0:t 1:a"
                                                << "1:a" << QList<int>{};
    }
    void emptiedSentences()
    {
        // Each "n:text" pair goes to index n; section(':', 1) keeps any further colons in the
        // text.
        const auto parse = [](const QString &text) {
            ExerciseLines l;
            for (const QString &pair : text.split(' ', Qt::SkipEmptyParts))
                l[size_t(pair.section(':', 0, 0).toInt())] = pair.section(':', 1);
            return l;
        };
        QFETCH(QString, onDisk);
        QFETCH(QString, typed);
        // The file on disk goes first, the typed lines second.
        QTEST(pruvel::emptiedSentences(parse(onDisk), parse(typed)), "emptied");
    }

    void report()
    {
        Practice p;
        p.open(kPath, lines());
        // Sentence 1 gets two listens and a slow one, sentence 2 a peek, and sentence 4 a check on
        // "x", which counts because the box is not empty.
        for (const QString &step :
             QStringList{"listen 1", "listen 1", "slow 1", "peek 2", "check 4 x"})
            run(p, step, {});
        // One line for each of sentences 1, 2 and 4, with singular and plural forms chosen by each
        // count.
        QCOMPARE(
            p.helpReport(),
            QString::fromUtf8("Frase 1: 2 escoltes, 1 escolta lenta, 0 mirades, 0 revisions.\n"
                              "Frase 2: 0 escoltes, 0 escoltes lentes, 1 mirada, 0 revisions.\n"
                              "Frase 4: 0 escoltes, 0 escoltes lentes, 0 mirades, 1 revisió."));
        // The panel's table: the sentences present only, a row per kind of help.
        const Practice::HelpTable table = p.helpTable();
        // Columns follow the sentences that have text, in order.
        QCOMPARE(table.sentences, (QList<int>{1, 2, 4}));
        QCOMPARE(table.kinds, (QStringList{"Escoltes", "A poc a poc", "Mirades", "Revisions"}));
        // One inner list for each kind, one entry for each sentence: listens {2,0,0}, slow
        // {1,0,0}, peeks {0,1,0}, checks {0,0,1}.
        QCOMPARE(table.counts, (QList<QList<int>>{{2, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    }
};

// These tests need no window, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestPractice)
#include "tst_practice.moc"
