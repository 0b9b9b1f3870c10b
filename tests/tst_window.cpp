// SPDX-License-Identifier: GPL-3.0-or-later
// The window as created, opening exercises, answering, peeking and grading, driven through
// the real controls.
#include "windowtest.h"

#include "boxframestyle.h"
#include "codepage.h"
#include "fileerror.h"
#include "mmcontrol.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemWatcher>
#include <QFontInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>
#include <QTranslator>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing;
using pruvel::Form1;

class WindowTest : public QObject, private WindowFixture
{
    Q_OBJECT

  private:
    // Collects the object names of the answer boxes, in the order of w->Text, that would be
    // visible once the window is shown. isVisibleTo(w) ignores whether the top-level window itself
    // is shown yet, so the result only reflects what the exercise hid.
    QStringList visibleBoxes() const
    {
        QStringList names;
        for (QLineEdit *b : w->Text)
            if (b->isVisibleTo(w.get()))
                names << b->objectName();
        return names;
    }

  private slots:
    // QtTest calls init before every test function and before every row of a data-driven one, so
    // each row starts from a fresh fixture window, and cleanup tears it down afterwards.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void layout_data();
    void layout();
    void createdState();
    void madeWhenFirstNeeded();
    void stackingAndFocus();
    void fonts();
    void answerBoxesLookAsTheStyleDrawsThem_data();
    void answerBoxesLookAsTheStyleDrawsThem();

    void accessibleNames_data();
    void accessibleNames();
    void screenReadersHearGradeAndLock();
    void opensOnlyTheSentencesPresent();
    void cancellingFirstOpeningGivesEmptyExercise();
    void cancelReopensLastConfirmedFile();
    void failedReadsNeverKeepThePreviousExercise_data();
    void failedReadsNeverKeepThePreviousExercise();
    void unreadableNameIsToldNotOpenedEmpty_data();
    void unreadableNameIsToldNotOpenedEmpty();
    void lineEnds_data();
    void lineEnds();
    void notAnExerciseFile_data();
    void notAnExerciseFile();
    void fifoReadsAsAFailedRead();
    void openingRestartsAnAttempt();

    void typingLocksOnTheCompletingKey();
    void nearMissesNeverLock_data();
    void nearMissesNeverLock();
    void pasteAndDeletionLock();
    void catalanLettersLock();
    void refusesCharactersAFileCannotHold();
    void peekWithAnyButton_data();
    void peekWithAnyButton();
    void lockedBoxTakesNoPress();
    void peekBeforeAnyExercise();

    void gradeFollowsHelps();
    void feedbackAtCompletion_data();
    void feedbackAtCompletion();
    void closedFeedbackStaysClosedUntilNewExercise();
    void feedbackPanelClosesOnlyOnItsBackground_data();
    void feedbackPanelClosesOnlyOnItsBackground();
    void listenBeforeAnyExerciseIsIgnored();
    void peekOfTheLongestSentenceNeverLocks();

    void qtTextsAreCatalan();
};

// Each row gives the exact geometry one named control must have. The "2 + x" rows are written as 2
// plus an inner position. Picture5, for example, sits at (302, 0).
void WindowTest::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry"); // logical pixels, relative to the container

    QTest::newRow("Command5") << "Command5" << QRect(24, 70, 165, 19);
    QTest::newRow("Command3") << "Command3" << QRect(690, 110, 23, 17);
    QTest::newRow("Command4") << "Command4" << QRect(666, 110, 23, 17);
    QTest::newRow("MMControl1") << "MMControl1" << QRect(456, 108, 236, 21);
    QTest::newRow("Picture4") << "Picture4" << QRect(584, 36, 130, 38);
    QTest::newRow("Picture3") << "Picture3" << QRect(22, 138, 699, 299);
    QTest::newRow("Picture5") << "Picture5" << QRect(2 + 300, 2 - 2, 401, 299);
    QTest::newRow("Label6") << "Label6" << QRect(2 + 34, 2 + 6, 353, 279);
    QTest::newRow("Command6") << "Command6" << QRect(2 + 38, 2 + 76, 53, 25);
    QTest::newRow("Label5") << "Label5" << QRect(2 + 408, 2 + 154, 249, 95);
    QTest::newRow("Picture2") << "Picture2" << QRect(22, 100, 701, 35);
    QTest::newRow("titol") << "titol" << QRect(2 + 0, 2 + 6, 645, 23);
    QTest::newRow("Picture1") << "Picture1" << QRect(22, 436, 701, 35);
    QTest::newRow("codi") << "codi" << QRect(2 + 38, 2 + 4, 67, 25);
    QTest::newRow("Command2") << "Command2" << QRect(2 + 0, 2 + 0, 31, 31);
    QTest::newRow("Command1") << "Command1" << QRect(2 + 668, 2 + 0, 31, 31);
    QTest::newRow("Label2") << "Label2" << QRect(2 + 186, 2 + 4, 305, 25);
    QTest::newRow("Label4") << "Label4" << QRect(722, 94, 53, 43);
    QTest::newRow("Label1") << "Label1" << QRect(24, 20, 345, 53);
    QTest::newRow("Label3") << "Label3" << QRect(22, 18, 345, 53);
    QTest::newRow("Text1") << "Text1" << QRect(22, 136, 700, 27);
    QTest::newRow("Text10") << "Text10" << QRect(22, 406, 700, 27);
    QTest::newRow("wav1") << "wav1" << QRect(724, 136, 21, 27);
    QTest::newRow("wav2") << "wav2" << QRect(724, 166, 21, 27);
    QTest::newRow("wav3") << "wav3" << QRect(724, 198, 21, 27);
    QTest::newRow("wav10") << "wav10" << QRect(724, 408, 21, 27);
}

// findChild searches the whole tree, so nested controls are found by name too. The comparison is
// exact, so moving or resizing any listed control by one pixel fails the row that names it.
void WindowTest::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    auto *control = w->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
}

