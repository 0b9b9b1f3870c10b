/*
 * Plays and records sound through Qt Multimedia, converting between the program's interleaved
 * float frames and whatever sample format the device takes. Before Qt is asked for any device,
 * soundServerReachable probes PulseAudio's socket addresses without blocking; findEndpoint then
 * picks a device with chooseOutput or chooseInput and a format with formatFor. QtSoundOut must be
 * started before write, framesFree, framesPending and finish mean anything; stopped, they return 0
 * or do nothing. QtSoundIn reads raw bytes into a reused scratch buffer and converts them back to
 * floats, averaging to mono when the device has more channels than kMaxChannels.
 */
#include "qtsoundio.h"

#include "sound.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QAudioSource>
#include <QByteArray>
#include <QDir>
#include <QMediaDevices>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace pruvel
{

namespace
{

// Enough queued sound to ride out a busy event loop, little enough to start at once.
constexpr int kOutputBufferMilliseconds = 100;

// Connects a non-blocking Unix stream socket to path and closes it at once. Success, EINPROGRESS
// or EAGAIN count as a server; errors such as ENOENT or ECONNREFUSED do not. Paths that are empty
// or too long for sun_path, which must keep its zeroed final byte as terminator, are refused.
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

// Reads one sample at p into [-1, 1], copying through memcpy because p need not be aligned. For
// example, Int16 -16384 gives -0.5 and UInt8 0 gives -1.0; non-finite floats and unknown formats
// give silence.
float sampleToFloat(const char *p, QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8:
        return (float(*reinterpret_cast<const quint8 *>(p)) - 128.0f) / 128.0f;
    case QAudioFormat::Int16: {
        qint16 v;
        std::memcpy(&v, p, sizeof v);
        return float(v) / 32768.0f;
    }
    case QAudioFormat::Int32: {
        qint32 v;
        std::memcpy(&v, p, sizeof v);
        return float(double(v) / 2147483648.0);
    }
    case QAudioFormat::Float: {
        float v;
        std::memcpy(&v, p, sizeof v);
        return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
    }
    default:
        return 0.0f;
    }
}

void floatToSample(float v, char *p, QAudioFormat::SampleFormat format)
{
    v = std::clamp(v, -1.0f, 1.0f);
    switch (format) {
    case QAudioFormat::UInt8:
        *reinterpret_cast<quint8 *>(p) = quint8(std::lround(v * 127.0f) + 128);
        break;
    case QAudioFormat::Int16: {
        const qint16 s = qint16(std::lround(v * 32767.0f));
        std::memcpy(p, &s, sizeof s);
        break;
    }
    case QAudioFormat::Int32: {
        const qint32 s = qint32(std::llround(double(v) * 2147483647.0));
        std::memcpy(p, &s, sizeof s);
        break;
    }
    case QAudioFormat::Float:
        std::memcpy(p, &v, sizeof v);
        break;
    default:
        break;
    }
}

// Sound of this rate and channel count, in the first of float, 16-bit, or the device's own
// channels and sample type that the device takes; PulseAudio converts the rest. Invalid
// when the device takes none.
QAudioFormat formatFor(const QAudioDevice &device, int rate, int channels)
{
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    for (auto type : {QAudioFormat::Float, QAudioFormat::Int16}) {
        format.setSampleFormat(type);
        if (device.isFormatSupported(format))
            return format;
    }
    // The fallback keeps the asked rate but takes the device's own channel count, which write and
    // read then adapt to.
    const QAudioFormat preferred = device.preferredFormat();
    format.setChannelCount(preferred.channelCount());
    format.setSampleFormat(preferred.sampleFormat());
    if (device.isFormatSupported(format))
        return format;
    return {};
}

// Qt 6.4 marks no input as the default (it compares sources with the default sink's name),
// so the default source is matched by the id Qt reports for it, among real inputs only.
QAudioDevice chooseInput()
{
    // Tried in order: the default input's id, then any input marked default, then the first input,
    // else a null device that findEndpoint refuses.
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    const QByteArray wanted = QMediaDevices::defaultAudioInput().id();
    for (const QAudioDevice &d : inputs) {
        if (d.id() == wanted)
            return d;
    }
    for (const QAudioDevice &d : inputs) {
        if (d.isDefault())
            return d;
    }
    return inputs.isEmpty() ? QAudioDevice() : inputs.first();
}

QAudioDevice chooseOutput()
{
    // The default output, else the first listed one, else a null device.
    const QAudioDevice d = QMediaDevices::defaultAudioOutput();
    if (!d.isNull())
        return d;
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    return outputs.isEmpty() ? QAudioDevice() : outputs.first();
}

struct Endpoint {
    QAudioDevice device;
    QAudioFormat format;
};

// The device to open and its format, or nothing when there is no server, no device or no
// format it takes. The server is checked first so that Qt's backend is never asked in vain.
std::optional<Endpoint> findEndpoint(QAudioDevice (*choose)(), int rate, int channels)
{
    if (!soundServerReachable())
        return std::nullopt;
    const QAudioDevice device = choose();
    if (device.isNull())
        return std::nullopt;
    const QAudioFormat format = formatFor(device, rate, channels);
    if (!format.isValid())
        return std::nullopt;
    return Endpoint{device, format};
}

} // namespace

