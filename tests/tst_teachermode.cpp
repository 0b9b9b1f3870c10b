// SPDX-License-Identifier: GPL-3.0-or-later
// Teacher mode, saving exercises, the recording buttons and the window's small behaviours,
// driven through the real controls.
#include "ordinaryuser.h"
#include "windowtest.h"

#include "codepage.h"
#include "mmcontrol.h"
#include "teacher.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <memory>

#include <sys/stat.h>

using namespace testing;
using pruvel::Form1;

// Catches the pages that the window asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
  public:
    // Every URL handed to open(), in the order they came.
    QList<QUrl> opened;
  public slots:
    // Must stay a slot taking a QUrl, because QDesktopServices calls it by the method name given
    // to setUrlHandler.
    void open(const QUrl &url) { opened << url; }
};

// Drives a real window through WindowFixture. Questions, replies and file choices are scripted by
// the fixture, and messages are collected here.
class TeacherModeTest : public QObject, private WindowFixture
{
    Q_OBJECT

  private:
    // Texts the window would have shown in a message box; init routes them here.
    QStringList messages;

    // The three recording controls are always shown or hidden together.
    enum Controls { Hidden, Shown, Mixed };
    // Counts how many of MMControl1, Command4 and Command3 are visible. For example, two visible
    // gives Mixed, which no check accepts.
    Controls recordingControls() const
    {
        const int shown = int(w->MMControl1->isVisible()) + int(w->Command4->isVisible()) +
                          int(w->Command3->isVisible());
        return shown == 0 ? Hidden : shown == 3 ? Shown : Mixed;
    }
    // Clears the code box first, so the five keys form the whole code; leftover text before them
    // would not match.
    void enterTeacherMode()
    {
        w->codi->clear();
        QTest::keyClicks(w->codi, "tutor");
    }
    // Saves what the boxes hold through the save button, confirming `path`.
    void save(const QString &path)
    {
        // The chooser's answer is queued before the click, because the click asks for the file at
        // once.
        enterTeacherMode();
        chooser->confirm(path);
        QTest::mouseClick(w->Command2, Qt::LeftButton);
    }

  private slots:
    void init()
    {
        setUp();
        messages.clear();
        // Replaces the window's message box with a recorder, so a failure message can be compared
        // instead of blocking the test.
        w->showMessage = [this](const QString &text) { messages << text; };
    }
    void cleanup() { tearDown(); }

    // Each slot is defined below; Qt Test runs each _data slot's rows through the slot of the same
    // name.
    void codeTypedLetterByLetter();
    void codeMustBeExact_data();
    void codeMustBeExact();
    void sixthLetterAndItsDeletion();
    void saveButtonWithoutCodeDoesNothing();
    void saveAndReopen();
    void emptyExerciseIs22Bytes();
    void cancellingTheSaveDialog();
    void failedSaveKeepsEverything_data();
    void failedSaveKeepsEverything();
    void savesWhereTheFolderTakesNoNewFiles();
    void pastedLinesKeepTheFileElevenLines_data();
    void pastedLinesKeepTheFileElevenLines();
    void savingOverAnExerciseKeepsTheEarlierInTheTrash_data();
    void savingOverAnExerciseKeepsTheEarlierInTheTrash();
    void savingNoSentencesOverSentencesAsks_data();
    void savingNoSentencesOverSentencesAsks();
    void teacherPressKeepsTheTyping_data();
    void teacherPressKeepsTheTyping();
    void savingAsksBeforeEmptyingSentences_data();
    void savingAsksBeforeEmptyingSentences();
    void textPastTheValidatorSavesElevenLines_data();
    void textPastTheValidatorSavesElevenLines();
    void teacherMatchLocks();
    void listenAfterSaveNamesTheSavedFile();
    void deleteRemovesOnlyTheSelectedSound();
    void label4HidesRecordingControls();
    void resetHidesRecordingControls();

    void closingAsksBeforeLosingSentences();
    void screenReaderEditsAreTheTeachersWork_data();
    void screenReaderEditsAreTheTeachersWork();
    void questionBoxGivesTheAnswerChosen_data();
    void questionBoxGivesTheAnswerChosen();
    void fullText_data();
    void fullText();
    void fullTextShowsTheFileAsItIsNow();
    void fullTextShowsMarkupAsTyped();
    void webButtonOpensThePageOnce();
    void pointerMovesSetThePictureBorder();
};

void TeacherModeTest::codeTypedLetterByLetter()
{
    // Two sentences, so frases is 2; box 1 gets a pupil's "x" before the code is typed.
    open({"T", "a", "b", "", "", "", "", "", "", "", ""});
    QTest::keyClicks(box(*w, 1), "x");
    const QString code = "tutor";
    for (int i = 0; i < 4; ++i) {
        // toLatin1 selects the keyClick overload that takes a char.
        QTest::keyClick(w->codi, code.at(i).toLatin1());
        // After each of the first four letters, nothing has changed yet.
        QCOMPARE(recordingControls(), Hidden);
        QCOMPARE(box(*w, 1)->text(), QString("x"));
    }
    QTest::keyClick(w->codi, 'r');
    QCOMPARE(recordingControls(), Shown);
    // The fifth letter turns teacher mode on: every box is shown, enabled and emptied, and its
    // listen button is visible.
    for (int n = 1; n <= pruvel::kSentences; ++n) {
        QVERIFY(box(*w, n)->isVisible());
        QVERIFY(box(*w, n)->isEnabled());
        QVERIFY(box(*w, n)->text().isEmpty());
        QVERIFY(listen(*w, n)->isVisible());
    }
    // Nothing else changes: the title, the counters, the exercise.
    QCOMPARE(w->titol->text(), QString("T"));
    // The counters still describe the exercise as opened: two sentences, no right answers.
    QCOMPARE(w->state().frases, 2);
    QCOMPARE(w->state().encerts, 0);
}

void TeacherModeTest::codeMustBeExact_data()
{
    QTest::addColumn<QString>("typed");
    // Each row differs from the exact code in case, a blank or length.
    QTest::newRow("capitals") << "TUTOR";
    QTest::newRow("one capital") << "Tutor";
    QTest::newRow("leading blank") << " tutor";
    QTest::newRow("other word") << "tuto";
}

