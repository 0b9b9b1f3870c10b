// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace pruvel
{

// The one place where the window's own accessible interfaces reach Qt: the title and answer
// boxes (lineboxaccessible.h), the notifications, picture boxes and what is hidden from screen
// readers (announcer.h). Qt keeps the interface it made first for a widget, so each of those
// widgets calls this before its interface can be asked for; it installs once per program.
void installAccessibleInterfaces();

} // namespace pruvel
