// SPDX-License-Identifier: GPL-3.0-or-later
#include "wordcheck.h"

#include <algorithm>
#include <vector>

namespace pruvel
{

namespace
{

// Above this many table cells (about 16 MB) the middle that differs is not aligned token by
// token but marked as one stretch, so that a pasted book cannot exhaust memory.
constexpr qint64 kMaxCells = qint64(1) << 22;

enum class Op { Match, Substitute, Insert, Delete };

struct Step {
    Op op;
    int answerToken;   // -1 for Delete
    int sentenceToken; // -1 for Insert
};

struct Side {
    QStringView text;
    QVector<Token> tokens;

    QStringView at(int i) const { return tokens[i].in(text); }
};

bool same(const Side &a, int i, const Side &b, int j)
{
    return a.tokens[i].kind == b.tokens[j].kind && a.at(i) == b.at(j);
}

// A shortest edit of tokens [aFirst, aLast) of the answer into [sFirst, sLast) of the
// sentence. A token may only be replaced by one of its own kind (a word by a word, a blank
// by a blank); where edits tie, a match comes first, then a replacement, then a missing
// token, so a Missing mark stands before what the pupil wrote instead.
void alignMiddle(const Side &a, int aFirst, int aLast, const Side &s, int sFirst, int sLast,
                 std::vector<Step> &steps)
{
    const int n = aLast - aFirst;
    const int m = sLast - sFirst;
    if (qint64(n + 1) * (m + 1) > kMaxCells) {
        for (int j = sFirst; j < sLast; ++j)
            steps.push_back({Op::Delete, -1, j});
        for (int i = aFirst; i < aLast; ++i)
            steps.push_back({Op::Insert, i, -1});
        return;
    }
    // cost[i][j]: edits from answer tokens i.. to sentence tokens j.. of the middle.
    const int w = m + 1;
    std::vector<int> cost(size_t(n + 1) * size_t(w));
    auto at = [&](int i, int j) -> int & { return cost[size_t(i) * size_t(w) + size_t(j)]; };
    for (int i = n; i >= 0; --i) {
        for (int j = m; j >= 0; --j) {
            if (i == n) {
                at(i, j) = m - j;
            } else if (j == m) {
                at(i, j) = n - i;
            } else {
                const int ai = aFirst + i;
                const int sj = sFirst + j;
                int best = 1 + std::min(at(i + 1, j), at(i, j + 1));
                if (same(a, ai, s, sj))
                    best = std::min(best, at(i + 1, j + 1));
                else if (a.tokens[ai].kind == s.tokens[sj].kind)
                    best = std::min(best, 1 + at(i + 1, j + 1));
                at(i, j) = best;
            }
        }
    }
    int i = 0;
    int j = 0;
    while (i < n || j < m) {
        const int ai = aFirst + i;
        const int sj = sFirst + j;
        const int here = at(i, j);
        if (i < n && j < m) {
            if (same(a, ai, s, sj) && at(i + 1, j + 1) == here) {
                steps.push_back({Op::Match, ai, sj});
                ++i, ++j;
                continue;
            }
            if (a.tokens[ai].kind == s.tokens[sj].kind && 1 + at(i + 1, j + 1) == here) {
                steps.push_back({Op::Substitute, ai, sj});
                ++i, ++j;
                continue;
            }
        }
        if (j < m && 1 + at(i, j + 1) == here) {
            steps.push_back({Op::Delete, -1, sj});
            ++j;
        } else {
            steps.push_back({Op::Insert, ai, -1});
            ++i;
        }
    }
}

// The marks for one stretch of steps between two matches.
void markHunk(const Side &a, const Side &s, const Step *first, const Step *last, int answerPosition,
              QVector<WordMark> &marks)
{
    bool insertsWord = false;
    bool deletesNonBlank = false;
    bool deletes = false;
    for (const Step *step = first; step != last; ++step) {
        if (step->op == Op::Insert && a.tokens[step->answerToken].kind != TokenKind::Blank)
            insertsWord = true;
        if (step->op == Op::Delete) {
            deletes = true;
            if (s.tokens[step->sentenceToken].kind != TokenKind::Blank)
                deletesNonBlank = true;
        }
    }
    const int firstMark = int(marks.size());
    int missingAt = -1;
    for (const Step *step = first; step != last; ++step) {
        if (step->op == Op::Delete) {
            if (missingAt < 0)
                missingAt = answerPosition;
            continue;
        }
        const Token &t = a.tokens[step->answerToken];
        answerPosition = t.start + t.length;
        if (step->op == Op::Substitute)
            marks.append({WordMark::Kind::Wrong, t.start, t.length});
        else if (t.kind != TokenKind::Blank || !insertsWord)
            marks.append({WordMark::Kind::Extra, t.start, t.length});
    }
    if (deletes && (deletesNonBlank || int(marks.size()) == firstMark))
        marks.insert(firstMark, {WordMark::Kind::Missing, missingAt, 0});
    // Keep text order: the Missing mark goes before the first mark at or after its place.
    std::stable_sort(marks.begin() + firstMark, marks.end(),
                     [](const WordMark &x, const WordMark &y) { return x.start < y.start; });
}

} // namespace

QVector<WordMark> compareWords(QStringView sentence, QStringView answer)
{
    const Side s{sentence, tokenize(sentence)};
    const Side a{answer, tokenize(answer)};
    const int n = int(a.tokens.size());
    const int m = int(s.tokens.size());

    // The common beginning and end need no table.
    int prefix = 0;
    while (prefix < n && prefix < m && same(a, prefix, s, prefix))
        ++prefix;
    int suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix && same(a, n - 1 - suffix, s, m - 1 - suffix))
        ++suffix;

    std::vector<Step> steps;
    alignMiddle(a, prefix, n - suffix, s, prefix, m - suffix, steps);

    QVector<WordMark> marks;
    int answerPosition = prefix > 0 ? a.tokens[prefix - 1].start + a.tokens[prefix - 1].length : 0;
    size_t k = 0;
    while (k < steps.size()) {
        if (steps[k].op == Op::Match) {
            const Token &t = a.tokens[steps[k].answerToken];
            answerPosition = t.start + t.length;
            ++k;
            continue;
        }
        size_t end = k;
        while (end < steps.size() && steps[end].op != Op::Match)
            ++end;
        markHunk(a, s, steps.data() + k, steps.data() + end, answerPosition, marks);
        k = end;
    }
    return marks;
}

QString wordsToReviseText(int marks)
{
    if (marks <= 0)
        return {};
    if (marks == 1)
        return QStringLiteral("1 paraula per revisar");
    return QStringLiteral("%1 paraules per revisar").arg(marks);
}

} // namespace pruvel