void TeacherModeTest::codeMustBeExact()
{
    QFETCH(QString, typed);
    open({"T", "a", "", "", "", "", "", "", "", "", ""});
    QTest::keyClicks(w->codi, typed);
    QCOMPARE(recordingControls(), Hidden);
    QVERIFY(!box(*w, 2)->isVisible());
    // The save button does nothing either.
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    // The count stays at one, the one left by open: the click asked for no file.
    QVERIFY(chooser->requests.size() == 1);
}

void TeacherModeTest::sixthLetterAndItsDeletion()
{
    enterTeacherMode();
    QTest::keyClicks(box(*w, 1), "La frase");
    // A sixth letter ends teacher mode but leaves the typed sentence and the recording controls as
    // they were.
    QTest::keyClick(w->codi, 's');
    QCOMPARE(box(*w, 1)->text(), QString("La frase"));
    QCOMPARE(recordingControls(), Shown);
    // Out of teacher mode a release clears the box again, and saving does nothing.
    QTest::mouseClick(box(*w, 2), Qt::LeftButton);
    QCOMPARE(box(*w, 2)->text(), QString());
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    QVERIFY(chooser->requests.empty());
    // Deleting the sixth letter enters teacher mode again and clears the boxes.
    QTest::keyClick(w->codi, Qt::Key_Backspace);
    // Back to exactly the code, the boxes are emptied again.
    QCOMPARE(box(*w, 1)->text(), QString());
}

void TeacherModeTest::saveButtonWithoutCodeDoesNothing()
{
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    QVERIFY(chooser->requests.empty());
    QCOMPARE(recordingControls(), Hidden);
    // The title keeps its starting text, so no save happened.
    QCOMPARE(w->windowTitle(), QString("Form1"));
}

void TeacherModeTest::saveAndReopen()
{
    enterTeacherMode();
    // The title and ten sentences, with two empty ones (3 and 7), leading and trailing blanks, and
    // letters outside ASCII.
    const QStringList texts{QString::fromUtf8("Què fem?"),
                            QString::fromUtf8("Àvia, ¿véns?"),
                            "dos",
                            "",
                            QString::fromUtf8(" l'ocell és a l'arbre "),
                            "cinc",
                            "sis",
                            "",
                            QString::fromUtf8("La col·lecció d'ÚLTIMS llibres"),
                            "vuit",
                            QString::fromUtf8("Ïúíóçè")};
    w->titol->setText(texts[0]);
    // Typed key by key, so the boxes' own input handling applies.
    for (int n = 1; n <= pruvel::kSentences; ++n)
        typeText(box(*w, n), texts[n]);
    chooser->confirm(file("nou.pvl"));
    QTest::mouseClick(w->Command2, Qt::LeftButton);

    QCOMPARE(chooser->requests.back().mode, pruvel::FileDialog::Mode::Save);
    // Saving sets the window title to this fixed text.
    QCOMPARE(w->windowTitle(), QString("Vuz uvureru"));
    // A save clears the code, so the save button needs the code again, while the recording
    // controls stay shown.
    QCOMPARE(w->codi->text(), QString());
    QCOMPARE(recordingControls(), Shown);
    QCOMPARE(w->state().fitxer, file("nou.pvl"));
    QByteArray expected;
    // Each of the 11 lines is encoded to Windows-1252 and ends with CR LF, in box order, with no
    // header.
    for (const QString &t : texts)
        expected += pruvel::toWindows1252(t) + "\r\n";
    const QByteArray onDisk = readBytes(file("nou.pvl"));
    QCOMPARE(onDisk, expected);
    QVERIFY(onDisk.contains("\xc0via")); // one byte per Catalan letter
    QVERIFY(onDisk.contains("col\xb7lecci\xf3"));

    // A cancelled opening now opens the exercise just saved.
    chooser->cancel();
    // With the open dialog cancelled, the file just saved is opened again.
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QCOMPARE(w->titol->text(), texts[0]);
    // Sentences 3 and 7 are empty, so 8 of 10 count, and their boxes are hidden.
    QCOMPARE(w->state().frases, 8);
    QVERIFY(!box(*w, 3)->isVisible());
    QVERIFY(!box(*w, 7)->isVisible());
    QVERIFY(box(*w, 8)->isVisible());
    for (int n = 1; n <= pruvel::kSentences; ++n)
        QCOMPARE(w->state().frase[n - 1], texts[n]);
}

void TeacherModeTest::emptyExerciseIs22Bytes()
{
    save(file("buit.pvl"));
    // An empty exercise is 11 bare CR LF pairs, 22 bytes.
    QCOMPARE(readBytes(file("buit.pvl")), QByteArray("\r\n").repeated(11));
}

void TeacherModeTest::cancellingTheSaveDialog()
{
    open({"Vell", "a", "", "", "", "", "", "", "", "", ""});
    const QByteArray before = readBytes(file("ex.pvl"));
    enterTeacherMode();
    QTest::keyClicks(box(*w, 1), "canviat");
    chooser->cancel();
    // With the dialog cancelled, the file, the file name, and the absence of any message stay as
    // they were; only the code is cleared.
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    QCOMPARE(readBytes(file("ex.pvl")), before);
    QCOMPARE(w->state().fitxer, file("ex.pvl"));
    QCOMPARE(w->codi->text(), QString());
    QCOMPARE(recordingControls(), Shown);
    QVERIFY(messages.isEmpty());
    // The code must be typed again before the save button saves.
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    // Two requests: one from open and one from the cancelled save. The second click asked for
    // nothing.
    QCOMPARE(chooser->requests.size(), size_t(2));
}

void TeacherModeTest::failedSaveKeepsEverything_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason");
    // `how` picks the kind of target to set up; `reason` is the Catalan explanation expected in
    // the message.
    QTest::newRow("folder path runs through a file") << "through-file"
                                                     << "no s'ha trobat el fitxer o la carpeta";
    QTest::newRow("target is a folder") << "folder"
                                        << "el nom és el d'una carpeta";
    QTest::newRow("read-only file system") << "read-only"
                                           << "la carpeta és només de lectura";
    QTest::newRow("target is a fifo") << "fifo"
                                      << "el nom no és el d'un fitxer corrent";
}

