// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QWidget>

#include <array>

class QAccessibleInterface;

namespace pruvel
{

// Tells screen readers something that happened away from the focus ("Frase 2: correcta",
// "2 paraules per revisar"). Qt 6.4 has no announcement API and its description-change events
// carry no text, so each message is an unseen notification that is shown anew: Orca 43 speaks
// a notification's name when it is shown. Two notifications take turns, since Orca drops an
// event that a later one of the same kind from the same object makes obsolete: a lock and the
// end of the exercise, 200 ms apart, are both told.
class Announcer : public QObject
{
    Q_OBJECT
  public:
    explicit Announcer(QWidget *window);

    // Shows `message` to screen readers; the same message twice is told twice.
    void say(const QString &message);
    // The notification that told the last message, null before any.
    QWidget *lastNotice() const { return m_last; }

  signals:
    // A message was just shown to screen readers.
    void said(const QString &message);

  private:
    std::array<QWidget *, 2> m_notices{};
    QWidget *m_last = nullptr;
};

// How screen readers see the notifications (as such), the picture boxes (as panels) and what
// hideFromScreenReaders() hides (as not shown); null for any other object. Installed with the
// window's other interfaces (accessibility.h).
QAccessibleInterface *announcerInterface(QObject *object);

// Keeps `widget` out of what screen readers find while `hidden`, as if it were not shown: for
// what draws no control (the focus ring) or acts on nothing at the moment. Call it before any
// accessible name of the widget is set.
void hideFromScreenReaders(QWidget *widget, bool hidden);

} // namespace pruvel
