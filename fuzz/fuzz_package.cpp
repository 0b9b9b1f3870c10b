// SPDX-License-Identifier: GPL-3.0-or-later
// The package reader on arbitrary bytes: it refuses with a reason and leaves nothing, or it
// writes only the exercise and its recordings, within the limits, and what it wrote packs
// and opens again byte for byte.
#include "fuzzcheck.h"
#include "package.h"
#include "seeds.h"
#include "soundname.h"

#include <QDir>
#include <QFileInfo>

#include <cstdint>

using namespace pruvel;

int pruvel::fuzz::writeSeeds(const QString &dir)
{
    return writePackageSeeds(dir);
}

namespace
{

// An empty folder of the given name in the scratch folder.
QString emptyFolder(const QString &name)
{
    const QString folder = fuzz::scratchPath(name);
    QDir(folder).removeRecursively();
    FUZZ_CHECK(QDir().mkpath(folder));
    return folder;
}

QStringList contents(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString folder = emptyFolder(QStringLiteral("unpacked"));
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const Result<QString> unpacked = unpackPackageBytes(input, folder);
    if (!unpacked.ok()) {
        FUZZ_CHECK(!unpacked.reason().isEmpty());
        FUZZ_CHECK(contents(folder).isEmpty());
        return 0;
    }

    // Only the exercise and the recordings it names, each within the limits.
    const QFileInfo exercise(unpacked.value());
    FUZZ_CHECK(exercise.absolutePath() == QFileInfo(folder).absoluteFilePath());
    FUZZ_CHECK(exercise.fileName().endsWith(QLatin1String(".pvl"), Qt::CaseInsensitive));
    QStringList allowed{exercise.fileName()};
    for (int n = 1; n <= kSentences; ++n)
        allowed << QFileInfo(sentenceSoundPath(unpacked.value(), n)).fileName();
    qint64 total = 0;
    const QStringList written = contents(folder);
    for (const QString &name : written) {
        const QFileInfo info(QDir(folder).filePath(name));
        FUZZ_CHECK(allowed.contains(name));
        FUZZ_CHECK(info.isFile() && !info.isSymLink());
        FUZZ_CHECK(info.size() <= kMaxPackageEntryBytes);
        // Whatever the package declares, no more than a hundred bytes out per byte in.
        FUZZ_CHECK(info.size() <= qint64(size) * kMaxPackageRatio);
        total += info.size();
    }
    FUZZ_CHECK(total <= kMaxPackageBytes);
    FUZZ_CHECK(readExercise(unpacked.value()).linesRead <= kExerciseLines);

    // Packed again and opened again, every file comes back the same.
    const QString repacked = fuzz::scratchPath(QStringLiteral("again.pvz"));
    FUZZ_CHECK(writePackage(repacked, unpacked.value()).ok());
    const QString again = emptyFolder(QStringLiteral("again"));
    const Result<QString> reopened = unpackPackage(repacked, again);
    FUZZ_CHECK(reopened.ok());
    FUZZ_CHECK(QFileInfo(reopened.value()).fileName() == exercise.fileName());
    FUZZ_CHECK(contents(again) == written);
    for (const QString &name : written)
        FUZZ_CHECK(bytesOf(QDir(again).filePath(name)) == bytesOf(QDir(folder).filePath(name)));
    return 0;
}
