// SPDX-License-Identifier: GPL-3.0-or-later
// The sound engine's figures against their yardsticks, one measurement per invocation so that
// bench/sound.sh can interleave them (it starts a private PulseAudio daemon first):
//   tone PATH SECONDS          writes a 440 Hz tone, 44.1 kHz 16-bit mono
//   vorbis PATH SECONDS        writes a tone as 8-channel 192 kHz Ogg Vorbis, the costliest
//                              file the window plays
//   play PATH SECONDS          the control plays PATH for SECONDS: CPU (the decoder
//                              process's included), and peak memory before and after
//   record SECONDS             the control records for SECONDS: CPU
//   spawn SECONDS CMD ARGS...  runs a command for SECONDS (paplay, parec): its CPU and peak
//                              memory
//   reclatency ROUNDS          record click to the first captured block, against a capture
//                              stream of this process's own on a connected context (medians)
//   listen ROUNDS LONG SHORT   listen click on the real window to sound on the sink's monitor,
//                              for a long and a short sentence, and the longest the window's
//                              event loop went without running a 1 ms heartbeat timer
//   keep PATH                  the teacher records PATH (a microphone that hears the file as
//                              fast as it is read) in the real window and clicks "oK": the
//                              longest stall of the window's event loop while it is kept (and
//                              idle for 3 s before), and the peak memory the keeping adds
#include "form1.h"
#include "mmcontrol.h"
#include "monitor.h"
#include "sounddecoder.h"
#include "stallwatch.h"
#include "widgets.h"
#include "windowbench.h"

#include "exercisefile.h"
#include "soundfile.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <pulse/pulseaudio.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

using bench::Clock;