// Checks the window as constructed, before any exercise is opened: its title, size and colour, the
// fixed label texts, and a state with all counters at zero.
void WindowTest::createdState()
{
    QCOMPARE(w->windowTitle(), QString("Form1"));
    QCOMPARE(w->size(), QSize(801, 601));
    QCOMPARE(w->palette().color(QPalette::Window), QColor(255, 255, 128));
    QCOMPARE(w->Label2->text(), QString());
    QCOMPARE(w->Label5->text(), QString(" "));
    QCOMPARE(w->Label1->text(), QString("Fem pruvel"));
    QCOMPARE(w->Command5->text(), QString("Textos a la Web"));
    QCOMPARE(w->Command4->text(), QString("oK"));
    QCOMPARE(w->Command6->text(), QString("Text"));
    QCOMPARE(w->state().frases, 0);
    QCOMPARE(w->state().ajudes, 0);
    QCOMPARE(w->state().nota, 0);
    QCOMPARE(w->state().encerts, 0);
    // Boxes and listen buttons are numbered from 1 to kSentences inclusive. Before any opening,
    // every one of them is shown, enabled and empty.
    for (int n = 1; n <= pruvel::kSentences; ++n) {
        QVERIFY(box(*w, n)->isVisible());
        QVERIFY(box(*w, n)->isEnabled());
        QVERIFY(box(*w, n)->text().isEmpty());
        QVERIFY(listen(*w, n)->isVisible());
    }
    // The failure message carries the object name, so a failure says which of these
    // should-be-hidden controls is showing.
    for (QWidget *hidden : QList<QWidget *>{w->Command3, w->Command4, w->MMControl1, w->Picture4,
                                            w->Picture3, w->Picture5})
        QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
    // The full-text panel is not shown by showing the feedback panel alone.
    w->Picture3->show();
    // Picture5 stays hidden on its own even though Label6 is not hidden inside it. So Label6
    // appears as soon as Picture5 is shown, without needing its own show call.
    QVERIFY(!w->Picture5->isVisible());
    QVERIFY(w->Label6->isVisibleTo(w->Picture5));
    // The timer runs from construction at 200 ms. The grade label is only checked after tick()
    // calls, here and in the tests below.
    QCOMPARE(w->Timer1->interval(), 200);
    QVERIFY(w->Timer1->isActive());
    // The grade label stays empty however long nothing is open.
    tick();
    tick();
    QCOMPARE(w->Label2->text(), QString());
}

// A label's text document and the recordings' folder watcher are not made before the first
// paint, which does not need them, but when an exercise or the feedback does.
void WindowTest::madeWhenFirstNeeded()
{
    // Waiting for exposure guarantees the first paint has happened before asserting that no
    // QTextDocument or QFileSystemWatcher exists yet.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY(w->findChildren<QTextDocument *>().isEmpty());
    QVERIFY(w->findChildren<QFileSystemWatcher *>().isEmpty());
    // The feedback label takes no focus until feedback is shown. After completion it becomes
    // reachable with Tab and is set to rich text.
    QCOMPARE(w->Label5->focusPolicy(), Qt::NoFocus);
    open({"T", "sol"});
    // Opening an exercise creates exactly one folder watcher. A second would make this count 2.
    QCOMPARE(w->findChildren<QFileSystemWatcher *>().size(), 1);
    // "sol" completes the only sentence, and the next tick brings up the feedback that needs the
    // label's document.
    QTest::keyClicks(box(*w, 1), "sol");
    tick();
    QVERIFY(w->Label5->isVisible());
    QCOMPARE(w->Label5->focusPolicy(), Qt::TabFocus);
    QCOMPARE(w->informe->textFormat(), Qt::RichText);
}

// childAt returns the topmost child at a point, so each comparison checks which widget is stacked
// above the other.
void WindowTest::stackingAndFocus()
{
    // The feedback panel, when shown, covers the answer boxes beneath it.
    w->Picture3->show();
    const QPoint middleOfText5 = box(*w, 5)->geometry().center();
    QCOMPARE(w->childAt(middleOfText5), static_cast<QWidget *>(w->Picture3));
    w->Picture3->hide();
    QCOMPARE(w->childAt(middleOfText5), static_cast<QWidget *>(box(*w, 5)));
    // "oK" lies over the multimedia control's right end.
    w->MMControl1->show();
    w->Command4->show();
    QCOMPARE(w->childAt(w->Command4->geometry().center()), static_cast<QWidget *>(w->Command4));

    // The magenta heading lies over its dark-red shadow, which shows below and to the right.
    QCOMPARE(w->childAt(w->Label3->geometry().center()), static_cast<QWidget *>(w->Label3));
    QCOMPARE(w->Label3->palette().color(QPalette::WindowText), QColor(255, 0, 255));
    QCOMPARE(w->Label1->palette().color(QPalette::WindowText), QColor(128, 0, 0));
    QCOMPARE(w->Label1->pos() - w->Label3->pos(), QPoint(2, 2));

    // The window must be active before focus is meaningful. The first answer box holds focus
    // initially.
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(box(*w, 1)));
    w->Command3->show();
    QStringList order;
    QWidget *at = box(*w, 1);
    // Walks the focus chain from the first box, skipping widgets that take no Tab focus or are
    // hidden, until 36 names are gathered: 10 boxes + 4 header controls + 9 transport buttons +
    // wav1 + Command4 + wav2 to wav10 (9) + Command3 + Command5 = 36.
    while (order.size() < 36) {
        order << at->objectName();
        at = at->nextInFocusChain();
        while (!(at->focusPolicy() & Qt::TabFocus) || !at->isVisibleTo(w.get()))
            at = at->nextInFocusChain();
    }
    // Builds the expected Tab order. Command3 is shown just above so it takes part in the chain.
    QStringList expected;
    for (int n = 1; n <= pruvel::kSentences; ++n)
        expected << QString("Text%1").arg(n);
    expected << "Command1"
             << "Command2"
             << "titol"
             << "codi";
    // The multimedia control's buttons come between the code box and the first listen button.
    for (const char *transport :
         {"prevButton", "nextButton", "playButton", "pauseButton", "backButton", "stepButton",
          "stopButton", "recordButton", "ejectButton"})
        expected << transport;
    expected << "wav1"
             << "Command4";
    for (int n = 2; n <= pruvel::kSentences; ++n)
        expected << QString("wav%1").arg(n);
    expected << "Command3"
             << "Command5";
    QCOMPARE(order, expected);
}

