// SPDX-License-Identifier: GPL-3.0-or-later
// The module that holds SoundTouch (tempoengine.h).
#include "tempoengine.h"

#include <SoundTouch.h>

namespace
{

// Each call is passed straight to the one SoundTouch object it holds; frame counts given and
// returned are frames of all channels, not single floats.
class SoundTouchEngine final : public pruvel::TempoEngine
{
  public:
    void start(unsigned rate, unsigned channels, double tempo) override
    {
        // Cleared first, so sound left from the previous start is never mixed into the new one.
        m_touch.clear();
        m_touch.setSampleRate(rate);
        m_touch.setChannels(channels);
        m_touch.setTempo(tempo);
        // Speech: shorter sequences than music's keep the syllables clear.
        m_touch.setSetting(SETTING_SEQUENCE_MS, 40);
        m_touch.setSetting(SETTING_SEEKWINDOW_MS, 15);
        m_touch.setSetting(SETTING_OVERLAP_MS, 8);
    }
    void put(const float *frames, unsigned count) override { m_touch.putSamples(frames, count); }
    void flush() override { m_touch.flush(); }
    unsigned receive(float *frames, unsigned maxFrames) override
    {
        return m_touch.receiveSamples(frames, maxFrames);
    }
    unsigned ready() const override { return m_touch.numSamples(); }

  private:
    soundtouch::SoundTouch m_touch;
};

} // namespace

// Declared extern "C" with default visibility so the name stays unmangled and exported, matching
// kNewTempoEngine for lookup; the caller owns and deletes the engine.
extern "C" __attribute__((visibility("default"))) pruvel::TempoEngine *pruvel_new_tempo_engine()
{
    return new SoundTouchEngine;
}
