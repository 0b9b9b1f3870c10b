// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the fuzz targets' seed corpora: pruvel-fuzz-seeds DIR makes DIR/exercise,
// DIR/soundfile, DIR/package and DIR/results.
#include "seeds.h"

#include <QDir>

#include <cstdio>

// Returns 2 when the folder is not given, 1 when any of the four corpora got no seed at all (even
// if the others did), and 0 only when each got at least one.
int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // Each writer makes its own subfolder under DIR and returns how many files it wrote there.
    const int exercises = pruvel::fuzz::writeExerciseSeeds(dir.filePath("exercise"));
    const int sounds = pruvel::fuzz::writeSoundSeeds(dir.filePath("soundfile"));
    const int packages = pruvel::fuzz::writePackageSeeds(dir.filePath("package"));
    const int results = pruvel::fuzz::writeResultsSeeds(dir.filePath("results"));
    std::printf("%d exercise seeds, %d sound seeds, %d package seeds, %d result seeds\n", exercises,
                sounds, packages, results);
    return exercises > 0 && sounds > 0 && packages > 0 && results > 0 ? 0 : 1;
}
