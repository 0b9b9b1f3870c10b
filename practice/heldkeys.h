// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QVector>

namespace pruvel
{

// Which keys are down, from the key events as the window system delivers them, so that a held
// key counts as one press however long it is held. Under X11 a held key arrives as its press,
// then a release and a press sharing one timestamp for every repeat, then its release; Qt 6.4
// does not always flag those repeats. A release is therefore held back until the next key
// event (or settle()) shows that no press of the same key and timestamp follows it.
class HeldKeys
{
  public:
    enum class Type { Press, Release };

    // What one key event means.
    struct Step {
        QVector<int> released; // keys now known to be up, in the order they went up
        bool pressed = false;  // the event is a new press of its key
        bool repeat = false;   // the event is a repeat of a held key: nothing to do
        bool pending = false;  // a release held back: call settle() once no event follows
    };

    // `timestamp` 0 means unknown (an event made by the program itself): such a release is
    // final at once, since a repeat cannot be told from a new press without it.
    Step feed(int key, Type type, unsigned long timestamp);
    // The releases held back are final: the keys that went up.
    QVector<int> settle();
    bool isDown(int key) const { return m_down.contains(key); }
    // Every key counts as up, without a release: the keys go to another window now.
    void clear()
    {
        m_down.clear();
        m_hasPending = false;
    }

  private:
    QVector<int> m_down;
    // A release waiting to see whether its repeat's press follows: key and timestamp.
    int m_pendingKey = 0;
    unsigned long m_pendingTime = 0;
    bool m_hasPending = false;
};

} // namespace pruvel
