// SPDX-License-Identifier: GPL-3.0-or-later
#include "sounddecoder.h"

#include "fileerror.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace pruvel
{

using namespace decoderwire;

namespace
{
// About what the sound card's stream takes before it starts to play.
constexpr qint64 kFirstSeconds = 2;
} // namespace

// A sound the decoder process holds open. Reads come from what the last answer brought, and
// each read asks for the next block before returning, so that the process decodes it while
// the window does other things.
class DecodedSound : public SoundSource
{
  public:
    DecodedSound(SoundDecoder *decoder, qint64 id, int rate, int channels, int fileChannels,
                 qint64 frames)
        : m_decoder(decoder), m_generation(decoder->m_generation), m_id(id), m_rate(rate),
          m_channels(channels), m_fileChannels(fileChannels), m_frames(frames)
    {
        // A sound is opened to be played from its start: the first block is decoded while the
        // sound card's stream is being set up, and kept short, as it is waited for.
        if (m_frames != 0)
            ask(0, std::min(share(), qint64(m_rate) * kFirstSeconds));
    }
    ~DecodedSound() override
    {
        m_decoder->forget(this);
        if (alive())
            m_decoder->send(Close, m_id, 0, 0);
    }

    int rate() const override { return m_rate; }
    int channels() const override { return m_channels; }
    int fileChannels() const override { return m_fileChannels; }
    qint64 frames() const override { return m_frames; }

    bool seek(qint64 frame) override
    {
        if (!alive() || frame < 0 || (m_end >= 0 && frame > m_end))
            return false;
        m_position = frame;
        return true;
    }

    qint64 readable(qint64 want) override
    {
        // Answers that have come are taken; none is waited for.
        while (alive() && m_asked && m_decoder->answerWaiting()) {
            if (!m_decoder->receive())
                break;
        }
        if (!alive())
            return want; // read() ends the sound at once
        const qint64 have = m_position >= m_bufferFrom && m_position < m_bufferFrom + buffered()
                                ? m_bufferFrom + buffered() - m_position
                                : 0;
        if (have >= want || (m_end >= 0 && m_position + have >= m_end))
            return want;
        if (!m_asked) {
            if (have == 0)
                dropBuffer();
            ask(bufferEnd());
        }
        return have;
    }

    qint64 read(float *out, qint64 maxFrames) override
    {
        qint64 total = 0;
        while (total < maxFrames && alive()) {
            const qint64 have = buffered();
            if (have > 0 && m_position >= m_bufferFrom && m_position < m_bufferFrom + have) {
                const qint64 skip = m_position - m_bufferFrom;
                const qint64 n = std::min(maxFrames - total, have - skip);
                const auto first = m_buffer.begin() + qsizetype((m_used + skip) * m_channels);
                std::copy(first, first + n * m_channels, out + total * m_channels);
                m_used += skip + n;
                m_bufferFrom += skip + n;
                m_position += n;
                total += n;
                continue;
            }
            if (m_end >= 0 && m_position >= m_end)
                break;
            if (m_asked && m_askedFrom != bufferEnd()) {
                // Asked before a seek: its answer is of no use.
                wait();
                dropBuffer();
                continue;
            }
            if (!m_asked) {
                dropBuffer();
                ask(m_position);
            }
            wait();
        }
        // The next block, decoded while this one plays.
        if (alive() && !m_asked && (m_end < 0 || bufferEnd() < m_end) && buffered() < maxFrames)
            ask(bufferEnd());
        return total;
    }

    // Room for the answer to the read asked last, of this many frames.
    float *answer(qint64 frames)
    {
        m_asked = false;
        if (m_askedFrom != bufferEnd())
            dropBuffer();
        if (buffered() == 0) {
            dropBuffer();
            m_bufferFrom = m_askedFrom;
        }
        if (m_used > 0) {
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + qsizetype(m_used * m_channels));
            m_used = 0;
        }
        if (frames < m_askedCount)
            m_end = m_askedFrom + frames;
        const size_t at = m_buffer.size();
        m_buffer.resize(at + size_t(frames * m_channels));
        return m_buffer.data() + at;
    }

  private:
    bool alive() const { return m_generation == m_decoder->m_generation; }
    qint64 buffered() const { return qint64(m_buffer.size()) / m_channels - m_used; }
    qint64 bufferEnd() const { return buffered() > 0 ? m_bufferFrom + buffered() : m_position; }
    void dropBuffer()
    {
        m_buffer.clear();
        m_used = 0;
        m_bufferFrom = m_position;
    }
    // A block costs about as much to decode whatever the file; all but the first are as
    // long, so that the process can decode the next before it is asked for it.
    qint64 share() const { return std::max<qint64>(1, kMaxReadSamples / m_fileChannels); }
    void ask(qint64 from) { ask(from, share()); }
    void ask(qint64 from, qint64 count)
    {
        if (!m_decoder->send(Read, m_id, from, count, share()))
            return;
        m_decoder->m_pending.push_back({Read, this});
        m_asked = true;
        m_askedFrom = from;
        m_askedCount = count;
    }
    void wait()
    {
        while (m_asked && alive()) {
            if (!m_decoder->receive() && alive()) {
                // Out of step with the process: it cannot be trusted any more.
                m_decoder->restart();
            }
        }
    }

    SoundDecoder *m_decoder;
    quint64 m_generation;
    qint64 m_id;
    int m_rate;
    int m_channels;
    int m_fileChannels;
    qint64 m_frames;
    qint64 m_position = 0;
    // Decoded frames; the first m_used of them are read, the next is frame m_bufferFrom.
    std::vector<float> m_buffer;
    qint64 m_used = 0;
    qint64 m_bufferFrom = 0;
    bool m_asked = false;
    qint64 m_askedFrom = 0;
    qint64 m_askedCount = 0;
    // Where a short answer showed the file to end.
    qint64 m_end = -1;
};

