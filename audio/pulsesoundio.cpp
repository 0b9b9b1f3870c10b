// SPDX-License-Identifier: GPL-3.0-or-later
#include "pulsesoundio.h"

#include "pulselibrary.h"
#include "sound.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace pruvel
{

namespace
{

// Enough queued sound that the window is woken about twice a second, as paplay is; a seek or
// a stop drops the stream, so it never delays them. A server may grant far less (PipeWire's,
// or PULSE_LATENCY_MSEC): the window is then woken once a quarter of what it granted is free.
constexpr pa_usec_t kPlayBufferUsec = 2000 * 1000;
constexpr pa_usec_t kRefillUsec = 250 * 1000;
// Once the end of the sound is written, when to look again whether it has all been heard: the
// moment it should be, and not sooner than this after the last look.
constexpr pa_usec_t kHeardCheckUsec = 5 * 1000;
// libpulse's shared memory pool, through which every played block goes, keeps each page it
// has ever handed out (up to 64 MiB) until its connection ends; a long session would see its
// memory creep up listen after listen. The connection is made anew, between two streams,
// after this many.
constexpr int kStreamsPerConnection = 64;
// The first captured frames come after a short fragment; then the fragments grow, so a long
// recording wakes the window a few times a second. A server may still send small pieces
// (a monitor follows its sink's own blocks): the window is woken once this much is there.
constexpr pa_usec_t kFirstFragmentUsec = 10 * 1000;
constexpr pa_usec_t kFragmentUsec = 500 * 1000;
constexpr pa_usec_t kWakeUsec = 200 * 1000;

bool unixSocketAnswers(const QByteArray &path)
{
    sockaddr_un address{};
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int result = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    // A full backlog still means a live server.
    const bool answers = result == 0 || errno == EINPROGRESS || errno == EAGAIN;
    ::close(fd);
    return answers;
}

// libpulse, once a connection exists (the connection is made only when it could be loaded).
const PulseLibrary &pulse()
{
    return *pulseLibrary();
}

// Small owners of libpulse's objects, each released the way libpulse wants it, under the main
// loop's lock. A callback that a released object could still call is cleared first.
struct OperationRelease {
    void operator()(pa_operation *o) const
    {
        pulse().pa_operation_cancel(o);
        pulse().pa_operation_unref(o);
    }
};
using OperationHandle = std::unique_ptr<pa_operation, OperationRelease>;

struct StreamRelease {
    void operator()(pa_stream *p) const
    {
        pulse().pa_stream_set_state_callback(p, nullptr, nullptr);
        pulse().pa_stream_set_write_callback(p, nullptr, nullptr);
        pulse().pa_stream_set_read_callback(p, nullptr, nullptr);
        if (PA_STREAM_IS_GOOD(pulse().pa_stream_get_state(p)))
            pulse().pa_stream_disconnect(p);
        pulse().pa_stream_unref(p);
    }
};
using StreamHandle = std::unique_ptr<pa_stream, StreamRelease>;

struct ContextRelease {
    void operator()(pa_context *c) const
    {
        pulse().pa_context_set_state_callback(c, nullptr, nullptr);
        pulse().pa_context_disconnect(c);
        pulse().pa_context_unref(c);
    }
};
using ContextHandle = std::unique_ptr<pa_context, ContextRelease>;

// The thread stops before its loop is freed; stopping a stopped loop does nothing.
struct LoopRelease {
    void operator()(pa_threaded_mainloop *m) const
    {
        pulse().pa_threaded_mainloop_stop(m);
        pulse().pa_threaded_mainloop_free(m);
    }
};
using LoopHandle = std::unique_ptr<pa_threaded_mainloop, LoopRelease>;

struct TimerRelease {
    pa_mainloop_api *api = nullptr;
    void operator()(pa_time_event *e) const { api->time_free(e); }
};
using TimerHandle = std::unique_ptr<pa_time_event, TimerRelease>;

TimerHandle timerIn(pa_mainloop_api *api, int milliseconds, pa_time_event_cb_t callback, void *data)
{
    timeval when{};
    pulse().pa_gettimeofday(&when);
    pulse().pa_timeval_add(&when, pa_usec_t(milliseconds) * 1000);
    return TimerHandle(api->time_new(api, &when, callback, data), TimerRelease{api});
}

} // namespace

bool soundServerReachable()
{
    const QByteArray server = qgetenv("PULSE_SERVER").trimmed();
    if (!server.isEmpty()) {
        for (QByteArray entry : server.split(' ')) {
            if (entry.startsWith('{'))
                entry = entry.mid(entry.indexOf('}') + 1);
            if (entry.startsWith("unix:"))
                entry = entry.mid(5);
            if (entry.isEmpty())
                continue;
            // A network server cannot be checked without waiting; the connection's own
            // timeout covers it.
            if (!entry.startsWith('/'))
                return true;
            if (unixSocketAnswers(entry))
                return true;
        }
        return false;
    }
    QList<QByteArray> candidates;
    if (qEnvironmentVariableIsSet("PULSE_RUNTIME_PATH"))
        candidates << qgetenv("PULSE_RUNTIME_PATH") + "/native";
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        candidates << qgetenv("XDG_RUNTIME_DIR") + "/pulse/native";
    candidates << "/run/user/" + QByteArray::number(::getuid()) + "/pulse/native";
    candidates << "/run/pulse/native"
               << "/var/run/pulse/native";
    return std::any_of(candidates.begin(), candidates.end(), unixSocketAnswers);
}

// What libpulse's thread keeps of one stream, playing or recording. Every field is used under
// the main loop's lock. Callbacks get the stream as a PulseStream pointer.
struct PulseStream {
    explicit PulseStream(bool isInput) : input(isInput) {}
    PulseStream(const PulseStream &) = delete;
    PulseStream &operator=(const PulseStream &) = delete;

    PulseLink *link = nullptr;
    const bool input;
    pa_sample_spec sampleFormat{};
    // Declared before what refers to it: released last.
    StreamHandle stream;
    TimerHandle timeout;
    std::function<void()> wake;
    bool failed = false;
    bool woken = false;
    bool attached = false;

    int frameBytes() const { return int(pulse().pa_frame_size(&sampleFormat)); }
    bool ready() const
    {
        return stream && pulse().pa_stream_get_state(stream.get()) == PA_STREAM_READY;
    }
    void fail()
    {
        if (failed)
            return;
        failed = true;
        if (wake)
            wake();
    }
};

struct PlayStream : PulseStream {
    PlayStream() : PulseStream(false) {}
    // Held until the stream is dropped, so that its callback never names a dropped stream.
    OperationHandle drain;
    OperationHandle timing;
    // Wakes when the end of a finished sound should have been heard.
    TimerHandle endCheck;
    bool finished = false;
    bool drained = false;
    // Every written frame has been played out by the server, as its timing says.
    bool heard = false;
    qint64 written = 0;

    // Written frames that have not been heard yet, by the stream's latest timing.
    qint64 unheard() const
    {
        pa_usec_t played = 0;
        if (!ready() || pulse().pa_stream_get_time(stream.get(), &played) != 0)
            played = 0;
        return std::max<qint64>(0, written - qint64(played * sampleFormat.rate / 1000000));
    }
};

struct RecordStream : PulseStream {
    RecordStream() : PulseStream(true) {}
    bool grown = false;
    std::vector<float> captured;
};

namespace
{

PulseStream *streamOf(void *data)
{
    return static_cast<PulseStream *>(data);
}
PlayStream *playStreamOf(void *data)
{
    return static_cast<PlayStream *>(streamOf(data));
}
RecordStream *recordStreamOf(void *data)
{
    return static_cast<RecordStream *>(streamOf(data));
}

} // namespace

// The program's one connection to the sound server, on libpulse's own thread. Connecting
// never blocks the caller: streams asked for meanwhile wait for it, up to the timeout.
class PulseLink
{
  public:
    // Made at the first use and kept to the end of the run; null when libpulse is missing.
    static PulseLink *instance()
    {
        if (!pulseLibrary())
            return nullptr;
        static PulseLink link;
        return &link;
    }

    PulseLink(const PulseLink &) = delete;
    PulseLink &operator=(const PulseLink &) = delete;

    ~PulseLink()
    {
        // Nothing runs on the sound thread while the connection is dropped.
        pulse().pa_threaded_mainloop_stop(m_loop.get());
        m_connectTimeout.reset();
        m_context.reset();
    }

    pa_threaded_mainloop *loop() const { return m_loop.get(); }

    // Begins connecting when there is no live connection and a server seems to be there.
    void prepare();

    // Under the lock: connects the stream now, or once the server has answered.
    bool attach(PulseStream *s)
    {
        if (!ensureContext())
            return false;
        s->timeout = timerIn(api(), kServerTimeoutMilliseconds, &PulseLink::streamTimedOut,
                             static_cast<PulseStream *>(s));
        ++m_live;
        ++m_streamsOnContext;
        s->attached = true;
        if (pulse().pa_context_get_state(m_context.get()) == PA_CONTEXT_READY)
            return connectStream(s);
        m_waiting.push_back(s);
        return true;
    }

    // Under the lock: the stream is released (so that no callback names it after this) and
    // forgotten.
    template <class Stream> void drop(std::unique_ptr<Stream> &s)
    {
        if (!s)
            return;
        m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), s.get()), m_waiting.end());
        const bool attached = s->attached;
        s.reset();
        if (attached)
            --m_live;
        // No stream left: the moment to start afresh, connecting at once so that the next
        // listen finds the server ready.
        if (m_live == 0 && m_streamsOnContext >= kStreamsPerConnection && m_context &&
            pulse().pa_context_get_state(m_context.get()) == PA_CONTEXT_READY) {
            dropContext();
            ensureContext();
        }
    }

    // Under the lock, for a finished stream: asks the server where playing has got to, and
    // wakes the stream's owner once all it was given has been heard. The drain alone answers
    // only when the server's whole buffer has run out, which may be a second later.
    static void checkHeard(PlayStream *s)
    {
        if (s->timing || s->heard || !s->ready())
            return;
        s->timing.reset(pulse().pa_stream_update_timing_info(
            s->stream.get(), &PulseLink::timingUpdated, static_cast<PulseStream *>(s)));
    }

  private:
    PulseLink() : m_loop(pulse().pa_threaded_mainloop_new())
    {
        pulse().pa_threaded_mainloop_set_name(m_loop.get(), "pruvel-sound");
        pulse().pa_threaded_mainloop_start(m_loop.get());
    }

    pa_mainloop_api *api() const { return pulse().pa_threaded_mainloop_get_api(m_loop.get()); }

    bool ensureContext()
    {
        if (m_context && PA_CONTEXT_IS_GOOD(pulse().pa_context_get_state(m_context.get())))
            return true;
        dropContext();
        if (!soundServerReachable())
            return false;
        m_context.reset(pulse().pa_context_new(api(), "Pruvel"));
        if (!m_context)
            return false;
        m_streamsOnContext = 0;
        pulse().pa_context_set_state_callback(m_context.get(), &PulseLink::contextChanged, this);
        if (pulse().pa_context_connect(m_context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) <
            0) {
            dropContext();
            return false;
        }
        m_connectTimeout =
            timerIn(api(), kServerTimeoutMilliseconds, &PulseLink::connectTimedOut, this);
        return true;
    }

    void dropContext()
    {
        m_connectTimeout.reset();
        m_context.reset();
    }

    void failWaiting()
    {
        const std::vector<PulseStream *> waiting = std::move(m_waiting);
        m_waiting.clear();
        for (PulseStream *s : waiting)
            s->fail();
    }

    bool connectStream(PulseStream *s)
    {
        pa_channel_map map;
        pulse().pa_channel_map_init_auto(&map, s->sampleFormat.channels, PA_CHANNEL_MAP_DEFAULT);
        s->stream.reset(pulse().pa_stream_new(
            m_context.get(), s->input ? "Enregistrament" : "Frase", &s->sampleFormat, &map));
        if (!s->stream)
            return false;
        pa_stream *p = s->stream.get();
        pulse().pa_stream_set_state_callback(p, &PulseLink::streamChanged, s);
        pa_buffer_attr attr;
        std::memset(&attr, 0xff, sizeof attr);
        int result;
        if (s->input) {
            attr.fragsize =
                uint32_t(pulse().pa_usec_to_bytes(kFirstFragmentUsec, &s->sampleFormat));
            pulse().pa_stream_set_read_callback(p, &PulseLink::streamReadable, s);
            result = pulse().pa_stream_connect_record(p, nullptr, &attr, PA_STREAM_ADJUST_LATENCY);
        } else {
            attr.tlength = uint32_t(pulse().pa_usec_to_bytes(kPlayBufferUsec, &s->sampleFormat));
            pulse().pa_stream_set_write_callback(p, &PulseLink::streamWritable, s);
            result = pulse().pa_stream_connect_playback(
                p, nullptr, &attr, PA_STREAM_INTERPOLATE_TIMING, nullptr, nullptr);
        }
        return result == 0;
    }

    static void contextChanged(pa_context *c, void *data)
    {
        auto *self = static_cast<PulseLink *>(data);
        const pa_context_state_t state = pulse().pa_context_get_state(c);
        if (state == PA_CONTEXT_READY) {
            self->m_connectTimeout.reset();
            const std::vector<PulseStream *> waiting = std::move(self->m_waiting);
            self->m_waiting.clear();
            for (PulseStream *s : waiting) {
                if (!self->connectStream(s))
                    s->fail();
            }
        } else if (!PA_CONTEXT_IS_GOOD(state)) {
            self->failWaiting();
        }
    }

    // A server that takes the connection but never answers: give it up.
    static void connectTimedOut(pa_mainloop_api *, pa_time_event *, const timeval *, void *data)
    {
        auto *self = static_cast<PulseLink *>(data);
        self->m_connectTimeout.reset();
        pa_context *c = self->m_context.get();
        if (c && pulse().pa_context_get_state(c) != PA_CONTEXT_READY) {
            pulse().pa_context_set_state_callback(c, nullptr, nullptr);
            pulse().pa_context_disconnect(c);
            self->failWaiting();
        }
    }

    static void streamTimedOut(pa_mainloop_api *, pa_time_event *, const timeval *, void *data)
    {
        PulseStream *s = streamOf(data);
        s->timeout.reset();
        auto &waiting = s->link->m_waiting;
        waiting.erase(std::remove(waiting.begin(), waiting.end(), s), waiting.end());
        if (!s->ready())
            s->fail();
    }

    static void streamChanged(pa_stream *p, void *data)
    {
        PulseStream *s = streamOf(data);
        const pa_stream_state_t state = pulse().pa_stream_get_state(p);
        if (state == PA_STREAM_READY) {
            s->timeout.reset();
            if (s->wake)
                s->wake();
        } else if (!PA_STREAM_IS_GOOD(state)) {
            s->fail();
        }
    }

    // The server asks for sound in small pieces (each its minimum request); the window is
    // woken once a good share of the buffer wants filling, as paplay would refill it.
    static void streamWritable(pa_stream *p, size_t bytes, void *data)
    {
        PlayStream *s = playStreamOf(data);
        size_t share = pulse().pa_usec_to_bytes(kRefillUsec, &s->sampleFormat);
        if (const pa_buffer_attr *granted = pulse().pa_stream_get_buffer_attr(p))
            share = std::min(share, std::max<size_t>(granted->tlength / 4, granted->minreq));
        if (s->woken && bytes < share)
            return;
        s->woken = true;
        // The position heard is brought up to date as often as sound is written, rather than
        // by libpulse's own timer ten times a second.
        if (pa_operation *o = pulse().pa_stream_update_timing_info(p, nullptr, nullptr))
            pulse().pa_operation_unref(o);
        if (s->wake)
            s->wake();
    }

    static void timingUpdated(pa_stream *, int, void *data)
    {
        PlayStream *s = playStreamOf(data);
        // Answered: only our reference is left to give back.
        if (s->timing)
            pulse().pa_operation_unref(s->timing.release());
        const qint64 left = s->unheard();
        // Within a millisecond: the clock is told in microseconds, rounded down.
        if (left <= qint64(s->sampleFormat.rate / 1000)) {
            s->heard = true;
            if (s->wake)
                s->wake();
            return;
        }
        const pa_usec_t wait =
            std::max(kHeardCheckUsec, pa_usec_t(left) * 1000000 / s->sampleFormat.rate);
        if (!s->endCheck)
            s->endCheck = timerIn(s->link->api(), int(wait / 1000), &PulseLink::endCheckDue,
                                  static_cast<PulseStream *>(s));
    }

    static void endCheckDue(pa_mainloop_api *, pa_time_event *, const timeval *, void *data)
    {
        PlayStream *s = playStreamOf(data);
        s->endCheck.reset();
        checkHeard(s);
    }

    static void streamReadable(pa_stream *p, size_t, void *data)
    {
        RecordStream *s = recordStreamOf(data);
        if (!s->grown) {
            s->grown = true;
            pa_buffer_attr attr;
            std::memset(&attr, 0xff, sizeof attr);
            attr.fragsize = uint32_t(pulse().pa_usec_to_bytes(kFragmentUsec, &s->sampleFormat));
            if (pa_operation *o = pulse().pa_stream_set_buffer_attr(p, &attr, nullptr, nullptr))
                pulse().pa_operation_unref(o);
        }
        if (s->wake && (!s->woken || pulse().pa_stream_readable_size(p) >=
                                         pulse().pa_usec_to_bytes(kWakeUsec, &s->sampleFormat))) {
            s->woken = true;
            s->wake();
        }
    }

    // Declared first: freed last, after the connection and its timer.
    LoopHandle m_loop;
    ContextHandle m_context;
    TimerHandle m_connectTimeout;
    std::vector<PulseStream *> m_waiting;
    int m_live = 0; // streams attached and not dropped yet
    int m_streamsOnContext = 0;
};

