// SPDX-License-Identifier: GPL-3.0-or-later
#include "tempostretch.h"

#include "tempoengine.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstring>

#include <dlfcn.h>

namespace pruvel
{

namespace
{

// SoundTouch's module: beside the program in the build tree, in the helpers' folder once
// installed. Loaded once and kept for the rest of the run; null when it cannot be.
NewTempoEngine loadTempoModule()
{
    const QString name = QStringLiteral("/libpruvel-stretch.so");
    const QString self = QCoreApplication::instance()
                             ? QCoreApplication::applicationDirPath()
                             : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    QStringList candidates{self + name};
#ifdef PRUVEL_LIBEXEC_FROM_BIN
    candidates << self + QStringLiteral("/" PRUVEL_LIBEXEC_FROM_BIN) + name;
#endif
#ifdef PRUVEL_BUILD_TEMPO_MODULE
    // Tests and benchmarks run from the build tree, away from the program's folder.
    candidates << QStringLiteral(PRUVEL_BUILD_TEMPO_MODULE);
#endif
    for (const QString &c : candidates) {
        if (!QFileInfo(c).isFile())
            continue;
        void *handle = ::dlopen(QFile::encodeName(c).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            continue;
        if (void *f = ::dlsym(handle, kNewTempoEngine))
            return reinterpret_cast<NewTempoEngine>(f);
    }
    return nullptr;
}

std::unique_ptr<TempoEngine> newTempoEngine()
{
    static const NewTempoEngine make = loadTempoModule();
    return std::unique_ptr<TempoEngine>(make ? make() : nullptr);
}

} // namespace

TempoStretch::TempoStretch() = default;
TempoStretch::~TempoStretch() = default;

void TempoStretch::start(int rate, int channels, double tempo)
{
    m_tempo = tempo;
    m_channels = std::max(1, channels);
    m_through.clear();
    if (tempo == 1.0) {
        m_touch.reset();
        return;
    }
    if (!m_touch)
        m_touch = newTempoEngine();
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
        const qint64 n = std::min<qint64>(maxFrames, qint64(m_through.size()) / m_channels);
        std::memcpy(frames, m_through.data(), size_t(n * m_channels) * sizeof(float));
        m_through.erase(m_through.begin(), m_through.begin() + n * m_channels);
        return n;
    }
    return qint64(m_touch->receive(frames, uint(std::min<qint64>(maxFrames, 1 << 20))));
}

qint64 TempoStretch::ready() const
{
    return m_touch ? qint64(m_touch->ready()) : qint64(m_through.size()) / m_channels;
}

} // namespace pruvel
