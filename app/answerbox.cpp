// SPDX-License-Identifier: GPL-3.0-or-later
#include "answerbox.h"

#include "boxframestyle.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace pruvel
{

namespace
{

// A locked box's colours: dark green on light green, a contrast of about 11:1.
const QColor kRightField(0xd6, 0xf5, 0xd0);
const QColor kRightText(0x0e, 0x3b, 0x12);
// Room kept at the right of a locked box for its check mark.
constexpr int kCheckRoom = 24;

} // namespace

AnswerBox::AnswerBox(QWidget *parent) : LineBox(parent)
{
    // Ten boxes of one size: their frame is drawn once and copied for the others.
    if (QStyle *style = BoxFrameStyle::shared())
        setStyle(style);
    setContextMenuPolicy(Qt::NoContextMenu);
    // A box is disabled only when it is locked, that is right: its disabled colours say so.
    QPalette p = palette();
    p.setColor(QPalette::Disabled, QPalette::Base, kRightField);
    p.setColor(QPalette::Disabled, QPalette::Text, kRightText);
    setPalette(p);
}

bool AnswerBox::isPupilKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2 ||
           key == Qt::Key_F5 || key == Qt::Key_F6;
}

void AnswerBox::keyPressEvent(QKeyEvent *event)
{
    if (isPupilKey(event->key()))
        event->accept();
    else
        LineBox::keyPressEvent(event);
}

void AnswerBox::keyReleaseEvent(QKeyEvent *event)
{
    if (isPupilKey(event->key()))
        event->accept();
    else
        LineBox::keyReleaseEvent(event);
}

void AnswerBox::changeEvent(QEvent *event)
{
    LineBox::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        setTextMargins(0, 0, isEnabled() ? 0 : kCheckRoom, 0);
}

void AnswerBox::paintEvent(QPaintEvent *event)
{
    LineBox::paintEvent(event);
    if (isEnabled())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(kRightText, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    const qreal h = height();
    const qreal x = width() - kCheckRoom + 4;
    QPainterPath check;
    check.moveTo(x, h * 0.52);
    check.lineTo(x + 5, h * 0.72);
    check.lineTo(x + 14, h * 0.28);
    painter.drawPath(check);
}

void AnswerBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        LineBox::mousePressEvent(event);
    else
        event->accept();
    emit mouseDown(event->button());
}

void AnswerBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        LineBox::mouseReleaseEvent(event);
    else
        event->accept();
    emit mouseUp(event->button());
}

void AnswerBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is a press like any other.
    mousePressEvent(event);
}

} // namespace pruvel
