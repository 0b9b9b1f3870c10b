// SPDX-License-Identifier: GPL-3.0-or-later
#include "grading.h"

#include <array>

namespace pruvel
{

bool answerMatches(const QString &answer, const QString &sentence)
{
    // The emptiness test comes first, so an empty answer never matches an empty sentence.
    return !sentence.isEmpty() && answer == sentence;
}

QString peekText(const QString &sentence)
{
    // The trailing space makes the peek one character longer than the sentence, so pasting it back
    // never passes answerMatches.
    return sentence + QLatin1Char(' ');
}

int grade(int sentences, int helps, int previousGrade)
{
    // Helps beyond 2n + margin lower the grade to the one given; later rules overwrite
    // earlier ones. 64-bit so that no help count can overflow the comparison.
    struct Rule {
        int margin;
        int grade;
    };
    static constexpr std::array<Rule, 10> rules{
        {{2, 9}, {4, 8}, {6, 7}, {8, 6}, {10, 5}, {13, 4}, {16, 3}, {19, 2}, {22, 1}, {25, 0}}};
    const qint64 base = 2 * qint64(sentences);
    const qint64 h = helps;
    // Help counts from 2n to 2n + 2 take neither the branch below nor any rule, so the caller's
    // grade stands.
    int result = previousGrade;
    if (h < base)
        result = 10;
    // For example, 5 sentences (base 10) and 15 helps exceed margins 2 and 4, giving 8; margin 6
    // would need more than 16.
    for (const Rule &rule : rules) {
        if (h > base + rule.margin)
            result = rule.grade;
    }
    return result;
}

QString gradeText(int grade)
{
    return QStringLiteral("La teva nota es: ") + QString::number(grade);
}

QString feedbackSentence(int grade)
{
    // Bands run from the lowest grade up: below 3, 3 to 5, 6 to 7, 8, then 9 or more.
    if (grade < 3)
        return QStringLiteral(
            " Sembla que no has estat massa atent, hauries de repetir el pruvel.");
    if (grade < 6)
        return QStringLiteral(
            " Repasa el pruvel i escriu a la teva llibreta les frases que tan costat més.");
    if (grade < 8)
        return QStringLiteral(" Hi ha paraules que et costen una mica, escriu-les a la teva "
                              "llibreta i comprova que coneixes bé el seu significat.");
    if (grade < 9)
        return QStringLiteral(
            "Està força bé, encara que ha hagut alguna frase que ta costat una mica.");
    return QStringLiteral("Molt bé ho has fet has gaire bé perfecte, segueix així.");
}

} // namespace pruvel
