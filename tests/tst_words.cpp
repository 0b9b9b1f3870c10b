// SPDX-License-Identifier: GPL-3.0-or-later
#include "wordcheck.h"
#include "words.h"

#include <QRandomGenerator>
#include <QTest>

using namespace pruvel;

namespace
{

// The tokens as their texts, and their kinds as one letter each: w word, p punctuation,
// b blank.
QStringList tokenTexts(const QString &text, const QVector<Token> &tokens)
{
    // The token is read back out of the text it was made from, so a wrong start or length shows up
    // as a wrong string when the list is compared.
    QStringList result;
    for (const Token &t : tokens)
        result << t.in(text).toString();
    return result;
}

QString tokenKinds(const QVector<Token> &tokens)
{
    QString result;
    for (const Token &t : tokens)
        result += t.kind == TokenKind::Word ? 'w' : t.kind == TokenKind::Blank ? 'b' : 'p';
    return result;
}

// The answer with its marks drawn in: [wrong], {extra}, ^ where something is missing.
QString drawMarks(const QString &answer, const QVector<WordMark> &marks)
{
    // Marks must come in order and must not overlap, as compareWords checks. pos is where the next
    // copy of untouched answer text begins.
    QString result;
    int pos = 0;
    for (const WordMark &m : marks) {
        // Copies the answer text between the previous mark and this one unchanged.
        result += answer.mid(pos, m.start - pos);
        pos = m.start;
        switch (m.kind) {
        case WordMark::Kind::Missing:
            result += '^';
            break;
        case WordMark::Kind::Wrong:
            result += '[' + answer.mid(m.start, m.length) + ']';
            break;
        case WordMark::Kind::Extra:
            result += '{' + answer.mid(m.start, m.length) + '}';
            break;
        }
        // A Missing mark has length zero, so pos stays at its start and nothing of the answer is
        // skipped. For example, with Wrong at 7 of length 4 and Missing at 11 in "L'àvia vaal
        // col·legi.", the result is "L'àvia [vaal]^ col·legi.".
        pos = m.start + m.length;
    }
    // The tail after the last mark is appended. With no marks the answer comes back as it was.
    return result + answer.mid(pos);
}

} // namespace

class TestWords : public QObject
{
    Q_OBJECT

