// SPDX-License-Identifier: GPL-3.0-or-later
#include "heldkeys.h"

namespace pruvel
{

HeldKeys::Step HeldKeys::feed(int key, Type type, unsigned long timestamp)
{
    Step step;
    if (type == Type::Press && m_hasPending && m_pendingKey == key && m_pendingTime == timestamp) {
        // The release just before was half of a repeat: the key never went up.
        m_hasPending = false;
        step.repeat = true;
        return step;
    }
    // Any other event shows that the release held back was a real one.
    step.released = settle();
    if (type == Type::Press) {
        if (m_down.contains(key)) {
            step.repeat = true;
        } else {
            m_down << key;
            step.pressed = true;
        }
        return step;
    }
    // The release of a key whose press went elsewhere (another window) is nothing here.
    if (!m_down.contains(key))
        return step;
    if (timestamp == 0) {
        m_down.removeAll(key);
        step.released << key;
        return step;
    }
    m_hasPending = true;
    m_pendingKey = key;
    m_pendingTime = timestamp;
    step.pending = true;
    return step;
}

QVector<int> HeldKeys::settle()
{
    if (!m_hasPending)
        return {};
    m_hasPending = false;
    m_down.removeAll(m_pendingKey);
    return {m_pendingKey};
}

} // namespace pruvel
