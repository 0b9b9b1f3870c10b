// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "words.h"

#include <QString>
#include <QStringView>
#include <QVector>

namespace pruvel
{

// A place in the pupil's text that needs revising. It says where, never what the sentence
// has there.
struct WordMark {
    enum class Kind {
        Wrong,   // a token of the pupil's that stands where the sentence has a different one
        Extra,   // a token of the pupil's that the sentence does not have
        Missing, // something of the sentence is missing here: length is 0, start is the place
    };
    Kind kind = Kind::Wrong;
    int start = 0;
    int length = 0;

    TextRange range() const { return {start, length}; }
    friend bool operator==(const WordMark &a, const WordMark &b)
    {
        return a.kind == b.kind && a.start == b.start && a.length == b.length;
    }
};

// Compares the pupil's answer with the sentence token by token, exactly (case, accents,
// apostrophes and blanks count), along a shortest edit between the two token lists. Marks
// come in text order. A blank that is only left over from an extra word is not marked on
// its own; a stretch where only blanks differ is (a doubled space, a space too many or too
// few). Several sentence tokens missing at one place make one Missing mark.
// No marks exactly when the answer is the sentence (an empty sentence still locks nothing:
// see answerMatches).
QVector<WordMark> compareWords(QStringView sentence, QStringView answer);

// What a box's description says about its marks: "1 paraula per revisar",
// "2 paraules per revisar"; empty for none.
QString wordsToReviseText(int marks);

} // namespace pruvel