void TeacherModeTest::failedSaveKeepsEverything()
{
    QFETCH(QString, how);
    QFETCH(QString, reason);
    open({"Vell", "a", "", "", "", "", "", "", "", "", ""});
    const QString earlier = w->state().fitxer;
    const QByteArray before = readBytes(earlier);

    QString target;
    std::unique_ptr<ScratchMount> mount;
    // A path that runs through the regular file ex.pvl as if it were a folder.
    if (how == "through-file") {
        target = file("ex.pvl") + "/nou.pvl";
    } else if (how == "folder") {
        target = file("carpeta.pvl");
        QVERIFY(QDir().mkpath(target));
    } else if (how == "fifo") {
        target = file("pipe.pvl");
        // A named pipe where the file should go, readable and writable by the owner only.
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    } else {
        mount = std::make_unique<ScratchMount>(file("ro"));
        // Mounting needs root; elsewhere the row is skipped.
        if (!mount->mounted())
            QSKIP("mounting needs root");
        target = file("ro/ex.pvl");
        // The target holds the earlier bytes before the mount becomes read-only, so it can be
        // checked for being untouched.
        writeBytes(target, before);
        QVERIFY(mount->makeReadOnly());
    }
    enterTeacherMode();
    QTest::keyClicks(box(*w, 1), "nou");
    chooser->confirm(target);
    QTest::mouseClick(w->Command2, Qt::LeftButton);

    // The window still names the earlier file, and that file's bytes are unchanged.
    QCOMPARE(w->state().fitxer, earlier);
    QCOMPARE(readBytes(earlier), before);
    if (how == "read-only")
        QCOMPARE(readBytes(target), before);
    if (how == "fifo")
        QVERIFY(!QFileInfo(target).isFile());
    // Every word of the message is Catalan, the reason included.
    QCOMPARE(messages,
             QStringList{"No s'ha pogut desar el pruvel a " + target + ".\n\n(" + reason + ")"});
    // Even after a failure the code is cleared and the controls stay shown.
    QCOMPARE(w->codi->text(), QString());
    QCOMPARE(recordingControls(), Shown);

    // The dialog's name is the earlier file again: a cancelled opening starts that exercise
    // over, not an empty one from the path that failed.
    chooser->cancel();
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QCOMPARE(w->state().fitxer, earlier);
    QCOMPARE(w->titol->text(), QString("Vell"));
    QCOMPARE(w->state().frases, 1);
}

// A shared class folder often takes no new files while its exercise files may be written.
void TeacherModeTest::savesWhereTheFolderTakesNoNewFiles()
{
    // In Qt's flags, 0x7755 is read, write and search for the owner and read and search for the
    // others, so the scratch folder is writable again.
    QVERIFY(QFile::setPermissions(dir->path(), QFile::Permissions(0x7755)));
    const QString folder = file("classe");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/ex.pvl";
    writeBytes(path, exerciseBytes({"Vell", "a", "", "", "", "", "", "", "", "", ""}));
    // 0x6666 gives read and write to everyone, so the file itself may be written.
    QVERIFY(QFile::setPermissions(path, QFile::Permissions(0x6666)));
    // 0x5555 gives read and search but no write, so the folder cannot take new entries.
    QVERIFY(QFile::setPermissions(folder, QFile::Permissions(0x5555)));
    openPath(path);
    bool refused = false;
    {
        AsOrdinaryUser user;
        // If the folder still takes new files under AsOrdinaryUser, the save is skipped and so is
        // the row.
        refused = AsOrdinaryUser::refusesNewFiles(folder);
        if (refused) {
            // The earlier file is written over, not moved to a trash: the teacher says so.
            replies.push_back(pruvel::deleteForGoodAnswer());
            enterTeacherMode();
            QTest::keyClicks(box(*w, 1), "Nova");
            chooser->confirm(path);
            QTest::mouseClick(w->Command2, Qt::LeftButton);
        }
    }
    // Restores write access before anything else, so the folder and its file can be removed
    // afterwards even when the row is skipped.
    QVERIFY(QFile::setPermissions(folder, QFile::Permissions(0x7755)));
    if (!refused)
        QSKIP("cannot make a folder refuse new files here");

    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    // Exactly one question is asked, the one about deleting for good, and no failure message is
    // shown.
    QCOMPARE(questions, QStringList{pruvel::deleteForGoodQuestion()});
    QCOMPARE(readBytes(path), exerciseBytes({"Vell", "Nova", "", "", "", "", "", "", "", "", ""}));
    QCOMPARE(w->state().fitxer, path);
    // Hidden entries count too: no temporary or backup file is left beside ex.pvl.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"ex.pvl"});
}

void TeacherModeTest::pastedLinesKeepTheFileElevenLines_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("given");
    // Everything from the first line break or tab onwards is dropped; a tab row keeps nothing.
    QTest::addColumn<QString>("kept"); // what lands after the box's "ab"

    QTest::newRow("title, keys, CR LF") << "titol"
                                        << "keys"
                                        << "Primera\r\nSegona"
                                        << "Primera";
    QTest::newRow("title, menu, LF") << "titol"
                                     << "menu"
                                     << "Una\nDues"
                                     << "Una";
    QTest::newRow("title, drop, CR") << "titol"
                                     << "drop"
                                     << "Un\rDos"
                                     << "Un";
    QTest::newRow("sentence, keys, CR") << "Text1"
                                        << "keys"
                                        << "Frase\rresta"
                                        << "Frase";
    QTest::newRow("sentence, drop, CR LF") << "Text10"
                                           << "drop"
                                           << "Deu\r\nOnze"
                                           << "Deu";
    QTest::newRow("sentence, keys, break first") << "Text4"
                                                 << "keys"
                                                 << "\r\nRes"
                                                 << "";
    QTest::newRow("sentence, keys, TAB") << "Text5"
                                         << "keys"
                                         << "A\tB"
                                         << "";
    QTest::newRow("sentence, drop, TAB") << "Text6"
                                         << "drop"
                                         << "C\tD"
                                         << "";
}

