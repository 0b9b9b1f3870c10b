// SPDX-License-Identifier: GPL-3.0-or-later
#include "pulsesoundio.h"

#include "sound.h"

#include <QByteArray>
#include <QList>

#include <pulse/pulseaudio.h>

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

pa_time_event *timerIn(pa_mainloop_api *api, int milliseconds, pa_time_event_cb_t callback,
                       void *data)
{
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, pa_usec_t(milliseconds) * 1000);
    return api->time_new(api, &when, callback, data);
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

// One stream, playing or recording. Every field is used under the main loop's lock.
struct PulseSoundOut::Stream {
    PulseLink *link = nullptr;
    bool input = false;
    pa_sample_spec sampleFormat{};
    pa_stream *stream = nullptr;
    pa_time_event *timeout = nullptr;
    // Held until the stream is dropped, so that its callback never names a dropped stream.
    pa_operation *drain = nullptr;
    pa_operation *timing = nullptr;
    // Wakes when the end of a finished sound should have been heard.
    pa_time_event *endCheck = nullptr;
    std::function<void()> wake;
    bool failed = false;
    bool finished = false;
    bool drained = false;
    // Every written frame has been played out by the server, as its timing says.
    bool heard = false;
    bool grown = false;
    bool woken = false;
    bool attached = false;
    qint64 written = 0;
    std::vector<float> captured;

    int frameBytes() const { return int(pa_frame_size(&sampleFormat)); }
    // Written frames that have not been heard yet, by the stream's latest timing.
    qint64 unheard() const
    {
        pa_usec_t played = 0;
        if (!ready() || pa_stream_get_time(stream, &played) != 0)
            played = 0;
        return std::max<qint64>(0, written - qint64(played * sampleFormat.rate / 1000000));
    }
    bool ready() const { return stream && pa_stream_get_state(stream) == PA_STREAM_READY; }
    void fail()
    {
        if (failed)
            return;
        failed = true;
        if (wake)
            wake();
    }
};

using Stream = PulseSoundOut::Stream;

// The program's one connection to the sound server, on libpulse's own thread. Connecting
// never blocks the caller: streams asked for meanwhile wait for it, up to the timeout.
class PulseLink
{
  public:
    static std::shared_ptr<PulseLink> instance()
    {
        static std::shared_ptr<PulseLink> link(new PulseLink);
        return link;
    }

    ~PulseLink()
    {
        pa_threaded_mainloop_stop(m_loop);
        dropContext();
        pa_threaded_mainloop_free(m_loop);
    }

    pa_threaded_mainloop *loop() const { return m_loop; }

    // Begins connecting when there is no live connection and a server seems to be there.
    void prepare()
    {
        pa_threaded_mainloop_lock(m_loop);
        ensureContext();
        pa_threaded_mainloop_unlock(m_loop);
    }

