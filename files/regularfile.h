// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QFile;

namespace pruvel
{

// Opens the file for reading only when the path names a regular file (links followed).
// A FIFO would make the open wait for a writer that may never come, and a device may never
// end; neither holds an exercise, so both read as a file that cannot be opened.
bool openRegularFile(QFile &file, const QString &path);

// True when the path names a FIFO, a device or a socket (links followed): nothing that
// saving may write into or replace.
bool isSpecialFile(const QString &path);

// True when a save could put new bytes in place of the regular file: its folder takes new
// files, or the file itself may be written. Asked of the kernel with the file-system identity
// that the save uses; a read-only disk allows neither.
bool mayBeReplaced(const QString &path);

} // namespace pruvel
