#include "waveaudiodevice.h"

#include "soundfile.h"

#include <algorithm>

namespace pruvel
{

WaveAudioDevice::WaveAudioDevice(std::unique_ptr<SoundOut> out, std::unique_ptr<SoundIn> in,
                                 QObject *parent)
    : QObject(parent), m_out(std::move(out)), m_in(std::move(in))
{
    m_pump.setInterval(kPumpMilliseconds);
    connect(&m_pump, &QTimer::timeout, this, &WaveAudioDevice::pump);
}

WaveAudioDevice::~WaveAudioDevice()
{
    if (m_state == State::Playing && m_out)
        m_out->stop();
    if (m_state == State::Recording && m_in)
        m_in->stop();
}

qint64 WaveAudioDevice::position() const
{
    if (m_state != State::Playing)
        return m_position;
    return std::clamp(m_fed - m_out->framesPending(), m_position, length());
}

bool WaveAudioDevice::command(const QString &name)
{
    m_error.clear();
    const QString c = name.trimmed().toLower();
    if (c == QLatin1String("close") || c == QLatin1String("eject"))
        return close();
    if (c == QLatin1String("open"))
        return open();
    if (c == QLatin1String("prev"))
        return seek(0);
    if (c == QLatin1String("next"))
        return seek(length());
    if (c == QLatin1String("play"))
        return play();
    if (c == QLatin1String("pause"))
        return pause();
    if (c == QLatin1String("stop"))
        return stop();
    if (c == QLatin1String("record"))
        return record();
    if (c == QLatin1String("save"))
        return save();
    if (c == QLatin1String("back"))
        return stepBy(-kStepMilliseconds);
    if (c == QLatin1String("step"))
        return stepBy(kStepMilliseconds);
    return fail(QStringLiteral("Unknown command \"%1\"").arg(name));
}

bool WaveAudioDevice::fail(const QString &why)
{
    m_error = why;
    return false;
}

void WaveAudioDevice::setState(State state)
{
    const bool moving = state == State::Playing || state == State::Recording;
    if (moving && !m_pump.isActive())
        m_pump.start();
    else if (!moving)
        m_pump.stop();
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

bool WaveAudioDevice::close()
{
    if (m_state == State::Closed)
        return true;
    if (m_state == State::Playing)
        m_out->stop();
    if (m_state == State::Recording)
        m_in->stop();
    m_sound = Sound{};
    m_position = 0;
    m_unsaved = false;
    m_openedPath.clear();
    setState(State::Closed);
    emit soundChanged();
    return true;
}

bool WaveAudioDevice::open()
{
    if (m_fileName.isEmpty())
        return fail(QStringLiteral("No file name to open"));
    close();
    Sound sound;
    QString error;
    if (loadSound(m_fileName, sound, error) == LoadResult::Failed)
        return fail(error);
    m_sound = std::move(sound);
    m_openedPath = m_fileName;
    setState(State::Stopped);
    emit soundChanged();
    return true;
}

bool WaveAudioDevice::startOutput()
{
    m_fed = m_position;
    if (!m_out || !m_out->start(m_sound.rate, m_sound.channels))
        return false;
    feed();
    return true;
}

void WaveAudioDevice::feed()
{
    const qint64 n = std::min(m_out->framesFree(), length() - m_fed);
    if (n <= 0)
        return;
    const float *from = m_sound.samples.data() + m_fed * m_sound.channels;
    m_fed += std::clamp<qint64>(m_out->write(from, n), 0, n);
    if (m_fed >= length())
        m_out->finish();
}

bool WaveAudioDevice::play()
{
    switch (m_state) {
    case State::Closed:
        return fail(QStringLiteral("Nothing is open"));
    case State::Recording:
        return fail(QStringLiteral("Recording"));
    case State::Playing:
        return true;
    case State::Stopped:
    case State::Paused:
        break;
    }
    if (m_position >= length()) {
        setState(State::Stopped);
        return true;
    }
    if (startOutput())
        setState(State::Playing);
    return true;
}

bool WaveAudioDevice::pause()
{
    if (m_state == State::Closed)
        return fail(QStringLiteral("Nothing is open"));
    if (m_state != State::Playing)
        return true;
    m_position = position();
    m_out->stop();
    setState(State::Paused);
    return true;
}

bool WaveAudioDevice::stop()
{
    switch (m_state) {
    case State::Closed:
        return fail(QStringLiteral("Nothing is open"));
    case State::Playing:
        m_position = position();
        m_out->stop();
        break;
    case State::Recording:
        finishRecording();
        return true;
    case State::Stopped:
    case State::Paused:
        break;
    }
    setState(State::Stopped);
    return true;
}

bool WaveAudioDevice::seek(qint64 frame)
{
    if (m_state == State::Closed)
        return fail(QStringLiteral("Nothing is open"));
    if (m_state == State::Recording)
        return fail(QStringLiteral("Recording"));
    m_position = std::clamp<qint64>(frame, 0, length());
    if (m_state != State::Playing)
        return true;
    m_out->stop();
    if (m_position >= length() || !startOutput())
        setState(State::Stopped);
    return true;
}

bool WaveAudioDevice::stepBy(qint64 milliseconds)
{
    if (m_state == State::Closed)
        return fail(QStringLiteral("Nothing is open"));
    return seek(position() + milliseconds * m_sound.rate / 1000);
}

bool WaveAudioDevice::record()
{
    switch (m_state) {
    case State::Closed:
        return fail(QStringLiteral("Nothing is open"));
    case State::Playing:
        return fail(QStringLiteral("Playing"));
    case State::Recording:
        return true;
    case State::Stopped:
    case State::Paused:
        break;
    }
    if (!m_in || !m_in->start(kRecordRate, kRecordChannels))
        return true;
    if (m_in->channels() < 1 || m_in->channels() > kMaxChannels || m_in->rate() < 1) {
        m_in->stop();
        return true;
    }
    m_sound = Sound{};
    m_sound.rate = m_in->rate();
    m_sound.channels = m_in->channels();
    m_position = 0;
    m_unsaved = true;
    setState(State::Recording);
    emit soundChanged();
    return true;
}

void WaveAudioDevice::drainInput()
{
    constexpr qint64 block = 4096;
    float buffer[block * kMaxChannels];
    const qint64 blockFrames = block * kMaxChannels / std::max(1, m_sound.channels);
    const qint64 before = length();
    for (;;) {
        const qint64 room = m_sound.maxFrames() - length();
        const qint64 got = room > 0 ? m_in->read(buffer, std::min(blockFrames, room)) : 0;
        if (got <= 0)
            break;
        m_sound.samples.insert(m_sound.samples.end(), buffer, buffer + got * m_sound.channels);
    }
    if (length() != before)
        emit soundChanged();
}

void WaveAudioDevice::finishRecording()
{
    drainInput();
    m_in->stop();
    m_position = 0;
    setState(State::Stopped);
}

bool WaveAudioDevice::save()
{
    if (m_state == State::Recording)
        finishRecording();
    if (m_state == State::Closed || m_sound.isEmpty())
        return true;
    if (!m_unsaved && m_fileName == m_openedPath)
        return true;
    QString error;
    if (!saveSound(m_fileName, m_sound, error))
        return fail(error);
    m_unsaved = false;
    m_openedPath = m_fileName;
    return true;
}

void WaveAudioDevice::pump()
{
    if (m_state == State::Playing) {
        feed();
        if (m_fed >= length() && m_out->framesPending() <= 0) {
            m_out->stop();
            m_position = length();
            setState(State::Stopped);
        }
    } else if (m_state == State::Recording) {
        drainInput();
        if (length() >= m_sound.maxFrames())
            finishRecording();
    }
}

} // namespace pruvel
