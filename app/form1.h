// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercisefile.h"
#include "exercisestate.h"
#include "filedialog.h"
#include "heldkeys.h"
#include "practice.h"
#include "resultsrecorder.h"
#include "soundio.h"
#include "workspace.h"

#include <QWidget>

#include <array>

#include <functional>
#include <memory>

class QCoreApplication;
class QFileDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;

namespace pruvel
{

class Announcer;
class AnswerBox;
class ClickLabel;
class DraftVoice;
class FocusRing;
class LineMarks;
class MMControl;
class PictureBox;
class PictureButton;
class ResultsView;
class Studio;
class TeacherMarks;

// The program's one window. It owns every control and the state of the open exercise; each
// handler reads controls and state, asks a library, and writes controls and state back.
//
// The controls, by name:
//   Command1  the red arrow (bottom right) that starts an exercise: counters reset, file chosen
//   Command2  the blue arrow (bottom left) that saves the exercise, in teacher mode
//   Command3  "✖", deletes the selected sentence's recording (teacher)
//   Command4  "oK", keeps the recording into the selected sentence's sound file (teacher)
//   Command5  "Textos a la Web", opens the page of further texts
//   Command6  "Text", on the feedback panel: shows the whole text of the exercise
//   Text1..10 the answer boxes, one per sentence; a box locks when it holds its sentence
//   wav1..10  the listen buttons, one per sentence (wavButtons in code)
//   titol     the title box in the upper black strip
//   codi      the small box in the lower strip where the teacher types the access code
//   lent      "A poc a poc", the tortoise toggle: listen buttons play slowly while it is on
//   Label1/3  the heading "Fem pruvel" and its shadow
//   Label2    the grade line in the lower strip
//   Label4    an invisible spot right of the recording controls that hides them
//   Label5    the feedback sentence on the feedback panel
//   Label6    the whole text on the full-text panel
//   informe   the per-sentence help report on the feedback panel
//   Picture1  the lower black strip; Picture2 the upper one, holding titol
//   Picture3  the feedback panel shown when every sentence is right
//   Picture4  the hidden "comencar" picture that starts an exercise too
//   Picture5  the full-text panel inside Picture3
//   Timer1    the 200 ms tick that shows the grade and finds completion
//   MMControl1 the multimedia control: sound device and the teacher's transport buttons
//   CMDialog1 the open/save file dialog
//
// Where each part lives:
//   form1_layout.cpp   the controls as created, their names for screen readers, the dialogs
//   form1_student.cpp  Form_Load, Command1_Click, Picture4_Click, carga, Text_Change,
//                      Text_MouseDown/Up, Text_KeyDown/Up (held keys, peeks), wav_Click,
//                      listen, Timer1_Timer, mensaje, the help report
//   form1_teacher.cpp  codi_Change, Command2_Click, guarda (each step as the practice core's
//                      SaveChain says), Command3_Click, Command4_Click, Label4_Click,
//                      closeEvent, the unkept-take question, showing the recording
//                      controls; each tells the studio what it kept or deleted
//   studio.cpp         the teacher's studio that Form1 owns (m_studio): the status line
//                      (recordingStatus), the listen buttons' marks, the recording's events,
//                      the exercise's folder watched, levelling a kept take, discarding one
//   levelmeterwidget.cpp  the level meter (levelMeter), its played-sound queue and its timer
//   form1_window.cpp   Command5_Click, Command6_Click, carga1, Picture3_Click,
//                      Picture4_MouseMove, Form_MouseMove
//   form1_package.cpp  opening and saving packages
//   form1_results.cpp  "Recull resultats", "Resultats" and the grade strip's results note
//   form1_voice.cpp    "Veu sintètica" and "Veu sintètica per a totes", the draft voice
class Form1 : public QWidget
{
    Q_OBJECT
  public:
    // Null sound output or input means the sound card's; tests pass fakes.
    explicit Form1(std::unique_ptr<SoundOut> soundOut = nullptr,
                   std::unique_ptr<SoundIn> soundIn = nullptr, QWidget *parent = nullptr);
    ~Form1() override;

    const ExerciseState &state() const { return m_practice.state(); }
    // The attempt: counters, locks, the pupil's helps sentence by sentence.
    const Practice &practice() const { return m_practice; }
    // The words to revise that a word check marked in answer box n (1..10).
    const LineMarks *wordMarks(int n) const { return m_wordMarks[n - 1]; }

    // The file dialog; tests replace its chooser with a script.
    FileDialog CMDialog1;

    // How the window tells the teacher something went wrong; tests replace it.
    std::function<void(const QString &)> showMessage;

