// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "soundio.h"

#include <memory>

namespace pruvel
{

class PulseLink;
struct PlayStream;
struct RecordStream;

// Whether something listens at the addresses libpulse would try for its server. Checked
// without waiting, so that a machine with no sound server never starts a connection.
bool soundServerReachable();

// How long the server may take to connect or to open a stream before the sound is given up
// for that play or recording; the window never waits for it.
inline constexpr int kServerTimeoutMilliseconds = 3000;

// What playing and recording through libpulse share: the program's one connection to the
// server (made at the first use, after the window's first paint, and again after the server
// went away), one stream at a time owned by this object alone, and how it stops and breaks.
// Direction is SoundOut or SoundIn; Stream is what libpulse's thread keeps for that direction.
template <class Direction, class Stream> class PulseSound : public Direction
{
  public:
    PulseSound(const PulseSound &) = delete;
    PulseSound &operator=(const PulseSound &) = delete;
    ~PulseSound() override;

    void stop() override;
    bool broken() override;
    void prepare() override;

  protected:
    PulseSound();
    // Replaces the stream with a new one; false when there is no server or library.
    bool open(int rate, int channels);
    // The connection, or null when no server seems to be there or libpulse cannot be loaded.
    PulseLink *link();

    // Used under the main loop's lock only; null when stopped.
    std::unique_ptr<Stream> m_stream;

  private:
    PulseLink *m_link = nullptr;
};

extern template class PulseSound<SoundOut, PlayStream>;
extern template class PulseSound<SoundIn, RecordStream>;

// The sound card's output through libpulse's threaded main loop. The server asks for sound
// when it wants some, and the device is woken to write it; nothing polls.
class PulseSoundOut final : public PulseSound<SoundOut, PlayStream>
{
  public:
    bool start(int rate, int channels) override;
    qint64 framesFree() override;
    qint64 write(const float *frames, qint64 count) override;
    qint64 framesPending() override;
    void finish() override;
};

// The default microphone through libpulse, as float samples the server converts to.
class PulseSoundIn final : public PulseSound<SoundIn, RecordStream>
{
  public:
    bool start(int rate, int channels) override;
    int rate() const override { return m_rate; }
    int channels() const override { return m_channels; }
    qint64 read(float *frames, qint64 maxFrames) override;

  private:
    int m_rate = 0;
    int m_channels = 0;
};

} // namespace pruvel
