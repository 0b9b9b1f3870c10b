// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "outcome.h"

#include <QString>

namespace pruvel
{

// The desktop's trash, laid out as every freedesktop.org desktop keeps it: the user's own trash in
// $XDG_DATA_HOME/Trash (made when missing) for files on the same disk, and for files on
// another disk $topdir/.Trash/$uid (only under a sticky .Trash that is no link) or
// $topdir/.Trash-$uid. A file is never copied to another disk, and nothing is made outside a
// trash.

// Moves the file to its trash and returns where it went; not done when it stays: there is
// nothing there, it is a link (whose target is what a save replaces), or no trash takes it.
// Takes a bounded time whatever the trash holds.
Result<QString> moveToTrash(const QString &path);

// Whether moveToTrash() could take the file now, found without making or changing anything:
// false where it stays (nothing there, a link, a folder it cannot leave, no trash that is or
// could be made and written).
bool trashAvailable(const QString &path);

// Puts a file moved to the trash back in its place, with its entry in the trash's index.
void takeBackFromTrash(const QString &inTrash, const QString &path);

} // namespace pruvel
