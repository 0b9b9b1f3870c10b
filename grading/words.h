// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>
#include <QVector>

namespace pruvel
{

// A stretch of a text, in UTF-16 code units, as QString counts them.
struct TextRange {
    int start = 0;
    int length = 0;

    int end() const { return start + length; }
    friend bool operator==(const TextRange &a, const TextRange &b)
    {
        return a.start == b.start && a.length == b.length;
    }
    friend bool operator!=(const TextRange &a, const TextRange &b) { return !(a == b); }
};

enum class TokenKind {
    Word,        // letters and digits, with what binds them (see tokenize)
    Punctuation, // one mark or symbol (one code point and its combining marks)
    Blank,       // a run of white space, kept whole so that "  " differs from " "
};

struct Token {
    TokenKind kind = TokenKind::Word;
    int start = 0;
    int length = 0;

    TextRange range() const { return {start, length}; }
    QStringView in(QStringView text) const { return text.mid(start, length); }
};

// Splits Catalan text into tokens that cover it whole, in order, with nothing left out:
// joining the tokens' texts gives the text back.
//
// A word is a run of letters, digits and combining marks. Inside a word (with a letter or
// digit on both sides) these characters bind instead of splitting it:
//  - the apostrophe, straight ' or curly ’ (and the modifier letter ʼ): "l'àvia", "m'ho";
//  - the hyphen (- and the Unicode hyphens): "dóna-m'ho", "porta-te'l", "vint-i-un";
//  - the middle dot · and the dots that look like it (‧ ∙ ⋅): "col·legi";
//  - a full stop between two l of the same case, the usual way of typing the middle dot
//    without it ("col.legi", "COL.LEGI"): it is one (misspelt) word to mark, not two words
//    and a stop. "vol.Llavors" stays three tokens;
//  - a full stop or comma between digits: "2,4", "1.000".
// Anything else that is not a blank is punctuation, one token per mark, so "..." is three.
QVector<Token> tokenize(QStringView text);

// Only the word tokens.
QVector<Token> words(QStringView text);

} // namespace pruvel
