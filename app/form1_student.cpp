// Start-up, opening an exercise, answering, listening and grading.
#include "form1.h"

#include "exercisefile.h"
#include "grading.h"
#include "mmcontrol.h"
#include "soundname.h"
#include "widgets.h"

#include <QLabel>
#include <QTimer>

namespace pruvel {

void Form1::connectHandlers()
{
    for (int n = 1; n <= 10; ++n) {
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
}

void Form1::Form_Load()
{
    Label2->setText({});
    m_state.resetCounters();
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
    m_state.resetCounters();
    Picture5->hide();
    Label6->hide();
    m_feedbackClosed = false;
    // A teacher who opens an exercise with the code still in its box goes on editing it.
    m_authoring = isTeacherMode();
    m_unsavedEdits = false;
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
    if (CMDialog1.fileName() != m_state.fitxer)
        dropSelectedSentence();
    m_state.fitxer = CMDialog1.fileName();

    // Lines that cannot be read are empty, so an exercise never mixes with the one before.
    const ExerciseRead read = readExercise(m_state.fitxer);
    titol->setText(read.lines[0]);
    for (int n = 1; n <= 10; ++n)
        m_state.frase[n - 1] = read.lines[n];

    for (int n = 1; n <= 10; ++n) {
        if (m_state.frase[n - 1].isEmpty()) {
            ++m_state.frases;
            text(n)->hide();
            wav(n)->hide();
        }
    }
    m_state.frases = 10 - m_state.frases;
    markRecordings();
}

void Form1::Text_Change(int n)
{
    if (!answerMatches(text(n)->text(), m_state.frase[n - 1]))
        return;
    setBoxLocked(n, true);
    ++m_state.encerts;
}

void Form1::openAllBoxes()
{
    for (int n = 1; n <= 10; ++n)
        setBoxLocked(n, false);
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
    text(n)->setAccessibleDescription(
        (locked ? QStringLiteral("Frase %1: correcta")
                : QStringLiteral("Escriu la frase %1 que has escoltat"))
            .arg(n));
}

void Form1::Text_MouseDown(int n)
{
    text(n)->setText(peekText(m_state.frase[n - 1]));
    ++m_state.ajudes;
}

void Form1::Text_MouseUp(int n)
{
    if (!isTeacherMode())
        text(n)->setText({});
}

void Form1::wav_Click(int n)
{
    // Before any exercise is opened or saved there is no sound to name.
    const QString path = sentenceSoundPath(m_state.fitxer, n);
    if (path.isEmpty())
        return;
    // The click closes the device, which would throw away a recording not kept yet.
    if (!settleUnkeptTake())
        return;
    ++m_state.ajudes;
    m_state.fitxerwav = path;
    MMControl1->setCommand("close");
    MMControl1->setFileName(m_state.fitxerwav);
    MMControl1->setCommand("Open");
    MMControl1->setCommand("prev");
    MMControl1->setCommand("play");
}

void Form1::Timer1_Timer()
{
    if (m_state.frases < 1)
        return;
    m_state.nota = grade(m_state.frases, m_state.ajudes, m_state.nota);
    Label2->setText(gradeText(m_state.nota));
    if (m_state.encerts == m_state.frases) {
        Label2->show();
        Label2->setText(gradeText(m_state.nota));
        mensaje();
    }
}

void Form1::mensaje()
{
    if (!m_feedbackClosed)
        Picture3->show();
    Label5->setText(feedbackSentence(m_state.nota));
}

} // namespace pruvel
