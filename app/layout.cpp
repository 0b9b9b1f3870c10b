// SPDX-License-Identifier: GPL-3.0-or-later
#include "layout.h"

#include "picturebox.h"

#include <QStringList>
#include <QWidget>

namespace pruvel
{

namespace
{

// Qt takes the first family in the list that the machine has, so the order sets the preference.
QFont font(const QStringList &families, qreal points, bool bold)
{
    QFont f;
    f.setFamilies(families);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

} // namespace

int px(int twips)
{
    // Rounds to the nearest pixel: 1440 twips give 96 pixels, and 100 twips give 6.67, shown as 7.
    return qRound(twips / 15.0);
}

void place(QWidget *w, int left, int top, int width, int height)
{
    int inset = 0;
    // Inside a PictureBox the position is shifted by its inset, so twips count from inside its
    // border.
    if (auto *box = qobject_cast<PictureBox *>(w->parentWidget()))
        inset = box->inset();
    w->setGeometry(px(left) + inset, px(top) + inset, px(width), px(height));
}

QFont arial(qreal points, bool bold)
{
    return font({"Liberation Sans", "Arial", "DejaVu Sans"}, points, bold);
}

QFont comic(qreal points, bool bold)
{
    return font({"Comic Neue", "Comic Sans MS", "Liberation Sans", "DejaVu Sans"}, points, bold);
}

QFont symbol(qreal points)
{
    return font({"DejaVu Sans", "Liberation Sans"}, points, true);
}

} // namespace pruvel
