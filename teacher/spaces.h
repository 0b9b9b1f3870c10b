// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>
#include <QVector>

#include "words.h"

namespace pruvel
{

// Blanks in a sentence that a pupil would hardly type back, so that the sentence could
// never be matched.
struct SpaceMark {
    enum class Kind {
        Leading,  // blanks before the first character
        Trailing, // blanks after the last one
        Doubled,  // two or more blanks in a row between words
        Unusual,  // one blank that is not the space bar's (a tab, a no-break space)
    };
    Kind kind = Kind::Doubled;
    int start = 0;
    int length = 0;

    friend bool operator==(const SpaceMark &a, const SpaceMark &b)
    {
        return a.kind == b.kind && a.start == b.start && a.length == b.length;
    }
};

// Every such run of blanks in the text, in order; a text of blanks only is one Leading run.
QVector<SpaceMark> spaceMarks(QStringView text);

// Characters that a school keyboard gives with no single key, but that word processors put in
// for the plain ones as one types (’ ‘ “ ” for the straight quotes, – — for the hyphen, … for
// three full stops), and the invisible soft hyphen: a pupil types the plain ones, so the
// sentence would never be matched. Each run of them is one range. The guillemets « » are
// not among them: Catalan keyboards have them.
QVector<TextRange> hardToTypeCharacters(QStringView text);

// Whether the text starts or ends with a blank.
bool hasEndSpace(QStringView text);

// The status line after saving sentences of which some start or end with a blank, naming
// them by their numbers from 1 ("La frase 3 té un espai al començament o al final.");
// empty when none does.
QString endSpacesStatus(const QStringList &sentences);

} // namespace pruvel