void TeacherModeTest::pastedLinesKeepTheFileElevenLines()
{
    QFETCH(QString, target);
    QFETCH(QString, how);
    QFETCH(QString, given);
    QFETCH(QString, kept);
    enterTeacherMode();
    // Every box gets a distinct text, so a line that leaked into the next position would show.
    for (int n = 1; n <= pruvel::kSentences; ++n)
        box(*w, n)->setText(QString("s%1").arg(n));
    // The box is found by its object name: titol for the title, TextN for sentence N.
    auto *into = w->findChild<pruvel::LineBox *>(target);
    QVERIFY(into);
    into->setText("ab");
    if (how == "keys") {
        QApplication::clipboard()->setText(given);
        QTest::keyClick(into, Qt::Key_V, Qt::ControlModifier);
    } else if (how == "menu") {
        QApplication::clipboard()->setText(given);
        // The context menu's paste action is found by its object name, as the line edit names it.
        std::unique_ptr<QMenu> menu(into->createLineContextMenu());
        auto *paste = menu->findChild<QAction *>("edit-paste");
        QVERIFY(paste);
        paste->trigger();
    } else {
        // A drop is delivered to the box that took the drag's entry and moves.
        QMimeData data;
        data.setText(given);
        // Near the right edge, so the dropped text lands after "ab".
        const QPoint end(into->width() - 2, into->height() / 2);
        QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(into, &enter);
        QDragMoveEvent move(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(into, &move);
        QDropEvent drop(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(into, &drop);
    }
    QCOMPARE(into->text(), "ab" + kept);

    chooser->confirm(file("linies.pvl"));
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    const QByteArray bytes = readBytes(file("linies.pvl"));
    // Eleven of each of CR LF, CR and LF, and no tab: the pasted text added no line to the file.
    QCOMPARE(bytes.count("\r\n"), 11);
    QCOMPARE(bytes.count('\r'), 11);
    QCOMPARE(bytes.count('\n'), 11);
    QVERIFY(!bytes.contains('\t'));
    // Opened again, every sentence is where it was, the tenth included.
    chooser->cancel();
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    // The title was never set, so it is empty unless the paste went into it.
    QCOMPARE(w->titol->text(), target == "titol" ? "ab" + kept : QString());
    for (int n = 1; n <= pruvel::kSentences; ++n) {
        const QString name = QString("Text%1").arg(n);
        QCOMPARE(w->state().frase[n - 1], name == target ? "ab" + kept : QString("s%1").arg(n));
    }
}

// Where the earlier exercise can go: a trash that takes it, no trash at all, or a trash that
// looks fit but refuses it when it comes to it (every name it could take is in use).
enum class Trash { Takes, None, Refuses };

void TeacherModeTest::savingOverAnExerciseKeepsTheEarlierInTheTrash_data()
{
    // `answer` is queued only where no trash takes the earlier file.
    QTest::addColumn<Trash>("where");
    QTest::addColumn<QString>("answer"); // to the question asked where no trash takes it
    QTest::newRow("desktop with a trash") << Trash::Takes << QString();
    QTest::newRow("no trash, replaced for good") << Trash::None << pruvel::deleteForGoodAnswer();
    QTest::newRow("no trash, cancelled") << Trash::None << pruvel::cancelAnswer();
    QTest::newRow("trash refuses it, replaced for good")
        << Trash::Refuses << pruvel::deleteForGoodAnswer();
    QTest::newRow("trash refuses it, cancelled") << Trash::Refuses << pruvel::cancelAnswer();
}

void TeacherModeTest::savingOverAnExerciseKeepsTheEarlierInTheTrash()
{
    QFETCH(Trash, where);
    QFETCH(QString, answer);
    const bool hasTrash = where == Trash::Takes;
    if (where == Trash::None) {
        writeBytes(file("plain"), "not a folder");
        // XDG_DATA_HOME points inside a regular file, so no trash folder can be made there.
        qputenv("XDG_DATA_HOME", QFile::encodeName(file("plain/share")));
    }
    open({"Vell", "a", "b", "", "", "", "", "", "", "", ""});
    if (where == Trash::Refuses) {
        QVERIFY(QDir().mkpath(file("share/Trash/files")));
        QVERIFY(QDir().mkpath(file("share/Trash/info")));
        writeBytes(file("share/Trash/info/ex.pvl.trashinfo"), "[Trash Info]\n");
        // Info entries for ex.pvl and ex.2.pvl to ex.1000.pvl, so every name the trash could give
        // is taken.
        for (int n = 2; n <= 1000; ++n)
            writeBytes(file(QString("share/Trash/info/ex.%1.pvl.trashinfo").arg(n)),
                       "[Trash Info]\n");
    }
    // The bytes before any save, which the first save should send to the trash.
    const QByteArray first = readBytes(file("ex.pvl"));
    // Two saves in a row over the same file, so the trash should end up holding two earlier
    // versions.
    for (const char *sentence : {"segona", "tercera"}) {
        // The first save empties sentence 2 (and so does the second where the first was
        // cancelled): the teacher means it.
        if (QByteArray(sentence) == "segona" || answer == pruvel::cancelAnswer())
            replies.push_back(pruvel::saveAnywayAnswer());
        if (!hasTrash)
            replies.push_back(answer);
        enterTeacherMode();
        QTest::keyClicks(box(*w, 1), sentence);
        chooser->confirm(file("ex.pvl"));
        QTest::mouseClick(w->Command2, Qt::LeftButton);
    }
    // What the first save wrote, and so what the second one replaces.
    const QByteArray second = exerciseBytes({"Vell", "segona", "", "", "", "", "", "", "", "", ""});
    QVERIFY(messages.isEmpty());
    // The status names the trashed version only where a trash took it.
    QCOMPARE(w->recordingStatus->text() == pruvel::earlierVersionTrashedStatus(), hasTrash);
    if (!hasTrash) {
        const QString deleteForGood =
            QString::fromUtf8("No es pot moure a la paperera: l'esborro per sempre?");
        // Both saves asked to delete for good, and nothing reached the trash folder.
        QCOMPARE(questions.count(deleteForGood), 2);
        QCOMPARE(QDir(file("share/Trash/files")).entryList(QDir::Files), QStringList());
        // Cancelled, the file stays as it was and the exercise is not taken for saved.
        QCOMPARE(readBytes(file("ex.pvl")),
                 answer == pruvel::cancelAnswer()
                     ? first
                     : exerciseBytes({"Vell", "tercera", "", "", "", "", "", "", "", "", ""}));
        QCOMPARE(w->state().fitxer, file("ex.pvl"));
        return;
    }
    QCOMPARE(readBytes(file("ex.pvl")),
             exerciseBytes({"Vell", "tercera", "", "", "", "", "", "", "", "", ""}));

    QDir trash(file("share/Trash"));
    QList<QByteArray> kept;
    for (const QString &name : QDir(trash.filePath("files")).entryList(QDir::Files))
        kept << readBytes(trash.filePath("files/" + name));
    // Both lists are sorted, because the names the trash gives fix no order.
    std::sort(kept.begin(), kept.end());
    QList<QByteArray> expected{first, second};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(kept, expected);
    // One info entry for each trashed file.
    QCOMPARE(QDir(trash.filePath("info")).entryList(QDir::Files).size(), 2);
}

void TeacherModeTest::savingNoSentencesOverSentencesAsks_data()
{
    // A null array writes nothing, so the target does not exist yet.
    QTest::addColumn<QByteArray>("onDisk"); // null: no file there yet
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("asked");

    const QByteArray sentences = exerciseBytes({"T", "", "", "c", "", "", "", "", "", "", ""});
    QTest::newRow("sentences, saved anyway") << sentences << pruvel::saveAnywayAnswer() << true;
    QTest::newRow("sentences, cancelled") << sentences << pruvel::cancelAnswer() << true;
    // An empty answer stands for closing the question box without choosing.
    QTest::newRow("sentences, closed") << sentences << QString() << true;
    // The file holds only a title, so no sentences would be lost and nothing is asked.
    QTest::newRow("title only") << exerciseBytes({"T", "", "", "", "", "", "", "", "", "", ""})
                                << QString() << false;
    QTest::newRow("new file") << QByteArray() << QString() << false;
}

void TeacherModeTest::savingNoSentencesOverSentencesAsks()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(QString, answer);
    QFETCH(bool, asked);
    const QString target = file("desti.pvl");
    if (!onDisk.isNull())
        writeBytes(target, onDisk);
    // Teacher mode empties the boxes; only the title is corrected.
    enterTeacherMode();
    w->titol->setText("Nou");
    replies.push_back(answer);
    chooser->confirm(target);
    QTest::mouseClick(w->Command2, Qt::LeftButton);

    // Asked only when the target holds sentences and every box is empty.
    QCOMPARE(questions, asked ? QStringList{pruvel::emptySaveQuestion(target)} : QStringList());
    // Written when nothing was asked or when the teacher chose to save anyway.
    const bool written = !asked || answer == pruvel::saveAnywayAnswer();
    QCOMPARE(readBytes(target),
             written ? QByteArray("Nou") + QByteArray("\r\n").repeated(11) : onDisk);
    // No exercise was open before, so a save that did not happen leaves no file name.
    QCOMPARE(w->state().fitxer, written ? target : QString());
    // A save that did not happen leaves the dialog's name as it was.
    QCOMPARE(w->CMDialog1.fileName(), written ? target : QString());
    QCOMPARE(w->codi->text(), QString());
    QCOMPARE(recordingControls(), Shown);
    QVERIFY(messages.isEmpty());
}

void TeacherModeTest::teacherPressKeepsTheTyping_data()
{
    QTest::addColumn<QStringList>("exercise"); // empty: none opened
    // `n` is the box pressed, `after` its expected text, and `ajudes` the helps counted.
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("ajudes");
    const QStringList ex{"T", "Bon dia", "", "", "", "", "", "", "", "", ""};
    // A press on an empty box puts its sentence back with one trailing blank and counts as a help.
    QTest::newRow("empty box recalls its sentence")
        << ex << 1 << "" << Qt::LeftButton << "Bon dia " << 1;
    QTest::newRow("right button too") << ex << 1 << "" << Qt::RightButton << "Bon dia " << 1;
    QTest::newRow("a new sentence typed over it")
        << ex << 1 << "Bona nit" << Qt::LeftButton << "Bona nit" << 0;
    QTest::newRow("a sentence typed where there was none")
        << ex << 2 << "Hola" << Qt::RightButton << "Hola" << 0;
    // An empty sentence recalls nothing, not even the blank.
    QTest::newRow("empty sentence: no lone blank") << ex << 2 << "" << Qt::LeftButton << "" << 0;
    QTest::newRow("no exercise open") << QStringList() << 2 << "" << Qt::LeftButton << "" << 0;
}

void TeacherModeTest::teacherPressKeepsTheTyping()
{
    QFETCH(QStringList, exercise);
    QFETCH(int, n);
    QFETCH(QString, typed);
    QFETCH(Qt::MouseButton, button);
    if (!exercise.isEmpty())
        open(exercise);
    enterTeacherMode();
    QLineEdit *b = box(*w, n);
    b->setFocus();
    QTest::keyClicks(b, typed);
    // Left or right button alike.
    QTest::mouseClick(b, button);
    QTEST(b->text(), "after");
    QTEST(w->state().ajudes, "ajudes");
    // No press counts as a right answer.
    QCOMPARE(w->state().encerts, 0);
    // What the teacher typed can still be taken back.
    QCOMPARE(b->isUndoAvailable(), !typed.isEmpty());
}

// Saving over an exercise asks first when sentences that the file holds would be saved empty.
void TeacherModeTest::savingAsksBeforeEmptyingSentences_data()
{
    // The file holds a, b, c and d in sentences 1 to 4.
    QTest::addColumn<QStringList>("boxes"); // sentences 1..4; the file holds a, b, c, d
    QTest::addColumn<QString>("question");  // empty: none asked; "all": the one for no sentence
    QTest::addColumn<QString>("answer");
    const QString allButOne = "Les frases 2, 3 i 4 quedaran buides. Les deso igualment?";
    QTest::newRow("three emptied, saved anyway")
        << QStringList{"a", "", "", ""} << allButOne << pruvel::saveAnywayAnswer();
    QTest::newRow("three emptied, cancelled")
        << QStringList{"a", "", "", ""} << allButOne << pruvel::cancelAnswer();
    QTest::newRow("one emptied, closed")
        << QStringList{"a", "b", "", "d"}
        << QString::fromUtf8("La frase 3 quedarà buida. La deso igualment?") << QString();
    QTest::newRow("every sentence kept or changed")
        << QStringList{"a", "B", "c", "d"} << QString() << QString();
    // With every sentence emptied, the general empty-save question is asked instead of the
    // numbered one.
    QTest::newRow("every one emptied") << QStringList{"", "", "", ""} << "all" << QString();
}

void TeacherModeTest::savingAsksBeforeEmptyingSentences()
{
    QFETCH(QStringList, boxes);
    QFETCH(QString, question);
    QFETCH(QString, answer);
    if (question == "all")
        question = pruvel::emptySaveQuestion(file("ex.pvl"));
    open({"T", "a", "b", "c", "d", "", "", "", "", "", ""});
    const QByteArray before = readBytes(file("ex.pvl"));
    enterTeacherMode();
    for (int n = 1; n <= 4; ++n)
        box(*w, n)->setText(boxes[n - 1]);
    replies.push_back(answer);
    chooser->confirm(file("ex.pvl"));
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    QCOMPARE(questions, question.isEmpty() ? QStringList() : QStringList{question});
    const bool written = question.isEmpty() || answer == pruvel::saveAnywayAnswer();
    QStringList lines{"T"};
    // Title, the four boxes, then six empty lines: eleven in all.
    lines << boxes << QStringList(6, QString());
    QCOMPARE(readBytes(file("ex.pvl")), written ? exerciseBytes(lines) : before);
    QVERIFY(messages.isEmpty());
    // A save that replaced the earlier version says where that went.
    QCOMPARE(w->recordingStatus->text(),
             written ? pruvel::earlierVersionTrashedStatus()
                     : QString::fromUtf8("Tria una frase amb el seu botó d'escoltar."));
}

// A screen reader's or an input method's edit skips the box's validator; what is saved is
// eleven lines of Windows-1252 all the same.
void TeacherModeTest::textPastTheValidatorSavesElevenLines_data()
{
    // `kept` is what the box holds after the insert: text after a line break is dropped, a tab is
    // removed, and letters with no Windows-1252 byte are left out.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    QTest::newRow("cr lf") << QStringLiteral("Primera\r\nSegona") << QStringLiteral("Primera");
    QTest::newRow("lf") << QStringLiteral("Primera\nSegona") << QStringLiteral("Primera");
    QTest::newRow("tab") << QStringLiteral("Pri\tmera") << QStringLiteral("Primera");
    QTest::newRow("no Windows-1252 byte")
        << QString::fromUtf8("Ωmega łluç") << QString::fromUtf8("mega luç");
}

void TeacherModeTest::textPastTheValidatorSavesElevenLines()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);
    enterTeacherMode();
    // The title and box 3 both start empty, since teacher mode emptied the boxes, so inserting at
    // 0 gives exactly `kept`.
    for (QLineEdit *edited : QList<QLineEdit *>{w->titol, box(*w, 3)}) {
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(edited);
        QVERIFY(reader);
        QVERIFY(reader->editableTextInterface());
        reader->editableTextInterface()->insertText(0, text);
        QCOMPARE(edited->text(), kept);
    }
    chooser->confirm(file("a11y.pvl"));
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    QVERIFY(messages.isEmpty());
    const QByteArray bytes = readBytes(file("a11y.pvl"));
    QCOMPARE(bytes.count("\r\n"), 11);
    // No 0x1A byte appears in place of a dropped letter.
    QVERIFY(!bytes.contains('\x1a'));
    QCOMPARE(bytes, exerciseBytes({kept, "", "", kept, "", "", "", "", "", "", ""}));
}

