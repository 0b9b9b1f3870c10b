// SPDX-License-Identifier: GPL-3.0-or-later
#include "soundfile.h"

#include "fileerror.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThreadPool>

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pruvel
{

namespace
{

// A file may declare more channels than it is played with; beyond this it is refused, as it
// would cost far more to decode than any speech recording needs.
constexpr int kMaxFileChannels = 8;
constexpr qint64 kBlock = kBlockFrames;
// File operations one call into libsndfile may make. A header of lying chunk sizes can send
// its parser round in circles; a real file needs a few dozen.
constexpr qint64 kIoBudget = 1 << 16;

float clean(float x)
{
    if (!std::isfinite(x))
        return 0.0f;
    return std::clamp(x, -1.0f, 1.0f);
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

quint32 word(const unsigned char *p, bool bigEndian)
{
    return bigEndian ? quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]
                     : quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
}

// Reads a file front to back through a buffer, so that walking many small chunks costs few
// system calls.
class ChunkReader
{
  public:
    ChunkReader(int fd, qint64 size) : m_fd(fd), m_size(size) {}
    qint64 size() const { return m_size; }
    // False when the bytes are not all in the file.
    bool read(qint64 at, unsigned char *to, qint64 n)
    {
        if (at < 0 || n < 0 || at + n > m_size)
            return false;
        // Nothing to copy (an empty chunk): `to` may be null then.
        if (n == 0)
            return true;
        if (at < m_at || at + n > m_at + qint64(m_buffer.size())) {
            m_buffer.resize(size_t(std::min<qint64>(std::max<qint64>(n, 1 << 16), m_size - at)));
            if (::pread(m_fd, m_buffer.data(), m_buffer.size(), off_t(at)) !=
                qint64(m_buffer.size()))
                return false;
            m_at = at;
        }
        std::memcpy(to, m_buffer.data() + (at - m_at), size_t(n));
        return true;
    }

  private:
    int m_fd;
    qint64 m_size;
    qint64 m_at = 0;
    std::vector<unsigned char> m_buffer;
};

// libsndfile 1.2 walks the sub-chunks of a WAV's LIST or INFO chunk back and forth for ever
// when one claims a length of 2 GiB or more (negative to it), without touching the file again,
// so its reads never run out of budget. Such a file is refused before libsndfile sees it. The
// walk follows libsndfile's own: RIFF, RIFX and RF64 containers, a pad byte after every
// odd-sized sub-chunk, and as many chunks as its reads could reach. A cheap first guard only:
// whatever else spins is ended by the decoder's time bound.
bool listChunksSane(int fd, qint64 size)
{
    ChunkReader file(fd, size);
    unsigned char head[12];
    if (!file.read(0, head, sizeof head) || std::memcmp(head + 8, "WAVE", 4) != 0)
        return true;
    const bool big = std::memcmp(head, "RIFX", 4) == 0;
    if (!big && std::memcmp(head, "RIFF", 4) != 0 && std::memcmp(head, "RF64", 4) != 0 &&
        std::memcmp(head, "BW64", 4) != 0)
        return true;
    constexpr qint64 kMaxListBytes = 1 << 20;
    // libsndfile reads a chunk head with a call or two; beyond its budget it gives up anyway.
    constexpr int kMaxChunks = int(kIoBudget);
    qint64 at = 12;
    for (int chunks = 0; chunks < kMaxChunks && at + 8 <= size; ++chunks) {
        unsigned char chunk[8];
        if (!file.read(at, chunk, 8))
            return true;
        const qint64 length = word(chunk + 4, big);
        if (std::memcmp(chunk, "LIST", 4) == 0 || std::memcmp(chunk, "INFO", 4) == 0) {
            const qint64 bytes =
                std::max<qint64>(0, std::min({length, size - at - 8, kMaxListBytes}));
            std::vector<unsigned char> list(static_cast<size_t>(bytes));
            if (!file.read(at + 8, list.data(), bytes))
                return true;
            for (size_t p = 0; p + 4 <= list.size();) {
                if (std::memcmp(&list[p], "adtl", 4) == 0 ||
                    std::memcmp(&list[p], "INFO", 4) == 0) {
                    p += 4;
                    continue;
                }
                if (p + 8 > list.size())
                    break;
                const quint32 sub = word(&list[p + 4], big);
                if (sub >= 0x80000000u - 1)
                    return false;
                p += 8 + sub + (sub & 1);
            }
        }
        at += 8 + length + (length & 1);
    }
    return true;
}

} // namespace

// libsndfile's virtual I/O over a descriptor, each call counted against the budget.
struct SoundReader::Io {
    int fd = -1;
    qint64 size = 0;
    qint64 budget = kIoBudget;

    ~Io()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool spend() { return --budget >= 0; }

    static Io &of(void *p) { return *static_cast<Io *>(p); }
    static sf_count_t length(void *p) { return of(p).size; }
    static sf_count_t seek(sf_count_t offset, int whence, void *p)
    {
        Io &io = of(p);
        if (!io.spend())
            return -1;
        return ::lseek(io.fd, off_t(offset), whence);
    }
    static sf_count_t read(void *data, sf_count_t count, void *p)
    {
        Io &io = of(p);
        if (!io.spend() || count <= 0)
            return 0;
        const ssize_t got = ::read(io.fd, data, size_t(count));
        return got < 0 ? 0 : got;
    }
    static sf_count_t write(const void *, sf_count_t, void *) { return 0; }
    static sf_count_t tell(void *p)
    {
        Io &io = of(p);
        if (!io.spend())
            return -1;
        return ::lseek(io.fd, 0, SEEK_CUR);
    }
};

SoundReader::~SoundReader()
{
    if (m_file)
        sf_close(m_file);
}

OpenedSound<SoundReader> SoundReader::open(const QString &path)
{
    auto io = std::make_unique<Io>();
    // Non-blocking, so that a FIFO or a device never holds the window up in open().
    io->fd = ::open(encoded(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (io->fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        return Outcome::fromErrno(errno);
    }
    struct stat st {
    };
    if (::fstat(io->fd, &st) != 0 || !S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? Outcome::fromErrno(EISDIR)
                                   : Outcome::failure(notASoundReason());
    io->size = st.st_size;
    if (!listChunksSane(io->fd, io->size))
        return Outcome::failure(notASoundReason());

    static SF_VIRTUAL_IO functions{&Io::length, &Io::seek, &Io::read, &Io::write, &Io::tell};
    SF_INFO info{};
    std::unique_ptr<SoundReader> r(new SoundReader);
    r->m_file = sf_open_virtual(&functions, SFM_READ, &info, io.get());
    if (!r->m_file || info.channels < 1 || info.channels > kMaxFileChannels ||
        info.samplerate < 1 || info.samplerate > kMaxSampleRate)
        return Outcome::failure(notASoundReason());
    r->m_io = std::move(io);
    r->m_rate = info.samplerate;
    r->m_fileChannels = info.channels;
    r->m_channels = info.channels <= kMaxChannels ? info.channels : 1;
    // A FLAC written as a stream says nothing (0) or the largest count it can.
    const qint64 bound = qint64(kMaxSoundSeconds) * info.samplerate;
    const bool unknown = info.frames >= SF_COUNT_MAX / 2 ||
                         (info.frames == 0 && (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC);
    r->m_frames = unknown ? -1 : std::clamp<qint64>(info.frames, 0, bound);
    return r;
}

qint64 SoundReader::read(float *frames, qint64 maxFrames)
{
    qint64 total = 0;
    m_buffer.resize(size_t(kBlock) * size_t(m_fileChannels));
    while (total < maxFrames) {
        m_io->budget = kIoBudget;
        const sf_count_t want = std::min(kBlock, maxFrames - total);
        const sf_count_t got = sf_readf_float(m_file, m_buffer.data(), want);
        if (got <= 0)
            break;
        float *out = frames + total * m_channels;
        if (m_channels == m_fileChannels) {
            std::transform(m_buffer.begin(), m_buffer.begin() + got * m_fileChannels, out, clean);
        } else {
            for (sf_count_t f = 0; f < got; ++f) {
                float sum = 0;
                for (int c = 0; c < m_fileChannels; ++c)
                    sum += clean(m_buffer[size_t(f * m_fileChannels + c)]);
                out[f] = sum / float(m_fileChannels);
            }
        }
        total += got;
        if (got < want)
            break;
    }
    return total;
}

bool SoundReader::seek(qint64 frame)
{
    m_io->budget = kIoBudget;
    return sf_seek(m_file, frame, SEEK_SET) == frame;
}

namespace
{

// Where takes go when their target's folder cannot be written, and where each running take
// notes its temporary file so that the next start can remove what a crash left.
QString cacheFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    const QString folder = base + QStringLiteral("/pruvel");
    QDir().mkpath(folder);
    return folder;
}

QString notesFolder()
{
    const QString folder = cacheFolder() + QStringLiteral("/takes");
    QDir().mkpath(folder);
    return folder;
}

// Kept short: the target's own name may already be near the file system's limit.
constexpr char kTempPrefix[] = ".pvt";

bool syncFile(int fd)
{
    return ::fdatasync(fd) == 0 || errno == EINVAL;
}

} // namespace

TakeWriter::~TakeWriter()
{
    // A name that no longer is the take's own (removed, then made again by someone else) is
    // left alone.
    if (intact())
        ::unlink(encoded(m_path).constData());
    if (m_file)
        sf_close(m_file);
    if (m_fd >= 0)
        ::close(m_fd);
    forget();
}

Result<std::unique_ptr<TakeWriter>> TakeWriter::create(const QString &target, int rate,
                                                       bool inCache)
{
    std::unique_ptr<TakeWriter> take(new TakeWriter);
    take->m_rate = rate;
    if (!inCache && take->openAt(QFileInfo(target).absolutePath()).ok())
        return take;
    // The cache's reason, when it fails too: the last place tried.
    if (const Outcome opened = take->openAt(cacheFolder()); !opened.ok())
        return opened;
    return take;
}

bool TakeWriter::intact() const
{
    struct stat held {
    };
    struct stat named {
    };
    return m_fd >= 0 && !m_path.isEmpty() && ::fstat(m_fd, &held) == 0 &&
           ::stat(encoded(m_path).constData(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

Outcome TakeWriter::openAt(const QString &folder)
{
    QByteArray name = encoded(folder) + '/' + kTempPrefix + "XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return Outcome::fromErrno(errno);
    // The usual permissions rather than mkstemp's private ones, as for any new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);

    SF_INFO info{};
    info.samplerate = m_rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (!file) {
        const Outcome failed = Outcome::fromErrno(errno ? errno : ENOSPC);
        ::close(fd);
        ::unlink(name.constData());
        return failed;
    }
    // Without clipping, a sample a hair over full scale would wrap round to a loud click.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    m_fd = fd;
    m_file = file;
    m_path = QFile::decodeName(name);
    m_levels.reset(m_rate);

    // The note is locked before it names the take, and stays locked while the take lives: a
    // lock, unlike a process id, means the same on every machine that shares the folder.
    QByteArray note = encoded(notesFolder()) + "/takeXXXXXX";
    const int noteFd = ::mkostemp(note.data(), O_CLOEXEC);
    if (noteFd >= 0) {
        if (::flock(noteFd, LOCK_EX) == 0 &&
            ::write(noteFd, name.constData(), size_t(name.size())) == name.size()) {
            m_noteFd = noteFd;
            m_note = QFile::decodeName(note);
        } else {
            ::unlink(note.constData());
            ::close(noteFd);
        }
    }
    return {};
}

namespace
{
void dropNote(QString &note, int &fd)
{
    // Removed before its lock goes, so that no other program finds it unlocked.
    if (!note.isEmpty())
        ::unlink(encoded(note).constData());
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    note.clear();
}
} // namespace

void TakeWriter::forget()
{
    dropNote(m_note, m_noteFd);
}

Outcome TakeWriter::write(const float *frames, qint64 count, int channels)
{
    m_mono.resize(size_t(count));
    for (qint64 f = 0; f < count; ++f) {
        float sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += frames[f * channels + c];
        m_mono[size_t(f)] = clean(sum / float(std::max(1, channels)));
    }
    if (!m_failure.ok())
        return m_failure;
    m_writeErrno = 0;
    if (put(m_mono.data(), count) || (moveToCache() && put(m_mono.data(), count)))
        return {};
    m_failure = Outcome::fromErrno(m_writeErrno);
    return m_failure;
}

bool TakeWriter::put(const float *mono, qint64 count)
{
    if (!m_file || sf_writef_float(m_file, mono, count) != count) {
        // Kept at once, before any other call can change errno; the first failure (a full
        // disk) is the reason, not a later one of the cache.
        if (m_writeErrno == 0)
            m_writeErrno = m_file && errno != 0 ? errno : EIO;
        return false;
    }
    m_frames += count;
    m_levels.add(mono, count);
    m_sinceSync += count;
    if (m_flushEachSecond && m_sinceSync >= m_rate) {
        // Off the window's thread: on a slow disk a flush can take far longer than a frame.
        m_sinceSync = 0;
        const int copy = ::dup(m_fd);
        if (copy >= 0) {
            QThreadPool::globalInstance()->start([copy] {
                syncFile(copy);
                ::close(copy);
            });
        }
    }
    return true;
}

// The disk of the target's folder is full: what is written so far goes on in the cache
// folder. Frames the full disk did not take are lost; the count follows the file. Where the
// cache takes nothing either, the take stays where it was, whole up to the refused block.
bool TakeWriter::moveToCache()
{
    const QString full = m_path;
    if (m_fd < 0 || !m_file || QFileInfo(full).absolutePath() == cacheFolder())
        return false;
    sf_close(m_file);
    m_file = nullptr;
    const int fullFd = m_fd;
    QString fullNote = m_note;
    int fullNoteFd = m_noteFd;
    const qint64 fullFrames = m_frames;
    const TakeLevels fullLevels = m_levels;
    m_fd = -1;
    m_path.clear();
    m_note.clear();
    m_noteFd = -1;
    m_frames = 0;
    std::unique_ptr<SoundReader> reader = sourceOrNull(SoundReader::open(full));
    bool ok = openAt(cacheFolder()).ok();
    if (ok && reader && reader->channels() == 1)
        ok = copyBlocks(*reader, std::numeric_limits<qint64>::max(),
                        [this](const float *frames, qint64 count) { return put(frames, count); });
    reader.reset();
    if (ok) {
        ::unlink(encoded(full).constData());
        ::close(fullFd);
        dropNote(fullNote, fullNoteFd);
        return true;
    }
    if (m_file)
        sf_close(m_file);
    m_file = nullptr;
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(encoded(m_path).constData());
    }
    forget();
    m_fd = fullFd;
    m_path = full;
    m_note = fullNote;
    m_noteFd = fullNoteFd;
    m_frames = fullFrames;
    m_levels = fullLevels;
    return false;
}

Outcome TakeWriter::finish()
{
    int error = EIO;
    bool done = m_fd >= 0;
    if (m_file) {
        errno = 0;
        done = sf_close(m_file) == 0;
        if (!done && errno != 0)
            error = errno;
        m_file = nullptr;
        if (done && !syncFile(m_fd)) {
            error = errno;
            done = false;
        }
    }
    if (!done)
        return Outcome::fromErrno(error);
    return {};
}

namespace
{

// Copies the whole of `from` into the open descriptor `to`, from its start, and flushes it.
int copyInto(int from, int to)
{
    if (::lseek(from, 0, SEEK_SET) != 0 || ::ftruncate(to, 0) != 0)
        return errno;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0)
            return errno;
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer.data() + done, size_t(got - done));
            if (put < 0)
                return errno;
            done += put;
        }
    }
    return ::fsync(to) == 0 ? 0 : errno;
}

} // namespace

Outcome TakeWriter::keepAs(const QString &target)
{
    if (!m_failure.ok())
        return m_failure;
    if (const Outcome finished = finish(); !finished.ok())
        return finished;
    const QByteArray to = encoded(target);
    const QString folder = QFileInfo(target).absolutePath();
    if (::rename(encoded(m_path).constData(), to.constData()) == 0) {
        m_path.clear();
        forget();
        return {};
    }
    int error = errno;
    struct stat st {
    };
    const bool isFolder = ::stat(to.constData(), &st) == 0 && S_ISDIR(st.st_mode);
    if (error == EXDEV && !isFolder) {
        // The take is in the cache folder and the target's folder can be written again: a copy
        // beside the target, renamed over it, so the old recording stays whole on failure.
        QByteArray beside = encoded(folder) + '/' + kTempPrefix + "XXXXXX";
        const int fd = ::mkostemp(beside.data(), O_CLOEXEC);
        if (fd >= 0) {
            ::fchmod(fd, 0644);
            error = copyInto(m_fd, fd);
            ::close(fd);
            if (error == 0 && ::rename(beside.constData(), to.constData()) == 0)
                return {};
            if (error == 0)
                error = errno;
            ::unlink(beside.constData());
        } else if (errno != EACCES && errno != EPERM) {
            error = errno;
        }
    }
    // A shared class folder often lets its files be written but not replaced.
    if ((error == EACCES || error == EPERM || error == EXDEV) && !isFolder &&
        ::access(encoded(folder).constData(), W_OK) != 0) {
        const int fd = ::open(to.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            error = errno;
        } else {
            error = copyInto(m_fd, fd);
            ::close(fd);
            if (error == 0)
                return {};
        }
    }
    return Outcome::fromErrno(isFolder ? EISDIR : error);
}

void TakeWriter::removeLeftovers()
{
    QDirIterator notes(notesFolder(), QDir::Files | QDir::Hidden);
    while (notes.hasNext()) {
        const QByteArray note = encoded(notes.next());
        // Read-write: over NFS a lock is a write lock, which a read-only file cannot take.
        const int fd = ::open(note.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // A take is abandoned only when nobody holds its note's lock. Where locks cannot be
        // had at all (a network folder without them), nothing is proven and nothing goes.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        struct stat st {
        };
        QByteArray temp(4096, '\0');
        const ssize_t got = ::read(fd, temp.data(), size_t(temp.size()));
        temp.truncate(std::max<ssize_t>(0, got));
        // A note just made, not locked yet, is still empty; an old empty one was abandoned.
        const bool fresh = temp.isEmpty() && ::fstat(fd, &st) == 0 &&
                           std::abs(::time(nullptr) - st.st_mtime) < 3600;
        if (!fresh) {
            // Only ever a file this program names so.
            if (QFileInfo(QFile::decodeName(temp))
                    .fileName()
                    .startsWith(QLatin1String(kTempPrefix)))
                ::unlink(temp.constData());
            ::unlink(note.constData());
        }
        ::close(fd);
    }
}

Result<std::optional<Sound>> loadSound(const QString &path)
{
    OpenedSound<SoundReader> opened = SoundReader::open(path);
    if (!opened.ok())
        return opened.outcome();
    const std::unique_ptr<SoundReader> reader = sourceOrNull(std::move(opened));
    if (!reader)
        return std::nullopt;
    Sound sound;
    sound.rate = reader->rate();
    sound.channels = reader->channels();
    copyBlocks(*reader, sound.maxFrames(), [&sound](const float *frames, qint64 count) {
        sound.samples.insert(sound.samples.end(), frames, frames + count * sound.channels);
        return true;
    });
    return sound;
}

bool copyBlocks(SoundSource &from, qint64 limit,
                const std::function<bool(const float *frames, qint64 count)> &to)
{
    std::vector<float> block(size_t(kBlockFrames) * size_t(std::max(1, from.channels())));
    for (qint64 copied = 0; copied < limit;) {
        const qint64 got = from.read(block.data(), std::min(kBlockFrames, limit - copied));
        if (got <= 0)
            return true;
        if (!to(block.data(), got))
            return false;
        copied += got;
    }
    return true;
}

Outcome saveSound(const QString &path, const Sound &sound)
{
    Result<std::unique_ptr<TakeWriter>> made = TakeWriter::create(path, sound.rate);
    if (!made.ok())
        return made.outcome();
    const std::unique_ptr<TakeWriter> take = std::move(made).value();
    const qint64 frames = sound.frames();
    for (qint64 first = 0; first < frames; first += kBlock) {
        const qint64 n = std::min(kBlock, frames - first);
        const Outcome written =
            take->write(sound.samples.data() + first * sound.channels, n, sound.channels);
        if (!written.ok())
            return written;
    }
    return take->keepAs(path);
}

} // namespace pruvel
