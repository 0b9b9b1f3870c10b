// SPDX-License-Identifier: GPL-3.0-or-later
#include "words.h"

namespace pruvel
{

namespace
{

// One code point of the text at i, and how many UTF-16 units it takes.
struct CodePoint {
    char32_t value = 0;
    int size = 0;
};

CodePoint codePointAt(QStringView text, int i)
{
    if (i < 0 || i >= text.size())
        return {};
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text[i + 1]), 2};
    return {c.unicode(), 1};
}

bool isWordCore(char32_t c)
{
    return QChar::isLetterOrNumber(c);
}

bool isMark(char32_t c)
{
    const auto cat = QChar::category(c);
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
           cat == QChar::Mark_Enclosing;
}

bool isApostrophe(char32_t c)
{
    return c == u'\'' || c == u'\u2019' || c == u'\u02BC';
}

bool isHyphen(char32_t c)
{
    return c == u'-' || c == u'\u2010' || c == u'\u2011';
}

bool isMiddleDot(char32_t c)
{
    return c == u'\u00B7' || c == u'\u2027' || c == u'\u2219' || c == u'\u22C5';
}

// Whether the joiner at i (between a word that ends at i and what follows) stays inside
// the word. `before` is the last letter or digit of the word so far.
bool bindsInsideWord(char32_t joiner, char32_t before, char32_t after)
{
    if (!isWordCore(after))
        return false;
    if (isApostrophe(joiner) || isHyphen(joiner) || isMiddleDot(joiner))
        return true;
    if (joiner == u'.' && ((before == u'l' && after == u'l') || (before == u'L' && after == u'L')))
        return true;
    if ((joiner == u'.' || joiner == u',') && QChar::isDigit(before) && QChar::isDigit(after))
        return true;
    return false;
}

} // namespace

QVector<Token> tokenize(QStringView text)
{
    QVector<Token> tokens;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        const CodePoint first = codePointAt(text, i);
        const int start = i;
        i += first.size;
        if (QChar::isSpace(first.value)) {
            while (i < n) {
                const CodePoint c = codePointAt(text, i);
                if (!QChar::isSpace(c.value))
                    break;
                i += c.size;
            }
            tokens.append({TokenKind::Blank, start, i - start});
        } else if (isWordCore(first.value)) {
            char32_t last = first.value;
            while (i < n) {
                const CodePoint c = codePointAt(text, i);
                if (isWordCore(c.value)) {
                    last = c.value;
                    i += c.size;
                } else if (isMark(c.value)) {
                    i += c.size;
                } else {
                    const CodePoint next = codePointAt(text, i + c.size);
                    if (!bindsInsideWord(c.value, last, next.value))
                        break;
                    last = next.value;
                    i += c.size + next.size;
                }
            }
            tokens.append({TokenKind::Word, start, i - start});
        } else {
            // A mark or symbol keeps the combining marks that follow it, so that no token
            // starts with a mark.
            while (i < n) {
                const CodePoint c = codePointAt(text, i);
                if (!isMark(c.value))
                    break;
                i += c.size;
            }
            tokens.append({TokenKind::Punctuation, start, i - start});
        }
    }
    return tokens;
}

QVector<Token> words(QStringView text)
{
    QVector<Token> result;
    for (const Token &t : tokenize(text)) {
        if (t.kind == TokenKind::Word)
            result.append(t);
    }
    return result;
}

} // namespace pruvel