bool soundServerReachable()
{
    // Once PULSE_SERVER is set, only its entries are tried, never the default paths. Entries are
    // space-separated, and a leading {...} and "unix:" are stripped: "{x}unix:/tmp/s" becomes
    // "/tmp/s".
    const QByteArray server = qgetenv("PULSE_SERVER").trimmed();
    if (!server.isEmpty()) {
        for (QByteArray entry : server.split(' ')) {
            if (entry.startsWith('{'))
                entry = entry.mid(entry.indexOf('}') + 1);
            if (entry.startsWith("unix:"))
                entry = entry.mid(5);
            if (entry.isEmpty())
                continue;
            // A network server cannot be checked without waiting; let Qt try it.
            if (!entry.startsWith('/'))
                return true;
            if (unixSocketAnswers(entry))
                return true;
        }
        return false;
    }
    // Tried in libpulse's order, from the per-user runtime folders to the system-wide socket.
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

QtSoundOut::QtSoundOut()
{
    // The first look-up loads Qt's media backend; doing it now keeps that off the first play.
    if (soundServerReachable())
        QMediaDevices::defaultAudioOutput();
}

QtSoundOut::~QtSoundOut()
{
    stop();
}

bool QtSoundOut::start(int rate, int channels)
{
    // A second start replaces the old sink rather than running two.
    stop();
    const std::optional<Endpoint> endpoint = findEndpoint(chooseOutput, rate, channels);
    if (!endpoint)
        return false;
    m_format = endpoint->format;
    // The caller's channel count, which write maps onto the format's own count.
    m_channels = channels;
    m_sink = std::make_unique<QAudioSink>(endpoint->device, m_format);
    // bytesForDuration takes microseconds: 100 ms at 48000 Hz, stereo Int16, is 4800 frames of 4
    // bytes, 19200 bytes.
    m_sink->setBufferSize(m_format.bytesForDuration(kOutputBufferMilliseconds * 1000));
    m_io = m_sink->start();
    if (!m_io || m_sink->error() != QAudio::NoError) {
        stop();
        return false;
    }
    // Counted from zero per stream, so framesPending measures this stream only.
    m_written = 0;
    return true;
}

qint64 QtSoundOut::framesFree()
{
    if (!m_io || m_sink->error() != QAudio::NoError)
        return 0;
    return m_sink->bytesFree() / m_format.bytesPerFrame();
}

qint64 QtSoundOut::write(const float *frames, qint64 count)
{
    if (!m_io)
        return 0;
    // Capped at the free room so the sink's device is not handed more than it can queue; count is
    // then at most framesFree.
    count = std::min(count, framesFree());
    if (count <= 0)
        return 0;
    const int outChannels = m_format.channelCount();
    const int bytesPerSample = m_format.bytesPerSample();
    const auto type = m_format.sampleFormat();
    m_bytes.resize(size_t(count) * size_t(m_format.bytesPerFrame()));
    char *p = m_bytes.data();
    // Channel mapping: equal counts copy, and mono input goes to every output channel; stereo into
    // a mono device is averaged, so (0.2, 0.6) gives 0.4; otherwise extra output channels get
    // silence and extra input channels are dropped.
    for (qint64 f = 0; f < count; ++f) {
        const float *in = frames + f * m_channels;
        float mix = 0;
        for (int c = 0; c < m_channels; ++c)
            mix += in[c];
        mix /= float(m_channels);
        for (int c = 0; c < outChannels; ++c, p += bytesPerSample) {
            float v;
            if (outChannels == m_channels || m_channels == 1)
                v = in[std::min(c, m_channels - 1)];
            else if (outChannels == 1)
                v = mix;
            else
                v = c < m_channels ? in[c] : 0.0f;
            floatToSample(v, p, type);
        }
    }
    const qint64 bytes = m_io->write(m_bytes.data(), qint64(m_bytes.size()));
    // A negative result counts as nothing taken, and a partly written frame is not counted.
    const qint64 taken = std::max<qint64>(0, bytes) / m_format.bytesPerFrame();
    m_written += taken;
    return taken;
}

qint64 QtSoundOut::framesPending()
{
    if (!m_io || m_sink->error() != QAudio::NoError || m_sink->state() == QAudio::StoppedState)
        return 0;
    // Frames already played, from the sink's processed time: 250000 µs at 48000 Hz is 12000
    // frames. The difference never goes below zero.
    const qint64 heard = m_sink->processedUSecs() * m_format.sampleRate() / 1000000;
    return std::max<qint64>(0, m_written - heard);
}

void QtSoundOut::finish()
{
    // A stream only starts once its buffer is full; silence fills it behind a short sound.
    const qint64 free = framesFree();
    if (free <= 0)
        return;
    // Silence is the midpoint 0x80 for unsigned bytes and zero bytes for the signed and float
    // formats.
    m_bytes.assign(size_t(free) * size_t(m_format.bytesPerFrame()),
                   m_format.sampleFormat() == QAudioFormat::UInt8 ? char(0x80) : char(0));
    m_io->write(m_bytes.data(), qint64(m_bytes.size()));
}

// Runs at every start and in the destructor, so it must also work with no sink. m_io belongs to
// the sink and is cleared before the sink is destroyed.
void QtSoundOut::stop()
{
    if (m_sink)
        m_sink->stop();
    m_io = nullptr;
    m_sink.reset();
}

QtSoundIn::QtSoundIn() = default;

QtSoundIn::~QtSoundIn()
{
    stop();
}

bool QtSoundIn::start(int rate, int channels)
{
    stop();
    const std::optional<Endpoint> endpoint = findEndpoint(chooseInput, rate, channels);
    if (!endpoint)
        return false;
    m_format = endpoint->format;
    // A device with more than kMaxChannels channels is read as mono, every channel averaged into
    // one.
    m_channels = m_format.channelCount() <= kMaxChannels ? m_format.channelCount() : 1;
    m_source = std::make_unique<QAudioSource>(endpoint->device, m_format);
    m_io = m_source->start();
    if (!m_io || m_source->error() != QAudio::NoError) {
        stop();
        return false;
    }
    return true;
}

qint64 QtSoundIn::read(float *frames, qint64 maxFrames)
{
    if (!m_io || maxFrames <= 0)
        return 0;
    const int bytesPerFrame = m_format.bytesPerFrame();
    // Sized for maxFrames device frames, so no more frames come back than the caller's buffer was
    // given for.
    m_bytes.resize(size_t(maxFrames) * size_t(bytesPerFrame));
    const qint64 bytes = m_io->read(m_bytes.data(), qint64(m_bytes.size()));
    const qint64 count = std::max<qint64>(0, bytes) / bytesPerFrame;
    const int inChannels = m_format.channelCount();
    const int bytesPerSample = m_format.bytesPerSample();
    const auto type = m_format.sampleFormat();
    for (qint64 f = 0; f < count; ++f) {
        const char *p = m_bytes.data() + f * bytesPerFrame;
        // With 6 device channels and m_channels 1, each output frame is the mean of its 6 samples.
        if (m_channels == inChannels) {
            for (int c = 0; c < inChannels; ++c)
                frames[f * inChannels + c] = sampleToFloat(p + c * bytesPerSample, type);
            continue;
        }
        float sum = 0;
        for (int c = 0; c < inChannels; ++c)
            sum += sampleToFloat(p + c * bytesPerSample, type);
        frames[f] = sum / float(inChannels);
    }
    return count;
}

void QtSoundIn::stop()
{
    if (m_source)
        m_source->stop();
    m_io = nullptr;
    m_source.reset();
}

} // namespace pruvel
