// SPDX-License-Identifier: GPL-3.0-or-later
// The results reader on arbitrary bytes: a record it accepts holds only values in range, and
// the class's summary, missed words and CSV of it are made without a fault.
#include "attempt.h"
#include "classresults.h"
#include "fuzzcheck.h"
#include "seeds.h"

#include <cmath>
#include <cstdint>

using namespace pruvel;

int pruvel::fuzz::writeSeeds(const QString &dir)
{
    return writeResultsSeeds(dir);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<ResultRow> row = readRecord(bytes);
    const QString path = fuzz::writeScratch(QStringLiteral("input.json"), data, size);
    FUZZ_CHECK(bool(readRecordFile(path)) == bool(row));
    if (!row)
        return 0;
    FUZZ_CHECK(row->grade >= 0 && row->grade <= 10);
    FUZZ_CHECK(std::isfinite(row->seconds) && row->seconds >= 0);
    FUZZ_CHECK(!row->pupil.trimmed().isEmpty());
    FUZZ_CHECK(row->start.isValid());
    for (const SentenceRow &s : row->sentences) {
        FUZZ_CHECK(s.present || (s.helps() == 0 && s.missedWords.isEmpty()));
        FUZZ_CHECK(s.listens >= 0 && s.slowListens >= 0 && s.peeks >= 0 && s.wordChecks >= 0);
        FUZZ_CHECK(s.helps() >= 0); // no sum of counts overflows
    }
    const QVector<ResultRow> rows{*row, *row};
    const ClassSummary summary = summarize(rows);
    FUZZ_CHECK(summary.attempts == 2 && summary.pupils == 1);
    FUZZ_CHECK(summary.medianGrade == row->grade);
    for (const MissedWord &word : mostMissedWords(rows))
        FUZZ_CHECK(word.count == 2 && word.sentence >= 1 && word.sentence <= kSentences);
    const QByteArray csv = resultsCsv(rows, sentencesOf(rows));
    FUZZ_CHECK(csv.endsWith("\r\n"));
    return 0;
}