void TeacherModeTest::teacherMatchLocks()
{
    open({"T", "Bon dia", "", "", "", "", "", "", "", "", ""});
    enterTeacherMode();
    // This press recalls "Bon dia " with its trailing blank.
    QTest::mouseClick(box(*w, 1), Qt::LeftButton);
    box(*w, 1)->setFocus();
    box(*w, 1)->end(false);
    // Deleting the blank leaves exactly the sentence, so the box locks as a right answer and
    // encerts goes to 1.
    QTest::keyClick(box(*w, 1), Qt::Key_Backspace);
    QVERIFY(!box(*w, 1)->isEnabled());
    QCOMPARE(w->state().encerts, 1);
}

void TeacherModeTest::listenAfterSaveNamesTheSavedFile()
{
    // Sentence 8 holds "h", and the exercise is opened as vell.pvl so the save below changes its
    // name.
    open({"T", "a", "b", "c", "", "", "", "", "h", "", ""}, "vell.pvl");
    save(file("nou.pvl"));
    QTest::mouseClick(listen(*w, 3), Qt::LeftButton);
    // After the save, recordings are named after nou.pvl, not vell.pvl.
    QCOMPARE(w->state().fitxerwav, file("nou3.wav"));
    QCOMPARE(w->MMControl1->fileName(), file("nou3.wav"));
    QTest::mouseClick(listen(*w, 8), Qt::LeftButton);
    // For sentence 8 the expected name is nou81.wav, not nou8.wav.
    QCOMPARE(w->state().fitxerwav, file("nou81.wav"));
    // Each listen counts as one help.
    QCOMPARE(w->state().ajudes, 2);
}

