// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercisefile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <atomic>
#include <functional>
#include <optional>

namespace pruvel
{

// A record file larger than this is no record and is not read.
constexpr qint64 kMaxRecordBytes = 1024 * 1024;

// One sentence of a record as read back.
struct SentenceRow {
    bool present = false;
    int listens = 0;
    int slowListens = 0;
    int peeks = 0;
    int wordChecks = 0;
    bool locked = false;
    double secondsToLock = 0;
    QStringList missedWords;

    int helps() const { return listens + slowListens + peeks + wordChecks; }
};

// One attempt as read back from its record.
struct ResultRow {
    QString activityId;
    QString title;
    QString pupil;
    QString machine;
    QString login;
    QDateTime start; // UTC
    double seconds = 0;
    double grade = 0;
    bool completed = false;
    std::array<SentenceRow, kSentences> sentences{};
};

// The record's bytes as a row; nothing when they are not a record this program wrote (not
// JSON, missing fields, fields of the wrong type or out of range).
std::optional<ResultRow> readRecord(const QByteArray &bytes);
// The same for a file: only a regular file of at most kMaxRecordBytes is read.
std::optional<ResultRow> readRecordFile(const QString &path);

// A results folder read back.
struct ClassResults {
    QVector<ResultRow> rows;
    int unreadable = 0; // record files that were skipped
};

// Reads every record ("*.json", not hidden) in the folder, the rows of one exercise only when
// `activityId` is given. `progress(done, total)` is told along the way; reading stops early
// when `cancel` turns true.
ClassResults readResultsFolder(const QString &folder, const QString &activityId = {},
                               const std::function<void(int, int)> &progress = {},
                               const std::atomic_bool *cancel = nullptr);

// The seconds of an ISO 8601 duration ("PT1H2M3.5S"); nothing when it is not one.
std::optional<double> parseIsoDuration(const QString &text);

// A sentence and the helps it cost the class.
struct SentenceCost {
    int sentence = 0;
    int helps = 0;
};

// The class at a glance.
struct ClassSummary {
    int attempts = 0;
    int pupils = 0;
    double medianGrade = 0;
    QVector<SentenceCost> costliest; // the sentences that cost most helps, at most three
};
ClassSummary summarize(const QVector<ResultRow> &rows);

// A word that word checks marked, how many attempts it was marked in, and its sentence.
struct MissedWord {
    QString word;
    int sentence = 0;
    int count = 0;
};
// Most often first; at most `limit`.
QVector<MissedWord> mostMissedWords(const QVector<ResultRow> &rows, int limit = 20);

// The sentences that appear in any row, in order.
QVector<int> sentencesOf(const QVector<ResultRow> &rows);

// The table as CSV (RFC 4180, UTF-8, CR LF, a header row): pupil, date and time (UTC),
// grade, completed, seconds, then the helps of each sentence in `sentences`.
QByteArray resultsCsv(const QVector<ResultRow> &rows, const QVector<int> &sentences);

// "2 fitxers no s'han pogut llegir"; empty for none.
QString unreadableText(int count);

} // namespace pruvel
