// SPDX-License-Identifier: GPL-3.0-or-later
#include "announcer.h"

#include "accessibility.h"
#include "picturebox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

namespace pruvel
{

namespace
{

const char *const kUnseen = "pruvelUnseen";
const char *const kNotice = "pruvelNotice";

// A widget that screen readers take as not shown while it is marked so.
class UnseenWidget : public QAccessibleWidget
{
  public:
    using QAccessibleWidget::QAccessibleWidget;
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (widget()->property(kUnseen).toBool()) {
            state.invisible = true;
            state.focusable = false;
        }
        return state;
    }
};

} // namespace

QAccessibleInterface *announcerInterface(QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget && widget->property(kNotice).toBool())
        return new QAccessibleWidget(widget, QAccessible::Notification);
    // Qt reads a picture box, a QFrame, as a frame, which screen readers take for a window of
    // its own: Orca 43 then ignores the focus inside it as in an inactive window.
    if (qobject_cast<PictureBox *>(object))
        return new QAccessibleWidget(widget, QAccessible::Pane);
    if (widget && widget->property(kUnseen).isValid())
        return new UnseenWidget(widget, qobject_cast<QLabel *>(widget) ? QAccessible::StaticText
                                                                       : QAccessible::Client);
    return nullptr;
}

void hideFromScreenReaders(QWidget *widget, bool hidden)
{
    installAccessibleInterfaces();
    const QVariant before = widget->property(kUnseen);
    widget->setProperty(kUnseen, hidden);
    if (before.isValid() && before.toBool() != hidden) {
        QAccessible::State changed;
        changed.invisible = true;
        QAccessibleStateChangeEvent event(widget, changed);
        QAccessible::updateAccessibility(&event);
    }
}

Announcer::Announcer(QWidget *window) : QObject(window)
{
    installAccessibleInterfaces();
    setObjectName("announcer");
    for (QWidget *&notice : m_notices) {
        notice = new QWidget(window);
        notice->setObjectName("notice");
        notice->setProperty(kNotice, true);
        notice->setAttribute(Qt::WA_TransparentForMouseEvents);
        notice->setFocusPolicy(Qt::NoFocus);
        // Unseen: no size, under every other control.
        notice->setGeometry(0, 0, 0, 0);
        notice->hide();
    }
}

void Announcer::say(const QString &message)
{
    QWidget *notice = m_notices[m_last == m_notices[0] ? 1 : 0];
    // Spoken when it becomes shown; the name is set while it is hidden, so that no name change
    // is spoken on its own.
    notice->hide();
    notice->setAccessibleName(message);
    notice->lower();
    notice->show();
    if (m_last && m_last != notice)
        m_last->hide();
    m_last = notice;
    emit said(message);
}

} // namespace pruvel
