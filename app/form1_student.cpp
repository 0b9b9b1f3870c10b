// Start-up, opening an exercise, answering, listening and grading.
#include "form1.h"

#include "exercisefile.h"
#include "fileerror.h"
#include "mmcontrol.h"
#include "soundname.h"
#include "widgets.h"

#include <QAccessible>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

namespace pruvel
{

void Form1::connectHandlers()
{
    for (int n = 1; n <= 10; ++n) {
        connect(text(n), &QLineEdit::textChanged, this, [this, n] { Text_Change(n); });
        connect(text(n), &AnswerBox::mouseDown, this, [this, n] { Text_MouseDown(n); });
        connect(text(n), &AnswerBox::mouseUp, this, [this, n] { Text_MouseUp(n); });
        connect(text(n), &AnswerBox::keyDown, this, [this, n](int key) { Text_KeyDown(n, key); });
        connect(text(n), &AnswerBox::keyUp, this, [this, n](int key) { Text_KeyUp(n, key); });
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
    m_practice.start(isTeacherMode());
    Picture5->hide();
    Label6->hide();
    Picture4_Click();
}

void Form1::Picture4_Click()
{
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
    CMDialog1.setFilter("Pruvels (*.pvl)|*.pvl");
    CMDialog1.setFilterIndex(1);
}

void Form1::carga()
{
    for (int n = 1; n <= 10; ++n)
        wav(n)->show();
    openAllBoxes();
    setWindowTitle("Vuz uvureru");

    prepareFileDialog();
    // A cancel leaves the dialog's name as it was, so the last confirmed file is read again.
    CMDialog1.show(FileDialog::Mode::Open);
    QString path = CMDialog1.fileName();
    if (isUnreadableName(path)) {
        // Read as a cancel would, so that the exercise shown never turns empty.
        showMessage(unreadableNameMessage(path));
        path = state().fitxer;
        CMDialog1.setFileName(path);
    }
    if (path != state().fitxer)
        dropSelectedSentence();

    // Lines that cannot be read are empty, so an exercise never mixes with the one before.
    const ExerciseRead read = readExercise(path);
    titol->setText(read.lines[0]);
    const std::array<bool, kSentences> rows = m_practice.open(path, read.lines);
    for (int n = 1; n <= 10; ++n) {
        if (!rows[n - 1]) {
            text(n)->hide();
            wav(n)->hide();
        }
    }
    markRecordings();
}

void Form1::Text_Change(int n)
{
    const BoxChange change = m_practice.textChanged(n, text(n)->text());
    if (change.clearMarks) {
        m_wordMarks[n - 1]->clear();
        text(n)->setAccessibleDescription(change.description);
    }
    if (change.lock)
        setBoxLocked(n, true);
}

void Form1::openAllBoxes()
{
    for (int n = 1; n <= 10; ++n) {
        // An empty box that is emptied again sees no change: its marks go here.
        m_wordMarks[n - 1]->clear();
        setBoxLocked(n, false);
    }
    for (int n = 1; n <= 10; ++n)
        text(n)->show();
    // Each clearing is a change of that box, so its answer check runs; empty never matches.
    for (int n = 1; n <= 10; ++n)
        text(n)->setText({});
}

void Form1::setBoxLocked(int n, bool locked)
{
    // Disabling the focused box would pass the focus, and the next keys, to the following
    // box; keys typed after the lock must go nowhere. The window's focus widget counts even
    // while another window is active.
    if (locked && focusWidget() == text(n))
        setFocus(Qt::OtherFocusReason);
    text(n)->setEnabled(!locked);
    text(n)->setAccessibleDescription(Practice::boxDescription(n, locked));
    if (locked) {
        // Screen readers are told that the box is right, though the focus goes nowhere.
        QAccessibleEvent event(text(n), QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void Form1::Text_MouseDown(int n)
{
    text(n)->setText(m_practice.peek(n));
}

void Form1::Text_MouseUp(int n)
{
    if (Practice::emptiesAfterPeek(isTeacherMode()))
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
        break;
    default:
        break;
    }
}

void Form1::Text_KeyUp(int n, int key)
{
    if (key == Qt::Key_F2)
        Text_MouseUp(n);
}

void Form1::checkWords(int n)
{
    const WordCheck check = m_practice.checkWords(n, text(n)->text(), isTeacherMode());
    if (!check.done)
        return;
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
    text(n)->setAccessibleDescription(check.description);
}

void Form1::wav_Click(int n)
{
    listen(n, lent->isChecked());
}

void Form1::listen(int n, bool slow)
{
    // Before any exercise is opened or saved there is no sound to name.
    if (m_practice.soundPath(n).isEmpty())
        return;
    // The click closes the device, which would throw away a recording not kept yet.
    if (!settleUnkeptTake())
        return;
    const Listen listen = m_practice.listen(n, slow);
    MMControl1->setCommand("close");
    MMControl1->setFileName(listen.path);
    // A name too short for its exercise's folder (see keepTake) never gets takes written into
    // the folder above.
    MMControl1->device()->setTakesInCache(!isBesideExercise(listen.path, state().fitxer));
    MMControl1->setTempo(listen.tempo);
    MMControl1->setCommand("Open");
    MMControl1->setCommand("prev");
    MMControl1->setCommand("play");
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
        mensaje(tick);
    }
}

void Form1::mensaje(const Tick &tick)
{
    if (tick.showPanel)
        Picture3->show();
    Label5->setText(tick.feedback);
    showHelpReport();
}

void Form1::showHelpReport()
{
    static const char *const rows[] = {"Escoltes", "A poc a poc", "Mirades", "Revisions"};
    static const std::array<int SentenceHelps::*, 4> counts{
        &SentenceHelps::listens, &SentenceHelps::slowListens, &SentenceHelps::peeks,
        &SentenceHelps::wordChecks};
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"1\"><tr><th "
                                  "align=\"left\">Ajudes per frase</th>");
    for (int n = 1; n <= 10; ++n) {
        if (!state().frase[n - 1].isEmpty())
            html += QStringLiteral("<th align=\"right\">&nbsp;%1</th>").arg(n);
    }
    html += QStringLiteral("</tr>");
    for (size_t row = 0; row < counts.size(); ++row) {
        html += QStringLiteral("<tr><td>%1</td>").arg(QString::fromUtf8(rows[row]));
        for (int n = 1; n <= 10; ++n) {
            if (!state().frase[n - 1].isEmpty())
                html += QStringLiteral("<td align=\"right\">%1</td>")
                            .arg(m_practice.helps(n).*counts[row]);
        }
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    // The tick asks for the report every 200 ms once the exercise is done; it changes only
    // when the pupil takes another help.
    if (html == informe->text())
        return;
    informe->setText(html);
    informe->adjustSize();
    informe->setAccessibleDescription(m_practice.helpReport());
}

} // namespace pruvel
