// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, opening an exercise, answering, listening and grading.
#include "announcer.h"
#include "form1.h"

#include "exercisefile.h"
#include "fileerror.h"
#include "mmcontrol.h"
#include "package.h"
#include "soundname.h"
#include "studio.h"
#include "widgets.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace pruvel
{

void Form1::connectHandlers()
{
    for (int n = 1; n <= kSentences; ++n) {
        connect(text(n), &QLineEdit::textChanged, this, [this, n] { Text_Change(n); });
        connect(text(n), &AnswerBox::mouseDown, this, [this, n] { Text_MouseDown(n); });
        connect(text(n), &AnswerBox::mouseUp, this, [this, n] { Text_MouseUp(n); });
        connect(wav(n), &QPushButton::clicked, this, [this, n] { wav_Click(n); });
    }
    for (QLineEdit *box : Text)
        connect(box, &QLineEdit::textEdited, this, &Form1::noteTeacherEdit);
    connect(titol, &QLineEdit::textEdited, this, &Form1::noteTeacherEdit);
    connect(Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);
    connect(codi, &QLineEdit::textChanged, this, &Form1::codi_Change);
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &Form1::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &Form1::Command6_Click);
    connect(Label4, &ClickLabel::clicked, this, &Form1::Label4_Click);
    connect(Picture3, &PictureBox::clicked, this, &Form1::Picture3_Click);
    connect(Picture4, &PictureBox::clicked, this, &Form1::Picture4_Click);
    connect(Picture4, &PictureBox::mouseMoved, this, &Form1::Picture4_MouseMove);
    connect(titol, &QLineEdit::textChanged, this, [this](const QString &typed) {
        // Text that came past the validator (a screen reader's edit) keeps what a line holds.
        if (!m_titleFromFile && !fitsExerciseLine(typed))
            titol->setText(cleanExerciseLine(typed));
    });
}

void Form1::watchKeys()
{
    // A key goes to whichever control has the keyboard, so a key held while the focus moves
    // goes up elsewhere than it went down: every control that can take the keyboard is watched.
    for (QWidget *control : findChildren<QWidget *>()) {
        if (control->focusPolicy() != Qt::NoFocus)
            control->installEventFilter(this);
    }
    // The window itself has the keys when no control does (after the last box locks).
    installEventFilter(this);
    // A release waits this long for the press of its repeat, which X11 sends with it.
    m_keyTimer = new QTimer(this);
    m_keyTimer->setSingleShot(true);
    m_keyTimer->setInterval(20);
    connect(m_keyTimer, &QTimer::timeout, this, [this] { keysWentUp(m_keys.settle(), 0); });
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // A key that a control did not use comes to the window again: it was seen there.
        if (watched == this && focusWidget() && focusWidget() != this)
            return false;
        return filterKey(watched, static_cast<QKeyEvent *>(event));
    case QEvent::FocusOut:
        // The peek's box loses the keyboard: the peek ends there, before another box has it.
        if (m_peekBox != 0 && watched == text(m_peekBox))
            endPeek();
        return false;
    default:
        return false;
    }
}

bool Form1::filterKey(QObject *watched, QKeyEvent *event)
{
    if (!AnswerBox::isPupilKey(event->key()))
        return false;
    const auto box = std::find(Text.begin(), Text.end(), watched);
    const int n = box == Text.end() ? 0 : int(box - Text.begin()) + 1;
    // Qt flags some repeats itself; those are never a press or a release.
    if (event->isAutoRepeat())
        return n != 0;
    const HeldKeys::Step step = m_keys.feed(
        event->key(),
        event->type() == QEvent::KeyPress ? HeldKeys::Type::Press : HeldKeys::Type::Release,
        event->timestamp());
    keysWentUp(step.released, n);
    if (step.pending)
        m_keyTimer->start();
    if (step.pressed && n != 0)
        Text_KeyDown(n, event->key());
    // Other controls keep their own use of these keys.
    return n != 0;
}

