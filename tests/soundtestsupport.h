// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Sound files, fake sound devices and measurements shared by the sound tests.

#include "sound.h"
#include "soundio.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace soundtest
{

inline std::vector<float> tone(double hz, int rate, int channels, qint64 frames, float level = 0.5f)
{
    // Interleaved: frames·channels floats, channel c of frame f at index f·channels + c.
    std::vector<float> samples(size_t(frames) * size_t(channels));
    for (qint64 f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            // Each channel a little different, so a mix-down is told from a copy.
            const double phase = 2 * M_PI * hz * double(f) / rate + c * 0.5;
            // Sample = level·sin(2π·hz·f/rate + 0.5·c). At 440 Hz and 22050 Hz, the phase advances
            // about 0.125 radians per frame.
            samples[size_t(f * channels + c)] = level * float(std::sin(phase));
        }
    }
    return samples;
}

// Writes samples with libsndfile; format is an SF_FORMAT_* value.
inline bool writeSound(const QString &path, int format, int rate, int channels,
                       const std::vector<float> &samples)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!f)
        return false;
    // Whole frames only: samples left over from a partial last frame are not written.
    const sf_count_t frames = sf_count_t(samples.size()) / channels;
    const bool ok = sf_writef_float(f, samples.data(), frames) == frames;
    // The file is closed even after a short write, and both steps must succeed.
    return sf_close(f) == 0 && ok;
}

inline bool writeTone(const QString &path, double seconds, int rate = 22050, double hz = 440,
                      int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16, int channels = 1)
{
    // The length is rounded to the nearest frame: 0.1 s at the default 22050 Hz gives 2205 frames
    // of mono 16-bit WAV.
    return writeSound(path, format, rate, channels,
                      tone(hz, rate, channels, qint64(std::lround(seconds * rate))));
}

struct FileSound {
    bool ok = false;
    SF_INFO info{};
    std::vector<float> samples;
};

inline FileSound readSound(const QString &path)
{
    FileSound r;
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &r.info);
    // An unopenable file gives ok false and no samples.
    if (!f)
        return r;
    r.samples.resize(size_t(r.info.frames) * size_t(r.info.channels));
    // ok only when every frame came back, as interleaved floats.
    r.ok = sf_readf_float(f, r.samples.data(), r.info.frames) == r.info.frames;
    sf_close(f);
    return r;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads the same as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline double rms(const float *x, size_t n)
{
    double sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += double(x[i]) * x[i];
    // No samples give 0 rather than a division by zero.
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

inline double rms(const std::vector<float> &x)
{
    return rms(x.data(), x.size());
}

// Amplitude of the hz component of mono samples (Goertzel).
inline double amplitudeAt(const float *x, size_t n, double hz, int rate)
{
    // w is the tone's advance in radians per sample.
    const double w = 2 * M_PI * hz / rate;
    const double k = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < n; ++i) {
        const double s0 = x[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // The squared magnitude of the hz component, taken from the last two filter states.
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    // max guards against rounding making the power slightly negative. Scaling by 2/n turns the
    // magnitude into a peak amplitude, so a sine of amplitude 0.5 that fits whole cycles into n
    // samples gives about 0.5.
    return n ? 2 * std::sqrt(std::max(0.0, power)) / double(n) : 0.0;
}

// First and one past the last sample louder than level.
inline std::pair<size_t, size_t> loudSpan(const std::vector<float> &x, float level)
{
    // Strictly louder: a sample equal to level does not count.
    auto loud = [level](float v) { return std::fabs(v) > level; };
    const auto first = std::find_if(x.begin(), x.end(), loud);
    if (first == x.end())
        return {0, 0};
    // base() of the reverse iterator points one past the last loud sample. {0, 0.5, 0, 0.6, 0} at
    // level 0.4 gives {1, 4}. No loud sample gives {0, 0}.
    const auto last = std::find_if(x.rbegin(), x.rend(), loud).base();
    return {size_t(first - x.begin()), size_t(last - x.begin())};
}

// An output that keeps everything it is given; time passes only when the test calls hear().
class FakeOut : public pruvel::SoundOut
{
  public:
    bool available = true;
    // Frames that may wait unheard at once. write takes no more than this minus pending.
    qint64 capacity = 1 << 30;
    int rate = 0;
    int channels = 0;
    int starts = 0;
    int stops = 0;
    int finishes = 0;
    // Frames written but not yet heard. start, stop and hear lower it.
    qint64 pending = 0;
    std::vector<float> played;

    bool start(int r, int c) override
    {
        if (!available)
            return false;
        rate = r;
        channels = c;
        pending = 0;
        ++starts;
        return true;
    }
    qint64 framesFree() override { return capacity - pending; }
    qint64 write(const float *frames, qint64 count) override
    {
        // With capacity 1000 and 800 pending, a write of 500 takes 200 and returns 200. played
        // keeps count·channels floats of every write.
        count = std::min(count, framesFree());
        played.insert(played.end(), frames, frames + count * channels);
        pending += count;
        return count;
    }
    qint64 framesPending() override { return pending; }
    void finish() override { ++finishes; }
    void stop() override
    {
        ++stops;
        // Stopping drops the pending frames but keeps played.
        pending = 0;
    }
    // Never goes below zero.
    void hear(qint64 frames) { pending -= std::min(frames, pending); }
};

// A microphone that hears what the test says into it.
class FakeIn : public pruvel::SoundIn
{
  public:
    bool available = true;
    bool running = false;
    int inRate = 8000;
    int inChannels = 1;
    std::vector<float> heard;

    // The requested rate and channels are ignored: rate() and channels() report inRate and
    // inChannels.
    bool start(int, int) override
    {
        if (!available)
            return false;
        running = true;
        return true;
    }
    int rate() const override { return inRate; }
    int channels() const override { return inChannels; }
    qint64 read(float *frames, qint64 maxFrames) override
    {
        // Only whole frames, at most maxFrames. They are removed from heard once read.
        const qint64 n = std::min<qint64>(maxFrames, qint64(heard.size()) / inChannels);
        std::copy(heard.begin(), heard.begin() + n * inChannels, frames);
        heard.erase(heard.begin(), heard.begin() + n * inChannels);
        return n;
    }
    void stop() override { running = false; }
    void say(const std::vector<float> &samples)
    {
        // Anything said while the microphone is not running is dropped.
        if (running)
            heard.insert(heard.end(), samples.begin(), samples.end());
    }
};

// Ends the test run, saying what hung, unless the scope is left within the time: a call that
// loops for ever inside a library cannot be interrupted any other way.
class Watchdog
{
  public:
    Watchdog(int seconds, const QByteArray &what)
        : m_thread([this, seconds, what] {
              std::unique_lock<std::mutex> lock(m_mutex);
              // Waits at most `seconds` for the destructor to set m_left. On a timeout it names
              // `what` on stderr and aborts the whole process.
              if (!m_done.wait_for(lock, std::chrono::seconds(seconds),
                                   [this] { return m_left; })) {
                  std::fprintf(stderr, "watchdog: %s still running after %d s\n", what.constData(),
                               seconds);
                  std::abort();
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            // The flag is set under the lock so that the waiting thread, which checks it under the
            // same lock, cannot miss the notification.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_left = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_left = false;
    std::thread m_thread; // last: it starts once the rest is ready
};

} // namespace soundtest
