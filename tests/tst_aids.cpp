// The pupil's aids on the real window: the word check, slow listening, the keys, the look of
// a right answer, the focus ring and the help report.
#include "windowtest.h"

#include "mmcontrol.h"

#include <QAccessible>
#include <QToolButton>

using namespace testing;
using pruvel::LineMarks;
using pruvel::TextRange;

namespace
{

// The marks of a word check as the pupil sees them: "word" for each underlined stretch, "^N"
// for a wedge where something is missing before character N.
QStringList shown(const QLineEdit *box, const LineMarks *marks)
{
    QStringList result;
    for (const TextRange &r : marks->misspelt())
        result << box->text().mid(r.start, r.length);
    for (int gap : marks->gaps())
        result << QStringLiteral("^%1").arg(gap);
    return result;
}

double luminance(QColor c)
{
    auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

class AidsTest : public QObject, private WindowFixture
{
    Q_OBJECT

    void openOne(const QString &sentence)
    {
        open({"Prova", sentence, "", "", "", "", "", "", "", "", ""});
    }

  private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void wordCheck_data()
    {
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("marks");
        auto u = [](const char *s) { return QString::fromUtf8(s); };
        QTest::newRow("accent") << u("L'àvia va al col·legi.") << u("L'avia va al col·legi.")
                                << QStringList{"L'avia"};
        QTest::newRow("curly apostrophe binds the word")
            << u("L'àvia va al col·legi.") << u("L’àvia va al col·legi.")
            << QStringList{u("L’àvia")};
        QTest::newRow("middle dot stays inside")
            << u("L'àvia va al col·legi.") << u("L'àvia va al col.legi.")
            << QStringList{"col.legi"};
        QTest::newRow("hyphenated pronoun")
            << u("Dóna-m'ho ara.") << u("Dona-m'ho ara.") << QStringList{"Dona-m'ho"};
        QTest::newRow("capital") << u("El gat dorm.") << u("el gat dorm.") << QStringList{"el"};
        QTest::newRow("doubled space")
            << u("El gat dorm.") << u("El gat  dorm.") << QStringList{"  "};
        QTest::newRow("missing full stop")
            << u("El gat dorm.") << u("El gat dorm") << QStringList{"^11"};
        QTest::newRow("missing word") << u("El gat dorm.") << u("El dorm.") << QStringList{"^3"};
        QTest::newRow("extra word")
            << u("El gat dorm.") << u("El gat gros dorm.") << QStringList{"gros"};
        QTest::newRow("comma for full stop")
            << u("Plou, però fa sol.") << u("Plou. però fa sol.") << QStringList{"."};
    }
    void wordCheck()
    {
        QFETCH(QString, sentence);
        QFETCH(QString, typed);
        QFETCH(QStringList, marks);
        openOne(sentence);
        QLineEdit *b = box(*w, 1);
        b->setFocus();
        b->setText(typed);
        QTest::keyClick(b, Qt::Key_Return);
        const LineMarks *drawn = w->wordMarks(1);
        QCOMPARE(shown(b, drawn), marks);
        // Nothing of the sentence is shown, and the text is the pupil's still.
        QCOMPARE(b->text(), typed);
        QCOMPARE(b->accessibleDescription(), pruvel::wordsToReviseText(int(marks.size())));
        QCOMPARE(w->state().ajudes, 1);
        QCOMPARE(w->practice().helps(1).wordChecks, 1);
        QVERIFY(b->isEnabled());

        // The marks go at the next edit.
        QTest::keyClick(b, Qt::Key_End);
        QTest::keyClick(b, Qt::Key_Backspace);
        QVERIFY(drawn->misspelt().isEmpty());
        QVERIFY(drawn->gaps().isEmpty());
        QCOMPARE(b->accessibleDescription(), QStringLiteral("Escriu la frase 1 que has escoltat"));
        // Only the exact sentence locks.
        b->setText(sentence);
        QVERIFY(!b->isEnabled());
        QCOMPARE(w->state().encerts, 1);
    }

    void wordCheckShowsItsMarks()
    {
        openOne("El gat dorm.");
        QLineEdit *b = box(*w, 1);
        b->setText("el gat dorm");
        const QImage before = b->grab().toImage();
        QTest::keyClick(b, Qt::Key_Return);
        const QImage after = b->grab().toImage();
        QVERIFY(before != after);
        // The wedge for the missing stop sits after the last letter, under the text.
        const QPoint gap = w->wordMarks(1)->gapPoint(11);
        const QPoint start = w->wordMarks(1)->gapPoint(0);
        QVERIFY(gap.x() > start.x() + 40);
        QVERIFY(gap.y() > b->height() / 2 && gap.y() < b->height());
    }

    void wordCheckNeedsAnOpenSentence()
    {
        // Before any exercise, and in teacher mode, Enter checks nothing and counts nothing.
        QTest::keyClick(box(*w, 1), Qt::Key_Return);
        QCOMPARE(w->state().ajudes, 0);
        openOne("El gat dorm.");
        QTest::keyClicks(w->codi, "tutor");
        box(*w, 1)->setText("el gat");
        QTest::keyClick(box(*w, 1), Qt::Key_Return);
        QCOMPARE(w->state().ajudes, 0);
        QVERIFY(w->wordMarks(1)->misspelt().isEmpty());
    }

    void keysCountAsTheMouse()
    {
        openOne("El gat dorm.");
        QLineEdit *b = box(*w, 1);
        b->setFocus();
        QTest::keyClick(b, Qt::Key_F5);
        QCOMPARE(w->state().ajudes, 1);
        QCOMPARE(w->state().fitxerwav, file("ex1.wav"));
        QCOMPARE(w->MMControl1->fileName(), file("ex1.wav"));
        QCOMPARE(w->MMControl1->tempo(), 1.0);
        QTest::keyClick(b, Qt::Key_F6);
        QCOMPARE(w->state().ajudes, 2);
        QCOMPARE(w->MMControl1->tempo(), 0.7);
        QCOMPARE(w->practice().helps(1).listens, 1);
        QCOMPARE(w->practice().helps(1).slowListens, 1);

        // F2 held: the sentence and a blank, repeats count nothing, the release empties.
        b->setText("El g");
        QTest::keyPress(b, Qt::Key_F2);
        QCOMPARE(b->text(), QStringLiteral("El gat dorm. "));
        QTest::sendKeyEvent(QTest::Press, b, Qt::Key_F2, QString(), Qt::NoModifier);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(b, &repeat);
        QKeyEvent repeatUp(QEvent::KeyRelease, Qt::Key_F2, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(b, &repeatUp);
        QCOMPARE(b->text(), QStringLiteral("El gat dorm. "));
        QTest::keyRelease(b, Qt::Key_F2);
        QVERIFY(b->text().isEmpty());
        QCOMPARE(w->state().ajudes, 4);
        QCOMPARE(w->practice().helps(1).peeks, 2);
        QCOMPARE(w->state().encerts, 0);
    }

    void slowToggle()
    {
        openOne("El gat dorm.");
        QToolButton *slow = w->lent;
        QVERIFY(slow->isVisible());
        QCOMPARE(slow->accessibleName(), QStringLiteral("A poc a poc"));
        QVERIFY(!slow->icon().isNull());
        QTest::mouseClick(slow, Qt::LeftButton);
        QTest::mouseClick(listen(*w, 1), Qt::LeftButton);
        QTest::mouseClick(listen(*w, 1), Qt::LeftButton);
        QCOMPARE(w->MMControl1->tempo(), 0.7);
        QCOMPARE(w->practice().helps(1).slowListens, 2);
        QTest::mouseClick(slow, Qt::LeftButton);
        QTest::mouseClick(listen(*w, 1), Qt::LeftButton);
        QCOMPARE(w->MMControl1->tempo(), 1.0);
        QCOMPARE(w->practice().helps(1).listens, 1);
        QCOMPARE(w->state().ajudes, 3);
        // F5 is the listen button, toggle and all; F6 is slow whatever the toggle says.
        QTest::mouseClick(slow, Qt::LeftButton);
        QTest::keyClick(box(*w, 1), Qt::Key_F5);
        QCOMPARE(w->MMControl1->tempo(), 0.7);
        QTest::mouseClick(slow, Qt::LeftButton);
        QTest::keyClick(box(*w, 1), Qt::Key_F6);
        QCOMPARE(w->MMControl1->tempo(), 0.7);
        QCOMPARE(w->practice().helps(1).slowListens, 4);
    }

    void lockedBoxLooksRightAndIsAnnounced()
    {
        openOne("El gat dorm.");
        QLineEdit *b = box(*w, 1);
        b->setFocus();
        typeText(b, "El gat dorm.");
        // What a screen reader reads of the box now. (The change event itself reaches no one
        // here: the headless platform has no accessibility bridge.)
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(b);
        QVERIFY(read);
        QCOMPARE(read->text(QAccessible::Description), QStringLiteral("Frase 1: correcta"));
        QVERIFY(read->state().disabled);
        QCOMPARE(b->accessibleDescription(), QStringLiteral("Frase 1: correcta"));
        QVERIFY(!b->isEnabled());
        // The keys after the lock go to no answer box.
        for (QLineEdit *other : w->Text)
            QVERIFY(w->focusWidget() != other);

        const QPalette p = b->palette();
        const QColor field = p.color(QPalette::Disabled, QPalette::Base);
        const QColor ink = p.color(QPalette::Disabled, QPalette::Text);
        QVERIFY(field.green() > field.red() && field.green() > field.blue());
        QVERIFY(field.lightness() > 200);
        QVERIFY2(contrast(field, ink) >= 4.5, qPrintable(QString::number(contrast(field, ink))));
        // The field is painted light green, and a dark check mark sits at its right end.
        const QImage image = b->grab().toImage();
        QCOMPARE(image.pixelColor(image.width() / 2, 3), field);
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = image.width() - 24; x < image.width() - 2; ++x)
                dark += image.pixelColor(x, y).lightness() < 100 ? 1 : 0;
        QVERIFY2(dark > 15, qPrintable(QString::number(dark)));
    }

    void focusRingOnEveryPupilControl()
    {
        openOne("El gat dorm.");
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        auto *ring = w->findChild<pruvel::FocusRing *>();
        QVERIFY(ring);
        for (QWidget *control : QList<QWidget *>{box(*w, 1), listen(*w, 1), w->Command1, w->lent,
                                                 w->Command5, w->codi}) {
            control->setFocus(Qt::TabFocusReason);
            QCOMPARE(ring->target(), control);
            QVERIFY(ring->isVisible());
            const QRect around(control->mapTo(w.get(), QPoint(0, 0)), control->size());
            QVERIFY(ring->geometry().contains(around));
            QVERIFY(ring->geometry() != around);
        }
    }

    void helpReport()
    {
        open({"Prova", "El gat dorm.", "", "La vaca menja.", "", "", "", "", "", "", ""});
        QLineEdit *first = box(*w, 1);
        QLineEdit *third = box(*w, 3);
        QTest::mouseClick(listen(*w, 1), Qt::LeftButton);
        QTest::keyClick(first, Qt::Key_F6);
        QTest::mouseClick(first, Qt::LeftButton);
        first->setText("el gat");
        QTest::keyClick(first, Qt::Key_Return);
        QTest::keyClick(third, Qt::Key_Return);
        QTest::keyClick(third, Qt::Key_Return);
        first->setText("El gat dorm.");
        third->setText("La vaca menja.");
        tick();
        QVERIFY(w->Picture3->isVisible());
        QVERIFY(w->informe->isVisible());
        const QString report = w->informe->accessibleDescription();
        QCOMPARE(report, QString::fromUtf8(
                             "Frase 1: 1 escolta, 1 escolta lenta, 1 mirada, 1 revisió.\n"
                             "Frase 3: 0 escoltes, 0 escoltes lentes, 0 mirades, 2 revisions."));
        QCOMPARE(w->informe->accessibleName(), QStringLiteral("Ajudes per frase"));
        // The table shows the same counts, sentence by sentence.
        QVERIFY(w->informe->text().contains(">&nbsp;1<") &&
                w->informe->text().contains(">&nbsp;3<"));
        QVERIFY(!w->informe->text().contains(">&nbsp;2<"));
        // Beside the feedback sentence and the "Text" button, hiding neither.
        QVERIFY(!w->informe->geometry().intersects(w->Label5->geometry()));
        QVERIFY(!w->informe->geometry().intersects(w->Command6->geometry()));
        QVERIFY(w->informe->geometry().bottom() < w->Picture3->height());
        QVERIFY(w->Label5->isVisible() && w->Command6->isVisible());
    }
};

QTEST_MAIN(AidsTest)
#include "tst_aids.moc"
