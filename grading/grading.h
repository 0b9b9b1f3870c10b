// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace pruvel
{

// An answer is right only when it is the sentence character for character; an empty
// sentence matches nothing, not even an empty answer.
bool answerMatches(const QString &answer, const QString &sentence);

// What a box shows while the student holds the mouse on it: the sentence and one blank,
// one character too long to ever count as an answer.
QString peekText(const QString &sentence);

// The grade for `helps` helps on an exercise of `sentences` sentences. Help counts from
// 2n to 2n + 2 fall between the rules and keep the previous grade.
int grade(int sentences, int helps, int previousGrade);

// The grade line of the window: "La teva nota es: " and the grade.
QString gradeText(int grade);

// The closing feedback sentence for a grade.
QString feedbackSentence(int grade);

} // namespace pruvel
