// SPDX-License-Identifier: GPL-3.0-or-later
// Teacher mode, saving an exercise and keeping or deleting a sentence's recording.
#include "announcer.h"
#include "form1.h"

#include "exercisefile.h"
#include "fileerror.h"
#include "mmcontrol.h"
#include "package.h"
#include "regularfile.h"
#include "soundname.h"
#include "spaces.h"
#include "studio.h"
#include "teacher.h"
#include "widgets.h"

#include <QCloseEvent>
#include <QFile>

namespace pruvel
{

bool Form1::isTeacherMode() const
{
    return isAccessCode(codi->text());
}

void Form1::showRecordingControls(bool visible)
{
    MMControl1->setVisible(visible);
    hideFromScreenReaders(Label4, !visible);
    Command4->setVisible(visible);
    Command3->setVisible(visible);
    m_studio->setVisible(visible);
    showResultsControls(visible);
    showVoiceControls(visible);
    // The transport buttons lie over the right of the title box: its text keeps to the part
    // left uncovered, so the whole title stays readable while they show.
    const int covered = visible ? titol->mapTo(this, QPoint(titol->width(), 0)).x() -
                                      MMControl1->x() + titol->height() / 4
                                : 0;
    titol->setTextMargins(0, 0, qMax(0, covered), 0);
}

void Form1::codi_Change()
{
    m_teacherMarks->setActive(isTeacherMode());
    describeBoxes();
    if (!isTeacherMode())
        return;
    m_practice.enterTeacherMode();
    showRecordingControls(true);
    openAllBoxes();
    for (int n = 1; n <= kSentences; ++n)
        wav(n)->show();
    m_studio->markRecordings();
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
    showPackageName();
    prepareFileDialog();
    CMDialog1.setFilter(exerciseSaveFilter());
    const QString before = CMDialog1.fileName();
    if (CMDialog1.show(FileDialog::Mode::Save)) {
        const QString path = CMDialog1.fileName();
        ExerciseLines lines;
        lines[0] = titol->text();
        for (int n = 1; n <= kSentences; ++n)
            lines[n] = text(n)->text();
        // Saving under another name makes that exercise the current one, which drops the
        // selected sentence and with it a recording not kept yet.
        const bool otherExercise = m_packages.exerciseFor(path) != state().fitxer;
        const QString question = emptiedQuestion(path, lines);
        QString reason;
        bool trashed = false;
        QString savedAs;
        // Not saved when the teacher goes back to an unkept recording, or keeps the
        // sentences: entering teacher mode empties the boxes, and a teacher who meant to
        // correct only the title or one sentence keeps the others.
        // The earlier file goes to the trash once the new one is written; where no trash
        // would take it, it is replaced for good only if the teacher says so.
        const bool goBack =
            (otherExercise && !settleUnkeptTake()) ||
            (!question.isEmpty() &&
             ask(question, {saveAnywayAnswer(), cancelAnswer()}) != saveAnywayAnswer()) ||
            (mayBeReplaced(path) && !trashAvailable(path) && !deleteForGood());
        if (!goBack)
            savedAs = saveExerciseTo(path, lines, &reason, &trashed);
        if (!savedAs.isEmpty()) {
            // Only a file that was really written becomes the current exercise, so that
            // later recordings never land beside a file that does not exist.
            if (otherExercise)
                dropSelectedSentence();
            m_practice.saved(savedAs);
            m_studio->markRecordings();
            // Saved as typed; a blank at either end is the teacher's to decide on.
            QStringList status;
            if (trashed)
                status << earlierVersionTrashedStatus();
            const QString spaces = endSpacesStatus(QStringList(lines.begin() + 1, lines.end()));
            if (!spaces.isEmpty())
                status << spaces;
            m_studio->tell(status.isEmpty() ? RecordingFacts::Event::None
                                            : RecordingFacts::Event::Message,
                           status.join(QLatin1Char(' ')));
        } else if (!goBack) {
            showMessage(saveFailedMessage(path, reason));
        }
        // A later cancelled opening reads the dialog's name: never a file that was not saved.
        if (savedAs.isEmpty())
            CMDialog1.setFileName(before);
    }
    codi->setText({});
}

QString Form1::emptiedQuestion(const QString &path, const ExerciseLines &lines)
{
    const ExerciseLines onDisk = PackageWorkspace::readTarget(path).lines;
    QList<int> emptied;
    for (int n = 1; n <= kSentences; ++n) {
        if (!onDisk[n].isEmpty() && lines[n].isEmpty())
            emptied << n;
    }
    if (emptied.isEmpty())
        return {};
    return holdsSentences(lines) ? emptiedSentencesQuestion(emptied) : emptySaveQuestion(path);
}

void Form1::Command4_Click()
{
    keepTake();
}

bool Form1::keepTake()
{
    const QString target = MMControl1->fileName();
    // No sentence selected since the exercise changed: nothing to keep.
    if (target.isEmpty())
        return !MMControl1->device()->hasUnsavedTake();
    if (!isBesideExercise(target, state().fitxer)) {
        showMessage(shortNameMessage(state().fitxer));
        return false;
    }
    // A take whose file vanished (its folder removed, or another program took it for a
    // leftover) is told as lost before the recording it would replace is touched.
    if (MMControl1->device()->takeLost()) {
        MMControl1->setCommand("close");
        m_studio->tell(RecordingFacts::Event::KeepFailed, takeLostReason());
        showMessage(recordingNotSavedMessage(target, takeLostReason()));
        return false;
    }
    // The recording that a new take replaces goes to the trash, and comes back if the take
    // cannot be kept.
    const bool take = MMControl1->device()->hasUnsavedTake();
    const QString trashed = take ? moveToTrash(target) : QString();
    if (take && trashed.isEmpty() && mayBeReplaced(target) && !deleteForGood())
        return false;
    if (!MMControl1->setCommand("Save")) {
        if (!trashed.isEmpty())
            takeBackFromTrash(trashed, target);
        const QString reason = MMControl1->errorString();
        m_studio->tell(RecordingFacts::Event::KeepFailed, reason);
        showMessage(recordingNotSavedMessage(target, reason));
        return false;
    }
    if (take) {
        double seconds = -1;
        const RecordingFacts::Event kept = m_studio->levelKeptTake(target, &seconds);
        m_studio->markRecordings();
        m_studio->tell(kept, {}, seconds);
    }
    return true;
}

bool Form1::settleUnkeptTake()
{
    if (!MMControl1->device()->hasUnsavedTake())
        return true;
    const QString answer =
        ask(unkeptTakeQuestion(sentenceOfSoundPath(state().fitxer, MMControl1->fileName())),
            {keepTakeAnswer(), discardTakeAnswer(), cancelAnswer()});
    if (answer == discardTakeAnswer()) {
        MMControl1->setCommand("close");
        return true;
    }
    return answer == keepTakeAnswer() && keepTake();
}

bool Form1::deleteForGood()
{
    return ask(deleteForGoodQuestion(), {deleteForGoodAnswer(), cancelAnswer()}) ==
           deleteForGoodAnswer();
}

void Form1::dropSelectedSentence()
{
    m_practice.dropSelectedSentence();
    MMControl1->setCommand("close");
    MMControl1->setFileName({});
}

void Form1::Command3_Click()
{
    MMControl1->setCommand("close");
    // Only ever a sentence's sound file: never the exercise or anything else.
    if (!isSentenceSoundPath(state().fitxerwav))
        return;
    if (!isBesideExercise(state().fitxerwav, state().fitxer)) {
        showMessage(shortNameMessage(state().fitxer));
        return;
    }
    const RecordingFacts::Event done =
        m_studio->discardRecording(state().fitxerwav, [this] { return deleteForGood(); });
    m_studio->markRecordings();
    m_studio->tell(done);
}

void Form1::closeEvent(QCloseEvent *event)
{
    const QString question =
        closeQuestion(m_practice.hasUnsavedEdits(), MMControl1->device()->hasUnsavedTake(),
                      m_packages.hasUnsavedRecordings());
    if (!question.isEmpty() && ask(question, {leaveAnswer(), stayAnswer()}) != leaveAnswer()) {
        event->ignore();
        return;
    }
    MMControl1->setCommand("close");
    results.ended(AttemptEnd::Left, m_practice, isTeacherMode());
    event->accept();
}

void Form1::Label4_Click()
{
    showRecordingControls(false);
}

} // namespace pruvel
