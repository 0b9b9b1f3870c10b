// Teacher mode, saving an exercise and keeping or deleting a sentence's recording.
#include "form1.h"

#include "exercisefile.h"
#include "mmcontrol.h"
#include "soundname.h"
#include "teacher.h"
#include "widgets.h"

#include <QCloseEvent>
#include <QFile>

namespace pruvel {

bool Form1::isTeacherMode() const
{
    return isAccessCode(codi->text());
}

void Form1::showRecordingControls(bool visible)
{
    MMControl1->setVisible(visible);
    Command4->setVisible(visible);
    Command3->setVisible(visible);
}

void Form1::codi_Change()
{
    m_teacherMarks->setActive(isTeacherMode());
    if (!isTeacherMode())
        return;
    m_authoring = true;
    showRecordingControls(true);
    openAllBoxes();
    for (int n = 1; n <= 10; ++n)
        wav(n)->show();
}

void Form1::Command2_Click()
{
    if (!isTeacherMode())
        return;
    guarda();
    showRecordingControls(true);
}

void Form1::guarda()
{
    setWindowTitle("Vuz uvureru");
    prepareFileDialog();
    const QString before = CMDialog1.fileName();
    if (CMDialog1.show(FileDialog::Mode::Save)) {
        const QString path = CMDialog1.fileName();
        ExerciseLines lines;
        lines[0] = titol->text();
        for (int n = 1; n <= 10; ++n)
            lines[n] = text(n)->text();
        QString reason;
        // Only a file that was really written becomes the current exercise, so that later
        // recordings never land beside a file that does not exist.
        if (writeExercise(path, lines, &reason)) {
            m_state.fitxer = path;
            m_unsavedEdits = false;
        } else {
            // A later cancelled opening reads the dialog's name: never the file that failed.
            CMDialog1.setFileName(before);
            showMessage(saveFailedMessage(path, reason));
        }
    }
    codi->setText({});
}

void Form1::Command4_Click()
{
    if (!MMControl1->setCommand("Save"))
        showMessage(recordingNotSavedMessage(MMControl1->fileName(), MMControl1->errorString()));
}

void Form1::Command3_Click()
{
    MMControl1->setCommand("close");
    // Only ever a sentence's sound file: never the exercise or anything else.
    if (isSentenceSoundPath(m_state.fitxerwav))
        QFile::remove(m_state.fitxerwav);
}

void Form1::noteTeacherEdit()
{
    if (m_authoring)
        m_unsavedEdits = true;
}

void Form1::closeEvent(QCloseEvent *event)
{
    const QString question =
        closeQuestion(m_unsavedEdits, MMControl1->device()->hasUnsavedTake());
    if (!question.isEmpty() && !confirmClose(question)) {
        event->ignore();
        return;
    }
    MMControl1->setCommand("close");
    event->accept();
}

void Form1::Label4_Click()
{
    showRecordingControls(false);
}

} // namespace pruvel