  private slots:
    void tokenize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("tokens");
        QTest::addColumn<QString>("kinds");
        auto row = [](const char *name, const char *text, const QStringList &tokens,
                      const char *kinds) {
            QTest::newRow(name) << QString::fromUtf8(text) << tokens << QString::fromLatin1(kinds);
        };
        // Entries with non-ASCII characters are built through u, so they are read as UTF-8 like
        // the text column.
        auto u = [](const char *s) { return QString::fromUtf8(s); };
        row("empty", "", {}, "");
        row("sentence", "El gat és aquí.", {"El", " ", "gat", " ", u("és"), " ", u("aquí"), "."},
            "wbwbwbwp");
        row("elision, straight", "l'àvia", {u("l'àvia")}, "w");
        row("elision, curly", "l’àvia", {u("l’àvia")}, "w");
        row("elision, modifier letter", "lʼàvia", {u("lʼàvia")}, "w");
        row("elision, capital", "L'ÀVIA d'Anna", {u("L'ÀVIA"), " ", "d'Anna"}, "wbw");
        row("pronouns after a hyphen", "Dóna-m'ho i porta-te'l",
            {u("Dóna-m'ho"), " ", "i", " ", "porta-te'l"}, "wbwbw");
        row("curly pronoun", "porta-te’l", {u("porta-te’l")}, "w");
        row("three hyphens", "menja-te-les vint-i-un", {"menja-te-les", " ", "vint-i-un"}, "wbw");
        row("middle dot", "col·legi il·lusió", {u("col·legi"), " ", u("il·lusió")}, "wbw");
        row("middle dot look-alikes", "col‧legi col∙legi", {u("col‧legi"), " ", u("col∙legi")},
            "wbw");
        row("ela geminada as one letter", "coŀlegi", {u("coŀlegi")}, "w");
        // A full stop joins a word only between two l's, in either case. The next two rows show it
        // splitting otherwise.
        row("full stop between two l", "col.legi COL.LEGI", {"col.legi", " ", "COL.LEGI"}, "wbw");
        row("full stop after a sentence", "vol.Llavors", {"vol", ".", "Llavors"}, "wpw");
        row("full stop between other letters", "casa.gran", {"casa", ".", "gran"}, "wpw");
        // Inside a number, a comma or full stop stays in the word. Before a blank, as in "3, 4",
        // the comma is its own token.
        row("numbers", "2,4 s i 1.000", {"2,4", " ", "s", " ", "i", " ", "1.000"}, "wbwbwbw");
        row("ordinals", "3r i 10a", {"3r", " ", "i", " ", "10a"}, "wbwbw");
        row("comma after a number", "3, 4", {"3", ",", " ", "4"}, "wpbw");
        row("quoted word", "'hola'", {"'", "hola", "'"}, "pwp");
        // An apostrophe joins a word only with letters on both sides. Otherwise it is punctuation,
        // one token per mark.
        row("apostrophe at the end", "l' àvia", {"l", "'", " ", u("àvia")}, "wpbw");
        row("doubled apostrophe", "l''àvia", {"l", "'", "'", u("àvia")}, "wppw");
        row("hyphen at the edges", "-casa- - ", {"-", "casa", "-", " ", "-", " "}, "pwpbpb");
        row("dash between words", "casa–gran", {"casa", u("–"), "gran"}, "wpw");
        row("each mark its own token", "Què?!...", {u("Què"), "?", "!", ".", ".", "."}, "wppppp");
        row("guillemets and inverted marks", "«Hola», ¿sí?",
            {u("«"), "Hola", u("»"), ",", " ", u("¿"), u("sí"), "?"}, "pwppbpwp");
        // A run of blanks of any mix, including a tab or a no-break space, is one blank token.
        row("doubled space is one blank", "la  casa", {"la", "  ", "casa"}, "wbw");
        row("leading and trailing blanks", " \tla casa\u00a0",
            {" \t", "la", " ", "casa", u("\u00a0")}, "bwbwb");
        row("line break", "a\nb", {"a", "\n", "b"}, "wbw");
        // A combining mark stays with the character before it, whatever that character's kind. A
        // surrogate pair counts as one character, word or punctuation by what it encodes.
        row("combining accent stays in the word", "cafe\u0300 cafè",
            {u("cafe\u0300"), " ", u("cafè")}, "wbw");
        row("combining mark after a symbol", "*\u0301a", {u("*\u0301"), "a"}, "pw");
        row("symbol outside the basic plane", "a\U0001F600b", {"a", u("\U0001F600"), "b"}, "wpw");
        row("letter outside the basic plane", "a\U0001D400b", {u("a\U0001D400b")}, "w");
    }

    void tokenize()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, tokens);
        QFETCH(QString, kinds);
        const QVector<Token> got = pruvel::tokenize(text);
        QCOMPARE(tokenTexts(text, got), tokens);
        QCOMPARE(tokenKinds(got), kinds);
        // The tokens cover the text whole and in order.
        int pos = 0;
        for (const Token &t : got) {
            QCOMPARE(t.start, pos);
            QVERIFY(t.length > 0);
            pos += t.length;
        }
        QCOMPARE(pos, text.size());
    }

    void loneSurrogate()
    {
        // An unpaired high surrogate between two letters becomes a token of its own rather than
        // joining a word.
        const QString text = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
        const QVector<Token> got = pruvel::tokenize(text);
        QCOMPARE(tokenKinds(got), QStringLiteral("wpw"));
    }

    void wordsOnly()
    {
        // words() keeps only word tokens: the guillemets, comma, blank and final full stop are
        // dropped.
        const QString text = QString::fromUtf8("«Dóna-m'ho», va dir.");
        QCOMPARE(tokenTexts(text, words(text)),
                 QStringList({QString::fromUtf8("Dóna-m'ho"), "va", "dir"}));
    }

    void compareWords_data()
    {
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("marked");
        auto row = [](const char *name, const char *sentence, const char *answer,
                      const char *marked) {
            QTest::newRow(name) << QString::fromUtf8(sentence) << QString::fromUtf8(answer)
                                << QString::fromUtf8(marked);
        };
        // Expected marks use drawMarks' notation on the answer. For example, "only punctuation"
        // gives "^{.}{.}.": a missing word at 0, two extra dots, and a last dot that matches the
        // sentence's.
        const char *s = "L'àvia va al col·legi.";
        row("exact", s, s, s);
        row("both empty", "", "", "");
        row("empty answer", s, "", "^");
        row("answer to an empty sentence", "", "hola", "{hola}");
        row("capital", s, "l'àvia va al col·legi.", "[l'àvia] va al col·legi.");
        row("accent", s, "L'avia va al col·legi.", "[L'avia] va al col·legi.");
        row("curly apostrophe is not the straight one", s, "L’àvia va al col·legi.",
            "[L’àvia] va al col·legi.");
        row("full stop for middle dot", s, "L'àvia va al col.legi.", "L'àvia va al [col.legi].");
        row("hyphen for middle dot", s, "L'àvia va al col-legi.", "L'àvia va al [col-legi].");
        row("missing full stop", s, "L'àvia va al col·legi", "L'àvia va al col·legi^");
        row("comma for full stop", s, "L'àvia va al col·legi,", "L'àvia va al col·legi[,]");
        row("missing word", s, "L'àvia va col·legi.", "L'àvia va ^col·legi.");
        row("extra word", s, "L'àvia se va al col·legi.", "L'àvia {se} va al col·legi.");
        row("two wrong words", s, "L'avia va el col·legi.", "[L'avia] va [el] col·legi.");
        row("doubled space", s, "L'àvia va  al col·legi.", "L'àvia va[  ]al col·legi.");
        row("tab for space", s, "L'àvia va\tal col·legi.", "L'àvia va[\t]al col·legi.");
        // Two words run together are one wrong word, followed by a missing mark where the
        // following word should be.
        row("missing space", s, "L'àvia vaal col·legi.", "L'àvia [vaal]^ col·legi.");
        row("missing space after a comma", "Sí, senyor.", "Sí,senyor.", "Sí,^senyor.");
        row("space inside a word", s, "L'àvia va al col· legi.", "L'àvia va al [col]{·} {legi}.");
        row("trailing space", s, "L'àvia va al col·legi. ", "L'àvia va al col·legi.{ }");
        row("leading space", s, " L'àvia va al col·legi.", "{ }L'àvia va al col·legi.");
        row("split elision", s, "L' àvia va al col·legi.", "[L]{'} {àvia} va al col·legi.");
        row("pronouns", "Dóna-m'ho ara.", "Dona-mho ara.", "[Dona-mho] ara.");
        row("wrong word and a blank too many", s, "L'àvia va  el col·legi.",
            "L'àvia va[  ][el] col·legi.");
        row("nothing alike", "la casa", "un gos petit", "[un] [gos] {petit}");
        row("hyphen left out", "Dóna-m'ho ara.", "Dóna m'ho ara.", "[Dóna] {m'ho} ara.");
        row("elision left out", "L'home diu que sí.", "El home diu que sí.",
            "[El] {home} diu que sí.");
        row("lower case after a full stop", "Plou. Anem-hi!", "Plou. anem-hi!", "Plou. [anem-hi]!");
        row("question mark missing and word swapped", "On és l'àvia?", "On l'àvia és",
            "On [l'àvia] [és]^");
        row("repeated word", "El gat dorm.", "El gat gat dorm.", "El gat {gat} dorm.");
        row("only punctuation", "Hola.", "...", "^{.}{.}.");
        row("combining accent is not the precomposed one", "cafè", "cafe\u0300", "[cafe\u0300]");
    }

    void compareWords()
    {
        QFETCH(QString, sentence);
        QFETCH(QString, answer);
        QFETCH(QString, marked);
        const QVector<WordMark> marks = pruvel::compareWords(sentence, answer);
        // The drawn form checks kinds and places together. The loop below checks the ordering
        // rules that drawMarks relies on.
        QCOMPARE(drawMarks(answer, marks), marked);
        // The box locks exactly when nothing is marked.
        QCOMPARE(marks.isEmpty(), answer == sentence);
        // Marks are in order, do not overlap and stay inside the answer.
        int pos = 0;
        for (const WordMark &m : marks) {
            QVERIFY(m.start >= pos);
            QVERIFY(m.start + m.length <= answer.size());
            // Missing is the only kind with zero length, and every Missing mark has zero length.
            QCOMPARE(m.kind == WordMark::Kind::Missing, m.length == 0);
            pos = m.start + m.length;
        }
    }

    // The marks are places in the pupil's own text and nothing else: a long wrong word in
    // the sentence leaves no trace of its spelling in what the window is given.
    void marksNeverCarryTheSentence()
    {
        const QVector<WordMark> marks = pruvel::compareWords(
            QString::fromUtf8("Electroencefalografista."), QString::fromUtf8("Electro."));
        QCOMPARE(marks.size(), 1);
        QCOMPARE(marks[0].kind, WordMark::Kind::Wrong);
        // The mark's range {0, 7} covers "Electro" in the answer, the pupil's own seven
        // characters, not the length of the sentence's longer word.
        QCOMPARE(marks[0].range(), TextRange({0, 7}));
    }

    // A pasted book against a sentence: bounded memory, and the differing middle is marked.
    void hugeAnswer()
    {
        const QString sentence = QString::fromUtf8("El gat és aquí i allà, sempre a la teulada.");
        // The answer shares "El gat " and "a la teulada." with the sentence, around 300000
        // repetitions of "mot ", about 1.2 million characters.
        QString answer = "El gat ";
        for (int i = 0; i < 300000; ++i)
            answer += QStringLiteral("mot ");
        answer += QString::fromUtf8("a la teulada.");
        const QVector<WordMark> marks = pruvel::compareWords(sentence, answer);
        QVERIFY(!marks.isEmpty());
        QCOMPARE(marks.first().kind, WordMark::Kind::Missing);
        // The first mark falls right after the shared "El gat ", at 7.
        QCOMPARE(marks.first().start, 7);
    }

    // Texts made of the characters that matter here, in many mixes: the tokens always cover
    // the text, and the marks are empty exactly when the answer is the sentence.
    void invariantsOverManyTexts()
    {
        // The alphabet holds the two halves of a surrogate pair and a combining accent as separate
        // QChars. Since characters are drawn one at a time, texts get lone or swapped surrogates
        // and marks with no base.
        const QString alphabet =
            QString::fromUtf8("aàlL'’-·.,  \t1é?") + QChar(0xD83D) + QChar(0xDE00) + QChar(0x0301);
        // A fixed seed gives the same 3000 texts on every run, so a failure repeats.
        QRandomGenerator random(20261212);
        auto randomText = [&] {
            QString s;
            // Lengths run from 0 to 11, so empty sentences and answers occur.
            const int length = int(random.bounded(12));
            for (int i = 0; i < length; ++i)
                s += alphabet[int(random.bounded(alphabet.size()))];
            return s;
        };
        for (int round = 0; round < 3000; ++round) {
            const QString sentence = randomText();
            // Half the answers are the sentence with one character changed, dropped or added.
            QString answer = sentence;
            // Even rounds pair the sentence with an unrelated text. An empty sentence has no
            // position to edit, so it also gets a random answer.
            if (round % 2 == 0 || answer.isEmpty()) {
                answer = randomText();
            } else {
                const int at = int(random.bounded(answer.size()));
                const QChar c = alphabet[int(random.bounded(alphabet.size()))];
                switch (random.bounded(3)) {
                case 0:
                    // The replacing character may equal the old one, so answers equal to the
                    // sentence are tested too.
                    answer[at] = c;
                    break;
                case 1:
                    answer.remove(at, 1);
                    break;
                default:
                    // at is always below the size, so an insertion never lands after the last
                    // character.
                    answer.insert(at, c);
                }
            }
            // Only coverage is checked here. Empty tokens are caught by the tokenize test instead.
            int pos = 0;
            for (const Token &t : pruvel::tokenize(answer)) {
                QCOMPARE(t.start, pos);
                pos += t.length;
            }
            QCOMPARE(pos, answer.size());
            const QVector<WordMark> marks = pruvel::compareWords(sentence, answer);
            QVERIFY2(marks.isEmpty() == (answer == sentence),
                     qPrintable(sentence + " | " + answer));
            int end = 0;
            for (const WordMark &m : marks) {
                // Marks must stay ordered, must not overlap and must lie inside the answer,
                // whatever odd characters it holds.
                QVERIFY(m.start >= end && m.start + m.length <= answer.size());
                end = m.start + m.length;
            }
        }
    }

    void wordsToReviseText()
    {
        // Zero gives an empty string, one the singular and two the plural.
        QCOMPARE(pruvel::wordsToReviseText(0), QString());
        QCOMPARE(pruvel::wordsToReviseText(1), QStringLiteral("1 paraula per revisar"));
        QCOMPARE(pruvel::wordsToReviseText(2), QStringLiteral("2 paraules per revisar"));
    }
};

// The tests use no windows, so they run under a core application without a display.
QTEST_GUILESS_MAIN(TestWords)
#include "tst_words.moc"
