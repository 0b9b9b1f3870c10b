// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

class QWidget;

namespace pruvel
{

// Positions are kept in twips, 15 to a logical pixel, so the desktop's scaling still applies.
int px(int twips);

// Places a control in twips; inside a picture box, from the inside of its border.
void place(QWidget *w, int left, int top, int width, int height);

// The window's fonts, each the first of its families that the machine has: the text face
// (Arial where it is installed, its metric twin elsewhere), the heading's face, and the face
// of a button's symbol ("✖"), which the text face may lack.
QFont arial(qreal points, bool bold = true);
QFont comic(qreal points, bool bold);
QFont symbol(qreal points);

} // namespace pruvel
