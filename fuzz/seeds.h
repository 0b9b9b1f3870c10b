// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Seed corpora for the fuzz targets, written by the project itself: a few exercise files, a few
// tiny sound files in different formats, a few packages and a few result records. Each returns
// how many files it wrote.
namespace pruvel::fuzz
{

int writeExerciseSeeds(const QString &dir);
int writeSoundSeeds(const QString &dir);
int writePackageSeeds(const QString &dir);
// Result records: written by the results library, and damaged in a few telling ways.
int writeResultsSeeds(const QString &dir);

// Defined by each fuzz target: the seeds that suit it.
int writeSeeds(const QString &dir);

} // namespace pruvel::fuzz
