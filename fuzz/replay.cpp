// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a fuzz target's checks without the fuzzer: over the seeds it writes itself and over
// every file in the folders given (by default its folder of regressions: the inputs that once
// crashed or hung it).
// Exits non-zero (by abort) at the first input that breaks a check.
#include "seeds.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace
{

// An input that hangs the target (libsndfile going round in circles) fails the run with its
// name, long before any test timeout, rather than stalling it.
constexpr unsigned kWatchdogSeconds = 20;
char g_current[4096];

void hung(int)
{
    const char what[] = "watchdog: hung on ";
    (void)!::write(2, what, sizeof what - 1);
    (void)!::write(2, g_current, std::strlen(g_current));
    (void)!::write(2, "\n", 1);
    std::abort();
}

int replayFolder(const QString &dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    int count = 0;
    for (const QString &path : files) {
        if (path.endsWith(QLatin1String(".md")))
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            std::exit(2);
        }
        const QByteArray bytes = f.readAll();
        std::fprintf(stderr, "replay %s (%lld bytes)\n", qPrintable(path), qlonglong(bytes.size()));
        std::snprintf(g_current, sizeof g_current, "%s", qPrintable(path));
        std::signal(SIGALRM, hung);
        ::alarm(kWatchdogSeconds);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()),
                               size_t(bytes.size()));
        ::alarm(0);
        ++count;
    }
    return count;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir seeds;
    if (!seeds.isValid() || pruvel::fuzz::writeSeeds(seeds.path()) == 0) {
        std::fprintf(stderr, "cannot write the seeds\n");
        return 2;
    }
    QStringList folders;
    for (int i = 1; i < argc; ++i)
        folders << QString::fromLocal8Bit(argv[i]);
#ifdef PRUVEL_FUZZ_REGRESSIONS
    // Git keeps no empty folder: a target that never failed has none.
    if (folders.isEmpty() && QDir(QStringLiteral(PRUVEL_FUZZ_REGRESSIONS)).exists())
        folders << QStringLiteral(PRUVEL_FUZZ_REGRESSIONS);
#endif
    int count = replayFolder(seeds.path());
    for (const QString &folder : folders) {
        if (!QDir(folder).exists()) {
            std::fprintf(stderr, "no folder %s\n", qPrintable(folder));
            return 2;
        }
        count += replayFolder(folder);
    }
    std::printf("%d inputs replayed, all checks held\n", count);
    return 0;
}