// Each row pairs a box state with a box number. Rows 1 and 7 cover two boxes of the same size, so
// the second one is served from the cached frame.
void WindowTest::answerBoxesLookAsTheStyleDrawsThem_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("n");
    QTest::newRow("empty") << "" << 1;
    QTest::newRow("another of the same size") << "" << 7;
    QTest::newRow("typed") << "typed" << 2;
    QTest::newRow("with the keyboard") << "focus" << 3;
    QTest::newRow("locked") << "locked" << 1;
    QTest::newRow("dark colours") << "dark" << 4;
    QTest::newRow("narrower") << "narrow" << 5;
}

// Each box's frame is drawn once and copied: the window, around and under the box, must show
// the very pixels the style itself draws, in every state a box is seen in.
void WindowTest::answerBoxesLookAsTheStyleDrawsThem()
{
    QFETCH(QString, state);
    QFETCH(int, n);
    // All ten sentences are filled so every box is visible and enabled.
    open({"T", "sol", "dos", "tres", "quatre", "cinc", "sis", "set", "vuit", "nou", "deu"});
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QLineEdit *b = box(*w, n);
    QVERIFY(b->isVisible());
    QVERIFY(pruvel::BoxFrameStyle::shared());
    // Every answer box must be using the one shared BoxFrameStyle instance.
    QCOMPARE(b->style(), pruvel::BoxFrameStyle::shared());
    if (state == "typed")
        QTest::keyClicks(b, "so");
    if (state == "focus") {
        b->setFocus();
        QVERIFY(b->hasFocus());
    }
    if (state == "locked") {
        // The locked row always uses box 1, so typing "sol" completes sentence 1 and disables it.
        // The empty branch is only for other boxes.
        QTest::keyClicks(b, b == box(*w, 1) ? "sol" : "");
        QVERIFY(!b->isEnabled());
    }
    if (state == "dark") {
        QPalette dark = b->palette();
        dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x28));
        dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
        b->setPalette(dark);
    }
    // Narrowing to a third of the width forces a frame size that the earlier paint did not cache.
    if (state == "narrow")
        b->resize(b->width() / 3, b->height());
    // Every other box painted first puts its frame in the cache.
    (void)w->grab();
    // The grabbed region extends 3 pixels past the box on each side, so the frame and the window
    // around it are compared too.
    const QRect around = b->geometry().adjusted(-3, -3, 3, 3);
    const QImage copied = w->grab(around).toImage();
    // Temporarily giving the box the application style makes the style paint the frame directly.
    // The two grabs of the same region can then be compared pixel by pixel.
    b->setStyle(QApplication::style());
    const QImage drawn = w->grab(around).toImage();
    b->setStyle(pruvel::BoxFrameStyle::shared());
    // Both grabs must match, and a third grab after restoring the shared style must still match
    // the copied one. Restoring the style must not leave a different picture behind.
    QCOMPARE(copied.size(), drawn.size());
    QVERIFY(copied == drawn);
    QVERIFY(w->grab(around).toImage() == copied);
}

void WindowTest::fonts()
{
    // QFontInfo reports the font actually matched, not the one requested. contains() allows
    // resolved family names that carry extra words.
    QVERIFY(QFontInfo(box(*w, 1)->font()).family().contains("Liberation Sans"));
    QVERIFY(QFontInfo(box(*w, 1)->font()).bold());
    QVERIFY(QFontInfo(w->Label1->font()).family().contains("Comic Neue"));
    QCOMPARE(w->Label1->font().pointSizeF(), 24.0);
    QVERIFY(QFontInfo(w->Label2->font()).family().contains("Comic Neue"));
    QVERIFY(!w->Label2->font().bold());
    // Command3 is checked at 12 points and bold.
    QCOMPARE(w->Command3->font().pointSizeF(), 12.0);
    QVERIFY(QFontInfo(w->Command3->font()).bold());
}

void WindowTest::accessibleNames_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");

    QTest::newRow("wav1") << "wav1"
                          << "Escolta la frase 1";
    QTest::newRow("wav8") << "wav8"
                          << "Escolta la frase 8";
    QTest::newRow("Text3") << "Text3"
                           << "Frase 3";
    QTest::newRow("Command1") << "Command1"
                              << "Comença un pruvel";
    QTest::newRow("Command2") << "Command2"
                              << "Desa el pruvel";
    QTest::newRow("Command3") << "Command3"
                              << "Esborra l'enregistrament";
    QTest::newRow("Command4") << "Command4"
                              << "Desa l'enregistrament";
    QTest::newRow("codi") << "codi"
                          << "Codi";
    QTest::newRow("titol") << "titol"
                           << "Títol";
    QTest::newRow("Picture3") << "Picture3"
                              << "Valoració";
    QTest::newRow("Label4") << "Label4"
                            << "Amaga els controls d'enregistrament";
}

// Reads the name through the accessibility interface, as a screen reader would. Every listed
// control except Label4 must also have a non-empty description.
void WindowTest::accessibleNames()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QAccessibleInterface *a =
        QAccessible::queryAccessibleInterface(w->findChild<QWidget *>(control));
    QVERIFY(a);
    QCOMPARE(a->text(QAccessible::Name), name);
    QVERIFY(!a->text(QAccessible::Description).isEmpty() || control == "Label4");
}