    // Asks the teacher a question and returns the answer chosen among `answers`, or an empty
    // text when the question is closed without one; tests replace it.
    std::function<QString(const QString &question, const QStringList &answers)> ask;

    // The class's results: the pupil's records and the name they go under.
    ResultsRecorder results;
    // The teacher's view of the class's results, once opened.
    ResultsView *resultsView = nullptr;

    // The page that the web button opens.
    static const char *const kWebPage;

    // Event handlers, one per control and event; a family of ten takes the sentence N (1..10).
    void Form_Load();
    void Command1_Click();
    void Picture4_Click();
    void Text_Change(int n);
    void Text_MouseDown(int n);
    void Text_MouseUp(int n);
    // The pupil's keys in an answer box: Enter checks the words, F5 is the sentence's listen
    // button, F6 listens slowly, F2 held peeks. Each physical press comes once, however long the
    // key is held; the release comes where the key went up (n is 0 when that was no answer box).
    void Text_KeyDown(int n, int key);
    void Text_KeyUp(int n, int key);
    void wav_Click(int n);
    void Timer1_Timer();
    void codi_Change();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Label4_Click();
    void Command5_Click();
    void Command6_Click();
    void Picture3_Click();
    void Picture4_MouseMove();
    void recull_Click();
    void resultats_Click();
    void veu_Click();
    void veuTotes_Click();

    // The draft voice behind "Veu sintètica"; tests choose its program and time limit.
    DraftVoice &draftVoice() { return *m_voice; }

    // Opens `path` exactly as the red arrow does when that file is chosen in its dialog.
    void openAtStart(const QString &path);

    // Readies the platform's dialog for one showing: mode, type list, folder, proposed name.
    static void setUpFileDialog(QFileDialog &dialog, const FileDialog::Request &request);

  protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Sees the keys of every control of the window, to tell a held key from a new press, and
    // the focus leaving the box of a peek.
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void createControls(std::unique_ptr<SoundOut> soundOut, std::unique_ptr<SoundIn> soundIn);
    void connectHandlers();
    void describeControls();
    void useSystemFileDialog();
    void watchKeys();
    // A pupil's key event on `watched`; true when it is used up here.
    bool filterKey(QObject *watched, QKeyEvent *event);
    void keysWentUp(const QVector<int> &keys, int n);
    // Ends the peek under way, in the box where it began.
    void endPeek();
    // Gives the keyboard to the first open box after box `after` (0: from the first), going
    // round, never to box `after` itself; false when there is none.
    bool focusOpenBox(int after);
    void carga();
    void guarda();
    void carga1();
    void mensaje(const Tick &tick);
    void Form_MouseMove();

    AnswerBox *text(int n) const { return Text[n - 1]; }
    QPushButton *wav(int n) const { return wavButtons[n - 1]; }
    void showRecordingControls(bool visible);
    bool isTeacherMode() const;
    void setBoxLocked(int n, bool locked);
    // Sets the accessible description of box n: what `said` tells, for the pupil, and the keys.
    void describeBox(int n, const QString &said);
    // The open boxes' descriptions follow teacher mode coming and going.
    void describeBoxes();
    // A listen to sentence n, slowly or not, as its listen button does it.
    void listen(int n, bool slow);
    // Marks the words to revise in answer box n.
    void checkWords(int n);
    // The feedback panel's report of the helps each sentence took.
    void showHelpReport();
    // Every answer box enabled, shown and empty.
    void openAllBoxes();
    void noteTeacherEdit() { m_practice.noteEdit(); }
    // A recording not kept yet would be lost by what the teacher is doing: asks whether to keep
    // it first, throw it away, or not go on. True to go on.
    bool settleUnkeptTake();
    // "oK": the held recording into the selected sentence's file. True when nothing is left
    // unkept.
    bool keepTake();
    // Inside the private copy of an opened package.
    bool isInPackageCopy(const QString &path) const;
    // Asks before a file that no trash takes is deleted or replaced for good. True to go on.
    bool deleteForGood();
    // Once another exercise is current, its sentences must be selected anew before anything
    // is recorded, kept or deleted.
    void dropSelectedSentence();
    void prepareFileDialog();
    // The blue arrow's save is told on the status line: the earlier file trashed, blanks at
    // either end of a sentence.
    void tellSaved(const ExerciseLines &lines, bool trashed);
    // What to ask before saving `lines` over `path`, whose sentences would be saved empty;
    // empty when nothing is lost.
    static QString emptiedQuestion(const QString &path, const ExerciseLines &lines);
    // Packages (form1_package.cpp): the exercise file that the path just confirmed in the
    // red arrow's dialog stands for (a bad package is refused and the one before stays), and
    // saving to a path of either kind. Both show the package's name in the title bar.
    QString exerciseToOpen(const QString &before, bool chosen);
    Result<PackageWorkspace::Saved> saveExerciseTo(const QString &path, const ExerciseLines &lines,
                                                   EarlierVersion earlier);
    void showPackageName();

