// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QAccessibleInterface;
class QObject;

namespace pruvel
{

// Screen readers see a LineBox (the title and the answer boxes) through our own text
// interface, which tells which words are marked as misspelt; null for any other object.
// Installed with the window's other interfaces (accessibility.h).
QAccessibleInterface *lineBoxInterface(QObject *object);

} // namespace pruvel