namespace
{

using bench::median;
using bench::spin;
using bench::StallWatch;
using bench::wait;
constexpr int kRate = bench::kToneRate;

double msSince(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// CPU another process has used, in microseconds; 0 when there is none.
long long processCpuMicros(pid_t pid)
{
    clockid_t clock;
    timespec t{};
    if (pid <= 0 || clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0)
        return 0;
    return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

long long processHwmKiB(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

bool writeVorbis(const QString &path, int seconds)
{
    constexpr int rate = 192000;
    constexpr int channels = 8;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!f)
        return false;
    std::vector<float> block(size_t(rate / 10) * channels);
    for (qint64 first = 0; first < qint64(seconds) * rate; first += rate / 10) {
        for (qint64 i = 0; i < rate / 10; ++i)
            for (int c = 0; c < channels; ++c)
                block[size_t(i * channels + c)] =
                    0.5f * float(std::sin(2 * M_PI * (440 + 20 * c) * double(first + i) / rate));
        sf_writef_float(f, block.data(), rate / 10);
    }
    return sf_close(f) == 0;
}

int play(const QString &path, int seconds)
{
    pruvel::MMControl control;
    wait(500);
    // The decoder process reads the file: its CPU counts as the control's.
    const pid_t decoder = pruvel::SoundDecoder::shared().pid();
    const long long decoderCpu0 = processCpuMicros(decoder);
    const long long hwm0 = bench::statusKiB("VmHWM:");
    const long long cpu0 = bench::cpuMicros();
    const long long wall0 = bench::realtimeMicros();
    static_cast<void>(control.setCommand(QStringLiteral("close")));
    control.setFileName(path);
    static_cast<void>(control.setCommand(QStringLiteral("Open")));
    static_cast<void>(control.setCommand(QStringLiteral("prev")));
    static_cast<void>(control.setCommand(QStringLiteral("play")));
    wait(seconds * 1000);
    const bool playing = control.device()->state() == pruvel::WaveAudioDevice::State::Playing;
    const long long window = bench::cpuMicros() - cpu0;
    const long long decoding = processCpuMicros(decoder) - decoderCpu0;
    const bool sameDecoder = pruvel::SoundDecoder::shared().pid() == decoder;
    std::printf("cpu_us=%lld window_cpu_us=%lld decoder_cpu_us=%lld wall_us=%lld "
                "hwm_before_kib=%lld hwm_kib=%lld decoder_hwm_kib=%lld\n",
                window + decoding, window, decoding, bench::realtimeMicros() - wall0, hwm0,
                bench::statusKiB("VmHWM:"), processHwmKiB(decoder));
    return playing && sameDecoder ? 0 : 1;
}

int record(int seconds)
{
    QTemporaryDir dir;
    pruvel::MMControl control;
    control.setFileName(dir.filePath(QStringLiteral("take.wav")));
    static_cast<void>(control.setCommand(QStringLiteral("Open")));
    wait(500);
    const long long cpu0 = bench::cpuMicros();
    const long long wall0 = bench::realtimeMicros();
    static_cast<void>(control.setCommand(QStringLiteral("record")));
    wait(seconds * 1000);
    const bool recording = control.device()->state() == pruvel::WaveAudioDevice::State::Recording;
    std::printf("cpu_us=%lld wall_us=%lld\n", bench::cpuMicros() - cpu0,
                bench::realtimeMicros() - wall0);
    return recording ? 0 : 1;
}

int spawn(int seconds, char **argv)
{
    const long long wall0 = bench::realtimeMicros();
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) != 0)
        return 1;
    ::usleep(useconds_t(seconds) * 1000000);
    ::kill(pid, SIGINT);
    int status = 0;
    rusage ru{};
    ::wait4(pid, &status, 0, &ru);
    const long long cpu = (long long)(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000000 +
                          ru.ru_utime.tv_usec + ru.ru_stime.tv_usec;
    std::printf("cpu_us=%lld wall_us=%lld hwm_kib=%ld\n", cpu, bench::realtimeMicros() - wall0,
                ru.ru_maxrss);
    return 0;
}

// A capture stream of the bench's own on its own connection: the least a program can take
// from the record click to its first frames, with the same first fragment as the control.
class Capture
{
  public:
    Capture() : m_loop(pa_threaded_mainloop_new())
    {
        pa_threaded_mainloop_start(m_loop);
        pa_threaded_mainloop_lock(m_loop);
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "bench");
        pa_context_set_state_callback(
            m_context,
            [](pa_context *, void *l) {
                pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(l), 0);
            },
            m_loop);
        pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
        while (PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)) &&
               pa_context_get_state(m_context) != PA_CONTEXT_READY)
            pa_threaded_mainloop_wait(m_loop);
        pa_threaded_mainloop_unlock(m_loop);
    }
    ~Capture()
    {
        pa_threaded_mainloop_stop(m_loop);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        pa_threaded_mainloop_free(m_loop);
    }
    // Milliseconds from connecting a capture stream to its first frames.
    double firstFrames()
    {
        m_got = false;
        pa_threaded_mainloop_lock(m_loop);
        const auto t0 = Clock::now();
        pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, kRate, 1};
        pa_stream *s = pa_stream_new(m_context, "bench", &sampleFormat, nullptr);
        pa_buffer_attr attr;
        std::memset(&attr, 0xff, sizeof attr);
        attr.fragsize = uint32_t(pa_usec_to_bytes(10000, &sampleFormat));
        pa_stream_set_read_callback(
            s,
            [](pa_stream *, size_t, void *self) {
                auto *c = static_cast<Capture *>(self);
                if (!c->m_got) {
                    c->m_at = Clock::now();
                    c->m_got = true;
                }
                pa_threaded_mainloop_signal(c->m_loop, 0);
            },
            this);
        pa_stream_connect_record(s, nullptr, &attr, PA_STREAM_ADJUST_LATENCY);
        while (!m_got)
            pa_threaded_mainloop_wait(m_loop);
        const double ms = msSince(t0, m_at);
        pa_stream_set_read_callback(s, nullptr, nullptr);
        pa_stream_disconnect(s);
        pa_stream_unref(s);
        pa_threaded_mainloop_unlock(m_loop);
        return ms;
    }

  private:
    pa_threaded_mainloop *m_loop;
    pa_context *m_context = nullptr;
    bool m_got = false;
    Clock::time_point m_at;
};

