#include "soundfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace pruvel
{

namespace
{

struct SndFileCloser {
    void operator()(SNDFILE *f) const { sf_close(f); }
};
using SndFilePtr = std::unique_ptr<SNDFILE, SndFileCloser>;

// libsndfile quietly shortens a WAV whose data ends before its header says; its log is the
// only place that tells. A declared length of 2^31 or more is a streaming writer's
// placeholder, not a promise, so only smaller ones count.
bool dataCutShort(SNDFILE *file)
{
    char log[4096] = {};
    sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
    static const QRegularExpression line(
        QStringLiteral(R"(^data\s*:\s*(\d+)\s*\(should be (\d+)\))"),
        QRegularExpression::MultilineOption);
    const auto m = line.match(QString::fromLatin1(log));
    if (!m.hasMatch())
        return false;
    const qint64 declared = m.captured(1).toLongLong();
    const qint64 actual = m.captured(2).toLongLong();
    return declared < 0x80000000LL && actual < declared;
}

float clean(float x)
{
    if (!std::isfinite(x))
        return 0.0f;
    return std::clamp(x, -1.0f, 1.0f);
}

} // namespace

LoadResult loadSound(const QString &path, Sound &sound, QString &error)
{
    sound = Sound{};
    const QFileInfo info(path);
    if (!info.exists())
        return LoadResult::Missing;
    auto fail = [&](const QString &why) {
        sound = Sound{};
        error = why;
        return LoadResult::Failed;
    };
    if (!info.isFile())
        return fail(QStringLiteral("%1 is not a file").arg(path));

    SF_INFO sfinfo{};
    SndFilePtr file(sf_open(QFile::encodeName(path).constData(), SFM_READ, &sfinfo));
    if (!file)
        return fail(QStringLiteral("%1 is not a sound file libsndfile can read: %2")
                        .arg(path, QString::fromUtf8(sf_strerror(nullptr))));
    if (sfinfo.channels < 1 || sfinfo.samplerate < 1 || sfinfo.samplerate > kMaxSampleRate)
        return fail(QStringLiteral("%1 has an unusable format (%2 Hz, %3 channels)")
                        .arg(path)
                        .arg(sfinfo.samplerate)
                        .arg(sfinfo.channels));
    if (dataCutShort(file.get()))
        return fail(QStringLiteral("%1 is cut short").arg(path));

    sound.rate = sfinfo.samplerate;
    sound.channels = sfinfo.channels <= kMaxChannels ? sfinfo.channels : 1;
    const qint64 maxFrames = sound.maxFrames();
    if (sfinfo.frames > maxFrames)
        return fail(
            QStringLiteral("%1 is longer than %2 minutes").arg(path).arg(kMaxSoundSeconds / 60));

    // The header's length may lie, so read in blocks and stop at the bound whatever it says.
    constexpr qint64 block = 4096;
    std::vector<float> buffer(size_t(block) * sfinfo.channels);
    sound.samples.reserve(size_t(std::max<sf_count_t>(0, sfinfo.frames)) * sound.channels);
    qint64 total = 0;
    for (;;) {
        const sf_count_t got = sf_readf_float(file.get(), buffer.data(), block);
        if (got <= 0)
            break;
        total += got;
        if (total > maxFrames)
            return fail(QStringLiteral("%1 is longer than %2 minutes")
                            .arg(path)
                            .arg(kMaxSoundSeconds / 60));
        if (sound.channels == sfinfo.channels) {
            std::transform(buffer.begin(), buffer.begin() + got * sfinfo.channels,
                           std::back_inserter(sound.samples), clean);
            continue;
        }
        for (sf_count_t f = 0; f < got; ++f) {
            float sum = 0;
            for (int c = 0; c < sfinfo.channels; ++c)
                sum += clean(buffer[size_t(f * sfinfo.channels + c)]);
            sound.samples.push_back(sum / float(sfinfo.channels));
        }
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR)
        return fail(QStringLiteral("%1 could not be read to the end: %2")
                        .arg(path, QString::fromUtf8(sf_strerror(file.get()))));
    return LoadResult::Loaded;
}

bool saveSound(const QString &path, const Sound &sound, QString &error)
{
    auto fail = [&](const QString &why) {
        error = QStringLiteral("Cannot write %1: %2").arg(path, why);
        return false;
    };
    const QFileInfo target(path);
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                        QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return fail(temp.errorString());
    // A new file gets the usual permissions rather than the temporary file's private ones.
    temp.setPermissions(target.exists() ? target.permissions()
                                        : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ReadOther);

    SF_INFO sfinfo{};
    sfinfo.samplerate = sound.rate;
    sfinfo.channels = 1;
    sfinfo.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SndFilePtr file(sf_open_fd(temp.handle(), SFM_WRITE, &sfinfo, SF_FALSE));
    if (!file)
        return fail(QString::fromUtf8(sf_strerror(nullptr)));
    // Without clipping, a sample a hair over full scale would wrap round to a loud click.
    sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);

    const qint64 frames = sound.frames();
    const int channels = std::max(1, sound.channels);
    constexpr qint64 block = 4096;
    std::vector<float> mono(static_cast<size_t>(block));
    for (qint64 first = 0; first < frames; first += block) {
        const qint64 n = std::min(block, frames - first);
        for (qint64 f = 0; f < n; ++f) {
            float sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += sound.samples[size_t((first + f) * channels + c)];
            mono[size_t(f)] = sum / float(channels);
        }
        if (sf_writef_float(file.get(), mono.data(), n) != n)
            return fail(QString::fromUtf8(sf_strerror(file.get())));
    }
    // Closing writes the final header; only a complete file may replace the old one.
    if (sf_close(file.release()) != 0 || ::fsync(temp.handle()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (::rename(QFile::encodeName(temp.fileName()).constData(),
                 QFile::encodeName(path).constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    temp.setAutoRemove(false);
    return true;
}

} // namespace pruvel