void Form1::keysWentUp(const QVector<int> &keys, int n)
{
    for (int key : keys)
        Text_KeyUp(n, key);
}

void Form1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Keys go to another window now: whatever was down here is up as far as the window knows.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        m_keyTimer->stop();
        keysWentUp(m_keys.settle(), 0);
        m_keys.clear();
    }
}

void Form1::Form_Load()
{
    Label2->setText({});
    m_practice.start(false);
    MMControl1->setNotify(false);
    MMControl1->setWait(true);
    MMControl1->setShareable(false);
    MMControl1->setDeviceType("WaveAudio");
}

void Form1::Command1_Click()
{
    // A new attempt hides the recording controls, so an unkept recording is settled first.
    if (!settleUnkeptTake())
        return;
    showRecordingControls(false);
    Label2->setText({});
    results.ended(AttemptEnd::Left, m_practice, isTeacherMode());
    m_practice.start(isTeacherMode());
    Picture5->hide();
    Label6->hide();
    Picture4_Click();
}

void Form1::Picture4_Click()
{
    // The picture is never shown: this runs only from Command1_Click, which has recorded the
    // attempt under way as left and begun a new one.
    carga();
    Picture3->hide();
}

void Form1::openAtStart(const QString &path)
{
    CMDialog1.answerNextShowing(path);
    Command1_Click();
}

void Form1::prepareFileDialog()
{
    CMDialog1.setCancelError(true);
    CMDialog1.setFilter(exerciseOpenFilter());
    CMDialog1.setFilterIndex(1);
}

void Form1::carga()
{
    for (int n = 1; n <= kSentences; ++n)
        wav(n)->show();
    openAllBoxes();
    setWindowTitle("Vuz uvureru");

    prepareFileDialog();
    // A cancel leaves the dialog's name as it was, so the last confirmed file is read again.
    const QString before = CMDialog1.fileName();
    bool chosen = CMDialog1.show(FileDialog::Mode::Open);
    if (chosen && isUnreadableName(CMDialog1.fileName())) {
        // Read as a cancel would, so that the exercise shown never turns empty.
        showMessage(unreadableNameMessage(CMDialog1.fileName()));
        CMDialog1.setFileName(before);
        chosen = false;
    }
    const QString path = exerciseToOpen(before, chosen);
    if (path != state().fitxer)
        dropSelectedSentence();

    // Lines that cannot be read are empty, so an exercise never mixes with the one before.
    const ExerciseRead read = readExercise(path);
    // The title as the file holds it, even from an odd file.
    m_titleFromFile = true;
    titol->setText(read.lines[0]);
    m_titleFromFile = false;
    const std::array<bool, kSentences> rows = m_practice.open(path, read.lines);
    for (int n = 1; n <= kSentences; ++n) {
        if (!rows[n - 1]) {
            text(n)->hide();
            wav(n)->hide();
        }
    }
    m_studio->markRecordings();
    results.opened(path, read.lines, isTeacherMode());
    // The pupil starts typing at once.
    focusOpenBox(0);
}