void WindowTest::screenReadersHearGradeAndLock()
{
    // Two sentences are present. With no helps used, the grade read out after the first tick is
    // 10.
    open({"T", "sol", "lluna", "", "", "", "", "", "", "", ""});
    tick();
    QAccessibleInterface *grade = QAccessible::queryAccessibleInterface(w->Label2);
    QCOMPARE(grade->text(QAccessible::Name), QString("La teva nota es: 10"));
    QTest::keyClicks(box(*w, 1), "sol");
    // Once locked, box 1 reports the disabled state and a description announcing it as correct.
    // Box 2, still open, must not say "correcta".
    QAccessibleInterface *locked = QAccessible::queryAccessibleInterface(box(*w, 1));
    QVERIFY(locked->state().disabled);
    QCOMPARE(locked->text(QAccessible::Description), QString("Frase 1: correcta"));
    QAccessibleInterface *open = QAccessible::queryAccessibleInterface(box(*w, 2));
    QVERIFY(!open->state().disabled);
    QVERIFY(!open->text(QAccessible::Description).contains("correcta"));
}

void WindowTest::opensOnlyTheSentencesPresent()
{
    open({"Animals", "El gat", "El gos", "", "", "La vaca", "", "", "", "", ""});
    QCOMPARE(w->windowTitle(), QString("Vuz uvureru"));
    QCOMPARE(w->titol->text(), QString("Animals"));
    QCOMPARE(visibleBoxes(), QStringList({"Text1", "Text2", "Text5"}));
    for (int n = 1; n <= pruvel::kSentences; ++n)
        QCOMPARE(listen(*w, n)->isVisible(), n == 1 || n == 2 || n == 5);
    QCOMPARE(w->state().frases, 3);
    // state().frase is indexed from 0, so sentence 5 is frase[4].
    QCOMPARE(w->state().frase[4], QString("La vaca"));
    // The fake chooser records each request. The last one must be an Open dialog filtered to .pvl
    // and .pvz files.
    QCOMPARE(chooser->requests.back().mode, pruvel::FileDialog::Mode::Open);
    QCOMPARE(chooser->requests.back().nameFilter, QString("Exercicis de Pruvel (*.pvl *.pvz)"));
    tick();
    QCOMPARE(w->Label2->text(), QString("La teva nota es: 10"));
    // No sentence is completed yet, so the feedback panel stays hidden even though the grade
    // shows.
    QVERIFY(!w->Picture3->isVisible());
}

void WindowTest::cancellingFirstOpeningGivesEmptyExercise()
{
    // With no exercise opened before, cancelling the dialog leaves an empty exercise: a blank
    // title, no boxes, no listen buttons, and no grade after a tick.
    chooser->cancel();
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QCOMPARE(w->windowTitle(), QString("Vuz uvureru"));
    QCOMPARE(w->titol->text(), QString());
    QVERIFY(visibleBoxes().isEmpty());
    for (int n = 1; n <= pruvel::kSentences; ++n)
        QVERIFY(!listen(*w, n)->isVisible());
    QCOMPARE(w->state().frases, 0);
    tick();
    QCOMPARE(w->Label2->text(), QString());
}

void WindowTest::cancelReopensLastConfirmedFile()
{
    // The exercise opened here becomes the last confirmed file, which the tests below find as
    // file("ex.pvl") in state().fitxer.
    open({"T", "u", "dos", "", "", "", "", "", "", "", ""});
    // The file changed on disk since: a cancelled opening starts it over as it is now.
    writeBytes(file("ex.pvl"), exerciseBytes({"T2", "", "", "tres", "", "", "", "", "", "", ""}));
    chooser->cancel();
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QCOMPARE(w->titol->text(), QString("T2"));
    QCOMPARE(visibleBoxes(), QStringList({"Text3"}));
    // The cancelled opening re-read ex.pvl, so the title and the only visible box come from the
    // rewritten content.
    QCOMPARE(w->state().fitxer, file("ex.pvl"));
}

void WindowTest::failedReadsNeverKeepThePreviousExercise_data()
{
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("title");

    // A title-only file, an empty file and a missing file each read as a failed read. Only the
    // first yields a title.
    QTest::newRow("title only") << QByteArray("Nou\r\n") << true << "Nou";
    QTest::newRow("empty file") << QByteArray() << true << "";
    QTest::newRow("missing file") << QByteArray() << false << "";
}

