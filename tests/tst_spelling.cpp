// SPDX-License-Identifier: GPL-3.0-or-later
#include "spaces.h"
#include "spelling.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace pruvel;

namespace
{

// The unknown words of a text, by their texts.
QStringList unknownTexts(SpellChecker &checker, const QString &text)
{
    // Turns the checker's ranges into the substrings they cover, so rows can compare readable
    // words.
    QStringList result;
    for (const TextRange &r : checker.unknownWords(text))
        result << text.mid(r.start, r.length);
    return result;
}

// A small dictionary of our own in the given code page, written as its SET line says.
QString writeDictionary(const QString &dir, const char *encoding, const QStringList &words)
{
    // The base path has no extension. SpellChecker is given this base, with base.aff and base.dic
    // beside it.
    const QString base = dir + QStringLiteral("/mini");
    QFile aff(base + ".aff");
    if (!aff.open(QIODevice::WriteOnly))
        return {};
    // Written as raw bytes: SET names the code page, and WORDCHARS makes the middle dot, hyphen
    // and apostrophe word characters.
    aff.write(QByteArray("SET ") + encoding + "\nWORDCHARS ·-'\n");
    QFile dic(base + ".dic");
    if (!dic.open(QIODevice::WriteOnly))
        return {};
    // Each word is encoded into the named code page, so the .dic bytes match what its SET line
    // says.
    QStringEncoder encoder(encoding);
    // The .dic starts with a word count line, then one word per line.
    dic.write(QByteArray::number(words.size()) + "\n");
    for (const QString &w : words)
        dic.write(encoder.encode(w + "\n"));
    // On success returns the base; if a file cannot be opened it returns an empty string, which
    // the caller checks.
    return base;
}

} // namespace

class TestSpelling : public QObject
{
    Q_OBJECT

