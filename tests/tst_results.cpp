// SPDX-License-Identifier: GPL-3.0-or-later
// The class's results without a window: an attempt as an xAPI statement, its file, the records
// read back, the class's summary and the CSV.
#include "attempt.h"
#include "classresults.h"
#include "ordinaryuser.h"
#include "recordfile.h"
#include "statement.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <sys/stat.h>
#include <sys/types.h>

using namespace pruvel;

namespace
{

// Tests the results path without a window. An Attempt, built by hand or by AttemptLog, is turned
// into an xAPI statement and serialized, written once into a results folder, and read back as
// ResultRow values, which then feed summarize, mostMissedWords and resultsCsv. The helpers in the
// anonymous namespace build attempts timed from kStart and send them through statement and
// readRecord, so the summary and CSV tests see what a JSON round trip yields. setPath edits a good
// statement into the malformed variants that readRecord must reject. Each slot rebuilds its own
// fixtures, and no slot relies on state left by another.
const QDateTime kStart(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

// Only the title (index 0) and the first three sentence lines are set; every other entry keeps its
// default empty value.
ExerciseLines lines()
{
    ExerciseLines l;
    l[0] = QStringLiteral("Animals");
    l[1] = QStringLiteral("El gat dorm.");
    l[2] = QStringLiteral("La vaca menja.");
    l[3] = QStringLiteral("El gos corre.");
    return l;
}

// Sets only the help counts and missed words; locked and secondsToLock are left for attempt() to
// set.
SentenceRecord counts(int listens, int slow, int peeks, int checks, const QStringList &missed = {})
{
    SentenceRecord s;
    s.listens = listens;
    s.slowListens = slow;
    s.peeks = peeks;
    s.wordChecks = checks;
    s.missedWords = missed;
    return s;
}

// Each attempt starts startMinutes after kStart and ends msecs later. Biel's 5 and 300500 give a
// 300.5 s attempt, which the CSV later shows as 301.
Attempt attempt(const QString &pupil, int grade, bool completed, int startMinutes, qint64 msecs,
                std::array<SentenceRecord, 3> s)
{
    Attempt a;
    a.lines = lines();
    a.pupil = pupil;
    a.machine = QStringLiteral("aula-3.escola");
    a.login = QStringLiteral("alumne");
    a.start = kStart.addSecs(startMinutes * 60);
    a.end = a.start.addMSecs(msecs);
    a.grade = grade;
    a.completed = completed;
    for (int i = 0; i < 3; ++i) {
        a.sentences[size_t(i)] = s[size_t(i)];
        // locked mirrors completed, so the fixture's left attempt has no locked sentences and
        // writes no lock times.
        a.sentences[size_t(i)].locked = completed;
        // Gives 10, 20 and 30 seconds for sentences 1 to 3; readingRecords expects the 10.0 of the
        // first.
        a.sentences[size_t(i)].secondsToLock = 10.0 * (i + 1);
    }
    return a;
}

QByteArray record(const Attempt &a)
{
    // With a fixed statement id, fixture records differ only by the attempt's own data.
    return statement(a, QStringLiteral("6f1c3d3e-0000-4000-8000-000000000001")).toJson();
}

// The class counted by hand in the summary and CSV tests: helps per sentence
// Anna 3,1,2; Biel 7,3,0; anna 1,1,1; Dana 2,5,0.
QVector<ResultRow> fixtureClass()
{
    // Four attempts, five minutes apart, with grades 8, 5, 10 and 6; only Biel's is not completed.
    // A sentence's helps are listens + slow + peeks + checks, so Biel's first is 3+1+1+2 = 7. The
    // trailing space and the comma-and-quotes name test pupil matching and CSV quoting.
    const QVector<Attempt> attempts{
        attempt("Anna", 8, true, 0, 120000,
                {counts(2, 0, 0, 1, {"gatt"}), counts(1, 0, 0, 0), counts(1, 1, 0, 0)}),
        attempt("Biel", 5, false, 5, 300500,
                {counts(3, 1, 1, 2, {"gatt", "dormm"}), counts(2, 0, 0, 1, {"baca"}),
                 counts(0, 0, 0, 0)}),
        attempt("anna ", 10, true, 10, 60000,
                {counts(1, 0, 0, 0), counts(1, 0, 0, 0), counts(1, 0, 0, 0)}),
        attempt("Dana, \"la\" gran", 6, true, 15, 90000,
                {counts(1, 0, 0, 1, {"gatt"}),
                 counts(2, 0, 2, 1, {"baca", QString::fromUtf8("menjà")}), counts(0, 0, 0, 0)}),
    };
    QVector<ResultRow> rows;
    for (const Attempt &a : attempts) {
        // Rows are read back through readRecord, so the summary and CSV tests depend on the
        // reading path as well. A fixture that fails to read stops the whole run.
        const std::optional<ResultRow> row = readRecord(record(a));
        if (!row)
            qFatal("a fixture record does not read back");
        rows << *row;
    }
    return rows;
}

// Sets (or, with an undefined value, removes) the value at a '/'-separated path.
QJsonValue setPath(const QJsonValue &node, QStringList path, const QJsonValue &value)
{
    // An empty path replaces the node itself, which ends the recursion.
    if (path.isEmpty())
        return value;
    const QString key = path.takeFirst();
    if (node.isArray()) {
        QJsonArray array = node.toArray();
        // The key is an array index. QString::toInt gives 0 for a non-numeric key, so paths
        // through arrays must use digits.
        const int i = key.toInt();
        // Removal happens only at the last step. Removing sentence entry 2 drops it from the array
        // and shifts any later entries down.
        if (path.isEmpty() && value.isUndefined())
            array.removeAt(i);
        else
            array[i] = setPath(array[i], path, value);
        return array;
    }
    // A non-array node, even an absent one, is treated as an object, so a path through keys that
    // do not exist creates the objects along the way.
    QJsonObject object = node.toObject();
    if (path.isEmpty() && value.isUndefined())
        object.remove(key);
    else
        object[key] = setPath(object[key], path, value);
    return object;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // True only if the file opened and every byte was written; a short write counts as failure.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestResults : public QObject
{
    Q_OBJECT

  private slots:
    // A completed attempt is checked field by field, then turned into a left one. scaled is
    // grade/10 (7 gives 0.7), and 65500 ms is written as one minute and 5.5 seconds.
    void statementFields()
    {
        Attempt a = attempt(
            QString::fromUtf8("Núria"), 7, true, 0, 65500,
            {counts(2, 1, 0, 3, {"gatt", "dormm"}), counts(0, 0, 1, 0), counts(1, 0, 0, 0)});
        // Overrides the 10.0 set by attempt(), so the later check shows the value comes from the
        // sentence record, not from its position.
        a.sentences[0].secondsToLock = 12.5;
        const QJsonObject s = statement(a, "id-1").object();
        QCOMPARE(s["id"].toString(), QString("id-1"));
        QCOMPARE(s["version"].toString(), QString("1.0.3"));
        QCOMPARE(s["actor"]["name"].toString(), QString::fromUtf8("Núria"));
        QCOMPARE(s["actor"]["account"]["name"].toString(), QString("alumne"));
        QCOMPARE(s["actor"]["account"]["homePage"].toString(),
                 QString("urn:pruvel:host:aula-3.escola"));
        QCOMPARE(s["verb"]["id"].toString(), QString("http://adlnet.gov/expapi/verbs/completed"));
        QCOMPARE(s["object"]["id"].toString(), activityId(lines()));
        QCOMPARE(s["object"]["definition"]["name"]["ca"].toString(), QString("Animals"));
        const QJsonValue result = s["result"];
        QCOMPARE(result["score"]["raw"].toInt(), 7);
        QCOMPARE(result["score"]["min"].toInt(), 0);
        QCOMPARE(result["score"]["max"].toInt(), 10);
        QCOMPARE(result["score"]["scaled"].toDouble(), 0.7);
        QCOMPARE(result["completion"].toBool(), true);
        QCOMPARE(result["success"].toBool(), true);
        QCOMPARE(result["duration"].toString(), QString("PT1M5.5S"));
        // The timestamp is the attempt's start (startMinutes 0), not its end, written in UTC with
        // milliseconds.
        QCOMPARE(s["timestamp"].toString(), QString("2026-03-02T09:00:00.000Z"));

        const QJsonArray sentences =
            s["context"]["extensions"]["urn:pruvel:xapi:sentences"].toArray();
        QCOMPARE(sentences.size(), 3); // the seven empty lines are no sentences
        const QJsonObject first = sentences[0].toObject();
        QCOMPARE(first["sentence"].toInt(), 1);
        QCOMPARE(first["text"].toString(), QString("El gat dorm."));
        QCOMPARE(first["listens"].toInt(), 2);
        QCOMPARE(first["slowListens"].toInt(), 1);
        QCOMPARE(first["peeks"].toInt(), 0);
        QCOMPARE(first["wordChecks"].toInt(), 3);
        QCOMPARE(first["locked"].toBool(), true);
        QCOMPARE(first["secondsToLock"].toDouble(), 12.5);
        QCOMPARE(first["missedWords"].toArray(), QJsonArray({"gatt", "dormm"}));
        QCOMPARE(sentences[1]["peeks"].toInt(), 1);

        // With completed false the verb changes, and success goes false along with completion even
        // though the grade is still 7.
        a.completed = false;
        a.sentences[1].locked = false;
        const QJsonObject left = statement(a, "id-2").object();
        QCOMPARE(left["verb"]["id"].toString(),
                 QString("http://adlnet.gov/expapi/verbs/terminated"));
        QCOMPARE(left["result"]["completion"].toBool(), false);
        QCOMPARE(left["result"]["success"].toBool(), false);
        const QJsonObject second =
            left["context"]["extensions"]["urn:pruvel:xapi:sentences"][1].toObject();
        QCOMPARE(second["locked"].toBool(), false);
        // An unlocked sentence has no secondsToLock key at all, rather than a zero.
        QVERIFY(!second.contains("secondsToLock"));
    }

    void activityIdIsTheContentsHash()
    {
        ExerciseLines l;
        l[0] = QString::fromUtf8("Plaça");
        l[1] = QStringLiteral("Un gat");
        // The same bytes as `printf 'Pla\xe7a\r\nUn gat\r\n' + nine empty lines | sha256sum`:
        // the file's Windows-1252 bytes, so a copy anywhere has the same id.
        QCOMPARE(activityId(l),
                 QString("urn:pruvel:exercise:sha256:"
                         "7a68c3c17707008f7e036b1884852e1f55d0d2683b7c4d150e2302b7f8ab427a"));
        // A single added full stop must give a different id.
        ExerciseLines other = l;
        other[1] = QStringLiteral("Un gat.");
        QVERIFY(activityId(other) != activityId(l));
    }

    // The rows cover clamping (negative gives PT0S), hundredths (1234 ms gives 1.23 s), trimmed
    // trailing zeros (65.5 s), and empty fields dropped (two whole minutes, no seconds part).
    void durations_data()
    {
        QTest::addColumn<qint64>("msecs");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "PT0S";
        QTest::newRow("negative") << qint64(-5) << "PT0S";
        QTest::newRow("hundredths") << qint64(1234) << "PT1.23S";
        QTest::newRow("tenths") << qint64(65500) << "PT1M5.5S";
        QTest::newRow("whole minutes") << qint64(120000) << "PT2M";
        QTest::newRow("hours") << qint64(3723000) << "PT1H2M3S";
    }
    void durations()
    {
        QFETCH(qint64, msecs);
        QFETCH(QString, text);
        QCOMPARE(isoDuration(msecs), text);
        // The parsed value is compared at 10 ms resolution. For 1234 ms the expectation is 1234 /
        // 10 * 10 = 1230; a negative input is clamped to 0 first.
        QCOMPARE(qRound64(*parseIsoDuration(text) * 1000), std::max<qint64>(msecs, 0) / 10 * 10);
    }

    // Each script is a comma-separated list of steps run against an AttemptLog: lock n, listen n,
    // stop, complete and leave. A leading nobegin skips begin(). The columns say whether one
    // record comes out and whether it is marked completed.
    void endCases_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<bool>("completed");
        QTest::newRow("completed") << "lock 1,lock 2,lock 3,complete" << true << true;
        QTest::newRow("left untouched") << "leave" << false << false;
        QTest::newRow("left after a listen") << "listen 2,leave" << true << false;
        QTest::newRow("left after a lock only") << "lock 2,leave" << true << false;
        // A leave after complete must not add a second record, and the single record stays
        // completed.
        QTest::newRow("left after completion") << "lock 1,complete,leave" << true << true;
        QTest::newRow("never begun") << "nobegin,listen 1,leave" << false << false;
        QTest::newRow("no name given") << "stop,listen 1,leave" << false << false;
    }
    void endCases()
    {
        QFETCH(QString, script);
        QFETCH(bool, recorded);
        QFETCH(bool, completed);
        AttemptLog log;
        // Listen counts are kept only here, and the log receives them only in the end() call.
        std::array<SentenceRecord, kSentences> helps{};
        if (!script.startsWith("nobegin"))
            log.begin(lines(), kStart);
        QVector<Attempt> records;
        int second = 0;
        for (const QString &step : script.split(',')) {
            // section(' ', 1) is the text after the first space. Steps without a number give an
            // empty string, so n is 0.
            const int n = step.section(' ', 1).toInt();
            // Each step comes one second after the one before, so lock and end times strictly
            // increase.
            const QDateTime now = kStart.addSecs(++second);
            std::optional<Attempt> a;
            if (step.startsWith("lock"))
                log.locked(n, now);
            else if (step.startsWith("listen"))
                ++helps[size_t(n - 1)].listens;
            else if (step == "stop")
                log.stop();
            else if (step == "complete")
                a = log.end(AttemptEnd::Completed, helps, 9, now);
            else if (step == "leave")
                a = log.end(AttemptEnd::Left, helps, 4, now);
            if (a)
                records << *a;
        }
        // An attempt has at most one record.
        QCOMPARE(records.size(), recorded ? 1 : 0);
        if (recorded) {
            QCOMPARE(records[0].completed, completed);
            // end() gets 9 for complete and 4 for leave, so the grade shows which call produced
            // the record.
            QCOMPARE(records[0].grade, completed ? 9 : 4);
            // start is the time given to begin(), not the time of the first step.
            QCOMPARE(records[0].start, kStart);
        }
    }

    // locked() and wordsMarked() take 1-based sentence numbers, while the attempt's sentences
    // array is 0-based. Sentence 2's lock 12.5 s after kStart lands at index 1.
    void lockTimesAndMarkedWords()
    {
        AttemptLog log;
        log.begin(lines(), kStart);
        log.locked(2, kStart.addMSecs(12500));
        log.locked(2, kStart.addSecs(40)); // a box locks once; the first time counts
        const QString answer = QStringLiteral("El  gatt dorm bé.");
        // Each mark is a kind, a start and a length in answer. (4,4) is "gatt"; (13,4) is " bé.",
        // which comes back without its space. The zero-length Missing mark and (2,2), which covers
        // only the double space, give no word.
        QVector<WordMark> marks{{WordMark::Kind::Wrong, 4, 4},
                                {WordMark::Kind::Extra, 13, 4},
                                {WordMark::Kind::Missing, 8, 0},
                                {WordMark::Kind::Wrong, 2, 2}};
        QCOMPARE(markedWords(answer, marks), QStringList({"gatt", QString::fromUtf8("bé.")}));
        log.wordsMarked(1, markedWords(answer, marks));
        // A second call adds to the words already marked, and the 200-character word is cut to
        // kMaxMissedWordLength.
        log.wordsMarked(1, {"gatt", QString(200, 'x')});
        // Leaving with no helps still gives a record, because a sentence was locked.
        const std::optional<Attempt> a = log.end(AttemptEnd::Left, {}, 0, kStart.addSecs(60));
        QVERIFY(a);
        QCOMPARE(a->sentences[1].locked, true);
        QCOMPARE(a->sentences[1].secondsToLock, 12.5);
        QCOMPARE(a->sentences[0].locked, false);
        QCOMPARE(a->sentences[0].missedWords, QStringList({"gatt", QString::fromUtf8("bé."),
                                                           QString(kMaxMissedWordLength, 'x')}));
    }

    // The time in the name is the end time (start plus 5000 ms), in compact UTC. Accents are
    // dropped, and runs of spaces, slashes and other marks in the exercise, pupil and machine
    // become single hyphens.
    void fileName()
    {
        Attempt a = attempt(QString::fromUtf8("Núria Puig·Vila / 3r"), 7, true, 0, 5000, {});
        a.machine = QStringLiteral("aula 3");
        const QString name =
            recordFileName(QString::fromUtf8("/aula/El gat i la Ñina.pvl"), a, "a1b2c3d4");
        QCOMPARE(name, QString("El-gat-i-la-Nina_Nuria-Puig-Vila-3r_20260302T090005Z_aula-3_"
                               "a1b2c3d4.json"));
        a.pupil = QString::fromUtf8("../../.."); // nothing of a name can leave the folder
        QVERIFY(!recordFileName("/a/b.pvl", a, "x").contains('/'));
        QVERIFY(recordFileName("/a/b.pvl", a, "x").startsWith("b_x_"));
    }

    // The folder is made beside the exercise with mode 01733. Group and others may create files in
    // it and enter it but not list it, and the sticky bit keeps them from deleting files they do
    // not own.
    void writingOnce()
    {
        QTemporaryDir dir;
        const QString exercise = dir.filePath("animals.pvl");
        QVERIFY(!collectsResults(exercise));
        const Result<QString> made = makeResultsFolder(exercise);
        QVERIFY2(made.ok(), qPrintable(made.reason()));
        QVERIFY(collectsResults(exercise));
        struct stat st {
        };
        QCOMPARE(::stat(QFile::encodeName(made.value()).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(01733));
        // Calling it again on an existing folder succeeds and returns the same path.
        QCOMPARE(makeResultsFolder(exercise).value(), made.value()); // already there

        const Result<QString> w = writeRecord(made.value(), "r.json", "{\"a\":1}");
        QVERIFY2(w.ok(), qPrintable(w.reason()));
        QCOMPARE(::stat(QFile::encodeName(w.value()).constData(), &st), 0);
        // Each record is written with mode 0644.
        QCOMPARE(st.st_mode & 07777, mode_t(0644));
        // A second write under a taken name fails with the EEXIST reason, and the first content is
        // kept.
        const Result<QString> again = writeRecord(made.value(), "r.json", "{\"b\":2}");
        QVERIFY(!again.ok());
        QCOMPARE(again.reason(), fileErrorReason(EEXIST));
        QFile f(w.value());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("{\"a\":1}"));
        // No temporary file is left behind, either way.
        QCOMPARE(QDir(made.value()).entryList(QDir::Files | QDir::Hidden), QStringList({"r.json"}));
    }

    void writingFails()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("resultats");
        const QString folder = dir.filePath("resultats");
        // The folder is left readable and enterable by its owner, but not writable.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        {
            testing::AsOrdinaryUser user;
            // The write is made inside an AsOrdinaryUser scope, which ends at the closing brace.
            const Result<QString> w = writeRecord(folder, "r.json", "{}");
            QVERIFY(!w.ok());
            QCOMPARE(w.reason(), QString::fromUtf8("no hi ha permís per escriure-hi"));
        }
        // A folder that does not exist gives the not-found reason.
        const Result<QString> gone = writeRecord(dir.filePath("no-hi-es"), "r.json", "{}");
        QVERIFY(!gone.ok());
        QCOMPARE(gone.reason(), QString::fromUtf8("no s'ha trobat el fitxer o la carpeta"));
        // Gives back the owner's write permission before the temporary directory is removed.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Each row edits one '/'-separated path of a good statement, where an undefined value removes
    // the entry, and says whether readRecord still accepts it. Steps after the sentences extension
    // are array indices.
    void readingRecords_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("valid");
        const QString s = "context/extensions/urn:pruvel:xapi:sentences/";
        const QJsonValue gone(QJsonValue::Undefined);
        QTest::newRow("as written") << "" << gone << true;
        QTest::newRow("no name") << "actor/name" << gone << false;
        QTest::newRow("blank name") << "actor/name" << QJsonValue("  ") << false;
        QTest::newRow("name a number") << "actor/name" << QJsonValue(3) << false;
        QTest::newRow("other verb") << "verb/id" << QJsonValue("http://x/verbs/liked") << false;
        QTest::newRow("grade as text") << "result/score/raw" << QJsonValue("8") << false;
        QTest::newRow("grade above 10") << "result/score/raw" << QJsonValue(11) << false;
        QTest::newRow("completion as text") << "result/completion" << QJsonValue("true") << false;
        QTest::newRow("bad duration") << "result/duration" << QJsonValue("1 minut") << false;
        QTest::newRow("bad timestamp") << "timestamp" << QJsonValue("ahir") << false;
        QTest::newRow("no sentences") << "context/extensions" << QJsonValue(QJsonObject()) << false;
        QTest::newRow("sentence 11") << s + "0/sentence" << QJsonValue(11) << false;
        // Setting the second entry's number to 1 makes sentence 1 appear twice.
        QTest::newRow("sentence twice") << s + "1/sentence" << QJsonValue(1) << false;
        QTest::newRow("negative count") << s + "0/peeks" << QJsonValue(-1) << false;
        QTest::newRow("fractional count") << s + "0/listens" << QJsonValue(1.5) << false;
        QTest::newRow("words not a list") << s + "0/missedWords" << QJsonValue("gatt") << false;
        QTest::newRow("word a number") << s + "0/missedWords/0" << QJsonValue(7) << false;
        // The fixture's first sentence is locked, because the attempt is completed, so its lock
        // time is required.
        QTest::newRow("locked, no time") << s + "0/secondsToLock" << gone << false;
        // Dropping the third sentence entry keeps the record valid.
        QTest::newRow("a sentence left out") << s + "2" << gone << true;
    }
    void readingRecords()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QFETCH(bool, valid);
        // The fixture's 65500 ms, grade 7 and 10 s lock time for sentence 1 are the values the row
        // checks below expect.
        QJsonValue doc = statement(fixtureAttempt(), "id").object();
        if (!path.isEmpty())
            doc = setPath(doc, path.split('/'), value);
        const std::optional<ResultRow> row =
            readRecord(QJsonDocument(doc.toObject()).toJson(QJsonDocument::Compact));
        QCOMPARE(bool(row), valid);
        // Field values are checked only on the unedited record.
        if (!row || !path.isEmpty())
            return;
        QCOMPARE(row->pupil, QString::fromUtf8("Núria"));
        QCOMPARE(row->machine, QString("aula 3"));
        QCOMPARE(row->login, QString("alumne"));
        QCOMPARE(row->activityId, activityId(lines()));
        QCOMPARE(row->title, QString("Animals"));
        QCOMPARE(row->start, kStart);
        QCOMPARE(row->seconds, 65.5);
        QCOMPARE(row->grade, 7.0);
        QCOMPARE(row->completed, true);
        QCOMPARE(row->sentences[0].present, true);
        // helps() is the sum listens + slowListens + peeks + wordChecks.
        QCOMPARE(row->sentences[0].helps(), 2 + 1 + 0 + 3);
        QCOMPARE(row->sentences[0].missedWords, QStringList({"gatt", "dormm"}));
        QCOMPARE(row->sentences[0].secondsToLock, 10.0);
        QCOMPARE(row->sentences[1].peeks, 1);
        QCOMPARE(row->sentences[3].present, false);
    }

    // Ten entries match *.json. Three read as records (a, link, other), and seven count as
    // unreadable: truncated, empty, binary, array, huge, the folder and the fifo. notes.txt and
    // the hidden partial name are not counted at all.
    void readingFiles()
    {
        QTemporaryDir dir;
        const QByteArray good = record(fixtureAttempt());
        QVERIFY(writeFile(dir.filePath("a.json"), good));
        QVERIFY(writeFile(dir.filePath("truncated.json"), good.left(good.size() / 2)));
        QVERIFY(writeFile(dir.filePath("empty.json"), {}));
        QVERIFY(writeFile(dir.filePath("binary.json"), QByteArray("\x00\xff{\x01", 4)));
        QVERIFY(writeFile(dir.filePath("array.json"), "[1,2,3]"));
        // A valid record padded with blanks past the limit is still too big to be read.
        QVERIFY(writeFile(dir.filePath("huge.json"), good + QByteArray(kMaxRecordBytes, ' ')));
        QVERIFY(QDir(dir.path()).mkdir("folder.json"));
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fifo.json")).constData(), 0644), 0);
        // A symbolic link to a.json is read as a record of its own.
        QVERIFY(QFile::link(dir.filePath("a.json"), dir.filePath("link.json")));
        // Not records: names other than *.json, and hidden ones still being written.
        QVERIFY(writeFile(dir.filePath("notes.txt"), "hola"));
        QVERIFY(writeFile(dir.filePath(".b.json.XXab12"), good.left(10)));
        Attempt other = fixtureAttempt();
        other.lines[1] = QStringLiteral("Una altra frase.");
        QVERIFY(writeFile(dir.filePath("other.json"), record(other)));

        QVERIFY(readRecordFile(dir.filePath("a.json")));
        QVERIFY(!readRecordFile(dir.filePath("huge.json")));
        QVERIFY(!readRecordFile(dir.filePath("fifo.json"))); // would wait for ever if opened

        QVector<std::pair<int, int>> progress;
        const ClassResults all = readResultsFolder(
            dir.path(), {}, [&](int done, int total) { progress << std::pair(done, total); });
        QCOMPARE(all.rows.size(), 3); // a, link, other
        QCOMPARE(all.unreadable, 7);
        QCOMPARE(progress.last(), std::pair(10, 10));
        // Filtering by activity id drops other, whose changed sentence gives a different id. The
        // unreadable count stays 7.
        const ClassResults mine = readResultsFolder(dir.path(), activityId(lines()));
        QCOMPARE(mine.rows.size(), 2);
        QCOMPARE(mine.unreadable, 7);
        QCOMPARE(unreadableText(mine.unreadable), QString("7 fitxers no s'han pogut llegir"));
        QCOMPARE(unreadableText(1), QString("1 fitxer no s'ha pogut llegir"));
        QCOMPARE(unreadableText(0), QString());

        // A cancel flag that is already set stops the reading before any row is returned.
        std::atomic_bool cancel{true};
        QCOMPARE(readResultsFolder(dir.path(), {}, {}, &cancel).rows.size(), 0);
    }

    void manyRecordsKeepTheirOrder()
    {
        // Enough records for the reading to be shared among threads.
        QTemporaryDir dir;
        // Files r007, r107 and so on up to r507 hold a lone '{', so 6 of the 600 are unreadable.
        // Pupil names are zero-padded like the file names, so text order matches file order.
        for (int i = 0; i < 600; ++i) {
            Attempt a = fixtureAttempt();
            a.pupil = QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'));
            const QString name = QStringLiteral("r%1.json").arg(i, 3, 10, QLatin1Char('0'));
            QVERIFY(writeFile(dir.filePath(name), i % 100 == 7 ? "{" : record(a)));
        }
        QVector<int> seen;
        const ClassResults read =
            readResultsFolder(dir.path(), {}, [&](int done, int) { seen << done; });
        QCOMPARE(read.unreadable, 6);
        QCOMPARE(read.rows.size(), 594);
        QStringList pupils;
        for (const ResultRow &row : read.rows)
            pupils << row.pupil;
        QStringList sorted = pupils;
        sorted.sort();
        // Rows must come back in file-name order even though the reading is split up, and progress
        // counts must never go back.
        QCOMPARE(pupils, sorted);
        QCOMPARE(seen.last(), 600);
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    }

    // costliest orders sentences by the helps summed over all attempts. Sentence 1 has 3+7+1+2 =
    // 13, sentence 2 has 1+3+1+5 = 10, and sentence 3 has 2+0+1+0 = 3.
    void summary()
    {
        const ClassSummary s = summarize(fixtureClass());
        QCOMPARE(s.attempts, 4);
        QCOMPARE(s.pupils, 3);        // "Anna" and "anna " are one pupil
        QCOMPARE(s.medianGrade, 7.0); // 5 6 | 8 10
        QCOMPARE(s.costliest.size(), 3);
        QCOMPARE(s.costliest[0].sentence, 1);
        QCOMPARE(s.costliest[0].helps, 13);
        QCOMPARE(s.costliest[1].sentence, 2);
        QCOMPARE(s.costliest[1].helps, 10);
        QCOMPARE(s.costliest[2].sentence, 3);
        QCOMPARE(s.costliest[2].helps, 3);

        // The first three grades, 8, 5 and 10, have the middle value 8.
        QCOMPARE(summarize(fixtureClass().mid(0, 3)).medianGrade, 8.0);
        // An empty class gives zero attempts, a zero median and no costliest sentences.
        const ClassSummary none = summarize({});
        QCOMPARE(none.attempts, 0);
        QCOMPARE(none.medianGrade, 0.0);
        QVERIFY(none.costliest.isEmpty());
    }

    void missedWords()
    {
        // Missed words are counted per sentence across attempts. gatt in sentence 1 comes from
        // Anna, Biel and Dana (3), and baca in sentence 2 from Biel and Dana (2).
        const QVector<MissedWord> words = mostMissedWords(fixtureClass());
        QCOMPARE(words.size(), 4);
        const QVector<std::tuple<QString, int, int>> expected{
            {"gatt", 1, 3}, {"baca", 2, 2}, {"dormm", 1, 1}, {QString::fromUtf8("menjà"), 2, 1}};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(words[i].word, std::get<0>(expected[i]));
            QCOMPARE(words[i].sentence, std::get<1>(expected[i]));
            QCOMPARE(words[i].count, std::get<2>(expected[i]));
        }
        // The second argument caps how many words are returned.
        QCOMPARE(mostMissedWords(fixtureClass(), 1).size(), 1);
    }

    void csv()
    {
        const QVector<ResultRow> rows = fixtureClass();
        // Every row has sentences 1 to 3, so those are the CSV's sentence columns.
        QCOMPARE(sentencesOf(rows), QVector<int>({1, 2, 3}));
        // Times are whole seconds (300.5 becomes 301), and each sentence cell holds that attempt's
        // helps. The name containing a comma is quoted, with its inner quotes doubled.
        QCOMPARE(QString::fromUtf8(resultsCsv(rows, sentencesOf(rows))),
                 QString::fromUtf8(
                     "Alumne,Data (UTC),Nota,Completat,Temps (s),Frase 1,Frase 2,Frase 3\r\n"
                     "Anna,2026-03-02T09:00:00Z,8,sí,120,3,1,2\r\n"
                     "Biel,2026-03-02T09:05:00Z,5,no,301,7,3,0\r\n"
                     "anna ,2026-03-02T09:10:00Z,10,sí,60,1,1,1\r\n"
                     "\"Dana, \"\"la\"\" gran\",2026-03-02T09:15:00Z,6,sí,90,2,5,0\r\n"));
        ResultRow formula = rows[0];
        formula.pupil = QStringLiteral("=HYPERLINK(\"x\")");
        // A name starting with '=' gets a leading apostrophe inside the quotes, so a spreadsheet
        // shows it as text.
        QVERIFY(resultsCsv({formula}, {1}).contains("\"'=HYPERLINK(\"\"x\"\")\""));
    }

  private:
    // Same as statementFields' attempt, but with a machine name that contains a space, which
    // readingRecords expects back unchanged.
    static Attempt fixtureAttempt()
    {
        Attempt a = attempt(
            QString::fromUtf8("Núria"), 7, true, 0, 65500,
            {counts(2, 1, 0, 3, {"gatt", "dormm"}), counts(0, 0, 1, 0), counts(1, 0, 0, 0)});
        a.machine = QStringLiteral("aula 3");
        return a;
    }
};

QTEST_GUILESS_MAIN(TestResults)
#include "tst_results.moc"