    // The class's results: the grade strip's note and the teacher's two buttons.
    void createResults();
    void showResultsControls(bool visible);
    // The draft voice (form1_voice.cpp): its buttons, one sentence's draft, and drafts for
    // every sentence without a recording, each kept as "oK" keeps a take.
    void createVoice();
    void showVoiceControls(bool visible);
    void placeVoiceControls();
    // What the voice says for sentence n: its box's text, or the exercise's sentence where
    // the box is empty.
    QString draftText(int n) const;
    void startDraft(int n);
    void draftReady(const QString &wavPath, int n);
    void draftFailed(const QString &message);
    void nextDraft();
    void endDrafts();

    // The rules of the attempt; the handlers ask it and show its answers.
    Practice m_practice;
    // Which of the pupil's keys are down; a release waits on m_keyTimer for a repeat's press.
    HeldKeys m_keys;
    QTimer *m_keyTimer = nullptr;
    // The box whose peek is under way, 0 when none, and whether F2 began it.
    int m_peekBox = 0;
    bool m_peekByKey = false;
    // The title box is being set from the file: what an odd file holds is shown as it is.
    bool m_titleFromFile = false;
    // Where an opened package's exercise and recordings are edited until saved.
    PackageWorkspace m_packages;
    // Misspellings and untypable blanks in the title and sentences, shown in teacher mode.
    TeacherMarks *m_teacherMarks = nullptr;
    // The words to revise in each answer box, shown by a word check until the next change.
    std::array<LineMarks *, kSentences> m_wordMarks{};
    FocusRing *m_focusRing = nullptr;
    // Tells screen readers what happens away from the focus.
    Announcer *m_announcer = nullptr;
    // The teacher's studio (studio.cpp): the status line, the level meter, the listen
    // buttons' marks and the exercise's folder watched for recordings.
    Studio *m_studio = nullptr;
    DraftVoice *m_voice = nullptr;
    // The sentence's sound file the draft under way is for, and the unkept take held when it
    // began: a draft that comes after the teacher moved on or recorded is not used.
    QString m_draftTarget;
    QString m_draftBaseTake;
    // "Per a totes": the sentences still to draft, those kept, and how many there were.
    bool m_draftingAll = false;
    bool m_voicePlaced = false;
    QList<int> m_draftQueue;
    QList<int> m_draftsKept;
    int m_draftsTotal = 0;

  public:
    // Controls, as the rest of the program and the tests know them.
    std::array<AnswerBox *, kSentences> Text{};
    std::array<QPushButton *, kSentences> wavButtons{};
    PictureButton *Command1 = nullptr;
    PictureButton *Command2 = nullptr;
    QPushButton *Command3 = nullptr;
    QPushButton *Command4 = nullptr;
    QPushButton *Command5 = nullptr;
    QPushButton *Command6 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    ClickLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    PictureBox *Picture1 = nullptr;
    PictureBox *Picture2 = nullptr;
    PictureBox *Picture3 = nullptr;
    PictureBox *Picture4 = nullptr;
    PictureBox *Picture5 = nullptr;
    QLineEdit *titol = nullptr;
    QLineEdit *codi = nullptr;
    QToolButton *lent = nullptr;
    QLabel *informe = nullptr;
    QTimer *Timer1 = nullptr;
    MMControl *MMControl1 = nullptr;
    // Beside the recording controls: the selected sentence's state and the sound's level.
    QLabel *recordingStatus = nullptr;
    QProgressBar *levelMeter = nullptr;
    // The class's results: what became of the pupil's record, and the teacher's buttons that
    // start collecting results ("Recull resultats") and show them ("Resultats").
    QLabel *resultsNote = nullptr;
    QPushButton *recull = nullptr;
    QPushButton *resultats = nullptr;
    // The draft voice: the selected sentence ("Veu sintètica"), every sentence without a
    // recording ("Veu sintètica per a totes"), and the latter's progress.
    QPushButton *veu = nullptr;
    QPushButton *veuTotes = nullptr;
    QProgressBar *veuProgress = nullptr;
};

// Makes Qt's own texts (the file dialogs, message boxes and their buttons) Catalan, whatever
// the user's language, since every other word of the program is. True when Qt's Catalan
// translations were found; without them those texts stay in English.
bool useCatalanQtTexts(QCoreApplication &app);

} // namespace pruvel
