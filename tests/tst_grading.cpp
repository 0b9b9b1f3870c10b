// SPDX-License-Identifier: GPL-3.0-or-later
#include "grading.h"

#include <QTest>

#include <climits>

using namespace pruvel;

namespace
{

// One row of a grade table: every help count from firstHelp to lastHelp, both ends included, gives
// the grade, and a grade of -1 means the grade passed in as previous is returned unchanged.
struct Band {
    int firstHelp;
    int lastHelp; // inclusive
    int grade;    // -1: the previous grade is kept
};

// The grade for each range of help counts, as the teacher's table gives it.
const std::vector<Band> &bandsForOneSentence()
{
    // For one sentence: up to 1 help gives 10, 2 to 4 keep the previous grade, then the grade
    // drops by one every two helps down to 6, and every three helps from 5 down to 1, so 28 and
    // more give 0.
    static const std::vector<Band> bands{{0, 1, 10},  {2, 4, -1},  {5, 6, 9},   {7, 8, 8},
                                         {9, 10, 7},  {11, 12, 6}, {13, 15, 5}, {16, 18, 4},
                                         {19, 21, 3}, {22, 24, 2}, {25, 27, 1}, {28, 40, 0}};
    return bands;
}

const std::vector<Band> &bandsForTenSentences()
{
    // For ten sentences the bands keep the same widths but start further on: 10 up to 19 helps,
    // previous grade kept from 20 to 22, then 23 to 24 gives 9. So 25 helps gives 8.
    static const std::vector<Band> bands{{0, 19, 10}, {20, 22, -1}, {23, 24, 9}, {25, 26, 8},
                                         {27, 28, 7}, {29, 30, 6},  {31, 33, 5}, {34, 36, 4},
                                         {37, 39, 3}, {40, 42, 2},  {43, 45, 1}, {46, 60, 0}};
    return bands;
}

} // namespace

class TestGrading : public QObject
{
    Q_OBJECT

