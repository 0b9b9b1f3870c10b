// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader finds in the window, in the pupil's and the teacher's mode, and what it
// is told when something happens away from the focus.

#include "windowtest.h"

#include "announcer.h"
#include "focusring.h"
#include "spelling.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace testing;

namespace
{

// The shown objects of the tree under `iface`, depth first, as "role name".
void walk(QAccessibleInterface *iface, const std::function<void(QAccessibleInterface *)> &visit)
{
    // Null and invisible interfaces end the walk there, so nothing under a hidden object is
    // visited, even if it claims to be shown itself.
    if (!iface || iface->state().invisible)
        return;
    // The parent is visited before its children, so names come out in pre-order: window first,
    // then each child subtree in childCount order.
    visit(iface);
    for (int i = 0; i < iface->childCount(); ++i)
        walk(iface->child(i), visit);
}

// Types `typed` into `box`, each line break an Enter.
void typeLines(QWidget *box, const QString &typed)
{
    // Splitting on '\n' keeps empty parts. "el gos\n" gives ["el gos", ""], which is the text and
    // then one Enter. "\n" alone is a single Enter. "el gos\n\n" is the text and two Enters.
    const QStringList parts = typed.split('\n');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClicks(box, parts[i]);
    }
}

} // namespace

// Each test opens an exercise through the fixture, drives the window directly or by keys, and
// checks what accessibility reports and what the announcer said.
class AccessibilityTest : public QObject
{
    Q_OBJECT
    WindowFixture f;
    // Every message the window's Announcer emitted through said, in order. It is filled only by
    // the connection made in init.
    QStringList heard;

    pruvel::Form1 *w() { return f.w.get(); }
    // Calls the timer slot directly, so a test runs exactly one timer step without waiting for
    // real time.
    void tick() { w()->Timer1_Timer(); }
    // Typing "tutor" into the code box is how these tests switch the window to the teacher's mode.
    void teacherMode() { w()->codi->setText("tutor"); }
    // What the window told screen readers away from the focus since the test began.
    QStringList notifications() const { return heard; }
    // The announcer as a screen reader sees it: a shown notification named by the message.
    void verifyAnnouncer(const QString &message)
    {
        // Reads the announcer's most recent notice widget as an accessibility client would. Role,
        // name and visibility must all match the last announced message.
        QWidget *notice = w()->findChild<pruvel::Announcer *>()->lastNotice();
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(notice);
        QCOMPARE(a->role(), QAccessible::Notification);
        QCOMPARE(a->text(QAccessible::Name), message);
        QVERIFY(notice->isVisible());
    }

  private slots:
    void init()
    {
        // Cleared before setUp, so a test sees only messages from its own window.
        heard.clear();
        f.setUp();
        // Connected after setUp because the Announcer is found among the children of the window
        // the fixture has just made.
        connect(w()->findChild<pruvel::Announcer *>(), &pruvel::Announcer::said, this,
                [this](const QString &message) { heard << message; });
    }
    void cleanup() { f.tearDown(); }

    // Each _data function adds the columns and rows, and QtTest runs the matching test once per
    // row.
    void controls_data();
    void controls();
    void everyShownObjectHasAName_data();
    void everyShownObjectHasAName();
    void boxesTellTheirKeysOnce_data();
    void boxesTellTheirKeysOnce();
    void told_data();
    void told();
    void markedWordsAreReadAsMisspelt_data();
    void markedWordsAreReadAsMisspelt();
    void boxTextIsWalkedByCharacter_data();
    void boxTextIsWalkedByCharacter();
    void lockedBoxTakesNoScreenReaderEdit();
    void teacherHearsTheStatusLine();
    void theEndIsReadFromTheKeyboard();
    void focusRingIsLightOnTheDarkStrips_data();
    void focusRingIsLightOnTheDarkStrips();
};

