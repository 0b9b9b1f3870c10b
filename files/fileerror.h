// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace pruvel
{

// Why a file could not be written or read, in Catalan, from the errno the failing call left;
// the teacher's messages end with it.
QString fileErrorReason(int errnoValue);

// The reason given when a file exists but is no sound that can be read.
QString notASoundReason();

// The reason given when the name is that of a FIFO, a device or a socket.
QString specialFileReason();

// The reason given when a line holds a line break, a TAB or a character that Windows-1252
// lacks, which the file could not store as it is.
QString unfitLineReason();

// The reason given when a file stays where it is because no trash takes it.
QString notTrashedReason();

// The reason given when a take's temporary file vanished before it was kept.
QString takeLostReason();

// The reason given when a save was to move the earlier file to the trash and no trash took it:
// nothing was replaced.
QString trashRefusedReason();

// A name whose bytes are not UTF-8 (a Latin-1 "lliçó.pvl" from an old share) reaches the
// program with replacement characters, and names no file: it cannot be opened by that name.
bool isUnreadableName(const QString &path);

// Tells that such a name cannot be read and how to rename the file.
QString unreadableNameMessage(const QString &path);

} // namespace pruvel
