// SPDX-License-Identifier: GPL-3.0-or-later
#include "classresults.h"

#include "statement.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pruvel
{

namespace
{

// Counts beyond this are no count a pupil could make.
constexpr double kMaxCount = 1e6;
// Longest string, in QString characters, that isText accepts: names, ids, timestamps, titles and
// missed words.
constexpr int kMaxTextLength = 1000;

// JSON numbers arrive as doubles: a count is a whole number from 0 to kMaxCount, so 3 passes while
// 2.5, -1 and 2e6 fail.
bool isCount(const QJsonValue &v)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    return d >= 0 && d <= kMaxCount && d == std::floor(d);
}

bool isText(const QJsonValue &v)
{
    return v.isString() && v.toString().size() <= kMaxTextLength;
}

// Fills the slot of the sentence the object names; a false return makes readRecord drop the whole
// record, so fields already set here never reach a caller.
bool readSentence(const QJsonValue &value, ResultRow &row)
{
    if (!value.isObject())
        return false;
    const QJsonObject o = value.toObject();
    const QJsonValue number = o.value(QLatin1String("sentence"));
    if (!isCount(number) || number.toInt() < 1 || number.toInt() > kSentences)
        return false;
    SentenceRow &s = row.sentences[size_t(number.toInt() - 1)];
    // A second object for the same sentence number makes the record unreadable.
    if (s.present)
        return false;
    // Every count must be valid before any is stored.
    for (const char *key : {"listens", "slowListens", "peeks", "wordChecks"}) {
        if (!isCount(o.value(QLatin1String(key))))
            return false;
    }
    const QJsonValue locked = o.value(QLatin1String("locked"));
    const QJsonValue words = o.value(QLatin1String("missedWords"));
    if (!locked.isBool() || !words.isArray() || words.toArray().size() > 100)
        return false;
    s.present = true;
    s.listens = o.value(QLatin1String("listens")).toInt();
    s.slowListens = o.value(QLatin1String("slowListens")).toInt();
    s.peeks = o.value(QLatin1String("peeks")).toInt();
    s.wordChecks = o.value(QLatin1String("wordChecks")).toInt();
    s.locked = locked.toBool();
    // secondsToLock is read only for a locked sentence and must lie within 0..1e9.
    if (s.locked) {
        const QJsonValue seconds = o.value(QLatin1String("secondsToLock"));
        if (!seconds.isDouble() || !(seconds.toDouble() >= 0) || seconds.toDouble() > 1e9)
            return false;
        s.secondsToLock = seconds.toDouble();
    }
    // Each missed word must be a non-empty string no longer than kMaxTextLength.
    for (const auto &word : words.toArray()) {
        if (!isText(word) || word.toString().isEmpty())
            return false;
        s.missedWords << word.toString();
    }
    return true;
}

// Pupil text starting with =, +, - or @ gets a leading apostrophe first; then any field holding a
// quote, comma, CR or LF is quoted with inner quotes doubled, so =a,b becomes "'=a,b".
QByteArray csvField(QString text, bool fromPupil)
{
    // A typed name that a spreadsheet would take for a formula stays text.
    if (fromPupil && !text.isEmpty() && QStringLiteral("=+-@").contains(text.at(0)))
        text.prepend(QLatin1Char('\''));
    if (text.contains(QRegularExpression(QStringLiteral("[\",\r\n]"))))
        text = QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
               QLatin1Char('"');
    return text.toUtf8();
}

} // namespace

// Reads days, hours, minutes and seconds of an ISO 8601 duration, each part optional and absent
// parts counting 0: PT1M30.5S gives 90.5 and P1DT2H gives 93600.
std::optional<double> parseIsoDuration(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral("^P(?:(\\d{1,6})D)?(?:T(?:(\\d{1,6})H)?(?:(\\d{1,6})M)?(?:(\\d{1,9}(?:\\."
                       "\\d{1,6})?)S)?)?$"));
    const QRegularExpressionMatch m = re.match(text);
    // The pattern alone also matches a bare P, PT, or a T with nothing after it such as P1DT;
    // those are refused.
    if (!m.hasMatch() || text == QLatin1String("P") || text == QLatin1String("PT") ||
        text.endsWith(QLatin1Char('T')))
        return std::nullopt;
    return m.captured(1).toDouble() * 86400 + m.captured(2).toDouble() * 3600 +
           m.captured(3).toDouble() * 60 + m.captured(4).toDouble();
}