SoundDecoder::SoundDecoder(const QString &program, const QStringList &arguments)
    : m_program(program), m_arguments(arguments)
{
}

SoundDecoder::~SoundDecoder()
{
    kill();
    for (pid_t pid : m_unreaped)
        ::waitpid(pid, nullptr, WNOHANG);
}

SoundDecoder &SoundDecoder::shared()
{
    static SoundDecoder decoder;
    return decoder;
}

QString SoundDecoder::findProgram()
{
    const QString name = QStringLiteral("/pruvel-decoder");
    QStringList candidates;
    if (qEnvironmentVariableIsSet("PRUVEL_DECODER"))
        candidates << qEnvironmentVariable("PRUVEL_DECODER");
    const QString self = QCoreApplication::instance()
                             ? QCoreApplication::applicationDirPath()
                             : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    candidates << self + name;
#ifdef PRUVEL_LIBEXEC_FROM_BIN
    // Installed: the helpers' folder, as reached from the program's.
    candidates << self + QStringLiteral("/" PRUVEL_LIBEXEC_FROM_BIN) + name;
#endif
#ifdef PRUVEL_BUILD_DECODER
    // Tests and benchmarks run from the build tree, away from the program's folder.
    candidates << QStringLiteral(PRUVEL_BUILD_DECODER);
#endif
    for (const QString &c : candidates) {
        const QFileInfo info(c);
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return {};
}

bool SoundDecoder::start()
{
    if (m_pid > 0)
        return true;
    m_unreaped.erase(
        std::remove_if(m_unreaped.begin(), m_unreaped.end(),
                       [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; }),
        m_unreaped.end());
    if (m_program.isEmpty())
        m_program = findProgram();
    if (m_program.isEmpty())
        return false;
    int requests[2];
    int replies[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, requests) != 0)
        return false;
    if (::pipe2(replies, O_CLOEXEC) != 0) {
        ::close(requests[0]);
        ::close(requests[1]);
        return false;
    }
    // A whole block's answer fits, so the process never waits for the window to take it.
    ::fcntl(replies[0], F_SETPIPE_SZ, 1 << 20);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, requests[1], 0);
    posix_spawn_file_actions_adddup2(&actions, replies[1], 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGPROF);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const QByteArray program = QFile::encodeName(m_program);
    QList<QByteArray> arguments{program};
    for (const QString &a : m_arguments)
        arguments << a.toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, program.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(requests[1]);
    ::close(replies[1]);
    if (spawned != 0) {
        ::close(requests[0]);
        ::close(replies[0]);
        return false;
    }
    m_pid = pid;
    m_requests = requests[0];
    m_replies = replies[0];
    return true;
}

