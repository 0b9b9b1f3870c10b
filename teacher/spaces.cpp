// SPDX-License-Identifier: GPL-3.0-or-later
#include "spaces.h"

#include <QStringList>

namespace pruvel
{

QVector<SpaceMark> spaceMarks(QStringView text)
{
    QVector<SpaceMark> marks;
    const QVector<Token> tokens = tokenize(text);
    for (int i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        // The kind is chosen by position first: a blank token first in the text is Leading even
        // when it is also the last, then last means Trailing, then length. A single ordinary space
        // between words is not marked.
        if (t.kind != TokenKind::Blank)
            continue;
        SpaceMark::Kind kind;
        if (i == 0)
            kind = SpaceMark::Kind::Leading;
        else if (i == tokens.size() - 1)
            kind = SpaceMark::Kind::Trailing;
        else if (t.length > 1)
            kind = SpaceMark::Kind::Doubled;
        else if (text[t.start] != QLatin1Char(' '))
            kind = SpaceMark::Kind::Unusual;
        else
            continue;
        marks.append({kind, t.start, t.length});
    }
    return marks;
}

QVector<TextRange> hardToTypeCharacters(QStringView text)
{
    static const QString hard = QString::fromUtf8("’‘“”–—…") + QChar(0x00AD);
    QVector<TextRange> ranges;
    for (int i = 0; i < text.size(); ++i) {
        if (!hard.contains(text[i]))
            continue;
        // A character right after the previous range extends it, so "……" at positions 4 and 5
        // gives one range {4, 2}.
        if (!ranges.isEmpty() && ranges.last().end() == i)
            ++ranges.last().length;
        else
            ranges.append({i, 1});
    }
    return ranges;
}

bool hasEndSpace(QStringView text)
{
    // isSpace also counts tabs and no-break spaces; an empty text has no end space.
    return !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
}

QString endSpacesStatus(const QStringList &sentences)
{
    QStringList numbers;
    for (int i = 0; i < sentences.size(); ++i) {
        if (hasEndSpace(sentences[i]))
            numbers << QString::number(i + 1);
    }
    if (numbers.isEmpty())
        return {};
    if (numbers.size() == 1)
        return QStringLiteral("La frase %1 té un espai al començament o al final.")
            .arg(numbers.first());
    // Sentences 2, 5 and 7 give "Les frases 2, 5 i 7 tenen…": the last number is joined with "i",
    // the others with commas.
    const QString last = numbers.takeLast();
    return QStringLiteral("Les frases %1 i %2 tenen un espai al començament o al final.")
        .arg(numbers.join(QStringLiteral(", ")), last);
}

} // namespace pruvel
