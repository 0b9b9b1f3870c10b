// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercisefile.h"

#include <QList>

namespace pruvel
{

// What the window knows once the blue arrow's dialog has confirmed a name.
struct SaveFacts {
    bool otherExercise = false;        // the name is not the current exercise's
    bool unkeptTake = false;           // a recording is held that is not kept yet
    bool emptiesSentences = false;     // sentences that the file holds would be saved empty
    bool replacesWithoutTrash = false; // a file is there, and no trash would take it
};

// One step of saving, in the order they come.
enum class SaveStep {
    SettleTake,           // ask whether to keep the unkept take; answer: go on
    AskEmptied,           // ask about the sentences saved empty; answer: save anyway
    AskDeleteForGood,     // ask before the file is replaced for good; answer: replace it
    Write,                // write the file; answer: it was written
    DropSelectedSentence, // the other exercise is current: no sentence is selected any more
    Adopt,                // the written file is the current exercise: show what became of it
    TellFailure,          // say why the file could not be written
    RestoreName,          // the dialog's name goes back to the one before: nothing was saved
    Done,
};

// The blue arrow's way from a confirmed name to the saved exercise: which question comes
// next, and what the window does after each answer. A teacher who declines any question goes
// back, and the dialog never keeps the name of a file that was not written (a later cancelled
// opening reads it). Only a file really written becomes the current exercise, so that later
// recordings never land beside a file that does not exist. Saving under another name makes
// that exercise the current one, which drops the selected sentence and with it a take not
// kept yet, so only then is the take settled first.
class SaveChain
{
  public:
    explicit SaveChain(const SaveFacts &facts);

    SaveStep next() const { return m_next; }
    // The step next() named was asked or done; `goOn` is the teacher's answer, or whether the
    // file was written. Steps that ask nothing ignore it.
    void done(bool goOn = true);
    // The write found the trash fit, but it refused the earlier file when it came to it:
    // nothing was replaced, and the teacher is asked as where no trash is to be had.
    void trashRefused();
    // The teacher said the earlier file may be replaced for good: the write does not trash it.
    bool replacesForGood() const { return m_forGood; }

  private:
    // The first question at or after `step` that the facts call for; else writing.
    SaveStep askFrom(SaveStep step) const;

    SaveFacts m_facts;
    SaveStep m_next = SaveStep::Done;
    bool m_forGood = false;
};

// The sentences (1..10) that `onDisk` holds and `lines` would save empty.
QList<int> emptiedSentences(const ExerciseLines &onDisk, const ExerciseLines &lines);

} // namespace pruvel
