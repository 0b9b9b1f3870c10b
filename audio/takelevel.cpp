// SPDX-License-Identifier: GPL-3.0-or-later
#include "takelevel.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pruvel
{

namespace
{

constexpr double kMinusInf = -std::numeric_limits<double>::infinity();
// Blocks of 10 ms: short enough to find the onset of a word, long enough to average.
constexpr int kBlocksPerSecond = 100;
// Sound must last this many blocks to count as the start or end of speech.
constexpr int kSustainedBlocks = 3;

double toDb(double linear)
{
    return linear > 0 ? 20 * std::log10(linear) : kMinusInf;
}

// The first block of the first run of kSustainedBlocks blocks at or above the threshold,
// searching from `from` in steps of `step` (+1 forwards, -1 backwards); -1 when none.
qint64 firstSustained(const std::vector<double> &levels, double threshold, qint64 from, qint64 step)
{
    const qint64 count = qint64(levels.size());
    qint64 run = 0;
    for (qint64 i = from; i >= 0 && i < count; i += step) {
        run = levels[size_t(i)] >= threshold ? run + 1 : 0;
        if (run >= kSustainedBlocks)
            return i - step * (kSustainedBlocks - 1);
    }
    return -1;
}

} // namespace

void TakeLevels::reset(int rate)
{
    m_rate = rate;
    m_block = std::max<qint64>(1, rate / kBlocksPerSecond);
    m_frames = 0;
    m_levels.clear();
    m_sum = 0;
    m_inBlock = 0;
}

namespace
{
// Digital silence counts as very quiet, not as minus infinity, for the percentile.
double meanSquareDb(double sum, qint64 n)
{
    return std::max(-120.0, 10 * std::log10(sum / double(n) + 1e-30));
}
} // namespace

void TakeLevels::add(const float *mono, qint64 count)
{
    for (qint64 i = 0; i < count; ++i) {
        m_sum += double(mono[i]) * mono[i];
        if (++m_inBlock == m_block) {
            m_levels.push_back(meanSquareDb(m_sum, m_inBlock));
            m_sum = 0;
            m_inBlock = 0;
        }
    }
    m_frames += std::max<qint64>(0, count);
}

std::vector<double> TakeLevels::levels() const
{
    std::vector<double> all = m_levels;
    if (m_inBlock > 0)
        all.push_back(meanSquareDb(m_sum, m_inBlock));
    return all;
}

LoudnessMeter::LoudnessMeter(int rate) : m_rate(rate)
{
    if (rate > 0)
        m_state = ebur128_init(1, static_cast<unsigned long>(rate),
                               EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
}

LoudnessMeter::~LoudnessMeter()
{
    auto *state = static_cast<ebur128_state *>(m_state);
    if (state)
        ebur128_destroy(&state);
}

void LoudnessMeter::add(const float *mono, qint64 count)
{
    if (!m_state || count <= 0)
        return;
    // In pieces, so that the library's own buffers stay small.
    const qint64 piece = qint64(m_rate);
    for (qint64 at = 0; at < count; at += piece)
        ebur128_add_frames_float(static_cast<ebur128_state *>(m_state), mono + at,
                                 size_t(std::min(piece, count - at)));
}

Loudness LoudnessMeter::result() const
{
    Loudness result{kMinusInf, kMinusInf};
    auto *state = static_cast<ebur128_state *>(m_state);
    if (!state)
        return result;
    double loudness = kMinusInf;
    if (ebur128_loudness_global(state, &loudness) == EBUR128_SUCCESS && std::isfinite(loudness))
        result.integrated = loudness;
    // The oversampled peak misses sound right at the top of the band, which the samples show.
    double peak = 0;
    double samplePeak = 0;
    if (ebur128_true_peak(state, 0, &peak) == EBUR128_SUCCESS &&
        ebur128_sample_peak(state, 0, &samplePeak) == EBUR128_SUCCESS)
        result.truePeak = toDb(std::max(peak, samplePeak));
    return result;
}

Loudness measureLoudness(const float *mono, qint64 frames, int rate)
{
    if (frames <= 0 || rate <= 0)
        return {kMinusInf, kMinusInf};
    LoudnessMeter meter(rate);
    meter.add(mono, frames);
    return meter.result();
}

TakePlan trimTake(const TakeLevels &take)
{
    TakePlan plan;
    const qint64 frames = take.frames();
    plan.end = frames;
    if (frames <= 0 || take.rate() <= 0) {
        plan.silent = true;
        return plan;
    }
    const qint64 block = take.block();
    const std::vector<double> levels = take.levels();
    const double loudest = *std::max_element(levels.begin(), levels.end());
    std::vector<double> sorted = levels;
    const auto tenth = sorted.begin() + qint64(sorted.size()) / 10;
    std::nth_element(sorted.begin(), tenth, sorted.end());
    plan.noiseFloor = *tenth;
    if (loudest < kSilentTakeDb) {
        plan.silent = true;
        return plan;
    }

    // Sound is what rises well above the room's own noise: half-way from the floor to the
    // loudest block, but never less than 6 dB nor more than 10 dB above the floor, so that a
    // soft consonant in a quiet room still counts. A take without such a rise is kept whole.
    const double rise = std::clamp((loudest - plan.noiseFloor) / 2, 6.0, 10.0);
    const double threshold = plan.noiseFloor + rise;
    const qint64 first =
        loudest - plan.noiseFloor >= 6.0 ? firstSustained(levels, threshold, 0, +1) : -1;
    if (first >= 0) {
        const qint64 last = firstSustained(levels, threshold, qint64(levels.size()) - 1, -1);
        const qint64 margin = qRound64(kTakeMarginSeconds * take.rate());
        plan.start = std::max<qint64>(0, first * block - margin);
        plan.end = std::min(frames, (last + 1) * block + margin);
    }
    return plan;
}

void setTakeGain(TakePlan &plan, const Loudness &kept, const std::function<double()> &whole)
{
    Loudness before = kept;
    // Under 400 ms there is no integrated loudness; the whole take stands for it then.
    if (!std::isfinite(before.integrated))
        before.integrated = whole();
    plan.loudness = before.integrated;
    plan.truePeak = before.truePeak;
    if (plan.silent) {
        plan.gain = 1.0;
        plan.loudnessAfter = plan.loudness;
        plan.truePeakAfter = plan.truePeak;
        return;
    }
    double gainDb = std::isfinite(before.integrated) ? kTakeLoudness - before.integrated : 0.0;
    if (std::isfinite(before.truePeak))
        gainDb = std::min(gainDb, kTakeTruePeak - before.truePeak);
    plan.gain = std::pow(10.0, gainDb / 20);
    plan.loudnessAfter = plan.loudness + gainDb;
    plan.truePeakAfter = plan.truePeak + gainDb;
}

TakePlan planTake(const float *mono, qint64 frames, int rate)
{
    TakeLevels levels(rate);
    levels.add(mono, frames);
    TakePlan plan = trimTake(levels);
    if (frames <= 0 || rate <= 0)
        return plan;
    if (plan.silent) {
        plan.loudness = plan.loudnessAfter = measureLoudness(mono, frames, rate).integrated;
        return plan;
    }
    setTakeGain(plan, measureLoudness(mono + plan.start, plan.end - plan.start, rate),
                [&] { return measureLoudness(mono, frames, rate).integrated; });
    return plan;
}

void applyTakePlan(std::vector<float> &mono, const TakePlan &plan)
{
    const qint64 frames = qint64(mono.size());
    const qint64 start = std::clamp<qint64>(plan.start, 0, frames);
    const qint64 end = std::clamp<qint64>(plan.end, start, frames);
    mono.erase(mono.begin() + end, mono.end());
    mono.erase(mono.begin(), mono.begin() + start);
    const float gain = float(plan.gain);
    for (float &s : mono)
        s = std::clamp(s * gain, -1.0f, 1.0f);
}

} // namespace pruvel
