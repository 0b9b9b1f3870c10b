// SPDX-License-Identifier: GPL-3.0-or-later
// Teacher mode, saving an exercise and keeping or deleting a sentence's recording.
#include "announcer.h"
#include "form1.h"

#include "exercisefile.h"
#include "fileerror.h"
#include "keeptake.h"
#include "mmcontrol.h"
#include "package.h"
#include "regularfile.h"
#include "savechain.h"
#include "soundname.h"
#include "spaces.h"
#include "studio.h"
#include "teacher.h"
#include "trash.h"
#include "widgets.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include <optional>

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
        // Entering teacher mode empties the boxes: a teacher who meant to correct only the
        // title or one sentence is asked before the others are saved empty.
        const QString question = emptiedQuestion(path, lines);
        SaveFacts facts;
        facts.otherExercise = m_packages.exerciseFor(path) != state().fitxer;
        facts.unkeptTake = MMControl1->device()->hasUnsavedTake();
        facts.emptiesSentences = !question.isEmpty();
        // The earlier file goes to the trash once the new one is written.
        facts.replacesWithoutTrash = mayBeReplaced(path) && !trashAvailable(path);
        // Set by the write step.
        std::optional<Result<PackageWorkspace::Saved>> saved;
        for (SaveChain chain(facts); chain.next() != SaveStep::Done;) {
            switch (chain.next()) {
            case SaveStep::SettleTake:
                chain.done(settleUnkeptTake());
                break;
            case SaveStep::AskEmptied:
                chain.done(ask(question, {saveAnywayAnswer(), cancelAnswer()}) ==
                           saveAnywayAnswer());
                break;
            case SaveStep::AskDeleteForGood:
                chain.done(deleteForGood());
                break;
            case SaveStep::Write:
                saved = saveExerciseTo(path, lines,
                                       chain.replacesForGood() ? EarlierVersion::Replace
                                                               : EarlierVersion::MoveToTrash);
                // The trash looked fit but refused the earlier file when it came to it: the
                // save replaced nothing, and asks as where no trash is to be had.
                if (!saved->ok() && saved->reason() == trashRefusedReason())
                    chain.trashRefused();
                else
                    chain.done(saved->ok());
                break;
            case SaveStep::DropSelectedSentence:
                dropSelectedSentence();
                chain.done();
                break;
            case SaveStep::Adopt:
                m_practice.saved(saved->value().exercise);
                m_studio->markRecordings();
                tellSaved(lines, saved->value().trashed);
                chain.done();
                break;
            case SaveStep::TellFailure:
                if (saved)
                    showMessage(saveFailedMessage(path, saved->reason()));
                chain.done();
                break;
            case SaveStep::RestoreName:
                // A later cancelled opening reads the dialog's name: never a file that was
                // not saved.
                CMDialog1.setFileName(before);
                chain.done();
                break;
            case SaveStep::Done:
                break;
            }
        }
    }
    codi->setText({});
}

void Form1::tellSaved(const ExerciseLines &lines, bool trashed)
{
    // Saved as typed; a blank at either end is the teacher's to decide on.
    QStringList status;
    if (trashed)
        status << earlierVersionTrashedStatus();
    const QString spaces = endSpacesStatus(QStringList(lines.begin() + 1, lines.end()));
    if (!spaces.isEmpty())
        status << spaces;
    m_studio->tell(status.isEmpty() ? RecordingFacts::Event::None : RecordingFacts::Event::Message,
                   status.join(QLatin1Char(' ')));
}