void SoundDecoder::kill()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        // A process in the middle of a read from a hung network disk may take a while to go:
        // it is reaped later rather than waited for.
        bool reaped = false;
        for (int i = 0; i < 20 && !reaped; ++i) {
            reaped = ::waitpid(m_pid, nullptr, WNOHANG) != 0;
            if (!reaped)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!reaped)
            m_unreaped.push_back(m_pid);
    }
    if (m_requests >= 0)
        ::close(m_requests);
    if (m_replies >= 0)
        ::close(m_replies);
    m_pid = -1;
    m_requests = -1;
    m_replies = -1;
    m_pending.clear();
    m_headerReady = false;
    // Every sound of the process that is gone ends where it is.
    ++m_generation;
}

void SoundDecoder::restart()
{
    kill();
    start();
}

void SoundDecoder::forget(DecodedSound *sound)
{
    for (Pending &p : m_pending) {
        if (p.sound == sound)
            p.sound = nullptr;
    }
}

bool SoundDecoder::send(int op, qint64 id, qint64 from, qint64 count, qint64 next,
                        const QByteArray &payload)
{
    if (m_requests < 0)
        return false;
    Request request{};
    request.op = op;
    request.bytes = qint32(payload.size());
    request.id = id;
    request.from = from;
    request.count = count;
    request.next = next;
    QByteArray bytes(reinterpret_cast<const char *>(&request), sizeof request);
    bytes += payload;
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t put =
            ::send(m_requests, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // The process is gone: another takes its place.
            restart();
            return false;
        }
        done += put;
    }
    return true;
}