void AccessibilityTest::controls_data()
{
    QTest::addColumn<bool>("teacher");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    // Roles are stored in an int column, so every row casts its role to int. controls() turns the
    // value back with QAccessible::Role.
    const int edit = QAccessible::EditableText;
    // The pupil's and the teacher's Text3 differ only in the middle of the description. The key
    // help after it is the same.
    QTest::newRow("pupil's box") << false << "Text3" << edit << "Frase 3"
                                 << "Escriu la frase 3 que has escoltat. F5 l'escolta, F6 "
                                    "l'escolta a poc a poc i F2, mentre el prems, la mostra";
    QTest::newRow("teacher's box") << true << "Text3" << edit << "Frase 3"
                                   << "Escriu la frase 3 del pruvel. F5 l'escolta, F6 "
                                      "l'escolta a poc a poc i F2, mentre el prems, la mostra";
    QTest::newRow("listen") << false << "wav2" << int(QAccessible::Button) << "Escolta la frase 2"
                            << "Frase 2 sense enregistrament";
    QTest::newRow("grade, read by its text")
        << false << "Label2" << int(QAccessible::StaticText) << "La teva nota es: 10"
        << "La nota del pruvel";
    QTest::newRow("slow toggle") << false << "lent" << int(QAccessible::CheckBox) << "A poc a poc"
                                 << "Els botons d'escoltar fan sonar les frases més a poc a poc";
    QTest::newRow("code") << true << "codi" << edit << "Codi"
                          << "Codi del mestre";
    QTest::newRow("keep take") << true << "Command4" << int(QAccessible::Button)
                               << "Desa l'enregistrament"
                               << "Desa el so enregistrat de la frase triada";
    // An empty QString row means the control must report an empty description.
    QTest::newRow("hide studio") << true << "Label4" << int(QAccessible::StaticText)
                                 << "Amaga els controls d'enregistrament" << QString();
}

void AccessibilityTest::controls()
{
    QFETCH(bool, teacher);
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(QString, description);
    // The first entry is the title and the next ten are sentences 1 to 10. Here only sentences 1
    // to 3 are non-empty.
    f.open({"T", "u", "dos", "tres", "", "", "", "", "", "", ""});
    tick();
    if (teacher)
        teacherMode();
    // findChild matches by objectName, so each row's control is the widget's object name.
    QAccessibleInterface *a =
        QAccessible::queryAccessibleInterface(w()->findChild<QWidget *>(control));
    QVERIFY(a);
    QCOMPARE(a->role(), QAccessible::Role(role));
    QCOMPARE(a->text(QAccessible::Name), name);
    QCOMPARE(a->text(QAccessible::Description), description);
    // The control must not only exist but also report itself as shown.
    QVERIFY(!a->state().invisible);
}

void AccessibilityTest::everyShownObjectHasAName_data()
{
    QTest::addColumn<bool>("teacher");
    QTest::newRow("pupil") << false;
    QTest::newRow("teacher") << true;
}

void AccessibilityTest::everyShownObjectHasAName()
{
    QFETCH(bool, teacher);
    f.open({"T", "u", "dos", "", "", "", "", "", "", "", ""});
    tick();
    if (teacher)
        teacherMode();
    QStringList nameless;
    QStringList names;
    // The walk starts from the window's own interface, so every shown descendant is checked.
    walk(QAccessible::queryAccessibleInterface(w()), [&](QAccessibleInterface *a) {
        const QString name = a->text(QAccessible::Name);
        // Names are recorded before the empty-label skip. The check at the end therefore sees
        // every shown object's name.
        names << name;
        // A label that shows nothing has nothing to read.
        const auto *label = qobject_cast<QLabel *>(a->object());
        if (label && label->text().isEmpty())
            return;
        // Objects without a QObject and the window itself are not counted. Each nameless entry is
        // recorded as objectName/className to identify it in the failure message.
        if (name.trimmed().isEmpty() && a->object() && a->object() != w())
            nameless << a->object()->objectName() + "/" + a->object()->metaObject()->className();
    });
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(", ")));
    // The click area that hides the recording controls is there only while they are.
    QCOMPARE(names.contains("Amaga els controls d'enregistrament"), teacher);
}

// The last row repeats the data of "words to revise". It differs only by its tag, which the test
// reads to type one more letter after the check.
void AccessibilityTest::boxesTellTheirKeysOnce_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enter");
    QTest::newRow("fresh") << QString() << false;
    QTest::newRow("words to revise") << "u dos" << true;
    QTest::newRow("nothing to check") << QString() << true;
    QTest::newRow("typed since a check") << "u dos" << true;
}

void AccessibilityTest::boxesTellTheirKeysOnce()
{
    QFETCH(QString, typed);
    QFETCH(bool, enter);
    f.open({"T", "u", "dos", "", "", "", "", "", "", "", ""});
    QTest::keyClicks(box(*w(), 2), typed);
    if (enter)
        QTest::keyClick(box(*w(), 2), Qt::Key_Return);
    // Typing "s" after the Enter makes the box change after a check, which the other rows do not
    // cover.
    if (QTest::currentDataTag() == QByteArray("typed since a check"))
        QTest::keyClicks(box(*w(), 2), "s");
    const QString description = box(*w(), 2)->accessibleDescription();
    // However the description has been rewritten, whether fresh, after a check, after an empty
    // check or after a later edit, each key name must occur exactly once.
    for (const char *key : {"F5", "F6", "F2"})
        QCOMPARE(description.count(key), 1);
}

