// SPDX-License-Identifier: GPL-3.0-or-later
// pruvel-decoder: opens and reads sound files for the window, which may kill it at any time
// (see sounddecoder.h). Requests come on standard input, answers go to standard output; it
// ends when its input does.
#include "sounddecoder.h"
#include "soundfile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <vector>

#include <sys/time.h>
#include <unistd.h>

using namespace pruvel;
using namespace pruvel::decoderwire;

namespace
{

// Whatever a request costs, the process ends by itself after this much CPU on it, even when
// the window is not waiting for the answer (a block read ahead).
constexpr int kCpuSecondsPerRequest = 2;
// Sounds held open at once; the window holds one or two.
constexpr size_t kMaxOpen = 8;

bool readFully(void *to, size_t bytes)
{
    auto *p = static_cast<char *>(to);
    while (bytes > 0) {
        const ssize_t got = ::read(0, p, bytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        bytes -= size_t(got);
    }
    return true;
}

bool writeFully(const void *from, size_t bytes)
{
    auto *p = static_cast<const char *>(from);
    while (bytes > 0) {
        const ssize_t put = ::write(1, p, bytes);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        bytes -= size_t(put);
    }
    return true;
}

bool answer(Reply reply, const void *payload)
{
    return writeFully(&reply, sizeof reply) && writeFully(payload, size_t(reply.bytes));
}

void limitCpu(int seconds)
{
    itimerval limit{};
    limit.it_value.tv_sec = seconds;
    ::setitimer(ITIMER_PROF, &limit, nullptr);
}

struct Held {
    std::unique_ptr<SoundReader> reader;
    qint64 position = 0; // -1 after a seek that failed left the file somewhere unknown
    // The block after the last one asked for.
    std::vector<float> ahead;
    qint64 aheadFrom = -1;
    qint64 aheadCount = 0;
    qint64 aheadGot = 0;
};

qint64 decode(Held &sound, qint64 from, qint64 count, std::vector<float> &into)
{
    into.resize(size_t(count * sound.reader->channels()));
    if (from != sound.position && !sound.reader->seek(from)) {
        sound.position = -1;
        return 0;
    }
    const qint64 got = std::max<qint64>(0, sound.reader->read(into.data(), count));
    sound.position = from + got;
    return got;
}

} // namespace

int main()
{
    // Nothing of the window's but the two ends it was given: an inherited descriptor would
    // keep a pipe or a file of the window's open as long as this process lives.
    ::close_range(3, ~0U, 0);
    std::map<qint64, Held> sounds;
    qint64 nextId = 1;
    std::vector<float> samples;
    for (;;) {
        Request request{};
        if (!readFully(&request, sizeof request))
            return 0;
        if (request.bytes < 0 || request.bytes > kMaxPathBytes)
            return 1;
        QByteArray payload(request.bytes, Qt::Uninitialized);
        if (!readFully(payload.data(), size_t(payload.size())))
            return 0;
        limitCpu(kCpuSecondsPerRequest);
        Reply reply{};
        reply.id = request.id;
        bool ok = true;
        switch (request.op) {
        case Open: {
            OpenedSound<SoundReader> opened = SoundReader::open(QFile::decodeName(payload));
            reply.status = !opened.ok() ? NotOpened : opened.value() ? Opened : NoFile;
            const QByteArray reason = opened.reason().toUtf8();
            std::unique_ptr<SoundReader> reader = sourceOrNull(std::move(opened));
            if (reader) {
                if (sounds.size() >= kMaxOpen)
                    sounds.erase(sounds.begin());
                reply.id = nextId++;
                reply.rate = reader->rate();
                reply.channels = reader->channels();
                reply.fileChannels = reader->fileChannels();
                reply.frames = reader->frames();
                sounds[reply.id].reader = std::move(reader);
            }
            reply.bytes = qint32(reason.size());
            ok = answer(reply, reason.constData());
            break;
        }
        case Read: {
            const auto it = sounds.find(request.id);
            qint64 got = 0;
            if (it != sounds.end() && request.count > 0) {
                Held &sound = it->second;
                const int channels = sound.reader->channels();
                const qint64 count = std::min(request.count, kMaxReadSamples / channels);
                if (sound.aheadFrom == request.from && sound.aheadCount == count) {
                    samples.swap(sound.ahead);
                    got = sound.aheadGot;
                } else {
                    got = decode(sound, request.from, count, samples);
                }
                sound.aheadFrom = -1;
                reply.channels = channels;
                reply.bytes = qint32(got * channels * qint64(sizeof(float)));
                reply.frames = got;
                ok = answer(reply, samples.data());
                // A sound is read front to back: the next block is decoded before it is
                // asked for, while the window copies this one.
                const qint64 next = std::min(request.next, kMaxReadSamples / channels);
                if (ok && got == count && next > 0) {
                    limitCpu(kCpuSecondsPerRequest);
                    sound.aheadGot = decode(sound, request.from + got, next, sound.ahead);
                    sound.aheadFrom = request.from + got;
                    sound.aheadCount = next;
                }
                break;
            }
            ok = answer(reply, samples.data());
            break;
        }
        case Close:
            sounds.erase(request.id);
            break;
        default:
            return 1;
        }
        limitCpu(0);
        if (!ok)
            return 0;
    }
}