int recordLatency(int rounds)
{
    QTemporaryDir dir;
    pruvel::MMControl control;
    pruvel::WaveAudioDevice *device = control.device();
    Clock::time_point first;
    bool got = false;
    device->setBlockObserver([&](const float *, qint64, int) {
        if (!got && device->state() == pruvel::WaveAudioDevice::State::Recording) {
            first = Clock::now();
            got = true;
        }
    });
    Capture anchor;
    wait(500);
    std::vector<double> ours, theirs;
    for (int round = 0; round < rounds; ++round) {
        static_cast<void>(control.setCommand(QStringLiteral("close")));
        control.setFileName(dir.filePath(QStringLiteral("take.wav")));
        static_cast<void>(control.setCommand(QStringLiteral("Open")));
        wait(200);
        got = false;
        const auto t0 = Clock::now();
        static_cast<void>(control.setCommand(QStringLiteral("record")));
        if (spin([&] { return got; }, 3000))
            ours.push_back(msSince(t0, first));
        static_cast<void>(control.setCommand(QStringLiteral("stop")));
        wait(200);
        theirs.push_back(anchor.firstFrames());
    }
    std::printf("ours_ms=%.2f anchor_ms=%.2f\n", median(ours), median(theirs));
    return ours.size() == size_t(rounds) ? 0 : 1;
}

int listen(int rounds, const QString &longFile, const QString &shortFile)
{
    QTemporaryDir dir;
    const QString exercise = dir.filePath(QStringLiteral("sons.pvl"));
    pruvel::ExerciseLines lines{QStringLiteral("Sons")};
    lines[1] = QStringLiteral("Llarga.");
    lines[2] = QStringLiteral("Curta.");
    if (!pruvel::writeExercise(exercise, lines).ok() ||
        !QFile::link(longFile, dir.filePath(QStringLiteral("sons1.wav"))) ||
        !QFile::link(shortFile, dir.filePath(QStringLiteral("sons2.wav"))))
        return 1;
    const QString sink = qEnvironmentVariable("PRUVEL_PULSE_SINK", QStringLiteral("pruvel_sink"));
    bench::Detector detector((sink + QStringLiteral(".monitor")).toUtf8());
    if (!spin([&] { return detector.running(); }, 5000))
        return 1;
    pruvel::Form1 w;
    w.CMDialog1.setChooser([&](const pruvel::FileDialog::Request &) { return exercise; });
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    w.Command1->click();

    StallWatch stalls;
    wait(500);
    std::vector<double> longMs, shortMs;
    for (int round = 0; round < rounds; ++round) {
        for (int n : {1, 2}) {
            static_cast<void>(w.MMControl1->setCommand(QStringLiteral("close")));
            wait(300);
            stalls.start();
            const auto t0 = Clock::now();
            detector.arm(t0);
            QTest::mouseClick(w.wavButtons[size_t(n - 1)], Qt::LeftButton);
            if (spin([&] { return detector.heard(); }, 3000))
                (n == 1 ? longMs : shortMs).push_back(detector.milliseconds());
            wait(100);
            stalls.stop();
        }
    }
    static_cast<void>(w.MMControl1->setCommand(QStringLiteral("close")));
    std::printf("long_ms=%.2f short_ms=%.2f max_block_ms=%.2f\n", median(longMs), median(shortMs),
                stalls.longestMs());
    return longMs.size() == size_t(rounds) && shortMs.size() == size_t(rounds) ? 0 : 1;
}

