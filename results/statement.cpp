// SPDX-License-Identifier: GPL-3.0-or-later
#include "statement.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

namespace pruvel
{

const char *const kVerbCompleted = "http://adlnet.gov/expapi/verbs/completed";
const char *const kVerbTerminated = "http://adlnet.gov/expapi/verbs/terminated";
// The key under context.extensions where statement() puts the array of per-sentence objects.
const char *const kSentencesExtension = "urn:pruvel:xapi:sentences";

namespace
{

// An xAPI language map with the single "ca" tag, used for the activity's name.
QJsonObject languageMap(const QString &ca)
{
    return QJsonObject{{QStringLiteral("ca"), ca}};
}

// Converted to UTC before formatting, so the text always carries the same offset and millisecond
// precision whatever the local zone.
QString utcText(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

// A file name part: accents dropped, anything but letters and digits becomes '-'.
QString safePart(const QString &text, int maxLength)
{
    // Form KD splits an accented letter into its base letter and combining marks, which the loop
    // skips: "Núria" becomes "Nuria".
    const QString plain = text.normalized(QString::NormalizationForm_KD);
    QString out;
    for (const QChar c : plain) {
        // The limit counts output characters, checked before each append, so the part never
        // exceeds maxLength.
        if (out.size() >= maxLength)
            break;
        if (c.isMark())
            continue;
        // Letters with no ASCII base, such as Greek letters, count as separators like punctuation;
        // a run of separators collapses to one '-', so "a  b!" gives "a-b".
        const bool ascii = c.unicode() < 128;
        if (ascii && c.isLetterOrNumber())
            out += c;
        else if (!out.endsWith(QLatin1Char('-')))
            out += QLatin1Char('-');
    }
    // Dashes are trimmed at both ends, after the length cut, so a part may come out shorter than
    // maxLength.
    while (out.startsWith(QLatin1Char('-')))
        out.remove(0, 1);
    while (out.endsWith(QLatin1Char('-')))
        out.chop(1);
    // Input of symbols only, or empty input, gives "x", so no part of a file name is ever empty.
    return out.isEmpty() ? QStringLiteral("x") : out;
}

} // namespace

QString activityId(const ExerciseLines &lines)
{
    const QByteArray hash =
        QCryptographicHash::hash(encodeExercise(lines), QCryptographicHash::Sha256);
    // The hex digest is always 64 characters, so every id has the same length and is plain ASCII.
    return QStringLiteral("urn:pruvel:exercise:sha256:") + QString::fromLatin1(hash.toHex());
}

QString isoDuration(qint64 msecs)
{
    // Milliseconds are clamped at zero and truncated to hundredths: 65250 ms gives 6525, so 0
    // hours, 1 minute, 5 seconds and 25 hundredths, "PT1M5.25S". Hours are not folded into days.
    const qint64 centis = std::max<qint64>(0, msecs) / 10;
    const qint64 hours = centis / 360000;
    const qint64 minutes = centis / 6000 % 60;
    const qint64 wholeSeconds = centis / 100 % 60;
    const qint64 hundredths = centis % 100;
    QString text = QStringLiteral("PT");
    if (hours)
        text += QString::number(hours) + QLatin1Char('H');
    if (minutes)
        text += QString::number(minutes) + QLatin1Char('M');
    // The seconds part is left out when zero after hours or minutes (3600000 ms gives "PT1H"), but
    // kept when nothing else is written, so the text is never a bare "PT".
    if (wholeSeconds || hundredths || (!hours && !minutes)) {
        text += QString::number(wholeSeconds);
        if (hundredths) {
            QString fraction = QStringLiteral("%1").arg(hundredths, 2, 10, QLatin1Char('0'));
            // One trailing zero is dropped: 1500 ms gives hundredths 50, written "PT1.5S".
            if (fraction.endsWith(QLatin1Char('0')))
                fraction.chop(1);
            text += QLatin1Char('.') + fraction;
        }
        text += QLatin1Char('S');
    }
    return text;
}

QJsonDocument statement(const Attempt &attempt, const QString &statementId)
{
    // The machine name is percent-encoded before it goes into the homePage URN, so any host text
    // forms a valid URI; the login is the account name.
    const QJsonObject actor{
        {QStringLiteral("objectType"), QStringLiteral("Agent")},
        {QStringLiteral("name"), attempt.pupil},
        {QStringLiteral("account"),
         QJsonObject{{QStringLiteral("homePage"),
                      QStringLiteral("urn:pruvel:host:") +
                          QString::fromLatin1(QUrl::toPercentEncoding(attempt.machine))},
                     {QStringLiteral("name"), attempt.login}}}};

    // Completion, success and the verb all follow this one flag.
    const bool completed = attempt.completed;
    const QJsonObject verb{
        {QStringLiteral("id"), QString::fromLatin1(completed ? kVerbCompleted : kVerbTerminated)},
        {QStringLiteral("display"),
         QJsonObject{{QStringLiteral("en-US"),
                      completed ? QStringLiteral("completed") : QStringLiteral("terminated")},
                     {QStringLiteral("ca"),
                      completed ? QStringLiteral("ha completat") : QStringLiteral("ha deixat")}}}};

    const QJsonObject object{
        {QStringLiteral("objectType"), QStringLiteral("Activity")},
        {QStringLiteral("id"), activityId(attempt.lines)},
        {QStringLiteral("definition"),
         QJsonObject{{QStringLiteral("name"), languageMap(attempt.lines[0])},
                     {QStringLiteral("type"),
                      QStringLiteral("http://adlnet.gov/expapi/activities/assessment")}}}};

    // The grade is on 0 to 10 and scaled divides by 10: a grade of 7.5 gives 0.75. A negative
    // duration is written as "PT0S" by isoDuration.
    const QJsonObject result{
        {QStringLiteral("score"), QJsonObject{{QStringLiteral("raw"), attempt.grade},
                                              {QStringLiteral("min"), 0},
                                              {QStringLiteral("max"), 10},
                                              {QStringLiteral("scaled"), attempt.grade / 10.0}}},
        {QStringLiteral("completion"), completed},
        {QStringLiteral("success"), completed},
        {QStringLiteral("duration"), isoDuration(attempt.start.msecsTo(attempt.end))}};

    QJsonArray sentences;
    // Only the sentences present are written. The records are indexed from 0 and the lines by
    // sentence number: sentence 3 reads attempt.sentences[2] and lines[3].
    for (int n : sentencesPresent(attempt.lines)) {
        const SentenceRecord &s = attempt.sentences[size_t(n - 1)];
        QJsonObject o{{QStringLiteral("sentence"), n},
                      {QStringLiteral("text"), attempt.lines[size_t(n)]},
                      {QStringLiteral("listens"), s.listens},
                      {QStringLiteral("slowListens"), s.slowListens},
                      {QStringLiteral("peeks"), s.peeks},
                      {QStringLiteral("wordChecks"), s.wordChecks},
                      {QStringLiteral("locked"), s.locked},
                      {QStringLiteral("missedWords"), QJsonArray::fromStringList(s.missedWords)}};
        // An unlocked sentence carries no time at all, not a zero.
        if (s.locked)
            o.insert(QStringLiteral("secondsToLock"), s.secondsToLock);
        sentences << o;
    }
    const QJsonObject context{{QStringLiteral("platform"), QStringLiteral("Pruvel")},
                              {QStringLiteral("language"), QStringLiteral("ca")},
                              {QStringLiteral("extensions"),
                               QJsonObject{{QString::fromLatin1(kSentencesExtension), sentences}}}};

    // The timestamp is the start of the attempt, while the file name uses its end.
    return QJsonDocument(QJsonObject{{QStringLiteral("id"), statementId},
                                     {QStringLiteral("version"), QStringLiteral("1.0.3")},
                                     {QStringLiteral("actor"), actor},
                                     {QStringLiteral("verb"), verb},
                                     {QStringLiteral("object"), object},
                                     {QStringLiteral("result"), result},
                                     {QStringLiteral("context"), context},
                                     {QStringLiteral("timestamp"), utcText(attempt.start)}});
}

QString recordFileName(const QString &exercisePath, const Attempt &attempt,
                       const QString &randomPart)
{
    // safePart never gives '_', so the underscores only separate the five parts; the end time is
    // written as yyyyMMdd'T'HHmmss'Z' in UTC.
    return safePart(QFileInfo(exercisePath).completeBaseName(), 40) + QLatin1Char('_') +
           safePart(attempt.pupil, 40) + QLatin1Char('_') +
           attempt.end.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")) + QLatin1Char('_') +
           safePart(attempt.machine, 40) + QLatin1Char('_') + safePart(randomPart, 16) +
           QStringLiteral(".json");
}

} // namespace pruvel
