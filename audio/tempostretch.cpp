// SPDX-License-Identifier: GPL-3.0-or-later
#include "tempostretch.h"

#include "programmodule.h"
#include "tempoengine.h"

#include <algorithm>
#include <cstring>

namespace pruvel
{

namespace
{

// SoundTouch's module, loaded once; null when it cannot be.
NewTempoEngine loadTempoModule()
{
    // The looked-up symbol address is cast to the factory type that tempoengine.h declares for
    // this entry point.
    return reinterpret_cast<NewTempoEngine>(
        programModuleSymbol(QStringLiteral("libpruvel-stretch.so"),
                            QStringLiteral(PRUVEL_BUILD_TEMPO_MODULE), kNewTempoEngine));
}

std::unique_ptr<TempoEngine> newTempoEngine()
{
    // A function-local static: the module is looked up once, on the first slowed sound, and a
    // failed lookup is remembered rather than tried again.
    static const NewTempoEngine make = loadTempoModule();
    return std::unique_ptr<TempoEngine>(make ? make() : nullptr);
}

} // namespace

TempoStretch::TempoStretch() = default;
TempoStretch::~TempoStretch() = default;

void TempoStretch::start(int rate, int channels, double tempo)
{
    m_tempo = tempo;
    // At least one channel, so take() and ready() never divide by zero.
    m_channels = std::max(1, channels);
    m_through.clear();
    // At full speed the engine is released and put() and take() only copy through m_through.
    if (tempo == 1.0) {
        m_touch.reset();
        return;
    }
    if (!m_touch)
        m_touch = newTempoEngine();
    // Without an engine the sound passes through at its own speed.
    if (m_touch)
        m_touch->start(uint(std::max(1, rate)), uint(m_channels), tempo);
}

void TempoStretch::put(const float *frames, qint64 count)
{
    if (count <= 0)
        return;
    if (!m_touch) {
        m_through.insert(m_through.end(), frames, frames + count * m_channels);
        return;
    }
    m_touch->put(frames, uint(count));
}

void TempoStretch::finish()
{
    if (m_touch)
        m_touch->flush();
}

qint64 TempoStretch::take(float *frames, qint64 maxFrames)
{
    if (maxFrames <= 0)
        return 0;
    if (!m_touch) {
        // m_through holds interleaved floats: with 2 channels, 10 floats and maxFrames 8, n is 5
        // frames.
        const qint64 n = std::min<qint64>(maxFrames, qint64(m_through.size()) / m_channels);
        std::memcpy(frames, m_through.data(), size_t(n * m_channels) * sizeof(float));
        m_through.erase(m_through.begin(), m_through.begin() + n * m_channels);
        return n;
    }
    // The request is capped at 1 << 20 frames so its conversion to unsigned cannot wrap.
    return qint64(m_touch->receive(frames, uint(std::min<qint64>(maxFrames, 1 << 20))));
}

qint64 TempoStretch::ready() const
{
    return m_touch ? qint64(m_touch->ready()) : qint64(m_through.size()) / m_channels;
}

} // namespace pruvel