namespace
{

// The main loop's lock. libpulse's own thread already holds it while it calls back, and must
// never wait for it: a callback that took it would stall the sound thread.
class Locked
{
  public:
    explicit Locked(const PulseLink &link) : m_loop(link.loop())
    {
        Q_ASSERT_X(!pulse().pa_threaded_mainloop_in_thread(m_loop), "Locked",
                   "the main loop's lock taken on libpulse's own thread");
        pulse().pa_threaded_mainloop_lock(m_loop);
    }
    ~Locked() { pulse().pa_threaded_mainloop_unlock(m_loop); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;

  private:
    pa_threaded_mainloop *m_loop;
};

} // namespace

void PulseLink::prepare()
{
    Locked lock(*this);
    ensureContext();
}

template <class Direction, class Stream> PulseSound<Direction, Stream>::PulseSound() = default;

template <class Direction, class Stream> PulseSound<Direction, Stream>::~PulseSound()
{
    PulseSound::stop();
}

// The sound thread and its connection are made at the first use, after the window's first
// paint, not when the control is; libpulse is not even loaded while no server is there to
// talk to, since no stream could start then.
template <class Direction, class Stream> PulseLink *PulseSound<Direction, Stream>::link()
{
    if (!m_link && soundServerReachable())
        m_link = PulseLink::instance();
    return m_link;
}

template <class Direction, class Stream> void PulseSound<Direction, Stream>::prepare()
{
    if (PulseLink *l = link())
        l->prepare();
}

template <class Direction, class Stream>
bool PulseSound<Direction, Stream>::open(int rate, int channels)
{
    stop();
    PulseLink *l = link();
    if (!l)
        return false;
    auto s = std::make_unique<Stream>();
    s->link = l;
    s->sampleFormat.format = PA_SAMPLE_FLOAT32NE;
    s->sampleFormat.rate = uint32_t(rate);
    s->sampleFormat.channels = uint8_t(channels);
    s->wake = this->wakeFunction();
    if (!pulse().pa_sample_spec_valid(&s->sampleFormat))
        return false;
    Locked lock(*l);
    if (!l->attach(s.get())) {
        l->drop(s);
        return false;
    }
    m_stream = std::move(s);
    return true;
}

template <class Direction, class Stream> void PulseSound<Direction, Stream>::stop()
{
    if (!m_stream)
        return;
    Locked lock(*m_link);
    m_link->drop(m_stream);
}

template <class Direction, class Stream> bool PulseSound<Direction, Stream>::broken()
{
    if (!m_stream)
        return false;
    Locked lock(*m_link);
    return m_stream->failed;
}

template class PulseSound<SoundOut, PlayStream>;
template class PulseSound<SoundIn, RecordStream>;

bool PulseSoundOut::start(int rate, int channels)
{
    return open(rate, channels);
}

qint64 PulseSoundOut::framesFree()
{
    if (!m_stream)
        return 0;
    Locked lock(*link());
    if (!m_stream->ready() || m_stream->finished)
        return 0;
    const size_t bytes = pulse().pa_stream_writable_size(m_stream->stream.get());
    return bytes == size_t(-1) ? 0 : qint64(bytes) / m_stream->frameBytes();
}

qint64 PulseSoundOut::write(const float *frames, qint64 count)
{
    if (!m_stream || count <= 0)
        return 0;
    Locked lock(*link());
    if (!m_stream->ready())
        return 0;
    const size_t bytes = size_t(count) * size_t(m_stream->frameBytes());
    if (pulse().pa_stream_write(m_stream->stream.get(), frames, bytes, nullptr, 0,
                                PA_SEEK_RELATIVE) != 0)
        return 0;
    m_stream->written += count;
    return count;
}

qint64 PulseSoundOut::framesPending()
{
    if (!m_stream)
        return 0;
    Locked lock(*link());
    const PlayStream &s = *m_stream;
    if (s.failed || (s.finished && (s.drained || s.heard)))
        return 0;
    const qint64 pending = s.unheard();
    return s.finished ? std::max<qint64>(pending, 1) : pending;
}

void PulseSoundOut::finish()
{
    if (!m_stream)
        return;
    Locked lock(*link());
    PlayStream *s = m_stream.get();
    if (s->finished)
        return;
    s->finished = true;
    // Draining also starts a sound too short to fill the stream's buffer.
    if (s->ready()) {
        s->drain.reset(pulse().pa_stream_drain(
            s->stream.get(),
            [](pa_stream *, int, void *data) {
                PlayStream *st = playStreamOf(data);
                st->drained = true;
                if (st->wake)
                    st->wake();
            },
            static_cast<PulseStream *>(s)));
    }
    if (!s->drain)
        s->drained = true;
    else
        PulseLink::checkHeard(s);
}

bool PulseSoundIn::start(int rate, int channels)
{
    const bool opened = open(rate, channels);
    m_rate = rate;
    m_channels = channels;
    return opened;
}

qint64 PulseSoundIn::read(float *frames, qint64 maxFrames)
{
    if (!m_stream || maxFrames <= 0)
        return 0;
    Locked lock(*link());
    RecordStream &s = *m_stream;
    const size_t channels = size_t(m_channels);
    while (s.ready() && s.captured.size() < size_t(maxFrames) * channels) {
        const void *data = nullptr;
        size_t bytes = 0;
        if (pulse().pa_stream_peek(s.stream.get(), &data, &bytes) != 0 || bytes == 0)
            break;
        const size_t samples = bytes / sizeof(float);
        if (data) {
            const auto *f = static_cast<const float *>(data);
            s.captured.insert(s.captured.end(), f, f + samples);
        } else {
            s.captured.insert(s.captured.end(), samples, 0.0f); // a hole: silence
        }
        pulse().pa_stream_drop(s.stream.get());
    }
    const qint64 n = std::min<qint64>(maxFrames, qint64(s.captured.size() / channels));
    std::copy(s.captured.begin(), s.captured.begin() + n * qint64(channels), frames);
    s.captured.erase(s.captured.begin(), s.captured.begin() + n * qint64(channels));
    return n;
}

} // namespace pruvel
