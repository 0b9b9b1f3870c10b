// SPDX-License-Identifier: GPL-3.0-or-later
// The teacher's marks in the title and sentence boxes: misspelt words and the blanks a pupil
// could not type back, shown only in teacher mode and never changing a text.
#include "windowtest.h"

#include <QImage>
#include <QInputMethodEvent>
#include <QSignalSpy>

#include "spelling.h"

using namespace testing;
using pruvel::LineMarks;
using pruvel::TextRange;

namespace
{

// The marks' texts: "word" for a misspelling, then "[  ]" for each stretch a pupil could hardly
// type back.
QStringList drawn(const QLineEdit *box, const LineMarks *marks)
{
    QStringList result;
    const QString text = box->text();
    for (const TextRange &r : marks->misspelt())
        result << text.mid(r.start, r.length);
    for (const TextRange &r : marks->untypable())
        result << "[" + text.mid(r.start, r.length) + "]";
    return result;
}

// Pixels of the box that are reddish: the wavy underline, nothing else in these boxes.
int redPixels(QWidget *box)
{
    const QImage image = box->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 100 && c.red() > c.green() + 50 && c.red() > c.blue() + 50)
                ++count;
        }
    }
    return count;
}

} // namespace

class TeacherMarksTest : public QObject, private WindowFixture
{
    Q_OBJECT

    bool haveDictionary() { return pruvel::SpellChecker().isAvailable(); }

    const LineMarks *marksOf(QLineEdit *box)
    {
        auto *marks = box->findChild<LineMarks *>();
        return marks;
    }

    void enterTeacherMode()
    {
        w->codi->clear();
        QTest::keyClicks(w->codi, "tutor");
    }

  private slots:
    void init() { setUp(); }
    void cleanup()
    {
        tearDown();
        qunsetenv("PRUVEL_HUNSPELL_DIR");
    }

    void sentenceBoxes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("marks");
        auto u = [](const char *s) { return QString::fromUtf8(s); };
        QTest::newRow("right") << u("L'àvia va al col·legi.") << QStringList();
        // Known words, but a pupil's keyboard has no key for the curly apostrophe.
        QTest::newRow("curly apostrophe and pronouns")
            << u("L’àvia diu: dóna-m’ho.") << QStringList{u("[’]"), u("[’]")};
        QTest::newRow("word processor's dash and dots")
            << u("Sí – i prou…") << QStringList{u("[–]"), u("[…]")};
        QTest::newRow("misspelt words")
            << u("El gatt es a la teualda.") << QStringList{"gatt", "teualda"};
        QTest::newRow("full stop for middle dot") << u("El col.legi.") << QStringList{"col.legi"};
        QTest::newRow("blanks") << u(" El  gat. ") << QStringList{"[ ]", "[  ]", "[ ]"};
    }

    void sentenceBoxes()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, marks);
        if (!haveDictionary())
            QSKIP("The Catalan dictionary (hunspell-ca) is not installed");
        enterTeacherMode();
        QLineEdit *b = box(*w, 4);
        QSignalSpy changes(b, &QLineEdit::textChanged);
        typeText(b, typed);
        // The marks change nothing: the text, the cursor, the changes seen by the window.
        QCOMPARE(b->text(), typed);
        QCOMPARE(b->cursorPosition(), typed.size());
        QCOMPARE(changes.count(), typed.size());
        QCOMPARE(drawn(b, marksOf(b)), marks);
    }

    void titleBoxAndTheWavyLine()
    {
        if (!haveDictionary())
            QSKIP("The Catalan dictionary (hunspell-ca) is not installed");
        enterTeacherMode();
        typeText(w->titol, QString::fromUtf8("Els ocells"));
        QVERIFY(marksOf(w->titol)->misspelt().isEmpty());
        QCOMPARE(redPixels(w->titol), 0);
        typeText(w->titol, "s");
        QCOMPARE(drawn(w->titol, marksOf(w->titol)), QStringList{"ocellss"});
        QVERIFY(redPixels(w->titol) > 10);
        // Corrected, the line goes.
        QTest::keyClick(w->titol, Qt::Key_Backspace);
        QCOMPARE(redPixels(w->titol), 0);
    }

    void blanksAreVisible()
    {
        enterTeacherMode();
        QLineEdit *b = box(*w, 2);
        typeText(b, "un  dos");
        QCOMPARE(drawn(b, marksOf(b)), QStringList{"[  ]"});
        const QImage marked = b->grab().toImage();
        // The same text and cursor without the mark.
        w->codi->clear();
        QCOMPARE(b->text(), QString("un  dos"));
        QVERIFY(b->grab().toImage() != marked);
    }

    // A pupil never sees a mark: not before teacher mode, and not after it ends with a save.
    void neverShownToAPupil()
    {
        if (!haveDictionary())
            QSKIP("The Catalan dictionary (hunspell-ca) is not installed");
        QLineEdit *b = box(*w, 1);
        typeText(b, "El gatt  ");
        QVERIFY(marksOf(b)->misspelt().isEmpty());
        QVERIFY(marksOf(b)->untypable().isEmpty());
        QCOMPARE(redPixels(b), 0);

        enterTeacherMode();
        typeText(b, "El gatt");
        QCOMPARE(drawn(b, marksOf(b)), QStringList{"gatt"});
        chooser->confirm(file("desat.pvl"));
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        QCOMPARE(w->codi->text(), QString());
        QVERIFY(marksOf(b)->misspelt().isEmpty());
        QCOMPARE(redPixels(b), 0);
        typeText(b, "t");
        QVERIFY(marksOf(b)->misspelt().isEmpty());
    }

    // Without a dictionary nothing is marked as misspelt; blanks still are.
    void noDictionary()
    {
        QTemporaryDir empty;
        qputenv("PRUVEL_HUNSPELL_DIR", QFile::encodeName(empty.path()));
        tearDown();
        setUp();
        enterTeacherMode();
        QLineEdit *b = box(*w, 1);
        typeText(b, "xzxzx qqq ");
        QCOMPARE(b->text(), QString("xzxzx qqq "));
        QCOMPARE(drawn(b, marksOf(b)), QStringList{"[ ]"});
        QCOMPARE(redPixels(b), 0);
    }

    // An input method that is composing (a dead key) keeps its composition; the marks follow
    // the text it commits.
    void inputMethodComposition()
    {
        if (!haveDictionary())
            QSKIP("The Catalan dictionary (hunspell-ca) is not installed");
        enterTeacherMode();
        QLineEdit *b = box(*w, 3);
        typeText(b, "El gatt ");
        QInputMethodEvent compose(QString::fromUtf8("´"), {});
        QCoreApplication::sendEvent(b, &compose);
        typeText(w->titol, "x"); // another box's change while this one composes
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8("és"));
        QCoreApplication::sendEvent(b, &commit);
        QCOMPARE(b->text(), QString::fromUtf8("El gatt és"));
        QCOMPARE(drawn(b, marksOf(b)), QStringList{"gatt"});
        QTRY_VERIFY(redPixels(b) > 10);
    }
};

QTEST_MAIN(TeacherMarksTest)
#include "tst_teachermarks.moc"