    // Under the lock: connects the stream now, or once the server has answered.
    bool attach(Stream *s)
    {
        if (!ensureContext())
            return false;
        pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop);
        s->timeout = timerIn(api, kServerTimeoutMilliseconds, &PulseLink::streamTimedOut, s);
        ++m_live;
        ++m_streamsOnContext;
        s->attached = true;
        if (pa_context_get_state(m_context) == PA_CONTEXT_READY)
            return connectStream(s);
        m_waiting.push_back(s);
        return true;
    }

    // Under the lock: the stream is silenced and forgotten; no callback names it after this.
    void detach(Stream *s)
    {
        m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), s), m_waiting.end());
        if (s->timeout) {
            pa_threaded_mainloop_get_api(m_loop)->time_free(s->timeout);
            s->timeout = nullptr;
        }
        for (pa_operation **o : {&s->drain, &s->timing}) {
            if (*o) {
                pa_operation_cancel(*o);
                pa_operation_unref(*o);
                *o = nullptr;
            }
        }
        if (s->endCheck) {
            pa_threaded_mainloop_get_api(m_loop)->time_free(s->endCheck);
            s->endCheck = nullptr;
        }
        if (s->stream) {
            pa_stream_set_state_callback(s->stream, nullptr, nullptr);
            pa_stream_set_write_callback(s->stream, nullptr, nullptr);
            pa_stream_set_read_callback(s->stream, nullptr, nullptr);
            if (PA_STREAM_IS_GOOD(pa_stream_get_state(s->stream)))
                pa_stream_disconnect(s->stream);
            pa_stream_unref(s->stream);
            s->stream = nullptr;
        }
        if (s->attached) {
            s->attached = false;
            --m_live;
        }
        // No stream left: the moment to start afresh, connecting at once so that the next
        // listen finds the server ready.
        if (m_live == 0 && m_streamsOnContext >= kStreamsPerConnection && m_context &&
            pa_context_get_state(m_context) == PA_CONTEXT_READY) {
            dropContext();
            ensureContext();
        }
    }

    // Under the lock, for a finished stream: asks the server where playing has got to, and
    // wakes the stream's owner once all it was given has been heard. The drain alone answers
    // only when the server's whole buffer has run out, which may be a second later.
    static void checkHeard(Stream *s)
    {
        if (s->timing || s->heard || !s->ready())
            return;
        s->timing = pa_stream_update_timing_info(s->stream, &PulseLink::timingUpdated, s);
    }

  private:
    PulseLink() : m_loop(pa_threaded_mainloop_new())
    {
        pa_threaded_mainloop_set_name(m_loop, "pruvel-sound");
        pa_threaded_mainloop_start(m_loop);
    }

    bool ensureContext()
    {
        if (m_context && PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)))
            return true;
        dropContext();
        if (!soundServerReachable())
            return false;
        pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop);
        m_context = pa_context_new(api, "Pruvel");
        if (!m_context)
            return false;
        m_streamsOnContext = 0;
        pa_context_set_state_callback(m_context, &PulseLink::contextChanged, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            dropContext();
            return false;
        }
        m_connectTimeout =
            timerIn(api, kServerTimeoutMilliseconds, &PulseLink::connectTimedOut, this);
        return true;
    }

    void dropContext()
    {
        if (m_connectTimeout) {
            pa_threaded_mainloop_get_api(m_loop)->time_free(m_connectTimeout);
            m_connectTimeout = nullptr;
        }
        if (!m_context)
            return;
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }

    void failWaiting()
    {
        const std::vector<Stream *> waiting = std::move(m_waiting);
        m_waiting.clear();
        for (Stream *s : waiting)
            s->fail();
    }

    bool connectStream(Stream *s)
    {
        pa_channel_map map;
        pa_channel_map_init_auto(&map, s->sampleFormat.channels, PA_CHANNEL_MAP_DEFAULT);
        s->stream =
            pa_stream_new(m_context, s->input ? "Enregistrament" : "Frase", &s->sampleFormat, &map);
        if (!s->stream)
            return false;
        pa_stream_set_state_callback(s->stream, &PulseLink::streamChanged, s);
        pa_buffer_attr attr;
        std::memset(&attr, 0xff, sizeof attr);
        int result;
        if (s->input) {
            attr.fragsize = uint32_t(pa_usec_to_bytes(kFirstFragmentUsec, &s->sampleFormat));
            pa_stream_set_read_callback(s->stream, &PulseLink::streamReadable, s);
            result = pa_stream_connect_record(s->stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY);
        } else {
            attr.tlength = uint32_t(pa_usec_to_bytes(kPlayBufferUsec, &s->sampleFormat));
            pa_stream_set_write_callback(s->stream, &PulseLink::streamWritable, s);
            result = pa_stream_connect_playback(s->stream, nullptr, &attr,
                                                PA_STREAM_INTERPOLATE_TIMING, nullptr, nullptr);
        }
        return result == 0;
    }

    static void contextChanged(pa_context *c, void *data)
    {
        auto *self = static_cast<PulseLink *>(data);
        const pa_context_state_t state = pa_context_get_state(c);
        if (state == PA_CONTEXT_READY) {
            if (self->m_connectTimeout) {
                pa_threaded_mainloop_get_api(self->m_loop)->time_free(self->m_connectTimeout);
                self->m_connectTimeout = nullptr;
            }
            const std::vector<Stream *> waiting = std::move(self->m_waiting);
            self->m_waiting.clear();
            for (Stream *s : waiting) {
                if (!self->connectStream(s))
                    s->fail();
            }
        } else if (!PA_CONTEXT_IS_GOOD(state)) {
            self->failWaiting();
        }
    }

    // A server that takes the connection but never answers: give it up.
    static void connectTimedOut(pa_mainloop_api *api, pa_time_event *e, const timeval *, void *data)
    {
        auto *self = static_cast<PulseLink *>(data);
        api->time_free(e);
        self->m_connectTimeout = nullptr;
        if (self->m_context && pa_context_get_state(self->m_context) != PA_CONTEXT_READY) {
            pa_context_set_state_callback(self->m_context, nullptr, nullptr);
            pa_context_disconnect(self->m_context);
            self->failWaiting();
        }
    }

    static void streamTimedOut(pa_mainloop_api *api, pa_time_event *e, const timeval *, void *data)
    {
        auto *s = static_cast<Stream *>(data);
        api->time_free(e);
        s->timeout = nullptr;
        auto &waiting = s->link->m_waiting;
        waiting.erase(std::remove(waiting.begin(), waiting.end(), s), waiting.end());
        if (!s->ready())
            s->fail();
    }

    static void streamChanged(pa_stream *p, void *data)
    {
        auto *s = static_cast<Stream *>(data);
        const pa_stream_state_t state = pa_stream_get_state(p);
        if (state == PA_STREAM_READY) {
            if (s->timeout) {
                pa_threaded_mainloop_get_api(s->link->m_loop)->time_free(s->timeout);
                s->timeout = nullptr;
            }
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
        auto *s = static_cast<Stream *>(data);
        size_t share = pa_usec_to_bytes(kRefillUsec, &s->sampleFormat);
        if (const pa_buffer_attr *granted = pa_stream_get_buffer_attr(p))
            share = std::min(share, std::max<size_t>(granted->tlength / 4, granted->minreq));
        if (s->woken && bytes < share)
            return;
        s->woken = true;
        // The position heard is brought up to date as often as sound is written, rather than
        // by libpulse's own timer ten times a second.
        if (pa_operation *o = pa_stream_update_timing_info(p, nullptr, nullptr))
            pa_operation_unref(o);
        if (s->wake)
            s->wake();
    }

    static void timingUpdated(pa_stream *, int, void *data)
    {
        auto *s = static_cast<Stream *>(data);
        if (s->timing) {
            pa_operation_unref(s->timing);
            s->timing = nullptr;
        }
        const qint64 left = s->unheard();
        // Within a millisecond: the clock is told in microseconds, rounded down.
        if (left <= qint64(s->sampleFormat.rate / 1000)) {
            s->heard = true;
            if (s->wake)
                s->wake();
            return;
        }
        pa_mainloop_api *api = pa_threaded_mainloop_get_api(s->link->m_loop);
        const pa_usec_t wait =
            std::max(kHeardCheckUsec, pa_usec_t(left) * 1000000 / s->sampleFormat.rate);
        if (!s->endCheck)
            s->endCheck = timerIn(api, int(wait / 1000), &PulseLink::endCheckDue, s);
    }

    static void endCheckDue(pa_mainloop_api *api, pa_time_event *e, const timeval *, void *data)
    {
        auto *s = static_cast<Stream *>(data);
        api->time_free(e);
        s->endCheck = nullptr;
        checkHeard(s);
    }

    static void streamReadable(pa_stream *p, size_t, void *data)
    {
        auto *s = static_cast<Stream *>(data);
        if (!s->grown) {
            s->grown = true;
            pa_buffer_attr attr;
            std::memset(&attr, 0xff, sizeof attr);
            attr.fragsize = uint32_t(pa_usec_to_bytes(kFragmentUsec, &s->sampleFormat));
            if (pa_operation *o = pa_stream_set_buffer_attr(p, &attr, nullptr, nullptr))
                pa_operation_unref(o);
        }
        if (s->wake && (!s->woken || pa_stream_readable_size(p) >=
                                         pa_usec_to_bytes(kWakeUsec, &s->sampleFormat))) {
            s->woken = true;
            s->wake();
        }
    }

    pa_threaded_mainloop *m_loop;
    pa_context *m_context = nullptr;
    pa_time_event *m_connectTimeout = nullptr;
    std::vector<Stream *> m_waiting;
    int m_live = 0; // streams attached and not detached yet
    int m_streamsOnContext = 0;
};

