// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "outcome.h"

#include <QByteArray>
#include <QString>

namespace pruvel
{

// The class's results folder beside an exercise file.
QString resultsFolder(const QString &exercisePath);
// True when results are collected for the exercise: its results folder exists and may be
// written to.
bool collectsResults(const QString &exercisePath);

// Makes the results folder beside the exercise a drop box where the file system allows it:
// anyone may add a file, nobody but its owner may list, read or delete others' (mode 1733).
// An existing folder is left as it is. Gives the folder.
Result<QString> makeResultsFolder(const QString &exercisePath);

// Writes a record once, under `fileName` in `folder`, with mode 0644: the whole file appears
// at once or not at all, and a file already there is never replaced. Gives the file written.
Result<QString> writeRecord(const QString &folder, const QString &fileName,
                            const QByteArray &bytes);

} // namespace pruvel