// A microphone that hears a sound file, as fast as it is read.
class FileIn : public pruvel::SoundIn
{
  public:
    explicit FileIn(const QString &path) : m_path(path) {}
    bool start(int, int) override
    {
        m_reader = pruvel::sourceOrNull(pruvel::SoundReader::open(m_path));
        return m_reader != nullptr;
    }
    int rate() const override { return m_reader ? m_reader->rate() : kRate; }
    int channels() const override { return m_reader ? m_reader->channels() : 1; }
    qint64 read(float *frames, qint64 maxFrames) override
    {
        return m_reader ? m_reader->read(frames, maxFrames) : 0;
    }
    void stop() override { m_reader.reset(); }

  private:
    QString m_path;
    std::unique_ptr<pruvel::SoundReader> m_reader;
};

long long ownHwmKiB()
{
    return processHwmKiB(::getpid());
}

int keep(const QString &take)
{
    QTemporaryDir dir;
    const QString exercise = dir.filePath(QStringLiteral("presa.pvl"));
    pruvel::ExerciseLines lines{QStringLiteral("Presa")};
    lines[1] = QStringLiteral("Llarga.");
    if (!pruvel::writeExercise(exercise, lines).ok())
        return 1;
    pruvel::Form1 w(nullptr, std::make_unique<FileIn>(take));
    w.CMDialog1.setChooser([&](const pruvel::FileDialog::Request &) { return exercise; });
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    w.Command1->click();
    w.codi->setText(QStringLiteral("tutor"));
    QTest::mouseClick(w.wavButtons[0], Qt::LeftButton);
    pruvel::WaveAudioDevice *device = w.MMControl1->device();
    static_cast<void>(w.MMControl1->setCommand(QStringLiteral("stop")));
    if (!w.MMControl1->setCommand(QStringLiteral("record")).ok())
        return 1;
    // The whole file is taken in as the stream's wake-ups would take it.
    while (device->state() == pruvel::WaveAudioDevice::State::Recording) {
        const qint64 before = device->length();
        device->pump();
        if (device->length() == before)
            static_cast<void>(w.MMControl1->setCommand(QStringLiteral("stop")));
    }
    const double seconds = double(device->length()) / device->rate();
    wait(300);

    // The peak is counted from here: writing "5" to clear_refs sets it to what is resident now.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return 1;
    clear.close();
    const long long before = ownHwmKiB();
    StallWatch stalls;
    // The same window idle for a while first: what the machine's own load stalls it by.
    stalls.start();
    wait(3000);
    stalls.stop();
    const double idle = stalls.longestMs();
    stalls.reset();
    stalls.start();
    const auto t0 = Clock::now();
    // The click returns once the take is kept; the heartbeat runs in the loop that waits.
    QTest::mouseClick(w.Command4, Qt::LeftButton);
    const double keptMs = msSince(t0, Clock::now());
    // The stall that the click's own handler makes before its loop starts counts too.
    stalls.stop();
    const long long after = ownHwmKiB();
    const bool kept = !device->hasUnsavedTake() && QFileInfo::exists(dir.filePath("presa1.wav"));
    std::printf("take_s=%.1f keep_ms=%.1f max_block_ms=%.2f idle_block_ms=%.2f grown_kib=%lld "
                "kept=%d\n",
                seconds, keptMs, stalls.longestMs(), idle, after - before, int(kept));
    return kept ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "spawn" && argc > 3)
        return spawn(atoi(argv[2]), argv + 3);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (mode == "tone" && argc > 3)
        return bench::writeTone(args[2], args[3].toInt()) ? 0 : 1;
    if (mode == "vorbis" && argc > 3)
        return writeVorbis(args[2], args[3].toInt()) ? 0 : 1;
    if (mode == "play" && argc > 3)
        return play(args[2], args[3].toInt());
    if (mode == "record" && argc > 2)
        return record(args[2].toInt());
    if (mode == "reclatency" && argc > 2)
        return recordLatency(args[2].toInt());
    if (mode == "listen" && argc > 4)
        return listen(args[2].toInt(), args[3], args[4]);
    if (mode == "keep" && argc > 2)
        return keep(args[2]);
    std::fprintf(stderr, "usage: see the top of bench/sound.cpp\n");
    return 2;
}
