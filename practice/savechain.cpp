// SPDX-License-Identifier: GPL-3.0-or-later
#include "savechain.h"

namespace pruvel
{

SaveChain::SaveChain(const SaveFacts &facts) : m_facts(facts)
{
    // The first step is settled at once from the facts, so next() names the first question, or
    // Write, before any answer is given.
    m_next = askFrom(SaveStep::SettleTake);
}

// The checks lean on SaveStep's declared order: `step <=` skips every question before `step`, so
// passing the step after an answered one asks only what comes later.
SaveStep SaveChain::askFrom(SaveStep step) const
{
    // A take held for the current exercise stays selected when the same file is saved again.
    if (step <= SaveStep::SettleTake && m_facts.otherExercise && m_facts.unkeptTake)
        return SaveStep::SettleTake;
    if (step <= SaveStep::AskEmptied && m_facts.emptiesSentences)
        return SaveStep::AskEmptied;
    if (step <= SaveStep::AskDeleteForGood && m_facts.replacesWithoutTrash)
        return SaveStep::AskDeleteForGood;
    return SaveStep::Write;
}

void SaveChain::done(bool goOn)
{
    switch (m_next) {
    case SaveStep::AskDeleteForGood:
        // Stored before the shared path so the write knows not to trash; a no also clears it, and
        // the chain then restores the name.
        m_forGood = goOn;
        [[fallthrough]];
    case SaveStep::SettleTake:
    case SaveStep::AskEmptied:
        // Example: AskEmptied answered yes calls askFrom(AskDeleteForGood), which gives
        // AskDeleteForGood or Write; any no goes to RestoreName.
        m_next = goOn ? askFrom(SaveStep(int(m_next) + 1)) : SaveStep::RestoreName;
        break;
    case SaveStep::Write:
        if (!goOn)
            m_next = SaveStep::TellFailure;
        else
            m_next = m_facts.otherExercise ? SaveStep::DropSelectedSentence : SaveStep::Adopt;
        break;
    case SaveStep::DropSelectedSentence:
        m_next = SaveStep::Adopt;
        break;
    case SaveStep::TellFailure:
        m_next = SaveStep::RestoreName;
        break;
    case SaveStep::Adopt:
    // Final steps lead to Done, and done() on Done stays there.
    case SaveStep::RestoreName:
    case SaveStep::Done:
        m_next = SaveStep::Done;
        break;
    }
}

// Otherwise it is handled as done(false), which at Write means a failed write and leads to
// TellFailure.
void SaveChain::trashRefused()
{
    // A write that replaces for good trashes nothing, so nothing could refuse it.
    if (m_next == SaveStep::Write && !m_forGood)
        m_next = SaveStep::AskDeleteForGood;
    else
        done(false);
}

QList<int> emptiedSentences(const ExerciseLines &onDisk, const ExerciseLines &lines)
{
    QList<int> emptied;
    for (int n = 1; n <= kSentences; ++n) {
        // Index 0 is skipped: sentence n sits at index n of both lines.
        if (!onDisk[n].isEmpty() && lines[n].isEmpty())
            emptied << n;
    }
    return emptied;
}

} // namespace pruvel
