#pragma once

#include <QString>

// Seed corpora for the fuzz targets, written by the project itself: a few exercise files and
// a few tiny sound files in different formats, a few packages. Each returns how many files it
// wrote.
namespace pruvel::fuzz
{

int writeExerciseSeeds(const QString &dir);
int writeSoundSeeds(const QString &dir);
int writePackageSeeds(const QString &dir);

// Defined by each fuzz target: the seeds that suit it.
int writeSeeds(const QString &dir);

} // namespace pruvel::fuzz