void WindowTest::failedReadsNeverKeepThePreviousExercise()
{
    QFETCH(QByteArray, second);
    QFETCH(bool, exists);
    QFETCH(QString, title);

    // A full exercise of ten sentences is opened first, so any sentence surviving the failed read
    // would show here.
    open({"Primer", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j"});
    QCOMPARE(w->state().frases, 10);
    if (exists)
        writeBytes(file("second.pvl"), second);
    openPath(file("second.pvl"));
    QCOMPARE(w->titol->text(), title);
    // Whatever the second read produced, no box is visible, the count is zero and every stored
    // sentence is empty.
    QVERIFY(visibleBoxes().isEmpty());
    QCOMPARE(w->state().frases, 0);
    for (const QString &sentence : w->state().frase)
        QVERIFY(sentence.isEmpty());
}

void WindowTest::unreadableNameIsToldNotOpenedEmpty_data()
{
    QTest::addColumn<bool>("fromCommandLine");
    QTest::newRow("chosen in the dialog") << false;
    QTest::newRow("named on the command line") << true;
}

// A Latin-1 "lliçó.pvl" copied from an old share: its name reaches the program with
// replacement characters and names no file.
void WindowTest::unreadableNameIsToldNotOpenedEmpty()
{
    QFETCH(bool, fromCommandLine);
    QStringList messages;
    // Messages are captured instead of being shown in a dialog, so the test can assert that
    // exactly one was given and what it says.
    w->showMessage = [&messages](const QString &text) { messages << text; };
    open({"Primer", "a", "b", "", "", "", "", "", "", "", ""});
    // The file name is built from raw bytes, so the file on disk carries a name that QFile's own
    // name encoding would not produce.
    const QByteArray latin1 = QFile::encodeName(dir->path()) + "/lli\xe7\xf3.pvl";
    {
        // O_EXCL makes the test fail rather than write into a file that already exists.
        const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        const QByteArray bytes = exerciseBytes({"Lliçó", "u", "", "", "", "", "", "", "", "", ""});
        QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    }
    const QString name = QFile::decodeName(latin1);
    // The decoded name contains replacement characters, so it no longer names the file created
    // above.
    QVERIFY(name.contains(QChar::ReplacementCharacter));
    // Both the command-line path and the dialog path must give the same single message.
    if (fromCommandLine)
        w->openAtStart(name);
    else
        openPath(name);

    QCOMPARE(messages, QStringList{pruvel::unreadableNameMessage(name)});
    QVERIFY(messages[0].contains("no es pot llegir el nom", Qt::CaseInsensitive));
    // What was open stays open, as after a cancel.
    QCOMPARE(w->titol->text(), QString("Primer"));
    QCOMPARE(w->state().frases, 2);
    // The exercise opened before stays fully in place: its title, its two sentences and its file
    // name.
    QCOMPARE(w->state().fitxer, file("ex.pvl"));
}

void WindowTest::lineEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // Eleven lines in Latin-1: a title and ten sentence slots. "tres " and " quatre" carry blanks
    // that must survive reading.
    const QStringList lines{"Títol", "u", "", "tres ", " quatre", "", "", "", "", "", "deu"};
    QByteArray latin;
    for (const QString &l : lines)
        latin += l.toLatin1() + "\r\n";
    QTest::newRow("CR LF") << latin;
    // The same content as before, but with CR alone as the line end.
    QTest::newRow("CR only") << QByteArray(latin).replace("\r\n", "\r");
    // The final CR LF is dropped, so the last line has no terminator.
    QTest::newRow("no final terminator") << latin.left(latin.size() - 2);
    // Two lines are added after the eleventh. The expectations below are the same, so lines past
    // the eleventh change nothing.
    QTest::newRow("twelve lines") << latin + "dotze\r\nmés\r\n";
}

void WindowTest::lineEnds()
{
    QFETCH(QByteArray, bytes);
    writeBytes(file("ends.pvl"), bytes);
    openPath(file("ends.pvl"));
    QCOMPARE(w->titol->text(), QString("Títol"));
    QCOMPARE(w->state().frase[0], QString("u"));
    QCOMPARE(w->state().frase[2], QString("tres "));
    QCOMPARE(w->state().frase[3], QString(" quatre"));
    QCOMPARE(w->state().frase[9], QString("deu"));
    // The non-empty sentences are u, "tres ", " quatre" and deu, so the count is 4. The leading
    // and trailing blanks are kept as they are.
    QCOMPARE(w->state().frases, 4);
}

void WindowTest::notAnExerciseFile_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QByteArray binary;
    // Since 7919 is odd, i * 7919 mod 256 runs through all 256 byte values in each 256 steps. Byte
    // 0 already appears at i = 0, which gives the NUL bytes.
    for (int i = 0; i < 200000; ++i)
        binary.append(char((i * 7919) % 256));
    QTest::newRow("binary with NUL bytes") << binary;
    // A single 30 MiB line with no line end.
    QTest::newRow("one line of 30 MB") << QByteArray(30 * 1024 * 1024, 'x');
}

void WindowTest::notAnExerciseFile()
{
    QFETCH(QByteArray, bytes);
    writeBytes(file("bad.pvl"), bytes);
    openPath(file("bad.pvl"));
    // Neither input may produce a title longer than kMaxLineBytes, or sentences adding up to more
    // than ten times that.
    QVERIFY(w->titol->text().size() <= pruvel::kMaxLineBytes);
    int total = 0;
    for (const QString &sentence : w->state().frase)
        total += sentence.size();
    QVERIFY(total <= 10 * pruvel::kMaxLineBytes);
    // The window goes on working.
    open({"T", "a", "", "", "", "", "", "", "", "", ""});
    QCOMPARE(w->state().frases, 1);
}

// A FIFO chosen as an exercise, or put where the open exercise was, must not make the
// window wait for a writer: it reads as a file that cannot be opened.
void WindowTest::fifoReadsAsAFailedRead()
{
    const QString fifo = file("pipe.pvl");
    // mkfifo must succeed for the test to mean anything. Nothing ever opens the FIFO for writing.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    open({"T", "a", "b", "", "", "", "", "", "", "", ""});
    openPath(fifo);
    // The FIFO's path is recorded as the file, but the read gives an empty title and no sentences.
    QCOMPARE(w->state().fitxer, fifo);
    QCOMPARE(w->titol->text(), QString());
    QCOMPARE(w->state().frases, 0);

    open({"T", "a", "", "", "", "", "", "", "", "", ""});
    QTest::keyClicks(box(*w, 1), "a");
    tick();
    // The open exercise's file is replaced by a FIFO. The full-text button must then produce the
    // text of a failed read: one blank and eleven "\n\r" pairs, 23 characters in all.
    QVERIFY(QFile::remove(file("ex.pvl")));
    QCOMPARE(::mkfifo(QFile::encodeName(file("ex.pvl")).constData(), 0600), 0);
    QTest::mouseClick(w->Command6, Qt::LeftButton);
    QCOMPARE(w->Label6->text(), " " + QString("\n\r").repeated(11));

    // Nor does a FIFO under a sentence's sound name hold up a listen click.
    open({"T", "a", "", "", "", "", "", "", "", "", ""}, "so.pvl");
    QCOMPARE(::mkfifo(QFile::encodeName(file("so1.wav")).constData(), 0600), 0);
    QTest::mouseClick(listen(*w, 1), Qt::LeftButton);
    // The click still counts one help and records the sound file's path, without waiting on the
    // FIFO.
    QCOMPARE(w->state().ajudes, 1);
    QCOMPARE(w->state().fitxerwav, file("so1.wav"));
}