namespace
{

class Locked
{
  public:
    explicit Locked(const std::shared_ptr<PulseLink> &link) : m_loop(link->loop())
    {
        pa_threaded_mainloop_lock(m_loop);
    }
    ~Locked() { pa_threaded_mainloop_unlock(m_loop); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;

  private:
    pa_threaded_mainloop *m_loop;
};

std::shared_ptr<Stream> openStream(const std::shared_ptr<PulseLink> &link, bool input, int rate,
                                   int channels, const std::function<void()> &wake)
{
    auto s = std::make_shared<Stream>();
    s->link = link.get();
    s->input = input;
    s->sampleFormat.format = PA_SAMPLE_FLOAT32NE;
    s->sampleFormat.rate = uint32_t(rate);
    s->sampleFormat.channels = uint8_t(channels);
    s->wake = wake;
    if (!pa_sample_spec_valid(&s->sampleFormat))
        return nullptr;
    Locked lock(link);
    if (!link->attach(s.get())) {
        link->detach(s.get());
        return nullptr;
    }
    return s;
}

void closeStream(const std::shared_ptr<PulseLink> &link, std::shared_ptr<Stream> &s)
{
    if (!s)
        return;
    {
        Locked lock(link);
        link->detach(s.get());
    }
    s.reset();
}

bool streamFailed(const std::shared_ptr<PulseLink> &link, const std::shared_ptr<Stream> &s)
{
    if (!s)
        return false;
    Locked lock(link);
    return s->failed;
}

} // namespace

// The sound thread and its connection are made at the first use, after the window's first
// paint, not when the control is.
const std::shared_ptr<PulseLink> &PulseSoundOut::link()
{
    if (!m_link)
        m_link = PulseLink::instance();
    return m_link;
}

PulseSoundOut::PulseSoundOut() = default;

void PulseSoundOut::prepare()
{
    link()->prepare();
}

PulseSoundOut::~PulseSoundOut()
{
    stop();
}

bool PulseSoundOut::start(int rate, int channels)
{
    stop();
    m_stream = openStream(link(), false, rate, channels, wakeFunction());
    return m_stream != nullptr;
}

qint64 PulseSoundOut::framesFree()
{
    if (!m_stream)
        return 0;
    Locked lock(link());
    if (!m_stream->ready() || m_stream->finished)
        return 0;
    const size_t bytes = pa_stream_writable_size(m_stream->stream);
    return bytes == size_t(-1) ? 0 : qint64(bytes) / m_stream->frameBytes();
}

qint64 PulseSoundOut::write(const float *frames, qint64 count)
{
    if (!m_stream || count <= 0)
        return 0;
    Locked lock(link());
    if (!m_stream->ready())
        return 0;
    const size_t bytes = size_t(count) * size_t(m_stream->frameBytes());
    if (pa_stream_write(m_stream->stream, frames, bytes, nullptr, 0, PA_SEEK_RELATIVE) != 0)
        return 0;
    m_stream->written += count;
    return count;
}

qint64 PulseSoundOut::framesPending()
{
    if (!m_stream)
        return 0;
    Locked lock(link());
    Stream &s = *m_stream;
    if (s.failed || (s.finished && (s.drained || s.heard)))
        return 0;
    const qint64 pending = s.unheard();
    return s.finished ? std::max<qint64>(pending, 1) : pending;
}

void PulseSoundOut::finish()
{
    if (!m_stream)
        return;
    Locked lock(link());
    Stream *s = m_stream.get();
    if (s->finished)
        return;
    s->finished = true;
    // Draining also starts a sound too short to fill the stream's buffer.
    if (s->ready()) {
        s->drain = pa_stream_drain(
            s->stream,
            [](pa_stream *, int, void *data) {
                auto *st = static_cast<Stream *>(data);
                st->drained = true;
                if (st->wake)
                    st->wake();
            },
            s);
    }
    if (!s->drain)
        s->drained = true;
    else
        PulseLink::checkHeard(s);
}

void PulseSoundOut::stop()
{
    if (m_stream)
        closeStream(link(), m_stream);
}

bool PulseSoundOut::broken()
{
    return m_stream && streamFailed(link(), m_stream);
}

const std::shared_ptr<PulseLink> &PulseSoundIn::link()
{
    if (!m_link)
        m_link = PulseLink::instance();
    return m_link;
}

PulseSoundIn::PulseSoundIn() = default;

PulseSoundIn::~PulseSoundIn()
{
    stop();
}

bool PulseSoundIn::start(int rate, int channels)
{
    stop();
    m_stream = openStream(link(), true, rate, channels, wakeFunction());
    m_rate = rate;
    m_channels = channels;
    return m_stream != nullptr;
}

qint64 PulseSoundIn::read(float *frames, qint64 maxFrames)
{
    if (!m_stream || maxFrames <= 0)
        return 0;
    Locked lock(link());
    Stream &s = *m_stream;
    const size_t channels = size_t(m_channels);
    while (s.ready() && s.captured.size() < size_t(maxFrames) * channels) {
        const void *data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(s.stream, &data, &bytes) != 0 || bytes == 0)
            break;
        const size_t samples = bytes / sizeof(float);
        if (data) {
            const auto *f = static_cast<const float *>(data);
            s.captured.insert(s.captured.end(), f, f + samples);
        } else {
            s.captured.insert(s.captured.end(), samples, 0.0f); // a hole: silence
        }
        pa_stream_drop(s.stream);
    }
    const qint64 n = std::min<qint64>(maxFrames, qint64(s.captured.size() / channels));
    std::copy(s.captured.begin(), s.captured.begin() + n * qint64(channels), frames);
    s.captured.erase(s.captured.begin(), s.captured.begin() + n * qint64(channels));
    return n;
}

void PulseSoundIn::stop()
{
    if (m_stream)
        closeStream(link(), m_stream);
}

bool PulseSoundIn::broken()
{
    return m_stream && streamFailed(link(), m_stream);
}

} // namespace pruvel
