// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

namespace pruvel
{

// The level that a meter shows for sound passing through in blocks: the peak of each block in
// dBFS, falling back slowly between peaks as meters do, and a clipping mark held a little
// while after a sample reaches full scale. Time is counted in frames, not by a clock.
class LevelMeter
{
  public:
    // The meter's scale: this level and below show as empty, full scale as full.
    static constexpr double kFloorDb = -60.0;
    // How fast the shown level falls once the sound gets quieter.
    static constexpr double kFallDbPerSecond = 24.0;
    static constexpr double kClipHoldSeconds = 1.5;
    // A sample this close to full scale was very likely cut off by the sound card.
    static constexpr float kClipSample = 0.999f;

    void reset();
    void add(const float *frames, qint64 count, int channels, int rate);

    double levelDb() const { return m_levelDb; }
    // 0 to 100 over kFloorDb to 0 dBFS.
    int percent() const;
    bool clipping() const { return m_clipFramesLeft > 0; }

  private:
    double m_levelDb = kFloorDb;
    qint64 m_clipFramesLeft = 0;
};

} // namespace pruvel
