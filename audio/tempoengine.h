// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace pruvel
{

// SoundTouch behind a small interface, in a module of its own (libpruvel-stretch.so) that
// TempoStretch loads at the first slowed sound: linked into the program, SoundTouch would be
// loaded at every start, before the first paint, though most listens are at full speed.
class TempoEngine
{
  public:
    virtual ~TempoEngine() = default;
    // Drops what is held and starts anew for sound of this rate, channel count and tempo.
    virtual void start(unsigned rate, unsigned channels, double tempo) = 0;
    virtual void put(const float *frames, unsigned count) = 0;
    virtual void flush() = 0;
    virtual unsigned receive(float *frames, unsigned maxFrames) = 0;
    virtual unsigned ready() const = 0;
};

// The module's one entry point, looked up by this name: a new engine the caller owns.
using NewTempoEngine = TempoEngine *(*)();
inline constexpr char kNewTempoEngine[] = "pruvel_new_tempo_engine";

} // namespace pruvel
