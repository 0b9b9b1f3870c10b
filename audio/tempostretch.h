// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

namespace pruvel
{

class TempoEngine;

// Makes a stream of sound slower or faster while keeping its pitch, so that a slowed sentence
// still sounds like the teacher's voice. Frames are interleaved floats, as the device plays them.
// Sound goes in as it is read and comes out stretched, a little later; finish() lets the last of
// it out.
class TempoStretch
{
  public:
    TempoStretch();
    ~TempoStretch();
    TempoStretch(const TempoStretch &) = delete;
    TempoStretch &operator=(const TempoStretch &) = delete;

    // Starts anew for sound of this rate and channel count, dropping whatever was held.
    // A tempo of 1 passes the sound through unchanged; 0.7 plays it at seven tenths. When
    // SoundTouch's module cannot be loaded, every tempo passes the sound through.
    void start(int rate, int channels, double tempo);
    double tempo() const { return m_tempo; }
    int channels() const { return m_channels; }

    void put(const float *frames, qint64 count);
    // No more sound comes: what is held inside is let out.
    void finish();
    // Copies up to maxFrames stretched frames; returns how many.
    qint64 take(float *frames, qint64 maxFrames);
    // Stretched frames ready to take.
    qint64 ready() const;

  private:
    std::unique_ptr<TempoEngine> m_touch;
    std::vector<float> m_through; // at tempo 1 the sound goes round SoundTouch
    double m_tempo = 1.0;
    int m_channels = 1;
};

} // namespace pruvel