// Checks and reads one JSON statement part by part; any part missing, of the wrong type or out of
// range makes the whole record unreadable rather than a partial row.
std::optional<ResultRow> readRecord(const QByteArray &bytes)
{
    if (bytes.size() > kMaxRecordBytes)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    ResultRow row;

    // A missing or non-object part becomes an empty object, so its values come out undefined and
    // fail the isText checks below.
    const QJsonObject actor = root.value(QLatin1String("actor")).toObject();
    const QJsonObject account = actor.value(QLatin1String("account")).toObject();
    const QJsonValue name = actor.value(QLatin1String("name"));
    if (!isText(name) || name.toString().trimmed().isEmpty())
        return std::nullopt;
    if (!isText(account.value(QLatin1String("homePage"))) ||
        !isText(account.value(QLatin1String("name"))))
        return std::nullopt;
    row.pupil = name.toString();
    // The machine is the homePage with the urn:pruvel:host: text removed, then percent-decoded.
    row.machine = QUrl::fromPercentEncoding(account.value(QLatin1String("homePage"))
                                                .toString()
                                                .remove(QStringLiteral("urn:pruvel:host:"))
                                                .toLatin1());
    row.login = account.value(QLatin1String("name")).toString();

    const QString verb =
        root.value(QLatin1String("verb")).toObject().value(QLatin1String("id")).toString();
    // Statements with any other verb id are not results.
    if (verb != QLatin1String(kVerbCompleted) && verb != QLatin1String(kVerbTerminated))
        return std::nullopt;

    const QJsonObject object = root.value(QLatin1String("object")).toObject();
    const QJsonValue id = object.value(QLatin1String("id"));
    if (!isText(id) || id.toString().isEmpty())
        return std::nullopt;
    row.activityId = id.toString();
    const QJsonValue title = object.value(QLatin1String("definition"))
                                 .toObject()
                                 .value(QLatin1String("name"))
                                 .toObject()
                                 .value(QLatin1String("ca"));
    // An absent title reads as empty; a present one must be text.
    if (!title.isUndefined() && !isText(title))
        return std::nullopt;
    row.title = title.toString();

    const QJsonObject result = root.value(QLatin1String("result")).toObject();
    const QJsonValue raw =
        result.value(QLatin1String("score")).toObject().value(QLatin1String("raw"));
    const QJsonValue completion = result.value(QLatin1String("completion"));
    const QJsonValue duration = result.value(QLatin1String("duration"));
    // The raw score must lie in 0..10; completion must be a bool and duration a string
    // parseIsoDuration accepts.
    if (!raw.isDouble() || !(raw.toDouble() >= 0 && raw.toDouble() <= 10) || !completion.isBool() ||
        !duration.isString())
        return std::nullopt;
    const std::optional<double> seconds = parseIsoDuration(duration.toString());
    if (!seconds)
        return std::nullopt;
    row.grade = raw.toDouble();
    row.completed = completion.toBool();
    row.seconds = *seconds;

    const QJsonValue timestamp = root.value(QLatin1String("timestamp"));
    if (!isText(timestamp))
        return std::nullopt;
    // The timestamp is the attempt's start, kept in UTC.
    row.start = QDateTime::fromString(timestamp.toString(), Qt::ISODateWithMs);
    if (!row.start.isValid())
        return std::nullopt;
    row.start = row.start.toUTC();

    const QJsonValue sentences = root.value(QLatin1String("context"))
                                     .toObject()
                                     .value(QLatin1String("extensions"))
                                     .toObject()
                                     .value(QLatin1String(kSentencesExtension));
    // At most one entry per sentence; readSentence refuses repeated numbers.
    if (!sentences.isArray() || sentences.toArray().size() > kSentences)
        return std::nullopt;
    for (const auto &s : sentences.toArray()) {
        if (!readSentence(s, row))
            return std::nullopt;
    }
    return row;
}

namespace
{

// Reads a record from the folder open as `dirFd`. Only a regular file is opened (a FIFO
// would wait for a writer, a device might never end), and never more than the limit is read.
std::optional<ResultRow> readRecordAt(int dirFd, const QByteArray &name)
{
    struct stat st {
    };
    // Flag 0 follows a symbolic link, so a link to a regular file is read.
    if (::fstatat(dirFd, name.constData(), &st, 0) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > kMaxRecordBytes)
        return std::nullopt;
    // O_NONBLOCK keeps the open from waiting should the name have become a FIFO since the stat.
    const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // What was opened may not be what was looked at, if the name changed in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxRecordBytes) {
        ::close(fd);
        return std::nullopt;
    }
    // One byte more than the size tells a file that grew since.
    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype done = 0;
    // Reads until the buffer is full, the end of file or an error; an interrupted read is retried.
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
    // Drops what was not read, so a file that shrank is parsed as far as it went; a file at the
    // limit that grew reads one byte over it and readRecord refuses it.
    bytes.truncate(done);
    return readRecord(bytes);
}

