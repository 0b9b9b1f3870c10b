// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <functional>
#include <vector>

namespace pruvel
{

// What a kept recording is brought to: about the loudness of speech in a quiet classroom
// recording, with room below full scale for the peaks that a loudspeaker's filters add.
inline constexpr double kTakeLoudness = -20.0; // LUFS, integrated
inline constexpr double kTakeTruePeak = -1.0;  // dBTP, at most
// Silence kept before the first sound and after the last, so that no onset or fade is cut.
inline constexpr double kTakeMarginSeconds = 0.15;
// A take whose loudest 10 ms stay below this is taken for silence (a muted microphone).
inline constexpr double kSilentTakeDb = -50.0;

// How a take is to be trimmed and levelled, and the figures it was decided on.
struct TakePlan {
    // Nothing sounds in it: kept as recorded.
    bool silent = false;
    // The frames kept, [start, end).
    qint64 start = 0;
    qint64 end = 0;
    // Linear gain applied to the kept frames.
    double gain = 1.0;
    // The kept frames as recorded: integrated loudness (LUFS; -inf when too short or too
    // quiet to measure) and true peak (dBTP).
    double loudness = 0;
    double truePeak = 0;
    // The same after the gain.
    double loudnessAfter = 0;
    double truePeakAfter = 0;
    // The quiet level the trimming measured sound against (dBFS, mean square of 10 ms).
    double noiseFloor = 0;
};

// The level of each 10 ms of a take, gathered block by block as the take is written, so that
// its trim can be decided without reading it again: 100 figures a second, whatever its length.
class TakeLevels
{
  public:
    explicit TakeLevels(int rate = 0) { reset(rate); }
    void reset(int rate);
    void add(const float *mono, qint64 count);

    int rate() const { return m_rate; }
    qint64 frames() const { return m_frames; }
    // Frames in each level.
    qint64 block() const { return m_block; }
    // Mean square of each block in dB (at least -120); the last one may be shorter.
    std::vector<double> levels() const;

  private:
    int m_rate = 0;
    qint64 m_block = 1;
    qint64 m_frames = 0;
    std::vector<double> m_levels;
    double m_sum = 0;
    qint64 m_inBlock = 0;
};

// Integrated loudness and true peak of mono sound given block by block.
struct Loudness {
    double integrated;
    double truePeak;
};
class LoudnessMeter
{
  public:
    explicit LoudnessMeter(int rate);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter &) = delete;
    LoudnessMeter &operator=(const LoudnessMeter &) = delete;
    void add(const float *mono, qint64 count);
    // -inf where nothing can be measured.
    Loudness result() const;

  private:
    // libebur128's state, whose type cannot be declared ahead.
    void *m_state = nullptr;
    int m_rate = 0;
};

// The trim of a take from its levels (see planTake); the gain is left at 1.
TakePlan trimTake(const TakeLevels &levels);
// Sets the gain of a trimmed take from the loudness of its kept frames, and of the whole take
// for a kept part too short to measure (asked only then).
void setTakeGain(TakePlan &plan, const Loudness &kept, const std::function<double()> &whole);

// Decides the trim and the gain of a mono take: the start and end are where sound rises
// clearly (and for at least 30 ms, so a click of the mouse does not count) above the take's
// own noise floor, less a margin; the gain brings the loudness to kTakeLoudness unless the
// true peak would then pass kTakeTruePeak, in which case the peak decides.
TakePlan planTake(const float *mono, qint64 frames, int rate);

// Cuts the take down to the kept frames and applies the gain, each sample limited to full
// scale; in place, since a take may be minutes long.
void applyTakePlan(std::vector<float> &mono, const TakePlan &plan);

// Integrated loudness (LUFS) and true peak (dBTP, never below the sample peak) of mono sound;
// -inf where nothing can be measured.
Loudness measureLoudness(const float *mono, qint64 frames, int rate);

} // namespace pruvel