void TeacherModeTest::deleteRemovesOnlyTheSelectedSound()
{
    // Before any listen there is nothing to delete.
    save(file("ex.pvl"));
    // With no sentence listened to, the delete button removes nothing.
    QTest::mouseClick(w->Command3, Qt::LeftButton);
    for (const char *name : {"ex1.wav", "ex2.wav", "ex81.wav", "ex8.wav"})
        writeBytes(file(name), "RIFF");
    QTest::mouseClick(w->Command3, Qt::LeftButton);
    // Five files remain: the exercise and four recordings.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files).size(), 5);

    QTest::mouseClick(listen(*w, 8), Qt::LeftButton);
    QTest::mouseClick(w->Command3, Qt::LeftButton);
    // Listening to sentence 8 selected ex81.wav, and only that file is deleted; ex8.wav survives.
    QVERIFY(!QFile::exists(file("ex81.wav")));
    for (const char *name : {"ex.pvl", "ex1.wav", "ex2.wav", "ex8.wav"})
        QVERIFY2(QFile::exists(file(name)), name);
    // The selection still names the deleted file.
    QCOMPARE(w->state().fitxerwav, file("ex81.wav"));
}

void TeacherModeTest::label4HidesRecordingControls()
{
    enterTeacherMode();
    QTest::keyClicks(box(*w, 4), "queda");
    QCOMPARE(recordingControls(), Shown);
    // Label4 hides the three controls but leaves the typed text and the listen buttons.
    QTest::mouseClick(w->Label4, Qt::LeftButton);
    QCOMPARE(recordingControls(), Hidden);
    QCOMPARE(box(*w, 4)->text(), QString("queda"));
    QVERIFY(listen(*w, 4)->isVisible());
}

