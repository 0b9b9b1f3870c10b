// SPDX-License-Identifier: GPL-3.0-or-later
#include "levelmeter.h"

#include <algorithm>
#include <cmath>

namespace pruvel
{

void LevelMeter::reset()
{
    m_levelDb = kFloorDb;
    m_clipFramesLeft = 0;
}

void LevelMeter::add(const float *frames, qint64 count, int channels, int rate)
{
    // Empty or malformed blocks leave the meter as it was, so a zero rate is never divided by
    // below.
    if (count <= 0 || channels <= 0 || rate <= 0)
        return;
    float peak = 0;
    const qint64 samples = count * channels;
    for (qint64 i = 0; i < samples; ++i)
        peak = std::max(peak, std::abs(frames[i]));
    const double seconds = double(count) / rate;
    const double peakDb = peak > 0 ? 20 * std::log10(double(peak)) : kFloorDb;
    // The level is the block's peak or the old level less its fall over the block, whichever is
    // higher: at 48000 Hz a 4800-frame block lets -20 dB fall to -22.4 dB.
    m_levelDb = std::clamp(std::max(peakDb, m_levelDb - kFallDbPerSecond * seconds), kFloorDb, 0.0);
    if (peak >= kClipSample)
        m_clipFramesLeft = qint64(std::llround(kClipHoldSeconds * rate));
    else
        m_clipFramesLeft = std::max<qint64>(0, m_clipFramesLeft - count);
}

int LevelMeter::percent() const
{
    // Maps kFloorDb to 0 dBFS linearly onto 0 to 100, so -30 dBFS gives 50.
    return int(std::lround(100 * (m_levelDb - kFloorDb) / -kFloorDb));
}

} // namespace pruvel
