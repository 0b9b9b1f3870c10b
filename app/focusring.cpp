// SPDX-License-Identifier: GPL-3.0-or-later
#include "focusring.h"
#include "announcer.h"

#include <QApplication>
#include <QPainter>

namespace pruvel
{

FocusRing::FocusRing(QWidget *window) : QWidget(window)
{
    // A drawing around the control that has the keys, not a control of its own.
    hideFromScreenReaders(this, true);
    setObjectName("focusRing");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    // Every focus change in the application comes here; follow() drops controls outside this
    // window.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { follow(now); });
    // focusChanged reports only later changes, so a control that already has the focus is taken
    // now.
    follow(window->focusWidget());
}

void FocusRing::follow(QWidget *widget)
{
    // Only controls inside the ring's window count, and never the ring itself.
    if (widget && (widget == this || !parentWidget()->isAncestorOf(widget)))
        widget = nullptr;
    // Only the current target is watched: the filter moves along with the focus.
    if (m_target)
        m_target->removeEventFilter(this);
    m_target = widget;
    if (m_target)
        m_target->installEventFilter(this);
    place();
}

void FocusRing::place()
{
    // Hidden when there is no target, when the target is not shown within the window, or when it
    // has lost the focus.
    if (!m_target || !m_target->isVisibleTo(parentWidget()) || !m_target->hasFocus()) {
        hide();
        return;
    }
    const QPoint at = m_target->mapTo(parentWidget(), QPoint(0, 0));
    // Three pixels out on every side: a 100×30 box at (10,20) gets a 106×36 ring at (7,17).
    setGeometry(QRect(at, m_target->size()).adjusted(-3, -3, 3, 3));
    // Raised on every placing, so that it stays above sibling controls.
    raise();
    show();
    update();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    // Each event that can move, resize, show, hide or unfocus the target places the ring anew.
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            place();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool FocusRing::isLight() const
{
    // Light when the target lies inside any dark area; without a target, dark.
    for (QWidget *area : m_darkAreas) {
        if (m_target && area->isAncestorOf(m_target))
            return true;
    }
    return false;
}

QColor FocusRing::ringColour(bool light)
{
    // Dark blue on the light window; amber on the black strips (both well above 3:1).
    return light ? QColor(0xff, 0xc8, 0x3c) : QColor(0x0a, 0x2a, 0x9a);
}

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const bool light = isLight();
    painter.setPen(QPen(ringColour(light), 2.5));
    // A 2.5-pixel pen is centred on its path, so an inset of 1.25 keeps the outer line wholly
    // inside the widget; the 1-pixel inner line sits 3 pixels in.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1.25, 1.25, -1.25, -1.25), 4, 4);
    painter.setPen(QPen(light ? Qt::black : Qt::white, 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 3, 3);
}

} // namespace pruvel