bool Form1::focusOpenBox(int after)
{
    for (int i = 1; i <= kSentences; ++i) {
        const int n = (after + i - 1) % kSentences + 1;
        if (n != after && !text(n)->isHidden() && text(n)->isEnabled()) {
            // Not a Tab: the caret stays where it was, with nothing selected.
            text(n)->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

void Form1::Text_Change(int n)
{
    const BoxChange change = m_practice.textChanged(n, text(n)->text());
    if (change.cleaned) {
        // Runs this handler again, nested, on what the box may hold.
        text(n)->setText(*change.cleaned);
        return;
    }
    if (change.clearMarks) {
        m_wordMarks[n - 1]->clear();
        describeBox(n, change.description);
    }
    if (change.lock) {
        setBoxLocked(n, true);
        results.locked(n);
        // The focus has gone on, away from the box: the pupil is told both.
        const int next = int(std::find(Text.begin(), Text.end(), focusWidget()) - Text.begin()) + 1;
        m_announcer->say(next <= kSentences ? Practice::lockedAndNextText(n, next)
                                            : change.description);
    }
}

void Form1::openAllBoxes()
{
    for (int n = 1; n <= kSentences; ++n) {
        // An empty box that is emptied again sees no change: its marks go here.
        m_wordMarks[n - 1]->clear();
        setBoxLocked(n, false);
    }
    for (int n = 1; n <= kSentences; ++n)
        text(n)->show();
    // Each clearing is a change of that box, so its answer check runs; empty never matches.
    for (int n = 1; n <= kSentences; ++n)
        text(n)->setText({});
}

void Form1::setBoxLocked(int n, bool locked)
{
    // Disabling the focused box would let Qt pass the focus along its tab chain; the pupil goes
    // on with the next sentence still to do, or, with none left, the keys go nowhere. The
    // window's focus widget counts even while another window is active.
    if (locked && focusWidget() == text(n) && !focusOpenBox(n))
        setFocus(Qt::OtherFocusReason);
    text(n)->setEnabled(!locked);
    describeBox(n, Practice::boxDescription(n, locked));
}

void Form1::describeBox(int n, const QString &said)
{
    if (!text(n)->isEnabled()) {
        text(n)->setAccessibleDescription(said);
        return;
    }
    // The teacher writes the sentence: the pupil's words would tell the teacher nothing.
    const QString what = isTeacherMode() ? Practice::teacherBoxText(n) : said;
    text(n)->setAccessibleDescription(what + QStringLiteral(". ") + Practice::boxKeysText());
}

void Form1::describeBoxes()
{
    // Only a box described for the other mode changes: the code box calls this at every key,
    // and a pupil's word check stays told.
    for (int n = 1; n <= kSentences; ++n) {
        const bool forTeacher = text(n)->accessibleDescription().startsWith(
            Practice::teacherBoxText(n) + QStringLiteral(". "));
        if (text(n)->isEnabled() && forTeacher != isTeacherMode())
            describeBox(n, Practice::boxDescription(n, false));
    }
}

void Form1::Text_MouseDown(int n)
{
    // One peek at a time: one under way elsewhere ends first, in its own box.
    endPeek();
    const std::optional<QString> shown = m_practice.press(n, text(n)->text(), isTeacherMode());
    if (!shown)
        return;
    m_peekBox = n;
    m_peekByKey = false;
    text(n)->setText(*shown);
}

void Form1::Text_MouseUp(int)
{
    // The release may land on another box: the peek ends in the box where it began.
    endPeek();
}

void Form1::endPeek()
{
    const int n = std::exchange(m_peekBox, 0);
    if (n != 0 && Practice::emptiesAfterPeek(isTeacherMode()))
        text(n)->setText({});
}

void Form1::Text_KeyDown(int n, int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        checkWords(n);
        break;
    case Qt::Key_F5:
        wav_Click(n);
        break;
    case Qt::Key_F6:
        listen(n, true);
        break;
    case Qt::Key_F2:
        Text_MouseDown(n);
        m_peekByKey = m_peekBox != 0;
        break;
    default:
        break;
    }
}

void Form1::Text_KeyUp(int, int key)
{
    // Wherever F2 went up, its peek ends where it began; a mouse peek begun since goes on.
    if (key == Qt::Key_F2 && m_peekByKey)
        endPeek();
}

void Form1::checkWords(int n)
{
    const WordCheck check = m_practice.checkWords(n, text(n)->text(), isTeacherMode());
    if (!check.done) {
        // An empty box, or text checked already: the box says why nothing was marked.
        if (!check.description.isEmpty()) {
            describeBox(n, check.description);
            m_announcer->say(check.description);
        }
        return;
    }
    results.wordsChecked(n, text(n)->text(), check.marks);
    QVector<TextRange> wrong;
    QVector<int> gaps;
    for (const WordMark &mark : check.marks) {
        if (mark.kind == WordMark::Kind::Missing)
            gaps << mark.start;
        else
            wrong << mark.range();
    }
    m_wordMarks[n - 1]->setMarks(wrong, {});
    m_wordMarks[n - 1]->setGaps(gaps);
    describeBox(n, check.description);
    m_announcer->say(check.marks.isEmpty() ? Practice::nothingToReviseText() : check.description);
}

void Form1::wav_Click(int n)
{
    listen(n, lent->isChecked());
    // The pupil goes on typing the sentence just heard, where the caret was; a Space would
    // otherwise play it again.
    if (!isTeacherMode() && !text(n)->isHidden() && text(n)->isEnabled())
        text(n)->setFocus(Qt::OtherFocusReason);
}

void Form1::listen(int n, bool slow)
{
    // Before any exercise is opened or saved there is no sound to name.
    if (!m_practice.mayListen(n))
        return;
    // The click closes the device, which would throw away a recording not kept yet.
    if (!settleUnkeptTake())
        return;
    const Listen listen = m_practice.listen(n, slow);
    static_cast<void>(MMControl1->setCommand("close"));
    MMControl1->setFileName(listen.path);
    // A name too short for its exercise's folder (see keepTake) never gets takes written into
    // the folder above.
    MMControl1->device()->setTakesInCache(!isBesideExercise(listen.path, state().fitxer));
    MMControl1->setTempo(listen.tempo);
    // A file that cannot be read opens as silence, and the listen is counted all the same: a
    // pupil has nothing to be told.
    static_cast<void>(MMControl1->setCommand("Open"));
    static_cast<void>(MMControl1->setCommand("prev"));
    static_cast<void>(MMControl1->setCommand("play"));
}

void Form1::Timer1_Timer()
{
    const Tick tick = m_practice.tick();
    if (tick.idle)
        return;
    Label2->setText(tick.gradeLine);
    if (tick.complete) {
        Label2->show();
        Label2->setText(tick.gradeLine);
        results.ended(AttemptEnd::Completed, m_practice, isTeacherMode());
        mensaje(tick);
    }
}

void Form1::mensaje(const Tick &tick)
{
    const bool appears = tick.showPanel && Picture3->isHidden();
    Label5->setFocusPolicy(Qt::TabFocus);
    if (tick.showPanel)
        Picture3->show();
    Label5->setText(tick.feedback);
    showHelpReport();
    // The last lock left the keys nowhere: they go to the feedback sentence, with the grade as
    // its description; the report and "Text" follow on Tab. The grade and the sentence are
    // told together, since the focus speech and a notification may cut each other short.
    if (Label5->accessibleDescription() != tick.gradeLine)
        Label5->setAccessibleDescription(tick.gradeLine);
    if (!appears)
        return;
    if (!focusWidget() || focusWidget() == this)
        Label5->setFocus(Qt::OtherFocusReason);
    m_announcer->say(tick.gradeLine + QStringLiteral(". ") + tick.feedback.trimmed());
}

void Form1::showHelpReport()
{
    const Practice::HelpTable table = m_practice.helpTable();
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"1\"><tr><th "
                                  "align=\"left\">Ajudes per frase</th>");
    for (int n : table.sentences)
        html += QStringLiteral("<th align=\"right\">&nbsp;%1</th>").arg(n);
    html += QStringLiteral("</tr>");
    for (qsizetype row = 0; row < table.kinds.size(); ++row) {
        html += QStringLiteral("<tr><td>%1</td>").arg(table.kinds[row]);
        for (int count : table.counts[row])
            html += QStringLiteral("<td align=\"right\">%1</td>").arg(count);
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    // The tick asks for the report every 200 ms once the exercise is done; it changes only
    // when the pupil takes another help.
    if (html == informe->text())
        return;
    // Rich text from the first report on: set at start-up, the empty label would have its
    // text document made when the window is first shown.
    informe->setTextFormat(Qt::RichText);
    informe->setText(html);
    informe->adjustSize();
    // Read by its text, the table; the description says the same sentence by sentence.
    informe->setAccessibleDescription(m_practice.helpReport());
}

} // namespace pruvel
