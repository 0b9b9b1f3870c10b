// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "soundio.h"

#include <memory>
#include <vector>

struct pa_stream;

namespace pruvel
{

class PulseLink;

// Whether something listens at the addresses libpulse would try for its server. Checked
// without waiting, so that a machine with no sound server never starts a connection.
bool soundServerReachable();

// How long the server may take to connect or to open a stream before the sound is given up
// for that play or recording; the window never waits for it.
inline constexpr int kServerTimeoutMilliseconds = 3000;

// The sound card's output through libpulse's threaded main loop. The server asks for sound
// when it wants some, and the device is woken to write it; nothing polls. One connection to
// the server serves the whole program; it is made again after the server went away.
class PulseSoundOut : public SoundOut
{
  public:
    PulseSoundOut();
    ~PulseSoundOut() override;

    bool start(int rate, int channels) override;
    qint64 framesFree() override;
    qint64 write(const float *frames, qint64 count) override;
    qint64 framesPending() override;
    void finish() override;
    void stop() override;
    bool broken() override;
    void prepare() override;

    struct Stream;

  private:
    const std::shared_ptr<PulseLink> &link();
    std::shared_ptr<PulseLink> m_link;
    std::shared_ptr<Stream> m_stream;
};

// The default microphone through libpulse, as float samples the server converts to.
class PulseSoundIn : public SoundIn
{
  public:
    PulseSoundIn();
    ~PulseSoundIn() override;

    bool start(int rate, int channels) override;
    int rate() const override { return m_rate; }
    int channels() const override { return m_channels; }
    qint64 read(float *frames, qint64 maxFrames) override;
    void stop() override;
    bool broken() override;

  private:
    const std::shared_ptr<PulseLink> &link();
    std::shared_ptr<PulseLink> m_link;
    std::shared_ptr<PulseSoundOut::Stream> m_stream;
    int m_rate = 0;
    int m_channels = 0;
};

} // namespace pruvel