void AccessibilityTest::told_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("said");
    // "el gat" matches sentence 1 exactly, so box 1 locks without an Enter. The message names the
    // next sentence.
    QTest::newRow("a lock, the keys go on")
        << "el gat" << QStringList{"Frase 1: correcta. Ara, la frase 2"};
    QTest::newRow("a word check") << "el gos\n" << QStringList{"1 paraula per revisar"};
    QTest::newRow("two words to revise") << "al gos\n" << QStringList{"2 paraules per revisar"};
    QTest::newRow("an empty box") << "\n" << QStringList{"Escriu la frase abans de revisar-la"};
    // The second Enter comes with unchanged text, yet it is announced a second time.
    QTest::newRow("the same text again")
        << "el gos\n\n"
        << QStringList{"1 paraula per revisar", "1 paraula per revisar"};
}

void AccessibilityTest::told()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, said);
    f.open({"T", "el gat", "dos", "", "", "", "", "", "", "", ""});
    typeLines(box(*w(), 1), typed);
    // The whole list is compared, so any extra or missing announcement fails, not just a wrong
    // last one.
    QCOMPARE(notifications(), said);
    verifyAnnouncer(said.last());
}

void AccessibilityTest::markedWordsAreReadAsMisspelt_data()
{
    QTest::addColumn<bool>("teacher");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    // The attribute string expected for a marked run. Unmarked rows expect an empty string.
    const QString misspelt = "invalid:spelling;";
    // The pupil's sentence 1 is "el gat"; each line break is an Enter, a word check.
    QTest::newRow("inside a marked word") << false << 1 << "el gos\n" << 4 << misspelt << 3 << 6;
    QTest::newRow("a marked word's first letter") << false << 1 << "el gos\n"
                                                  << 3 << misspelt << 3 << 6;
    // Offset 1 is in "el". The unmarked run is [0, 3), which takes in the space before the marked
    // word.
    QTest::newRow("before the marked word") << false << 1 << "el gos\n" << 1 << "" << 0 << 3;
    // In "al gos", "al" [0, 2) and "gos" [3, 6) are both marked. Offset 2 is the space between
    // them, an unmarked run [2, 3).
    QTest::newRow("between two marked words") << false << 1 << "al gos\n" << 2 << "" << 2 << 3;
    // Offset 6 equals the text length, so the run at the end is empty, [6, 6).
    QTest::newRow("the end of the text") << false << 1 << "al gos\n" << 6 << "" << 6 << 6;
    // Offset 7 is beyond the six characters, so from and to come back as -1.
    QTest::newRow("past the text") << false << 1 << "al gos\n" << 7 << "" << -1 << -1;
    // With no Enter there is no check, so the whole text is one plain run [0, 6).
    QTest::newRow("not checked yet") << false << 1 << "el gos" << 4 << "" << 0 << 6;
    // The "s" after the check clears the marks. "el goss" is then one plain run [0, 7).
    QTest::newRow("typed since the check") << false << 1 << "el gos\ns" << 4 << "" << 0 << 7;
    // The teacher's box 3 marks what the dictionary does not know, as it is typed.
    QTest::newRow("teacher's unknown word") << true << 3 << "gat xqzt" << 5 << misspelt << 4 << 8;
    QTest::newRow("teacher's known word") << true << 3 << "gat xqzt" << 1 << "" << 0 << 4;
}

void AccessibilityTest::markedWordsAreReadAsMisspelt()
{
    QFETCH(bool, teacher);
    QFETCH(int, n);
    QFETCH(QString, typed);
    QFETCH(int, offset);
    QFETCH(QString, attributes);
    QFETCH(int, start);
    QFETCH(int, end);
    f.open({"T", "el gat", "dos", "", "", "", "", "", "", "", ""});
    if (teacher) {
        // Without a dictionary the teacher's marks cannot appear, so those rows are skipped rather
        // than failed.
        if (!pruvel::SpellChecker().isAvailable())
            QSKIP("No Catalan dictionary");
        teacherMode();
    }
    typeLines(box(*w(), n), typed);
    QAccessibleTextInterface *text =
        QAccessible::queryAccessibleInterface(box(*w(), n))->textInterface();
    QVERIFY(text);
    QCOMPARE(text->text(0, text->characterCount()), box(*w(), n)->text());
    // Starting from -9 shows that attributes() itself wrote every bound, including the -1 past the
    // text.
    int from = -9;
    int to = -9;
    QCOMPARE(text->attributes(offset, &from, &to), attributes);
    QCOMPARE(from, start);
    QCOMPARE(to, end);
}