  private slots:
    // The answer must equal the sentence exactly: case, accents, spacing and the full stop all
    // count. An empty sentence is never matched, not even by an empty or null answer, while a
    // sentence made only of spaces still matches itself.
    void answerMatches_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<bool>("matches");
        const QString sentence = QString::fromUtf8("El gat és a la teulada.");
        QTest::newRow("same") << sentence << sentence << true;
        QTest::newRow("accents and ela geminada")
            << QString::fromUtf8("L'àvia té un col·lega.")
            << QString::fromUtf8("L'àvia té un col·lega.") << true;
        QTest::newRow("case") << QString::fromUtf8("el gat és a la teulada.") << sentence << false;
        QTest::newRow("missing accent")
            << QString::fromUtf8("El gat es a la teulada.") << sentence << false;
        QTest::newRow("wrong accent")
            << QString::fromUtf8("El gat ès a la teulada.") << sentence << false;
        QTest::newRow("leading space") << " " + sentence << sentence << false;
        QTest::newRow("trailing space") << sentence + " " << sentence << false;
        QTest::newRow("doubled space")
            << QString::fromUtf8("El gat  és a la teulada.") << sentence << false;
        QTest::newRow("no full stop")
            << QString::fromUtf8("El gat és a la teulada") << sentence << false;
        QTest::newRow("empty answer") << QString() << sentence << false;
        QTest::newRow("empty sentence, empty answer") << QString() << QString() << false;
        QTest::newRow("empty sentence, null vs empty") << QString("") << QString() << false;
        QTest::newRow("empty sentence, some answer") << QStringLiteral("x") << QString() << false;
        QTest::newRow("sentence of spaces") << QStringLiteral("  ") << QStringLiteral("  ") << true;
    }
    void answerMatches()
    {
        QFETCH(QString, answer);
        QFETCH(QString, sentence);
        QFETCH(bool, matches);
        QCOMPARE(pruvel::answerMatches(answer, sentence), matches);
    }

    // The peek text is the sentence with one blank added at the end, even when it already ends in
    // a blank or is empty. Empty gives " ", so a copied peek can never pass as the answer.
    void peekTextIsSentenceAndOneBlank_data()
    {
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("peek");
        QTest::newRow("plain") << QString::fromUtf8("La Núria menja pa.")
                               << QString::fromUtf8("La Núria menja pa. ");
        QTest::newRow("ends in blank") << QStringLiteral("Hola ") << QStringLiteral("Hola  ");
        QTest::newRow("empty") << QString() << QStringLiteral(" ");
    }
    void peekTextIsSentenceAndOneBlank()
    {
        QFETCH(QString, sentence);
        QFETCH(QString, peek);
        QCOMPARE(peekText(sentence), peek);
        QVERIFY(!pruvel::answerMatches(peekText(sentence), sentence));
    }

    void grade_data()
    {
        QTest::addColumn<int>("sentences");
        QTest::addColumn<int>("helps");
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("expected");
        // Each table is tied to the sentence count it was written for, so the rows cover only n=1
        // and n=10. The other counts are reached through the band-edge test and the huge-count
        // rows.
        const std::pair<int, const std::vector<Band> *> tables[] = {{1, &bandsForOneSentence()},
                                                                    {10, &bandsForTenSentences()}};
        for (const auto &[sentences, bands] : tables) {
            // Two previous grades make the kept band visible. For n=1 and h=3, the expected grade
            // is 10 after a previous 10 and 3 after a previous 3.
            for (int previous : {10, 3}) {
                for (const Band &band : *bands) {
                    // Every help count inside every band gets its own row, so both edges of each
                    // band are checked.
                    for (int h = band.firstHelp; h <= band.lastHelp; ++h) {
                        const int expected = band.grade < 0 ? previous : band.grade;
                        QTest::addRow("n=%d h=%d prev=%d", sentences, h, previous)
                            << sentences << h << previous << expected;
                    }
                }
            }
        }
        // A help count far past the last band still gives 0. The n=5 row shows this also holds for
        // a sentence count that has no table here.
        QTest::newRow("huge help count, n=1") << 1 << INT_MAX << 10 << 0;
        QTest::newRow("huge help count, n=10") << 10 << INT_MAX << 10 << 0;
        QTest::newRow("huge help count, prev 7") << 5 << INT_MAX << 7 << 0;
    }
    void grade()
    {
        QFETCH(int, sentences);
        QFETCH(int, helps);
        QFETCH(int, previous);
        QFETCH(int, expected);
        QCOMPARE(pruvel::grade(sentences, helps, previous), expected);
    }

    // From 2n to 2n + 2 helps no rule applies, whatever the previous grade was.
    void carriedOverBandKeepsPreviousGrade()
    {
        // The kept band always sits at 2n to 2n+2 helps, so its edges can be checked for every
        // count. For n=3, helps 6 to 8 return the previous grade, 5 gives 10 and 9 gives 9.
        for (int n = 1; n <= 10; ++n) {
            for (int previous = 0; previous <= 10; ++previous) {
                for (int h = 2 * n; h <= 2 * n + 2; ++h)
                    QCOMPARE(pruvel::grade(n, h, previous), previous);
                QCOMPARE(pruvel::grade(n, 2 * n - 1, previous), 10);
                QCOMPARE(pruvel::grade(n, 2 * n + 3, previous), 9);
            }
        }
    }

    void gradeText_data()
    {
        QTest::addColumn<int>("grade");
        QTest::addColumn<QString>("text");
        // The grade is written as a bare number after a fixed prefix, and 0 is written out as
        // well.
        QTest::newRow("10") << 10 << QStringLiteral("La teva nota es: 10");
        QTest::newRow("7") << 7 << QStringLiteral("La teva nota es: 7");
        QTest::newRow("0") << 0 << QStringLiteral("La teva nota es: 0");
    }
    void gradeText()
    {
        QFETCH(int, grade);
        QFETCH(QString, text);
        QCOMPARE(pruvel::gradeText(grade), text);
    }

    void feedbackSentence_data()
    {
        QTest::addColumn<int>("grade");
        QTest::addColumn<QString>("text");
        const QString low = QString::fromUtf8(
            " Sembla que no has estat massa atent, hauries de repetir el pruvel.");
        const QString middle = QString::fromUtf8(
            " Repasa el pruvel i escriu a la teva llibreta les frases que tan costat més.");
        const QString fair = QString::fromUtf8(
            " Hi ha paraules que et costen una mica, escriu-les a la teva llibreta i comprova "
            "que coneixes bé el seu significat.");
        const QString good = QString::fromUtf8(
            "Està força bé, encara que ha hagut alguna frase que ta costat una mica.");
        const QString best =
            QString::fromUtf8("Molt bé ho has fet has gaire bé perfecte, segueix així.");
        // Indexed by grade: 0–2 low, 3–5 middle, 6–7 fair, 8 good, 9–10 best. The texts are
        // compared exactly, leading blank included.
        const QString byGrade[] = {low,  low,  low,  middle, middle, middle,
                                   fair, fair, good, best,   best};
        for (int grade = 0; grade <= 10; ++grade)
            QTest::addRow("%d", grade) << grade << byGrade[grade];
    }
    void feedbackSentence()
    {
        QFETCH(int, grade);
        QFETCH(QString, text);
        QCOMPARE(pruvel::feedbackSentence(grade), text);
    }
};

// No window is needed, since these functions only take and return numbers and strings.
QTEST_GUILESS_MAIN(TestGrading)
#include "tst_grading.moc"
