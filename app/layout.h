// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QStringList>

class QWidget;

namespace pruvel
{

// Positions are kept in twips, 15 to a logical pixel, so the desktop's scaling still applies.
int px(int twips);

// Places a control in twips; inside a picture box, from the inside of its border.
void place(QWidget *w, int left, int top, int width, int height);

// The window's fonts: the first of the families the machine has.
QFont font(const QStringList &families, qreal points, bool bold);
// The window's text face (Arial where it is installed, its metric twin elsewhere).
QFont arial(qreal points, bool bold = true);
// The heading's face.
QFont comic(qreal points, bool bold);

} // namespace pruvel
