// SPDX-License-Identifier: GPL-3.0-or-later
// The exercise file reader on arbitrary bytes: what it returns stays within its bounds, and
// what it returns survives a save and a new read unchanged.
#include "codepage.h"
#include "exercisefile.h"
#include "fuzzcheck.h"
#include "seeds.h"

#include <cstdint>

using namespace pruvel;

int pruvel::fuzz::writeSeeds(const QString &dir)
{
    return writeExerciseSeeds(dir);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::writeScratch(QStringLiteral("input.pvl"), data, size);
    const ExerciseRead read = readExercise(path);

    FUZZ_CHECK(read.linesRead >= 0 && read.linesRead <= kExerciseLines);
    // Any byte at all makes a first line.
    FUZZ_CHECK((read.linesRead == 0) == (size == 0));
    bool allFit = true;
    for (int i = 0; i < kExerciseLines; ++i) {
        const QString &line = read.lines[size_t(i)];
        FUZZ_CHECK(i < read.linesRead || line.isEmpty());
        FUZZ_CHECK(!line.contains(QLatin1Char('\r')));
        FUZZ_CHECK(toWindows1252(line).size() <= kMaxLineBytes);
        FUZZ_CHECK(line.size() <= kMaxLineBytes);
        allFit = allFit && fitsWindows1252(line);
    }

    // A file holds no more than its eleven lines: what comes after them cannot change them.
    const QByteArray bytes = encodeExercise(read.lines);
    FUZZ_CHECK(bytes.size() <= kExerciseLines * (kMaxLineBytes + 2));
    FUZZ_CHECK(bytes.endsWith("\r\n"));
    if (!allFit)
        return 0;
    const QString again = fuzz::writeScratch(QStringLiteral("again.pvl"),
                                             reinterpret_cast<const uint8_t *>(bytes.constData()),
                                             size_t(bytes.size()));
    const ExerciseRead reread = readExercise(again);
    FUZZ_CHECK(reread.linesRead == kExerciseLines);
    FUZZ_CHECK(reread.lines == read.lines);
    FUZZ_CHECK(encodeExercise(reread.lines) == bytes);
    return 0;
}