void TeacherModeTest::resetHidesRecordingControls()
{
    enterTeacherMode();
    chooser->cancel();
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QCOMPARE(recordingControls(), Hidden);
    // The code box is left as it was.
    QCOMPARE(w->codi->text(), QString("tutor"));
}

void TeacherModeTest::closingAsksBeforeLosingSentences()
{
    // A student's answers are not the teacher's work: nothing to ask.
    open({"T", "a", "", "", "", "", "", "", "", "", ""});
    QTest::keyClicks(box(*w, 1), "b");
    // The window closes without asking, since no teacher's work is at stake.
    QVERIFY(w->close());
    QVERIFY(questions.isEmpty());

    w->show();
    enterTeacherMode();
    QTest::keyClicks(box(*w, 2), "Una frase nova");
    // With no reply queued, the question does not let the window close.
    QVERIFY(!w->close());
    QVERIFY(w->isVisible());
    QCOMPARE(questions.size(), 1);
    QVERIFY(questions.first().startsWith("Les frases del pruvel no s'han desat."));

    chooser->confirm(file("nou.pvl"));
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    // Once saved, the window closes without asking again.
    QVERIFY(w->close());
    QCOMPARE(questions.size(), 1);

    // Answering "leave" closes all the same.
    w->show();
    QTest::keyClicks(box(*w, 3), "Una altra");
    replies.push_back(pruvel::leaveAnswer());
    // The leave answer asks once more and then closes.
    QVERIFY(w->close());
    QCOMPARE(questions.size(), 2);
}

// A screen reader edits through the boxes' text interface: that is the teacher's work as much
// as typing, and closing asks before it is lost; an edit that changes nothing is no work.
void TeacherModeTest::screenReaderEditsAreTheTeachersWork_data()
{
    // The title is "Títol", five characters long, so position 9 is past its end.
    QTest::addColumn<int>("n"); // 0: the title
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("asks");
    QTest::newRow("insert in the title") << 0 << "insert" << 5 << 5 << " nou" << true;
    QTest::newRow("delete in the title") << 0 << "delete" << 0 << 1 << "" << true;
    QTest::newRow("replace in the title") << 0 << "replace" << 0 << 5 << "Nom" << true;
    QTest::newRow("value of the title") << 0 << "value" << 0 << 0 << "Un altre" << true;
    QTest::newRow("insert in a box") << 2 << "insert" << 0 << 0 << "Una frase" << true;
    QTest::newRow("value of a box") << 2 << "value" << 0 << 0 << "Una frase" << true;
    // Setting the title to the text it already holds changes nothing, so closing asks nothing.
    QTest::newRow("the same value") << 0 << "value" << 0 << 0 << "Títol" << false;
    // The tab is refused, so nothing changes and nothing is asked.
    QTest::newRow("only a refused tab") << 0 << "insert" << 2 << 2 << "\t" << false;
    QTest::newRow("past the end") << 0 << "insert" << 9 << 9 << "x" << false;
}

void TeacherModeTest::screenReaderEditsAreTheTeachersWork()
{
    QFETCH(int, n);
    QFETCH(QString, edit);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, text);
    QFETCH(bool, asks);
    open({QString::fromUtf8("Títol"), "a", "", "", "", "", "", "", "", "", ""});
    enterTeacherMode();
    QLineEdit *edited = n == 0 ? w->titol : box(*w, n);
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(edited);
    QVERIFY(reader && reader->editableTextInterface());
    const QString before = edited->text();
    if (edit == "insert")
        reader->editableTextInterface()->insertText(start, text);
    else if (edit == "delete")
        reader->editableTextInterface()->deleteText(start, end);
    else if (edit == "replace")
        reader->editableTextInterface()->replaceText(start, end, text);
    else
        reader->setText(QAccessible::Value, text);
    // Rows that ask nothing must also leave the text untouched.
    if (!asks)
        QCOMPARE(edited->text(), before);
    // close() returns false when it asks, because with no reply queued the question keeps the
    // window open.
    QCOMPARE(w->close(), !asks);
    QCOMPARE(questions.size(), asks ? 1 : 0);
    if (asks)
        QVERIFY(questions.first().startsWith("Les frases del pruvel no s'han desat."));
}

void TeacherModeTest::questionBoxGivesTheAnswerChosen_data()
{
    // 0 clicks the button whose text is `answer`; otherwise the key is pressed.
    QTest::addColumn<int>("key"); // 0: a click on the answer
    QTest::addColumn<QString>("answer");
    QTest::newRow("first") << 0 << pruvel::keepTakeAnswer();
    QTest::newRow("middle") << 0 << pruvel::discardTakeAnswer();
    QTest::newRow("last") << 0 << pruvel::cancelAnswer();
    QTest::newRow("Esc backs out") << int(Qt::Key_Escape) << pruvel::cancelAnswer();
    // Neither Esc nor Enter picks a real answer; both back out.
    QTest::newRow("Enter backs out") << int(Qt::Key_Return) << pruvel::cancelAnswer();
}

