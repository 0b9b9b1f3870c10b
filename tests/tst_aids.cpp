// SPDX-License-Identifier: GPL-3.0-or-later
// The pupil's aids on the real window: the word check, slow listening, the keys, the look of
// a right answer, the focus ring and the help report.
#include "windowtest.h"

#include "mmcontrol.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QToolButton>
#include <QWindow>

#include <functional>

using namespace testing;
using pruvel::LineMarks;
using pruvel::SentenceHelps;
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

// A key event as the X11 back end delivers it: to the window, which passes it to the control
// with the keyboard, with the server's timestamp.
void xcbKey(QWindow *window, QEvent::Type type, int key, ulong timestamp)
{
    QKeyEvent event(type, key, Qt::NoModifier);
    event.setTimestamp(timestamp);
    QApplication::sendEvent(window, &event);
}

// Holding a key as X11 sends it: its press, then a release and a press sharing one timestamp
// for every repeat (30 a second, after half a second), while `during` runs after the first
// repeat; the release at `upAt`.
void holdKey(QWindow *window, int key, ulong downAt, ulong upAt,
             const std::function<void()> &during = {})
{
    xcbKey(window, QEvent::KeyPress, key, downAt);
    for (ulong t = downAt + 500; t < upAt; t += 33) {
        xcbKey(window, QEvent::KeyRelease, key, t);
        xcbKey(window, QEvent::KeyPress, key, t);
        if (t == downAt + 500 && during)
            during();
    }
    xcbKey(window, QEvent::KeyRelease, key, upAt);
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
        QCOMPARE(b->accessibleDescription(), pruvel::wordsToReviseText(int(marks.size())) +
                                                 QStringLiteral(". ") +
                                                 pruvel::Practice::boxKeysText());
        QCOMPARE(w->state().ajudes, 1);
        QCOMPARE(w->practice().helps(1).wordChecks, 1);
        QVERIFY(b->isEnabled());

        // The marks go at the next edit.
        QTest::keyClick(b, Qt::Key_End);
        QTest::keyClick(b, Qt::Key_Backspace);
        QVERIFY(drawn->misspelt().isEmpty());
        QVERIFY(drawn->gaps().isEmpty());
        QCOMPARE(b->accessibleDescription(), QStringLiteral("Escriu la frase 1 que has escoltat") +
                                                 QStringLiteral(". ") +
                                                 pruvel::Practice::boxKeysText());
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
        // Repeats come flagged or not, with or without a release between.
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
        QCOMPARE(w->state().ajudes, 3);
        QCOMPARE(w->practice().helps(1).peeks, 1);
        QCOMPARE(w->state().encerts, 0);
    }

    // However long a pupil's key is held, it is one press: one help.
    void heldKeyIsOnePress_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("helps");
        QTest::addColumn<QString>("whileHeld");
        QTest::addColumn<QString>("after");
        QTest::newRow("F2 1.5 s") << int(Qt::Key_F2) << 2 << "El gat dorm. "
                                  << "";
        QTest::newRow("F5 1.5 s") << int(Qt::Key_F5) << 0 << "El g"
                                  << "El g";
        QTest::newRow("F6 1.5 s") << int(Qt::Key_F6) << 1 << "El g"
                                  << "El g";
        QTest::newRow("Enter 1.2 s") << int(Qt::Key_Return) << 3 << "El g"
                                     << "El g";
        QTest::newRow("keypad Enter 1.2 s") << int(Qt::Key_Enter) << 3 << "El g"
                                            << "El g";
    }
    void heldKeyIsOnePress()
    {
        QFETCH(int, key);
        QFETCH(int, helps);
        static const std::array<int SentenceHelps::*, 4> counts{
            &SentenceHelps::listens, &SentenceHelps::slowListens, &SentenceHelps::peeks,
            &SentenceHelps::wordChecks};
        openOne("El gat dorm.");
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QLineEdit *b = box(*w, 1);
        b->setFocus();
        b->setText("El g");
        QWindow *window = w->windowHandle();
        const ulong upAt = key == Qt::Key_F2 ? 2500 : 2200;
        holdKey(window, key, 1000, upAt, [&] { QTEST(b->text(), "whileHeld"); });
        QFETCH(QString, after);
        QTRY_COMPARE(b->text(), after);
        QTest::qWait(60);
        QCOMPARE(b->text(), after);
        QCOMPARE(w->state().ajudes, 1);
        QCOMPARE(w->practice().helps(1).*counts[size_t(helps)], 1);
        // The next press is a press again. (A word check needs new text to count.)
        b->setText("El ga");
        holdKey(window, key, 4000, 4100);
        QTRY_COMPARE(w->state().ajudes, 2);
        QTest::qWait(60);
        QCOMPARE(w->state().ajudes, 2);
        QCOMPARE(w->practice().helps(1).*counts[size_t(helps)], 2);
    }

    // A peek begun in box 1 ends in box 1, whatever the focus does while it is held; no other
    // box is touched, and nothing locks box 1 afterwards.
    void peekEndsInItsOwnBox_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("ajudes");
        QTest::newRow("F2 held, Tab") << "tab" << 1;
        QTest::newRow("F2 held, a listen button clicked") << "listen" << 2;
        QTest::newRow("mouse released over box 2") << "mouse" << 1;
    }
    void peekEndsInItsOwnBox()
    {
        QFETCH(QString, how);
        open({"Prova", "El gat dorm.", "La vaca menja.", "", "", "", "", "", "", "", ""});
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QLineEdit *first = box(*w, 1);
        QLineEdit *second = box(*w, 2);
        second->setText("La v");
        first->setFocus();
        first->setText("El g");
        QWindow *window = w->windowHandle();
        if (how == "mouse") {
            QTest::mousePress(first, Qt::LeftButton);
            QCOMPARE(first->text(), QStringLiteral("El gat dorm. "));
            QTest::mouseRelease(second, Qt::LeftButton);
        } else {
            holdKey(window, Qt::Key_F2, 1000, 2000, [&] {
                QCOMPARE(first->text(), QStringLiteral("El gat dorm. "));
                if (how == "tab") {
                    xcbKey(window, QEvent::KeyPress, Qt::Key_Tab, 1510);
                    xcbKey(window, QEvent::KeyRelease, Qt::Key_Tab, 1520);
                    QCOMPARE(w->focusWidget(), second);
                } else {
                    QTest::mouseClick(listen(*w, 2), Qt::LeftButton);
                }
            });
        }
        QTest::qWait(60);
        QVERIFY(first->text().isEmpty());
        QCOMPARE(second->text(), QStringLiteral("La v"));
        QTEST(w->state().ajudes, "ajudes");
        QCOMPARE(w->practice().helps(1).peeks, 1);
        QCOMPARE(w->practice().helps(2).peeks, 0);
        // What was a lock for one help before: a Backspace in box 1.
        QTest::keyClick(first, Qt::Key_Backspace);
        QVERIFY(first->isEnabled() && second->isEnabled());
        QCOMPARE(w->state().encerts, 0);
    }

    // A mouse peek begun while F2 was held goes on until its own release.
    void mousePeekOutlastsF2()
    {
        open({"Prova", "El gat dorm.", "La vaca menja.", "", "", "", "", "", "", "", ""});
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QLineEdit *first = box(*w, 1);
        QLineEdit *second = box(*w, 2);
        first->setFocus();
        QWindow *window = w->windowHandle();
        xcbKey(window, QEvent::KeyPress, Qt::Key_F2, 1000);
        QTest::mousePress(second, Qt::LeftButton);
        QVERIFY(first->text().isEmpty());
        xcbKey(window, QEvent::KeyRelease, Qt::Key_F2, 1200);
        QTest::qWait(60);
        QCOMPARE(second->text(), QStringLiteral("La vaca menja. "));
        QTest::mouseRelease(second, Qt::LeftButton);
        QVERIFY(second->text().isEmpty());
        QCOMPARE(w->state().ajudes, 2);
    }

    // Enter counts only where it can tell something: new text in the box.
    void enterChecksOnlyNewText()
    {
        openOne("El gat dorm.");
        QLineEdit *b = box(*w, 1);
        QTest::keyClick(b, Qt::Key_Return);
        QCOMPARE(w->state().ajudes, 0);
        QCOMPARE(b->accessibleDescription(), QStringLiteral("Escriu la frase abans de revisar-la") +
                                                 QStringLiteral(". ") +
                                                 pruvel::Practice::boxKeysText());
        b->setFocus();
        QTest::keyClicks(b, "el gat");
        QTest::keyClick(b, Qt::Key_Return);
        const QString said = b->accessibleDescription();
        QCOMPARE(said, pruvel::wordsToReviseText(2) + QStringLiteral(". ") +
                           pruvel::Practice::boxKeysText());
        const QStringList marks = shown(b, w->wordMarks(1));
        QTest::keyClick(b, Qt::Key_Return);
        QTest::keyClick(b, Qt::Key_Enter);
        QCOMPARE(w->state().ajudes, 1);
        QCOMPARE(b->accessibleDescription(), said);
        QCOMPARE(shown(b, w->wordMarks(1)), marks);
        QTest::keyClick(b, 'x');
        QTest::keyClick(b, Qt::Key_Return);
        QCOMPARE(w->state().ajudes, 2);
        QCOMPARE(w->practice().helps(1).wordChecks, 2);
    }

    // After a listen click the keys go on into the sentence's box, where the caret was.
    void typingGoesOnAfterAListen()
    {
        open({"Prova", "El gat dorm.", "La vaca menja.", "", "", "", "", "", "", "", ""});
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QLineEdit *second = box(*w, 2);
        second->setText("La vca");
        second->setCursorPosition(4);
        QTest::mouseClick(listen(*w, 2), Qt::LeftButton);
        QCOMPARE(w->state().ajudes, 1);
        QCOMPARE(w->focusWidget(), second);
        QCOMPARE(second->cursorPosition(), 4);
        QVERIFY(!second->hasSelectedText());
        QTest::keyClick(w->windowHandle(), 'a');
        QTest::keyClick(w->windowHandle(), ' ');
        QCOMPARE(second->text(), QStringLiteral("La va ca"));
        // Space was a blank, not another listen.
        QCOMPARE(w->state().ajudes, 1);
        // The listen buttons are still reached with Tab.
        QVERIFY(listen(*w, 2)->focusPolicy() & Qt::TabFocus);
    }

    // The keys go to the first box still to do: after opening, and after each lock.
    void focusGoesToTheNextOpenBox()
    {
        open({"Prova", "", "Un.", "Dos.", "", "Tres.", "", "", "", "", ""});
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QCOMPARE(w->focusWidget(), box(*w, 2));
        const auto type = [&](const char *text) {
            for (const char *c = text; *c; ++c)
                QTest::keyClick(w->windowHandle(), *c);
        };
        type("Un.");
        QVERIFY(!box(*w, 2)->isEnabled());
        QCOMPARE(w->focusWidget(), box(*w, 3));
        // From the last box still to do, round to the first.
        box(*w, 5)->setFocus();
        type("Tres.");
        QCOMPARE(w->focusWidget(), box(*w, 3));
        type("Dos.");
        // None left: the keys go to no box.
        for (QLineEdit *other : w->Text)
            QVERIFY(w->focusWidget() != other);
        QCOMPARE(w->state().encerts, 3);
        // A cancelled opening reads the exercise again: the first box has the keys again.
        chooser->cancel();
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        QCOMPARE(w->focusWidget(), box(*w, 2));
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
        third->setText("la vaca");
        QTest::keyClick(third, Qt::Key_Return);
        third->setText("La vac");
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
        // Read by its text, the table, not by a fixed name.
        const QString read =
            QAccessible::queryAccessibleInterface(w->informe)->text(QAccessible::Name);
        QVERIFY2(read.trimmed().startsWith("Ajudes per frase") && read.contains("Revisions") &&
                     !read.contains('<'),
                 qPrintable(read));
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
