// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <functional>

namespace pruvel
{

// Where the device's sound goes and comes from; the program uses the sound card, tests fakes.
// Frames are interleaved floats in [-1, 1]. Nothing here may block: the device calls these
// from the event loop.
//
// A stream calls its wake function, from any thread, whenever the device has something to do:
// the stream wants sound, has sound, has played everything, or broke down. The wake function
// must only post work to the device's own thread, never call back into the stream.
class SoundStream
{
  public:
    virtual ~SoundStream() = default;
    void setWake(std::function<void()> wake) { m_wake = std::move(wake); }
    // The stream ended by itself: the server went away or refused it. Nothing more comes.
    virtual bool broken() { return false; }
    // Gets ready to start quickly (connects to the sound server), without waiting for it.
    virtual void prepare() {}

  protected:
    void wake() const
    {
        if (m_wake)
            m_wake();
    }
    const std::function<void()> &wakeFunction() const { return m_wake; }

  private:
    std::function<void()> m_wake;
};

class SoundOut : public SoundStream
{
  public:
    // Opens a stream for sound of this rate and channel count. False when there is no device
    // to play on; the device then plays nothing.
    virtual bool start(int rate, int channels) = 0;
    // How many frames write() takes now.
    virtual qint64 framesFree() = 0;
    // Returns how many of the frames were taken.
    virtual qint64 write(const float *frames, qint64 count) = 0;
    // Frames handed over but not heard yet; the sound has ended when this reaches zero after
    // the last write. A stream that broke down reports zero.
    virtual qint64 framesPending() = 0;
    // No more frames come: what is queued must be heard even if it is too little for the
    // stream to start by itself.
    virtual void finish() {}
    // Silences the stream at once, dropping whatever is still queued.
    virtual void stop() = 0;
};

class SoundIn : public SoundStream
{
  public:
    // Starts capturing, asking for this rate and channel count; rate() and channels() tell
    // what the stream delivers. False when there is nothing to record from.
    virtual bool start(int rate, int channels) = 0;
    virtual int rate() const = 0;
    virtual int channels() const = 0;
    // Copies up to maxFrames captured frames; returns how many.
    virtual qint64 read(float *frames, qint64 maxFrames) = 0;
    virtual void stop() = 0;
};

} // namespace pruvel