  private slots:
    void catalan_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("unknown");
        // The text is decoded from UTF-8. The u helper does the same for expected words that hold
        // non-ASCII letters.
        auto row = [](const char *name, const char *text, const QStringList &unknown) {
            QTest::newRow(name) << QString::fromUtf8(text) << unknown;
        };
        auto u = [](const char *s) { return QString::fromUtf8(s); };
        row("plain sentence", "El gat és a la teulada.", {});
        row("typos", "El gatt es a la teualda.", {"gatt", "teualda"});
        row("elision", "L'àvia d'Anna s'ha llevat.", {});
        row("curly apostrophe", "L’àvia d’Anna s’ha llevat.", {});
        row("modifier letter apostrophe", "Lʼàvia", {});
        row("pronouns after a hyphen", "Dóna-m'ho i porta-te'l, dóna-m’ho.", {});
        row("more pronouns", "Menja-te-les, vés-te'n, posa-t'hi.", {});
        row("ela geminada", "El col·legi i la il·lusió. COL·LEGI.", {});
        row("ela geminada as one letter", "coŀlegi", {});
        // A full stop, a hyphen or a look-alike dot in place of the middle dot is reported as one
        // unknown word covering the whole joined form.
        row("full stop for the middle dot", "El col.legi", {"col.legi"});
        row("hyphen for the middle dot", "El col-legi", {"col-legi"});
        row("look-alike dot", "El col∙legi", {u("col∙legi")});
        // Elided forms are reported whole, from the letter before the apostrophe to the end of the
        // word.
        row("wrong elision", "l'àvies", {u("l'àvies")});
        row("missing accent", "L'avía", {u("L'avía")});
        row("capitals at the start and throughout", "Casa. CASA.", {});
        row("proper name in lower case", "barcelona", {"barcelona"});
        // Numbers, and words made with digits such as 3r, are never marked.
        row("numbers are not checked", "2,4 s, 3r i 10a; 12345", {});
        // A letter followed by a combining accent is marked, not matched to its precomposed form.
        row("decomposed accent", "cafe\u0300", {u("cafe\u0300")});
        // A word too long for the dictionary is marked whole rather than skipped.
        row("word too long for the dictionary",
            "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
            "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
            {u("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
               "aaaaaaaaaaaaaaaaaaaaaaaa")});
        row("empty", "", {});
    }

    void catalan()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, unknown);
        // Static, so the dictionary loads once for all rows. Availability is still checked on each
        // row, so every row skips when it is missing.
        static SpellChecker checker;
        if (!checker.isAvailable())
            QSKIP("The Catalan dictionary (hunspell-ca) is not installed");
        QCOMPARE(unknownTexts(checker, text), unknown);
    }

    // The marks are ranges of the original text, curly apostrophes and all.
    void rangesInTheOriginalText()
    {
        SpellChecker checker;
        if (!checker.isAvailable())
            QSKIP("The Catalan dictionary (hunspell-ca) is not installed");
        const QString text = QString::fromUtf8("L’àvia  diu: «dóna-m’ho, nenn»");
        // Positions are counted in the original text, with the curly apostrophes and the double
        // space kept. "nenn" starts at index 25 and is 4 long.
        QCOMPARE(checker.unknownWords(text), QVector<TextRange>({{25, 4}}));
    }

    void missingDictionaryMarksNothing()
    {
        QTemporaryDir dir;
        // A base with no files behind it: the checker is unavailable, marks nothing, and knows()
        // answers true, so nothing is ever flagged.
        SpellChecker checker(dir.path() + QStringLiteral("/none"));
        QVERIFY(!checker.isAvailable());
        QVERIFY(checker.unknownWords(QStringLiteral("xzxzxz qqqq")).isEmpty());
        QVERIFY(checker.knows(QStringLiteral("xzxzxz")));
        // An empty base is unavailable too.
        SpellChecker noBase{QString()};
        QVERIFY(!noBase.isAvailable());
    }

    // A .dic that is empty or not a dictionary would make Hunspell know no word and mark them
    // all; it counts as no dictionary.
    void unusableDictionaryMarksNothing_data()
    {
        QTest::addColumn<QByteArray>("dic");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no count") << QByteArray("casa\ngat\n");
        QTest::newRow("binary") << QByteArray("\x00\xff\x13\x37", 4);
    }

    void unusableDictionaryMarksNothing()
    {
        QFETCH(QByteArray, dic);
        QTemporaryDir dir;
        const QString base = dir.path() + QStringLiteral("/bad");
        QFile aff(base + ".aff");
        QVERIFY(aff.open(QIODevice::WriteOnly));
        // The .aff is valid, so only the .dic decides whether the dictionary can be used.
        aff.write("SET UTF-8\n");
        aff.close();
        QFile d(base + ".dic");
        QVERIFY(d.open(QIODevice::WriteOnly));
        d.write(dic);
        d.close();
        SpellChecker checker(base);
        QVERIFY(!checker.isAvailable());
        QVERIFY(checker.unknownWords(QStringLiteral("casa gat")).isEmpty());
    }

    // Dictionaries in 8-bit code pages get the words in their own code page.
    void dictionaryEncodings_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::newRow("UTF-8") << QByteArray("UTF-8");
        QTest::newRow("ISO8859-1") << QByteArray("ISO8859-1");
        QTest::newRow("ISO8859-15") << QByteArray("ISO8859-15");
    }

    void dictionaryEncodings()
    {
        QFETCH(QByteArray, encoding);
        QTemporaryDir dir;
        const QString base =
            writeDictionary(dir.path(), encoding.constData(),
                            {QString::fromUtf8("àvia"), QString::fromUtf8("col·legi"),
                             QString::fromUtf8("l'ull"), QString::fromUtf8("pingüí")});
        QVERIFY(!base.isEmpty());
        SpellChecker checker(base);
        QVERIFY(checker.isAvailable());
        QVERIFY(checker.knows(QString::fromUtf8("àvia")));
        QVERIFY(checker.knows(QString::fromUtf8("col·legi")));
        // The dictionary holds the straight apostrophe, yet the curly form is known, so
        // apostrophes are matched across forms.
        QVERIFY(checker.knows(QString::fromUtf8("l’ull")));
        QVERIFY(checker.knows(QString::fromUtf8("pingüí")));
        QVERIFY(!checker.knows(QString::fromUtf8("avia")));
        // A letter that the code page lacks is in no word of it, and does not turn into a
        // question mark that might be.
        QVERIFY(!checker.knows(QString::fromUtf8("àvia€")));
        // In the 8-bit code pages the single-letter ela geminada must not be known; only the UTF-8
        // row may accept it.
        QVERIFY(!checker.knows(QString::fromUtf8("coŀlegi")) || encoding == "UTF-8");
        // Comma and space separate words; only "avia" is missing from the dictionary.
        QCOMPARE(unknownTexts(checker, QString::fromUtf8("àvia avia, col·legi")),
                 QStringList({"avia"}));
    }

    void catalanDictionaryFolder()
    {
        QTemporaryDir dir;
        // Points the dictionary search at an empty folder, where no .aff/.dic pair gives an empty
        // result.
        qputenv("PRUVEL_HUNSPELL_DIR", QFile::encodeName(dir.path()));
        QCOMPARE(SpellChecker::catalanDictionary(), QString());
        // Empty files are enough for the search to find the pair.
        QFile(dir.path() + "/ca_ES.aff").open(QIODevice::WriteOnly);
        QFile(dir.path() + "/ca_ES.dic").open(QIODevice::WriteOnly);
        QCOMPARE(SpellChecker::catalanDictionary(), dir.path() + "/ca_ES");
        // With both pairs present, ca is chosen over ca_ES.
        QFile(dir.path() + "/ca.aff").open(QIODevice::WriteOnly);
        QFile(dir.path() + "/ca.dic").open(QIODevice::WriteOnly);
        QCOMPARE(SpellChecker::catalanDictionary(), dir.path() + "/ca");
        // A variable that is set but empty gives no dictionary at all.
        qputenv("PRUVEL_HUNSPELL_DIR", QByteArray());
        QCOMPARE(SpellChecker::catalanDictionary(), QString());
        // Unset at the end so later tests see no leftover folder.
        qunsetenv("PRUVEL_HUNSPELL_DIR");
    }

    void spaceMarks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("marked");
        // Drawn as: < leading, > trailing, = doubled, ~ unusual, over each blank of the run.
        QTest::newRow("none") << "El gat, la casa."
                              << "El gat, la casa.";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("leading") << " El gat."
                                 << "<El gat.";
        QTest::newRow("trailing") << "El gat.  "
                                  << "El gat.>>";
        QTest::newRow("doubled") << "El  gat   i"
                                 << "El==gat===i";
        QTest::newRow("tab") << "El\tgat"
                             << "El~gat";
        QTest::newRow("no-break space") << QString::fromUtf8("2,4\u00a0s") << "2,4~s";
        // A line of only blanks counts as leading blanks throughout.
        QTest::newRow("blanks only") << "   "
                                     << "<<<";
        // Every kind in one line: a leading blank, a doubled pair, a tab as an unusual blank, and
        // a trailing blank.
        QTest::newRow("all at once") << " a  b\tc "
                                     << "<a==b~c>";
    }

    void spaceMarks()
    {
        QFETCH(QString, text);
        QFETCH(QString, marked);
        QString drawn = text;
        // Each mark is replaced by its symbol repeated over its length. The length never changes,
        // so later ranges still point at the right places.
        for (const SpaceMark &m : pruvel::spaceMarks(text)) {
            const char c = m.kind == SpaceMark::Kind::Leading    ? '<'
                           : m.kind == SpaceMark::Kind::Trailing ? '>'
                           : m.kind == SpaceMark::Kind::Doubled  ? '='
                                                                 : '~';
            drawn.replace(m.start, m.length, QString(m.length, QLatin1Char(c)));
        }
        QCOMPARE(drawn, marked);
    }

    void hardToTypeCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("marked");
        auto row = [](const char *name, const char *text, const char *marked) {
            QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(marked);
        };
        // Straight quotes, guillemets, three full stops and accented letters are all easy to type
        // and stay unmarked.
        row("plain", "L'àvia diu: \"dóna-m'ho\"... «sí»", "L'àvia diu: \"dóna-m'ho\"... «sí»");
        row("curly apostrophes", "L’àvia, dóna-m’ho", "L#àvia, dóna-m#ho");
        // The opening pair and the closing pair are separate runs, each one range; this is the row
        // where runs must be 2.
        row("curly quotes in a run", "‘‘hola’”", "##hola##");
        row("dashes and ellipsis", "a – b — c…", "a # b # c#");
        // The soft hyphen is invisible but still marked.
        row("soft hyphen", "ca\u00adsa", "ca#sa");
    }

    void hardToTypeCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QString, marked);
        QString drawn = text;
        int runs = 0;
        for (const TextRange &r : pruvel::hardToTypeCharacters(text)) {
            drawn.replace(r.start, r.length, QString(r.length, QLatin1Char('#')));
            ++runs;
        }
        QCOMPARE(drawn, marked);
        // A run of them is one range.
        if (text.startsWith(QString::fromUtf8("‘‘")))
            QCOMPARE(runs, 2);
    }

    void endSpacesStatus_data()
    {
        QTest::addColumn<QStringList>("sentences");
        QTest::addColumn<QString>("status");
        // Empty sentences are skipped, and no ends to report gives an empty status.
        QTest::newRow("none") << QStringList{"Hola.", "", "Adéu."} << QString();
        // Sentences are numbered from 1, so the third entry is "frase 3".
        QTest::newRow("one") << QStringList{"Hola.", "", "Adéu. "}
                             << QString::fromUtf8(
                                    "La frase 3 té un espai al començament o al final.");
        QTest::newRow("two") << QStringList{" Hola.", "Adéu\t"}
                             << QString::fromUtf8(
                                    "Les frases 1 i 2 tenen un espai al començament o al final.");
        // The tenth entry is reported as 10, with commas between numbers and "i" before the last.
        QTest::newRow("three") << QStringList{" a", "b", "c ", "d", "", "", "", "", "", " j"}
                               << QString::fromUtf8("Les frases 1, 3 i 10 tenen un espai al "
                                                    "començament o al final.");
        // Only blanks at the start or end count; a doubled space inside does not.
        QTest::newRow("a doubled space inside is not at an end")
            << QStringList{"a  b"} << QString();
    }

    void endSpacesStatus()
    {
        QFETCH(QStringList, sentences);
        QFETCH(QString, status);
        QCOMPARE(pruvel::endSpacesStatus(sentences), status);
    }
};

QTEST_GUILESS_MAIN(TestSpelling)
#include "tst_spelling.moc"