// Reads names[from, to) into `results`; `done` counts the files read by every worker.
void readSlice(int dirFd, const std::vector<QByteArray> &names, size_t from, size_t to,
               const QString &activityId, ClassResults &results, std::atomic_int &done,
               const std::function<void(int, int)> *progress, const std::atomic_bool *cancel)
{
    // A cancelled run returns with the rows read so far.
    for (size_t i = from; i < to; ++i) {
        if (cancel && cancel->load())
            return;
        std::optional<ResultRow> row = readRecordAt(dirFd, names[i]);
        if (!row)
            ++results.unreadable;
        else if (activityId.isEmpty() || row->activityId == activityId)
            results.rows << std::move(*row);
        // done is the shared total, so the progress numbers count every worker's files, reported
        // once every 64 by the one worker given the callback.
        const int count = ++done;
        if (progress && *progress && count % 64 == 0)
            (*progress)(count, int(names.size()));
    }
}

} // namespace

// Opens the file's folder and goes through readRecordAt, so a single file meets the same
// regular-file and size checks as a folder's records.
std::optional<ResultRow> readRecordFile(const QString &path)
{
    const QFileInfo info(path);
    const int dirFd = ::open(QFile::encodeName(info.absolutePath()).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return std::nullopt;
    std::optional<ResultRow> row = readRecordAt(dirFd, QFile::encodeName(info.fileName()));
    ::close(dirFd);
    return row;
}

ClassResults readResultsFolder(const QString &folder, const QString &activityId,
                               const std::function<void(int, int)> &progress,
                               const std::atomic_bool *cancel)
{
    ClassResults results;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    // A folder that cannot be opened still reports progress(0, 0) and yields empty results.
    if (!dir) {
        if (progress)
            progress(0, 0);
        return results;
    }
    // Hidden names are records still being written; anything else named *.json should be one.
    std::vector<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith('.') && name.endsWith(".json"))
            names.push_back(name);
    }
    // Sorted bytewise, so the rows' order does not depend on the order readdir returns.
    std::sort(names.begin(), names.end());
    const int dirFd = ::dirfd(dir);

    // Reading and parsing thousands of small files is bound by the processor: the cores share
    // them, each a run of names in order, so the rows keep the folder's order.
    const size_t workers =
        names.size() < 256 ? 1 : size_t(std::clamp(QThread::idealThreadCount(), 1, 4));
    std::vector<ClassResults> parts(workers);
    std::atomic_int done{0};
    // Rounds up: 1000 names over 4 workers gives step 250 and slices [0,250) to [750,1000); the
    // std::min calls keep later slices inside the list.
    const size_t step = (names.size() + workers - 1) / std::max<size_t>(workers, 1);
    std::vector<std::thread> threads;
    // Worker 0 is the calling thread, so threads start from 1; each writes only its own parts[w],
    // and only worker 0 gets the progress callback, which therefore runs on the caller's thread.
    for (size_t w = 1; w < workers; ++w) {
        threads.emplace_back(readSlice, dirFd, std::cref(names), std::min(w * step, names.size()),
                             std::min((w + 1) * step, names.size()), std::cref(activityId),
                             std::ref(parts[w]), std::ref(done), nullptr, cancel);
    }
    readSlice(dirFd, names, 0, std::min(step, names.size()), activityId, parts[0], done, &progress,
              cancel);
    // The workers read through dirFd, so all must be joined before closedir closes it.
    for (std::thread &t : threads)
        t.join();
    ::closedir(dir);
    // Appending parts in worker order keeps the sorted order of names.
    for (ClassResults &part : parts) {
        results.rows += std::move(part.rows);
        results.unreadable += part.unreadable;
    }
    // Called at the end even after a cancel, with the full count.
    if (progress)
        progress(int(names.size()), int(names.size()));
    return results;
}