void WindowTest::openingRestartsAnAttempt()
{
    // Text typed before the first opening is cleared by it.
    box(*w, 3)->setFocus();
    // "abc" goes into box 3 before any opening, and the opening below must clear it.
    QTest::keyClicks(box(*w, 3), "abc");
    open({"T", "uu", "dd", "tt", "", "", "", "", "", "", ""});
    QTest::keyClicks(box(*w, 1), "uu");
    QVERIFY(!box(*w, 1)->isEnabled());
    // One sentence is solved and one help is used, so the second opening has counters and a lock
    // to reset.
    QTest::mouseClick(listen(*w, 2), Qt::LeftButton);
    QCOMPARE(w->state().encerts, 1);
    QCOMPARE(w->state().ajudes, 1);
    // The full-text page is shown so the test can check that a new opening hides it again.
    w->Picture5->show();
    open({"T", "uu", "dd", "tt", "", "", "", "", "", "", ""});
    for (int n = 1; n <= 3; ++n) {
        QVERIFY(box(*w, n)->isEnabled());
        QVERIFY(box(*w, n)->text().isEmpty());
    }
    QCOMPARE(w->state().encerts, 0);
    QCOMPARE(w->state().ajudes, 0);
    QCOMPARE(w->state().frases, 3);
    // Boxes 1 to 3 are enabled and empty again, the counters are reset, and the full-text page is
    // hidden inside the panel.
    QVERIFY(!w->Picture5->isVisibleTo(w->Picture3));
}

void WindowTest::typingLocksOnTheCompletingKey()
{
    open({"T", "", "El gat", "", "", "", "", "", "", "", ""});
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QLineEdit *answer = box(*w, 2);
    answer->setFocus();
    // "El ga" is one key short, so the box stays enabled. The final 't' completes the sentence and
    // locks the box at that key.
    QTest::keyClicks(answer, "El ga");
    QVERIFY(answer->isEnabled());
    QCOMPARE(w->state().encerts, 0);
    QTest::keyClick(answer, 't');
    QVERIFY(!answer->isEnabled());
    QCOMPARE(w->state().encerts, 1);
    // Further keys go nowhere: not into the locked box, not into another box.
    QWidget *focus = QApplication::focusWidget();
    // After locking, focus is on no line edit at all. Keys sent to whatever holds focus, or to the
    // window if nothing does, change no box and no count.
    QVERIFY(!qobject_cast<QLineEdit *>(focus));
    QTest::keyClicks(focus ? focus : w.get(), "s!");
    QCOMPARE(answer->text(), QString("El gat"));
    for (QLineEdit *other : w->Text)
        if (other != answer)
            QVERIFY(other->text().isEmpty());
    QCOMPARE(w->state().encerts, 1);
}

void WindowTest::nearMissesNeverLock_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("capital") << "el Gat menja";
    QTest::newRow("accent") << "El gàt menja";
    QTest::newRow("leading blank") << " El gat menja";
    QTest::newRow("trailing blank") << "El gat menja ";
    QTest::newRow("doubled blank") << "El gat  menja";
    QTest::newRow("missing letter") << "El gat menj";
}

void WindowTest::nearMissesNeverLock()
{
    // Each row differs from the sentence by case, an accent, or blanks, or is missing a letter.
    // The exact comparison must reject all of them.
    QFETCH(QString, typed);
    open({"T", "El gat menja", "", "", "", "", "", "", "", "", ""});
    // A trailing blank completes the sentence on the way; the others never equal it.
    if (typed.endsWith(' ')) {
        box(*w, 1)->setText(typed);
    } else {
        typeText(box(*w, 1), typed);
    }
    // The box stays enabled and nothing is counted as correct.
    QVERIFY(box(*w, 1)->isEnabled());
    QCOMPARE(w->state().encerts, 0);
}

void WindowTest::pasteAndDeletionLock()
{
    open({"T", "Bon dia", "Adéu", "", "", "", "", "", "", "", ""});
    QApplication::clipboard()->setText("Bon dia");
    // Pasting the exact sentence locks the box at once, just as typing its last key does.
    QTest::keyClick(box(*w, 1), Qt::Key_V, Qt::ControlModifier);
    QVERIFY(!box(*w, 1)->isEnabled());
    QCOMPARE(w->state().encerts, 1);

    // Typing would pass through the sentence, so the longer text is put there whole.
    box(*w, 2)->setText(QString::fromUtf8("Adéu!!"));
    QVERIFY(box(*w, 2)->isEnabled());
    // The first Backspace leaves "Adéu!", which still differs, so the box stays enabled. The
    // second leaves "Adéu", which equals the sentence and locks it, bringing the correct count to
    // 2.
    QTest::keyClick(box(*w, 2), Qt::Key_Backspace);
    QVERIFY(box(*w, 2)->isEnabled());
    QTest::keyClick(box(*w, 2), Qt::Key_Backspace);
    QVERIFY(!box(*w, 2)->isEnabled());
    QCOMPARE(w->state().encerts, 2);
}

void WindowTest::catalanLettersLock()
{
    const QString sentence = QString::fromUtf8("Àà Çç Éé Èè Íí Ïï Òò Óó Úú Üü L·L l·l");
    // The sentence is written as Windows-1252 bytes after the title line. The nine empty lines
    // added below bring the file to the title and ten sentence lines.
    QByteArray bytes = "Títol\r\n" + pruvel::toWindows1252(sentence) + "\r\n";
    for (int i = 0; i < 9; ++i)
        bytes += "\r\n";
    writeBytes(file("cat.pvl"), bytes);
    openPath(file("cat.pvl"));
    // Reading must give back exactly the same QString, including the "·" in "l·l". Typing it then
    // locks the box like any other sentence.
    QCOMPARE(w->state().frase[0], sentence);
    typeText(box(*w, 1), sentence);
    QVERIFY(!box(*w, 1)->isEnabled());
    QCOMPARE(w->state().encerts, 1);
}