void AccessibilityTest::boxTextIsWalkedByCharacter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("word"); // the word at offset 4
    QTest::newRow("short, cursor at the end") << "el gos" << 6 << "gos";
    QTest::newRow("short, cursor inside") << "el gos" << 2 << "gos";
    // "la gata gris " is 13 characters, and twelve copies make 156. The cursor at 150 forces
    // scrolling, and offset 4 falls in "gata" at offsets 3 to 7.
    QTest::newRow("longer than the box, scrolled")
        << QString("la gata gris ").repeated(12) << 150 << "gata";
}

// A screen reader finds each character where it is drawn, and moves the cursor and the
// selection of the box itself.
void AccessibilityTest::boxTextIsWalkedByCharacter()
{
    QFETCH(QString, typed);
    QFETCH(int, cursor);
    QFETCH(QString, word);
    f.open({"T", "el gat", "dos", "", "", "", "", "", "", "", ""});
    QLineEdit *b = box(*w(), 1);
    QTest::keyClicks(b, typed);
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(b)->textInterface();
    // A cursor set through the accessibility interface must move the box's own cursor, not a copy.
    text->setCursorPosition(cursor);
    QCOMPARE(b->cursorPosition(), cursor);
    QCOMPARE(text->cursorPosition(), cursor);
    // The box's area in screen coordinates, which are the coordinates characterRect returns.
    const QRect shown(b->mapToGlobal(QPoint(0, 0)), b->size());
    // The box shows the character before its cursor, scrolled or not, once it has scrolled
    // there: when it is next drawn, as a screen reader's question comes after that.
    QTRY_VERIFY(shown.contains(text->characterRect(cursor - 1).center()));
    // Only characters whose centre is inside the box are tested. Each must map back to its own
    // offset through offsetAtPoint.
    for (int i = 0; i < text->characterCount(); ++i) {
        const QRect r = text->characterRect(i);
        if (shown.contains(r.center()))
            QCOMPARE(text->offsetAtPoint(r.center()), i);
    }
    // The position one past the last character has no rectangle.
    QVERIFY(text->characterRect(text->characterCount()).isNull());
    text->setSelection(0, 3, 5);
    // Selection 0 from 3 to 5 in "el gos" is "go", which is typed.mid(3, 2).
    QCOMPARE(b->selectedText(), typed.mid(3, 2));
    int from = -1;
    int to = -1;
    text->selection(0, &from, &to);
    QCOMPARE(qMakePair(from, to), qMakePair(3, 5));
    // Offset 4 lies in the second word for the short rows, so "gos" is expected whatever the
    // cursor.
    QCOMPARE(text->textAtOffset(4, QAccessible::WordBoundary, &from, &to), word);
}

// A locked box takes no typing, and no screen reader's edit either: changed and matched again,
// it would count its sentence twice.
void AccessibilityTest::lockedBoxTakesNoScreenReaderEdit()
{
    f.open({"T", "el gat", "dos", "", "", "", "", "", "", "", ""});
    QLineEdit *b = box(*w(), 1);
    QTest::keyClicks(b, "el gat");
    // Typing the exact sentence locks the box, which shows as it being disabled.
    QVERIFY(!b->isEnabled());
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(b);
    reader->editableTextInterface()->deleteText(0, 1);
    reader->editableTextInterface()->insertText(0, "x");
    // Changing the text away and then back to the sentence would make it match again if the edit
    // were taken.
    reader->setText(QAccessible::Value, "el ca");
    reader->setText(QAccessible::Value, "el gat");
    QCOMPARE(b->text(), QString("el gat"));
    // One right answer still: neither the deletion, the insertion nor the two setText calls
    // counted.
    QCOMPARE(w()->state().encerts, 1);
}