bool SoundDecoder::readFully(void *to, size_t bytes)
{
    auto *p = static_cast<char *>(to);
    while (bytes > 0) {
        pollfd fd{m_replies, POLLIN, 0};
        const int ready = ::poll(&fd, 1, m_timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false; // no byte within the bound: the process hangs
        const ssize_t got = ::read(m_replies, p, bytes);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return false; // the process died
        p += got;
        bytes -= size_t(got);
    }
    return true;
}

bool SoundDecoder::answerWaiting(int waitMs) const
{
    pollfd fd{m_replies, POLLIN, 0};
    return m_replies >= 0 && ::poll(&fd, 1, waitMs) > 0;
}

bool SoundDecoder::receive()
{
    if (m_pending.empty() || m_replies < 0)
        return false;
    Reply reply{};
    const Pending pending = m_pending.front();
    const bool sane = readFully(&reply, sizeof reply) && reply.bytes >= 0 &&
                      reply.bytes <= qint32(kMaxReadSamples * qint64(sizeof(float)));
    const bool fits =
        sane &&
        (pending.op != Read ||
         (reply.frames >= 0 && reply.channels >= 1 && reply.channels <= kMaxChannels &&
          reply.frames * reply.channels * qint64(sizeof(float)) == reply.bytes &&
          (!pending.sound || reply.frames == 0 || reply.channels == pending.sound->channels())));
    if (!fits) {
        // Hung, dead or talking nonsense: killed, and a fresh one made ready for next time.
        restart();
        return false;
    }
    m_pending.pop_front();
    // The samples go straight where they are read from.
    char *to = nullptr;
    QByteArray reason;
    if (pending.op == Open) {
        reason.resize(reply.bytes);
        to = reason.data();
    } else if (pending.sound) {
        to = reinterpret_cast<char *>(pending.sound->answer(reply.frames));
    } else {
        m_discard.resize(size_t(reply.bytes));
        to = m_discard.data();
    }
    if (!readFully(to, size_t(reply.bytes))) {
        restart();
        return false;
    }
    if (pending.op == Open && !pending.wanted) {
        // Abandoned: what it opened is closed again.
        if (reply.status == Opened)
            send(Close, reply.id, 0, 0);
    } else if (pending.op == Open) {
        m_headerReady = true;
        m_header.status = reply.status;
        m_header.rate = reply.rate;
        m_header.channels = reply.channels;
        m_header.fileChannels = reply.fileChannels;
        m_header.frames = reply.frames;
        m_header.id = reply.id;
        m_header.reason = QString::fromUtf8(reason);
    }
    return true;
}

OpenedSound<SoundSource> SoundDecoder::open(const QString &path)
{
    if (const Outcome asked = requestOpen(path); !asked.ok())
        return asked;
    // Each answer in turn, each within the time bound.
    for (;;) {
        if (std::optional<OpenedSound<SoundSource>> answer = openAnswer(m_timeoutMs))
            return std::move(*answer);
    }
}

Outcome SoundDecoder::requestOpen(const QString &path)
{
    abandonOpen();
    // The process may have been started in another working folder.
    const QByteArray name = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    if (name.size() > kMaxPathBytes)
        return Outcome::fromErrno(ENAMETOOLONG);
    bool sent = false;
    // Once again if the process had died since the last request.
    for (int attempt = 0; attempt < 2 && !sent; ++attempt)
        sent = start() && send(Open, 0, 0, 0, 0, name);
    if (!sent)
        return Outcome::failure(notASoundReason());
    m_pending.push_back({Open, nullptr});
    m_openAsked.start();
    return {};
}

std::optional<OpenedSound<SoundSource>> SoundDecoder::openAnswer(int waitMs)
{
    QElapsedTimer waited;
    waited.start();
    // Earlier requests (blocks read ahead) are answered first.
    while (!m_headerReady) {
        const bool asked = std::any_of(m_pending.begin(), m_pending.end(),
                                       [](const Pending &p) { return p.op == Open && p.wanted; });
        // Not asked, or lost with a process that died or was killed meanwhile.
        if (!asked)
            return OpenedSound<SoundSource>(Outcome::failure(notASoundReason()));
        const qint64 bound = m_timeoutMs - m_openAsked.elapsed();
        const qint64 wait = std::min<qint64>(waitMs - waited.elapsed(), bound);
        if (!answerWaiting(int(std::max<qint64>(0, wait)))) {
            if (m_openAsked.elapsed() < m_timeoutMs)
                return std::nullopt;
            // Hung: killed, and a fresh one made ready for next time.
            restart();
            return OpenedSound<SoundSource>(Outcome::failure(notASoundReason()));
        }
        if (!receive())
            return OpenedSound<SoundSource>(Outcome::failure(notASoundReason()));
    }
    return takeHeader();
}

void SoundDecoder::abandonOpen()
{
    for (Pending &p : m_pending)
        p.wanted = false;
    // Answered but not taken: what it opened is closed again.
    if (std::exchange(m_headerReady, false) && m_header.status == Opened)
        send(Close, m_header.id, 0, 0);
}

OpenedSound<SoundSource> SoundDecoder::takeHeader()
{
    m_headerReady = false;
    const Header h = m_header;
    if (h.status == NoFile)
        return std::nullopt;
    if (h.status != Opened || h.rate < 1 || h.rate > kMaxSampleRate || h.channels < 1 ||
        h.channels > kMaxChannels || h.fileChannels < h.channels || h.frames < -1)
        return Outcome::failure(h.reason.isEmpty() ? notASoundReason() : h.reason);
    return std::make_unique<DecodedSound>(this, h.id, h.rate, h.channels, h.fileChannels, h.frames);
}

OpenedSound<SoundSource> openSound(const QString &path)
{
    SoundDecoder &decoder = SoundDecoder::shared();
    if (decoder.start())
        return decoder.open(path);
    // No decoder to start (a broken installation): read here, behind the header checks.
    OpenedSound<SoundReader> opened = SoundReader::open(path);
    if (!opened.ok())
        return opened.outcome();
    std::optional<std::unique_ptr<SoundReader>> reader = std::move(opened).value();
    if (!reader)
        return std::nullopt;
    return std::move(*reader);
}

} // namespace pruvel
