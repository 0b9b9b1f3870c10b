// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercisefile.h"

#include <QString>

#include <array>

namespace pruvel
{

// What the window knows about the open exercise and the student's attempt.
struct ExerciseState {
    QString fitxer;    // path of the current exercise file
    QString fitxerwav; // sound file of the sentence whose listen button was pressed last
    std::array<QString, kSentences> frase; // frase[0] is sentence 1; empty means no sentence
    int frases = 0;                        // sentences in the exercise
    int ajudes = 0;                        // listens plus peeks
    int nota = 0;                          // grade 0..10
    int encerts = 0;                       // answers found correct

    // The counters start from zero at start-up and whenever a new attempt begins.
    void resetCounters()
    {
        frases = 0;
        ajudes = 0;
        nota = 0;
        encerts = 0;
    }
};

} // namespace pruvel