void AccessibilityTest::teacherHearsTheStatusLine()
{
    f.open({"T", "u", "dos", "tres", "", "", "", "", "", "", ""});
    teacherMode();
    // Clicking listen for sentence 3 in the teacher's mode sets the recording status line. That
    // line is announced and must read "Frase 3 · " and more.
    QTest::mouseClick(listen(*w(), 3), Qt::LeftButton);
    const QString status = w()->recordingStatus->text();
    QVERIFY2(status.startsWith(QString::fromUtf8("Frase 3 · ")), qPrintable(status));
    // Retried, because the announcement may arrive after the click returns.
    QTRY_COMPARE(notifications(), QStringList{status});
    QCOMPARE(QAccessible::queryAccessibleInterface(w()->recordingStatus)->text(QAccessible::Name),
             status);
    // The same state again tells nothing new.
    const QStringList before = notifications();
    QTest::mouseClick(listen(*w(), 3), Qt::LeftButton);
    // A short wait gives any late announcement time to arrive before the list is compared.
    QTest::qWait(20);
    QCOMPARE(notifications(), before);
}

void AccessibilityTest::theEndIsReadFromTheKeyboard()
{
    f.open({"T", "u", "dos", "", "", "", "", "", "", "", ""});
    QTest::keyClicks(box(*w(), 1), "u");
    QTest::keyClicks(box(*w(), 2), "dos");
    // Sentence 2 is the last, so its message names no next sentence.
    QCOMPARE(notifications(),
             QStringList({"Frase 1: correcta. Ara, la frase 2", "Frase 2: correcta"}));
    // One timer step after both locks gives the grade, announced together with the feedback
    // sentence in Label5.
    tick();
    QCOMPARE(notifications().last(), "La teva nota es: 10. " + w()->Label5->text().trimmed());
    // The keys are on the feedback sentence, read with the grade.
    QCOMPARE(QApplication::focusWidget(), w()->Label5);
    QAccessibleInterface *feedback = QAccessible::queryAccessibleInterface(w()->Label5);
    QCOMPARE(feedback->text(QAccessible::Name), w()->Label5->text());
    QCOMPARE(feedback->text(QAccessible::Description), QString("La teva nota es: 10"));
    // Tab reads the report by its text, then "Text" shows the whole text where the keys go.
    QTest::keyClick(w()->Label5, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w()->informe);
    QAccessibleInterface *report = QAccessible::queryAccessibleInterface(w()->informe);
    QVERIFY2(report->text(QAccessible::Name).contains("Escoltes"),
             qPrintable(report->text(QAccessible::Name)));
    QVERIFY(!report->text(QAccessible::Name).contains("<"));
    QVERIFY(report->text(QAccessible::Description).contains("Frase 2"));
    QTest::keyClick(w()->informe, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w()->Command6);
    // Space on Command6 moves the keys to Label6, whose name holds the text, including "dos".
    QTest::keyClick(w()->Command6, Qt::Key_Space);
    QCOMPARE(QApplication::focusWidget(), w()->Label6);
    QVERIFY(QAccessible::queryAccessibleInterface(w()->Label6)
                ->text(QAccessible::Name)
                .contains("dos"));
    // Later ticks leave the keys where the pupil put them.
    QTest::keyClick(w()->Label6, Qt::Key_Backtab);
    // A later step must neither move the focus back nor announce the grade again. The final list
    // still has only three messages.
    tick();
    QCOMPARE(QApplication::focusWidget(), w()->Command6);
    QCOMPARE(notifications(),
             QStringList({"Frase 1: correcta. Ara, la frase 2", "Frase 2: correcta",
                          "La teva nota es: 10. " + w()->Label5->text().trimmed()}));
}

void AccessibilityTest::focusRingIsLightOnTheDarkStrips_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("light");
    QTest::newRow("answer box") << "Text1" << false;
    QTest::newRow("title, upper strip") << "titol" << true;
    QTest::newRow("code, lower strip") << "codi" << true;
    QTest::newRow("red arrow, lower strip") << "Command1" << true;
}

void AccessibilityTest::focusRingIsLightOnTheDarkStrips()
{
    QFETCH(QString, control);
    QFETCH(bool, light);
    auto *target = w()->findChild<QWidget *>(control);
    // The window is activated so that setFocus takes effect and the ring follows.
    w()->activateWindow();
    target->setFocus(Qt::TabFocusReason);
    auto *ring = w()->findChild<pruvel::FocusRing *>();
    QCOMPARE(ring->target(), target);
    // The answer box expects a dark ring. The title, the code box and Command1 sit on the dark
    // strips and expect a light one.
    QCOMPARE(ring->isLight(), light);
}

// QTEST_MAIN supplies main. The .moc include is needed because this .cpp declares a Q_OBJECT
// class.
QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