QString Form1::emptiedQuestion(const QString &path, const ExerciseLines &lines)
{
    const QList<int> emptied = emptiedSentences(PackageWorkspace::readTarget(path).lines, lines);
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
    WaveAudioDevice *device = MMControl1->device();
    // "oK" again while the take is being saved does nothing.
    if (device->saving())
        return false;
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
        static_cast<void>(MMControl1->setCommand("close"));
        m_studio->tell(RecordingFacts::Event::KeepFailed, takeLostReason());
        showMessage(recordingNotSavedMessage(target, takeLostReason()));
        return false;
    }
    // The recording that a new take replaces goes to the trash, and comes back if the take
    // cannot be kept. In an opened package's private copy it is simply replaced: that copy is
    // scratch, and the package on disk keeps it until the package is saved.
    const bool take = device->hasUnsavedTake();
    const bool scratch = isInPackageCopy(target);
    QString trashed;
    if (take && !scratch) {
        const Result<QString> moved = moveToTrash(target);
        if (!moved.ok() && mayBeReplaced(target) && !deleteForGood())
            return false;
        trashed = moved.value();
    }
    const auto failed = [&](const QString &reason) {
        if (!trashed.isEmpty())
            takeBackFromTrash(trashed, target);
        m_studio->tell(RecordingFacts::Event::KeepFailed, reason);
        showMessage(recordingNotSavedMessage(target, reason));
        return false;
    };
    if (!take) {
        const Outcome saved = MMControl1->setCommand("Save");
        return saved.ok() || failed(saved.reason());
    }
    // Trimmed, levelled and written off the window's thread; the window stays live meanwhile
    // (the status says "desant…", and the device takes no new recording).
    if (const Outcome started = device->saveLevelled(); !started.ok())
        return failed(started.reason());
    KeptTake kept;
    if (device->saving()) {
        QEventLoop wait;
        connect(device, &WaveAudioDevice::takeSaved, &wait,
                [&kept, &wait](const QString &, const KeptTake &result) {
                    kept = result;
                    wait.quit();
                });
        wait.exec();
        // The loop was ended from outside (the program is quitting): the save still ends here.
        device->finishSaving();
    } else {
        // Nothing was left to level (the take had no sound at all): kept as it was.
        kept.plan.silent = true;
    }
    if (!kept.outcome.ok())
        return failed(kept.outcome.reason());
    m_studio->markRecordings();
    m_studio->tell(kept.plan.silent ? RecordingFacts::Event::KeptSilent
                                    : RecordingFacts::Event::Kept,
                   {}, kept.rate > 0 ? double(kept.frames) / kept.rate : -1.0);
    return true;
}

bool Form1::isInPackageCopy(const QString &path) const
{
    const QString copy = m_packages.runFolder();
    return !copy.isEmpty() &&
           QFileInfo(path).absoluteFilePath().startsWith(copy + QLatin1Char('/'));
}

bool Form1::settleUnkeptTake()
{
    if (!MMControl1->device()->hasUnsavedTake())
        return true;
    const QString answer =
        ask(unkeptTakeQuestion(sentenceOfSoundPath(state().fitxer, MMControl1->fileName())),
            {keepTakeAnswer(), discardTakeAnswer(), cancelAnswer()});
    if (answer == discardTakeAnswer()) {
        static_cast<void>(MMControl1->setCommand("close"));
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
    static_cast<void>(MMControl1->setCommand("close"));
    MMControl1->setFileName({});
}

void Form1::Command3_Click()
{
    static_cast<void>(MMControl1->setCommand("close"));
    // Only ever a sentence's sound file: never the exercise or anything else.
    if (!isSentenceSoundPath(state().fitxerwav))
        return;
    if (!isBesideExercise(state().fitxerwav, state().fitxer)) {
        showMessage(shortNameMessage(state().fitxer));
        return;
    }
    const RecordingFacts::Event done = m_studio->discardRecording(
        state().fitxerwav, isInPackageCopy(state().fitxerwav), [this] { return deleteForGood(); });
    m_studio->markRecordings();
    m_studio->tell(done);
}

void Form1::closeEvent(QCloseEvent *event)
{
    // A take being kept is written in a moment: the window waits for it, and the status says
    // "desant…" meanwhile.
    if (MMControl1->device()->saving()) {
        event->ignore();
        return;
    }
    const QString question =
        closeQuestion(m_practice.hasUnsavedEdits(), MMControl1->device()->hasUnsavedTake(),
                      m_packages.hasUnsavedRecordings());
    if (!question.isEmpty() && ask(question, {leaveAnswer(), stayAnswer()}) != leaveAnswer()) {
        event->ignore();
        return;
    }
    static_cast<void>(MMControl1->setCommand("close"));
    results.ended(AttemptEnd::Left, m_practice, isTeacherMode());
    event->accept();
}

void Form1::Label4_Click()
{
    showRecordingControls(false);
}

} // namespace pruvel