void WindowTest::refusesCharactersAFileCannotHold()
{
    // Of the five typed characters, only the three that the file's encoding can hold are kept, in
    // order.
    typeText(box(*w, 1), QString::fromUtf8("açł中é"));
    QCOMPARE(box(*w, 1)->text(), QString::fromUtf8("açé"));
    QApplication::clipboard()->setText(QString::fromUtf8("Łódź"));
    // The pasted "Łódź" is refused as a whole, even though "ó" alone could be held: the title, the
    // code and an answer box all stay empty. Typing "€" is accepted in each.
    for (QLineEdit *target : QList<QLineEdit *>{w->titol, w->codi, box(*w, 2)}) {
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        QVERIFY2(target->text().isEmpty(), qPrintable(target->objectName()));
        typeText(target, QString::fromUtf8("€"));
        QCOMPARE(target->text(), QString::fromUtf8("€"));
    }
}

void WindowTest::peekWithAnyButton_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void WindowTest::peekWithAnyButton()
{
    // The same peek behaviour is required for every mouse button.
    QFETCH(Qt::MouseButton, button);
    open({"T", "", "", "Plou molt", "", "", "", "", "", "", ""});
    QLineEdit *answer = box(*w, 3);
    QTest::keyClicks(answer, "Plou");
    QTest::mousePress(answer, button);
    // While pressed, the box shows the sentence plus a trailing blank. It therefore never equals
    // the sentence and cannot lock, and the press counts one help.
    QCOMPARE(answer->text(), QString("Plou molt "));
    QCOMPARE(w->state().ajudes, 1);
    // The release reaches the box wherever the pointer is then.
    QTest::mouseRelease(answer, button, {}, QPoint(-40, 300));
    QCOMPARE(answer->text(), QString());
    QVERIFY(answer->isEnabled());
    QCOMPARE(w->state().ajudes, 1);
    QCOMPARE(w->state().encerts, 0);
}

void WindowTest::lockedBoxTakesNoPress()
{
    open({"T", "sol", "", "", "", "", "", "", "", "", ""});
    QTest::keyClicks(box(*w, 1), "sol");
    QVERIFY(!box(*w, 1)->isEnabled());
    // A locked box ignores both buttons: its text stays, and no help is counted.
    QTest::mouseClick(box(*w, 1), Qt::LeftButton);
    QTest::mouseClick(box(*w, 1), Qt::RightButton);
    QCOMPARE(box(*w, 1)->text(), QString("sol"));
    QCOMPARE(w->state().ajudes, 0);
    QCOMPARE(w->state().encerts, 1);
}

void WindowTest::peekBeforeAnyExercise()
{
    // With no exercise open, a click leaves the box empty and enabled, yet still counts one help.
    QTest::mouseClick(box(*w, 4), Qt::LeftButton);
    QCOMPARE(box(*w, 4)->text(), QString());
    QCOMPARE(w->state().ajudes, 1);
    QCOMPARE(w->state().encerts, 0);
    QVERIFY(box(*w, 4)->isEnabled());
}

void WindowTest::gradeFollowsHelps()
{
    open({"T", "a", "", "", "", "", "", "", "", "", ""});
    tick();
    QCOMPARE(w->Label2->text(), QString("La teva nota es: 10"));
    // One sentence: helps 2 to 4 keep the 10, 5 gives 9, 7 gives 8.
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(box(*w, 1), Qt::LeftButton);
    tick();
    QCOMPARE(w->Label2->text(), QString("La teva nota es: 10"));
    // The fifth help lowers the grade to 9, and both the label and state().nota show it.
    QTest::mouseClick(box(*w, 1), Qt::LeftButton);
    tick();
    QCOMPARE(w->Label2->text(), QString("La teva nota es: 9"));
    QCOMPARE(w->state().nota, 9);
    // The sixth and seventh helps bring the grade to 8. The sentence is never completed, so the
    // panel stays hidden.
    QTest::mouseClick(box(*w, 1), Qt::LeftButton);
    QTest::mouseClick(box(*w, 1), Qt::LeftButton);
    tick();
    QCOMPARE(w->Label2->text(), QString("La teva nota es: 8"));
    QVERIFY(!w->Picture3->isVisible());
}

void WindowTest::feedbackAtCompletion_data()
{
    QTest::addColumn<int>("peeks");
    QTest::addColumn<QString>("grade");
    QTest::addColumn<QString>("sentence");

    // Two sentences: 2n = 4.
    QTest::newRow("10") << 0 << "10"
                        << "Molt bé ho has fet has gaire bé perfecte, segueix així.";
    QTest::newRow("8") << 9 << "8"
                       << "Està força bé, encara que ha hagut alguna frase que ta costat una mica.";
    QTest::newRow("6") << 13 << "6"
                       << " Hi ha paraules que et costen una mica, escriu-les a la teva llibreta "
                          "i comprova que coneixes bé el seu significat.";
    QTest::newRow("4") << 18 << "4"
                       << " Repasa el pruvel i escriu a la teva llibreta les frases que tan "
                          "costat més.";
    QTest::newRow("0") << 30 << "0"
                       << " Sembla que no has estat massa atent, hauries de repetir el pruvel.";
}

void WindowTest::feedbackAtCompletion()
{
    QFETCH(int, peeks);
    QFETCH(QString, grade);
    QFETCH(QString, sentence);

    // Two sentences, in boxes 2 and 9. All the peeks go to box 2 before it is answered.
    open({"T", "", "un", "", "", "", "", "", "", "dos", ""});
    tick();
    for (int i = 0; i < peeks; ++i)
        QTest::mouseClick(box(*w, 2), Qt::LeftButton);
    QTest::keyClicks(box(*w, 2), "un");
    tick();
    // With one sentence left, the feedback panel is still hidden after a tick.
    QVERIFY(!w->Picture3->isVisible());
    QTest::keyClicks(box(*w, 9), "dos");
    // The second completion brings the correct count to 2. The next tick shows the panel with the
    // grade and sentence, but not the full-text page.
    QCOMPARE(w->state().encerts, 2);
    tick();
    QVERIFY(w->Picture3->isVisible());
    QVERIFY(!w->Picture5->isVisible());
    QCOMPARE(w->Label2->text(), "La teva nota es: " + grade);
    QCOMPARE(w->Label5->text(), sentence);
}