// The window's own question box, not the tests' script.
void TeacherModeTest::questionBoxGivesTheAnswerChosen()
{
    QFETCH(int, key);
    QFETCH(QString, answer);
    // A separate window, so the real question box is shown instead of the fixture's scripted one.
    Form1 window;
    QTimer answering;
    // ask() blocks in the box's own event loop, so the answer has to come from this timer, which
    // checks every 10 ms for the modal box and acts once.
    connect(&answering, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped first, so the box is answered only once.
        answering.stop();
        if (key)
            QTest::keyClick(box, Qt::Key(key));
        for (QAbstractButton *b : box->buttons())
            if (!key && b->text() == answer)
                b->click();
    });
    answering.start(10);
    const QStringList answers{pruvel::keepTakeAnswer(), pruvel::discardTakeAnswer(),
                              pruvel::cancelAnswer()};
    // The answers are offered in this order; each row picks one by its text or by a key.
    QCOMPARE(window.ask(pruvel::unkeptTakeQuestion(1), answers), answer);
}

void TeacherModeTest::fullText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    // Lines are joined by LF followed by CR, in that order.
    const QString lf = "\n\r";
    // A leading blank, then the title, two separators and the sentences with one between them: 11
    // separators in all.
    QTest::newRow("full") << exerciseBytes({"T", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j"})
                          << " T" + lf + lf + "a" + lf + "b" + lf + "c" + lf + "d" + lf + "e" + lf +
                                 "f" + lf + "g" + lf + "h" + lf + "i" + lf + "j";
    QTest::newRow("empty sentences")
        << exerciseBytes({"T", "a", "", "", "", "", "", "", "", "", "j"})
        << " T" + lf + lf + "a" + lf + lf + lf + lf + lf + lf + lf + lf + lf + "j";
    // Lines the file lacks are empty, not a repeat of the last one read.
    QTest::newRow("short file") << exerciseBytes({"T", "a", "b", "c"})
                                << " T" + lf + lf + "a" + lf + "b" + lf + "c" + lf.repeated(7);
    // A bare title with no line end still gives 11 separators.
    QTest::newRow("title only") << QByteArray("T") << " T" + lf.repeated(11);
}

void TeacherModeTest::fullText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    open({"X", "z", "", "", "", "", "", "", "", "", ""}, "ex.pvl");
    // The file is overwritten after opening, so the page shows what is on disk at the press.
    writeBytes(file("ex.pvl"), bytes);
    // "z" is the only sentence; after the tick Picture3 must be visible before Command6 is
    // pressed.
    QTest::keyClicks(box(*w, 1), "z");
    tick();
    QVERIFY(w->Picture3->isVisible());
    QTest::mouseClick(w->Command6, Qt::LeftButton);
    QVERIFY(w->Picture5->isVisible());
    QVERIFY(w->Label6->isVisible());
    QCOMPARE(w->Label6->text(), shown);
    // Twice gives the same text, not the text twice.
    QTest::mouseClick(w->Command6, Qt::LeftButton);
    QCOMPARE(w->Label6->text(), shown);
}

void TeacherModeTest::fullTextShowsTheFileAsItIsNow()
{
    open({"Abans", "z", "", "", "", "", "", "", "", "", ""});
    QTest::keyClicks(box(*w, 1), "z");
    tick();
    writeBytes(file("ex.pvl"), exerciseBytes({"Ara", "nou", "", "", "", "", "", "", "", "", ""}));
    QTest::mouseClick(w->Command6, Qt::LeftButton);
    QVERIFY(w->Label6->text().startsWith(" Ara\n\r\n\rnou\n\r"));
    // Deleted since: an empty page.
    QFile::remove(file("ex.pvl"));
    QTest::mouseClick(w->Command6, Qt::LeftButton);
    // With the file gone, the page is the leading blank and 11 separators.
    QCOMPARE(w->Label6->text(), " " + QString("\n\r").repeated(11));
}

void TeacherModeTest::fullTextShowsMarkupAsTyped()
{
    // A title and sentence with angle brackets that would read as markup if rendered as rich text.
    open({"<b>Hola</b>", "z", "Els signes < i >", "", "", "", "", "", "", "", ""});
    QTest::keyClicks(box(*w, 1), "z");
    tick();
    QTest::keyClicks(box(*w, 2), "Els signes < i >");
    tick();
    QTest::mouseClick(w->Command6, Qt::LeftButton);
    const QString lf = "\n\r";
    const QString typed = " <b>Hola</b>" + lf + lf + "z" + lf + "Els signes < i >" + lf.repeated(8);
    // The brackets are shown as typed, not taken as markup.
    QCOMPARE(w->Label6->text(), typed);
    // What is shown, as a screen reader hears it, is the text as typed.
    QAccessibleInterface *shown = QAccessible::queryAccessibleInterface(w->Label6);
    QCOMPARE(shown->text(QAccessible::Name), typed);
}

void TeacherModeTest::webButtonOpensThePageOnce()
{
    UrlCatcher catcher;
    // Routes https links to the catcher instead of a browser; the handler is removed straight
    // after the click, so no later test sees it.
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    QTest::mouseClick(w->Command5, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("https");
    // Exactly one URL: the page is opened once per press.
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl("https://ca.wikisource.org/")});
}

void TeacherModeTest::pointerMovesSetThePictureBorder()
{
    // Moves go through the window system, which finds the control under the pointer.
    w->Picture4->show();
    // The point is given in window coordinates, because the move goes to the window handle.
    QTest::mouseMove(w->windowHandle(), w->Picture4->mapTo(w.get(), QPoint(10, 10)));
    QCOMPARE(w->Picture4->border(), pruvel::PictureBox::Border::Single);
    // A point the test takes to be off Picture4, so the border goes back to none.
    QTest::mouseMove(w->windowHandle(), QPoint(400, 560));
    QCOMPARE(w->Picture4->border(), pruvel::PictureBox::Border::None);
}

// Widgets are shown here, so this needs a full QApplication.
QTEST_MAIN(TeacherModeTest)
#include "tst_teachermode.moc"