ClassSummary summarize(const QVector<ResultRow> &rows)
{
    ClassSummary summary;
    summary.attempts = int(rows.size());
    QSet<QString> pupils;
    QVector<double> grades;
    std::array<int, kSentences> helps{};
    std::array<bool, kSentences> present{};
    for (const ResultRow &row : rows) {
        // Pupils are counted by trimmed, case-folded name, so "Anna " and "anna" are one pupil.
        pupils.insert(row.pupil.trimmed().toCaseFolded());
        grades << row.grade;
        for (int i = 0; i < kSentences; ++i) {
            helps[size_t(i)] += row.sentences[size_t(i)].helps();
            present[size_t(i)] = present[size_t(i)] || row.sentences[size_t(i)].present;
        }
    }
    summary.pupils = int(pupils.size());
    if (!grades.isEmpty()) {
        std::sort(grades.begin(), grades.end());
        const qsizetype mid = grades.size() / 2;
        // An even count averages the two middle grades: 4, 6, 7, 9 gives 6.5.
        summary.medianGrade = grades.size() % 2 ? grades[mid] : (grades[mid - 1] + grades[mid]) / 2;
    }
    for (int i = 0; i < kSentences; ++i) {
        // Only sentences present in some row and costing at least one help are ranked.
        if (present[size_t(i)] && helps[size_t(i)] > 0)
            summary.costliest << SentenceCost{i + 1, helps[size_t(i)]};
    }
    // Stable sort: sentences with equal helps keep their numeric order; the top three stay.
    std::stable_sort(
        summary.costliest.begin(), summary.costliest.end(),
        [](const SentenceCost &a, const SentenceCost &b) { return a.helps > b.helps; });
    if (summary.costliest.size() > 3)
        summary.costliest.resize(3);
    return summary;
}

// Counts each (sentence, word) pair, then sorts by count descending, sentence ascending, then
// word, keeping the first `limit`.
QVector<MissedWord> mostMissedWords(const QVector<ResultRow> &rows, int limit)
{
    QHash<QPair<int, QString>, int> counts;
    for (const ResultRow &row : rows) {
        for (int i = 0; i < kSentences; ++i) {
            // A word counts once per attempt, however many checks marked it.
            const QStringList words = row.sentences[size_t(i)].missedWords;
            for (const QString &word : QSet<QString>(words.begin(), words.end()))
                ++counts[qMakePair(i + 1, word)];
        }
    }
    QVector<MissedWord> words;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        words << MissedWord{it.key().second, it.key().first, it.value()};
    std::sort(words.begin(), words.end(), [](const MissedWord &a, const MissedWord &b) {
        if (a.count != b.count)
            return a.count > b.count;
        if (a.sentence != b.sentence)
            return a.sentence < b.sentence;
        return a.word < b.word;
    });
    if (words.size() > limit)
        words.resize(limit);
    return words;
}

// The sentences present in at least one row, in ascending order from 1 to kSentences.
QVector<int> sentencesOf(const QVector<ResultRow> &rows)
{
    QVector<int> sentences;
    for (int n = 1; n <= kSentences; ++n) {
        if (std::any_of(rows.cbegin(), rows.cend(),
                        [n](const ResultRow &row) { return row.sentences[size_t(n - 1)].present; }))
            sentences << n;
    }
    return sentences;
}

QByteArray resultsCsv(const QVector<ResultRow> &rows, const QVector<int> &sentences)
{
    // The header is fixed Catalan text; one Frase column follows per entry of `sentences`, and
    // every line ends in CRLF.
    QByteArray csv = "Alumne,Data (UTC),Nota,Completat,Temps (s)";
    for (int n : sentences)
        csv += ",Frase " + QByteArray::number(n);
    csv += "\r\n";
    for (const ResultRow &row : rows) {
        // Only the pupil's name goes through csvField; the date, grade, completion and seconds
        // need no quoting, and seconds are rounded, so 90.5 gives 91.
        csv += csvField(row.pupil, true) + ',' + row.start.toUTC().toString(Qt::ISODate).toUtf8() +
               ',' + QByteArray::number(row.grade) + ',' + (row.completed ? "sí" : "no") + ',' +
               QByteArray::number(qRound64(row.seconds));
        for (int n : sentences)
            csv += ',' + QByteArray::number(row.sentences[size_t(n - 1)].helps());
        csv += "\r\n";
    }
    return csv;
}

QString unreadableText(int count)
{
    // Zero or a negative count gives empty text; one takes the singular form.
    if (count <= 0)
        return {};
    return count == 1 ? QStringLiteral("1 fitxer no s'ha pogut llegir")
                      : QStringLiteral("%1 fitxers no s'han pogut llegir").arg(count);
}

} // namespace pruvel