void WindowTest::closedFeedbackStaysClosedUntilNewExercise()
{
    open({"T", "x", "", "", "", "", "", "", "", "", ""});
    QTest::keyClicks(box(*w, 1), "x");
    tick();
    QVERIFY(w->Picture3->isVisible());
    // (100, 250) is a point on the panel's own background, and a click there closes it.
    QTest::mouseClick(w->Picture3, Qt::LeftButton, {}, QPoint(100, 250));
    QVERIFY(!w->Picture3->isVisible());
    // Later ticks must not reopen the panel, though the grade stays at 10.
    tick();
    tick();
    QVERIFY(!w->Picture3->isVisible());
    QCOMPARE(w->Label2->text(), QString("La teva nota es: 10"));
    // A click on a control inside the panel is not a click on the panel.
    open({"T", "x", "", "", "", "", "", "", "", "", ""});
    QTest::keyClicks(box(*w, 1), "x");
    tick();
    QVERIFY(w->Picture3->isVisible());
    QTest::mouseClick(w->Command6, Qt::LeftButton);
    tick();
    QVERIFY(w->Picture3->isVisible());
}

void WindowTest::feedbackPanelClosesOnlyOnItsBackground_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("closes");
    QTest::newRow("background") << "Picture3" << true;
    QTest::newRow("feedback sentence") << "Label5" << false;
    QTest::newRow("full-text page") << "Picture5" << false;
    QTest::newRow("full text") << "Label6" << false;
    QTest::newRow("full-text button") << "Command6" << false;
}

void WindowTest::feedbackPanelClosesOnlyOnItsBackground()
{
    QFETCH(QString, target);
    QFETCH(bool, closes);
    open({"T", "x", "", "", "", "", "", "", "", "", ""});
    QTest::keyClicks(box(*w, 1), "x");
    tick();
    QVERIFY(w->Picture3->isVisible());
    // The full-text page is opened first, so its label and button can be click targets as well.
    QTest::mouseClick(w->Command6, Qt::LeftButton);
    QVERIFY(w->Label6->isVisible());
    auto *clicked = w->findChild<QWidget *>(target);
    QVERIFY(clicked);
    // The panel's background: left of the full-text page, below the full-text button.
    const QPoint at = target == "Picture3" ? QPoint(100, 250) : clicked->rect().center();
    QTest::mouseClick(clicked, Qt::LeftButton, {}, at);
    // The panel's visibility is checked both right after the click and after a tick, so a tick
    // cannot undo or cause the close.
    QCOMPARE(w->Picture3->isVisible(), !closes);
    tick();
    QCOMPARE(w->Picture3->isVisible(), !closes);
}

void WindowTest::listenBeforeAnyExerciseIsIgnored()
{
    // Unlike a click on a box, a listen click with no exercise counts no help and sets no sound
    // file, either in the state or in the multimedia control.
    QTest::mouseClick(listen(*w, 3), Qt::LeftButton);
    QCOMPARE(w->state().ajudes, 0);
    QCOMPARE(w->state().fitxerwav, QString());
    QCOMPARE(w->MMControl1->fileName(), QString());
}

void WindowTest::peekOfTheLongestSentenceNeverLocks()
{
    // Reading keeps the first 64 KiB of the line: the peek is that and a blank.
    QByteArray bytes = "T\r\n" + QByteArray(70000, 'a') + "\r\n";
    for (int i = 0; i < 9; ++i)
        bytes += "\r\n";
    writeBytes(file("llarg.pvl"), bytes);
    openPath(file("llarg.pvl"));
    const QString sentence = w->state().frase[0];
    QCOMPARE(sentence.size(), pruvel::kMaxLineBytes);
    // The peek shows the cut sentence plus a blank, and the box does not lock. Releasing clears
    // it, with one help counted and nothing counted as correct.
    QTest::mousePress(box(*w, 1), Qt::LeftButton);
    QCOMPARE(box(*w, 1)->text(), sentence + " ");
    QVERIFY(box(*w, 1)->isEnabled());
    QTest::mouseRelease(box(*w, 1), Qt::LeftButton);
    QCOMPARE(box(*w, 1)->text(), QString());
    QCOMPARE(w->state().encerts, 0);
    QCOMPARE(w->state().ajudes, 1);
}

void WindowTest::qtTextsAreCatalan()
{
    // Whatever the user's own language.
    const QLocale before;
    // An English US default locale is set before the call, so the Catalan texts must come
    // regardless of the user's locale. The previous default is restored right after.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(pruvel::useCatalanQtTexts(*qApp));
    QLocale::setDefault(before);

    // Buttons made after the call must show the Catalan labels for Open, Save and Cancel.
    QDialogButtonBox buttons(QDialogButtonBox::Open | QDialogButtonBox::Save |
                             QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                             QDialogButtonBox::No);
    QCOMPARE(buttons.button(QDialogButtonBox::Open)->text(), QString("Obre"));
    QCOMPARE(buttons.button(QDialogButtonBox::Save)->text(), QString("Desa"));
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("Cancel·la"));

    // The non-native dialog is forced so that Qt's own button box exists and can be found. In save
    // mode, its Save button carries a mnemonic, "De&sa".
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    auto *box = dialog.findChild<QDialogButtonBox *>();
    QVERIFY(box);
    QCOMPARE(box->button(QDialogButtonBox::Save)->text(), QString("De&sa"));
    QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("Cancel·la"));

    // Removes and deletes every QTranslator child of the application, so the Catalan texts do not
    // carry over to anything that runs later.
    for (QTranslator *t : qApp->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

// QTEST_MAIN creates the application object and runs every private slot in turn, calling init and
// cleanup around each one.
QTEST_MAIN(WindowTest)
#include "tst_window.moc"
