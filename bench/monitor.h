// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Waits that keep the event loop as it runs in the program, and a listener that hears the
// private PulseAudio daemon's null sink through parec on its monitor, in a thread,
// and notes when sound first arrives after arm(). Shared by the sound benchmarks.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <sndfile.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QTimer>

#include <functional>

extern char **environ;

namespace bench
{

using Clock = std::chrono::steady_clock;

// Reads the monitor through parec in a thread and notes when sound first arrives after arm().
class Detector
{
  public:
    explicit Detector(const QByteArray &monitor)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const QByteArray device = "--device=" + monitor;
        const char *argv[] = {
            "parec",        device.constData(), "--raw", "--format=float32le", "--channels=1",
            "--rate=44100", "--latency-msec=2", nullptr};
        if (posix_spawnp(&m_pid, "parec", &actions, nullptr, const_cast<char **>(argv), environ) !=
            0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        m_fd = fds[0];
        m_reader = std::thread([this] { run(); });
    }
    ~Detector()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        m_reader.join();
        close(m_fd);
    }

    void arm(Clock::time_point from)
    {
        m_from = from;
        m_heard = Clock::time_point{};
        m_armed = true;
    }
    bool heard() const { return !m_armed; }
    double milliseconds() const
    {
        return std::chrono::duration<double, std::milli>(m_heard - m_from).count();
    }
    bool running() const { return m_chunks > 10; }

  private:
    void run()
    {
        std::vector<float> chunk(64);
        for (;;) {
            const ssize_t n = read(m_fd, chunk.data(), chunk.size() * sizeof(float));
            if (n <= 0)
                return;
            const auto now = Clock::now();
            ++m_chunks;
            const size_t count = size_t(n) / sizeof(float);
            if (m_armed && std::any_of(chunk.begin(), chunk.begin() + count,
                                       [](float v) { return std::fabs(v) > 0.01f; })) {
                m_heard = now;
                m_armed = false;
            }
        }
    }

    pid_t m_pid = -1;
    int m_fd = -1;
    std::thread m_reader;
    std::atomic<bool> m_armed{false};
    std::atomic<int> m_chunks{0};
    Clock::time_point m_from;
    Clock::time_point m_heard;
};

// Runs the event loop, asleep until an event comes. QTest's waits poll with 10 ms sleeps,
// which would both delay the engine's wake-ups and cost CPU of their own.
inline void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

inline bool spin(const std::function<bool()> &done, int timeoutMs)
{
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done() || elapsed.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start();
    if (!done())
        loop.exec();
    return done();
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A 440 Hz tone at half scale, 44.1 kHz 16-bit mono, whole seconds long.
inline constexpr int kToneRate = 44100;
inline bool writeTone(const QString &path, int seconds)
{
    SF_INFO info{};
    info.samplerate = kToneRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!f)
        return false;
    std::vector<float> second(kToneRate);
    for (size_t i = 0; i < second.size(); ++i)
        second[i] = 0.5f * float(std::sin(2 * M_PI * 440 * double(i) / kToneRate + 0.5));
    for (int s = 0; s < seconds; ++s)
        sf_writef_float(f, second.data(), sf_count_t(second.size()));
    return sf_close(f) == 0;
}

} // namespace bench
