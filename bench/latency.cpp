// Click-to-sound latency: from the "play" command to the first sound heard on the null sink's
// monitor, for the control and, side by side in the same run, for paplay playing the same file
// from its start. Run through bench/latency.sh, which starts a private PulseAudio daemon.

#include "mmcontrol.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace
{

using Clock = std::chrono::steady_clock;
constexpr int kRate = 44100;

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

bool writeTone(const QString &path)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!f)
        return false;
    std::vector<float> tone(kRate);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * float(std::sin(2 * M_PI * 440 * double(i) / kRate + 0.5));
    sf_writef_float(f, tone.data(), sf_count_t(tone.size()));
    return sf_close(f) == 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    const QString sink = qEnvironmentVariable("PRUVEL_PULSE_SINK", QStringLiteral("pruvel_sink"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tone.wav"));
    if (!writeTone(file))
        return 1;

    Detector detector((sink + QStringLiteral(".monitor")).toUtf8());
    if (!QTest::qWaitFor([&] { return detector.running(); }, 5000)) {
        std::fprintf(stderr, "no sound from the monitor of %s\n", qPrintable(sink));
        return 1;
    }
    pruvel::MMControl control;
    std::vector<double> ours, theirs;
    for (int round = 0; round < rounds; ++round) {
        // The control, as the listen button drives it.
        control.setCommand(QStringLiteral("close"));
        control.setFileName(file);
        control.setCommand(QStringLiteral("Open"));
        control.setCommand(QStringLiteral("prev"));
        QTest::qWait(300);
        detector.arm(Clock::now());
        control.setCommand(QStringLiteral("play"));
        if (QTest::qWaitFor([&] { return detector.heard(); }, 3000))
            ours.push_back(detector.milliseconds());
        control.setCommand(QStringLiteral("close"));

        QTest::qWait(300);
        QProcess paplay;
        detector.arm(Clock::now());
        paplay.start(QStringLiteral("paplay"), {QStringLiteral("-d"), sink, file});
        if (QTest::qWaitFor([&] { return detector.heard(); }, 3000))
            theirs.push_back(detector.milliseconds());
        paplay.terminate();
        paplay.waitForFinished(3000);
    }
    const double a = median(ours), b = median(theirs);
    std::printf("click-to-sound latency over %d rounds (median):\n", rounds);
    std::printf("  MMControl play: %7.1f ms (%zu heard)\n", a, ours.size());
    std::printf("  paplay:         %7.1f ms (%zu heard)\n", b, theirs.size());
    std::printf("  ratio ours/paplay: %.2f\n", b > 0 ? a / b : 0.0);
    return ours.size() == size_t(rounds) && theirs.size() == size_t(rounds) ? 0 : 1;
}
