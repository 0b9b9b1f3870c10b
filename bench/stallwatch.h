// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The event loop's longest silence, seen by a heartbeat that wants to run every 1 ms. Stopping
// counts the silence since the last beat too, so that a stall in the step that ends a round
// counts. Shared by the benchmarks that drive the window.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>

namespace bench
{

class StallWatch
{
  public:
    // `onBeat` runs at each beat, after the beat is counted: a benchmark looks there for what
    // it waits for without a timer of its own.
    explicit StallWatch(std::function<void()> onBeat = {}) : m_onBeat(std::move(onBeat))
    {
        m_heartbeat.setTimerType(Qt::PreciseTimer);
        m_heartbeat.setInterval(1);
        QObject::connect(&m_heartbeat, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_beat.nsecsElapsed());
            m_beat.restart();
            if (m_onBeat)
                m_onBeat();
        });
    }
    void start()
    {
        m_beat.start();
        m_heartbeat.start();
    }
    void stop()
    {
        m_longest = std::max(m_longest, m_beat.nsecsElapsed());
        m_heartbeat.stop();
    }
    void reset() { m_longest = 0; }
    double longestMs() const { return double(m_longest) / 1e6; }

  private:
    std::function<void()> m_onBeat;
    QElapsedTimer m_beat;
    QTimer m_heartbeat;
    qint64 m_longest = 0;
};

} // namespace bench
