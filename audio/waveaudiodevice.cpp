// SPDX-License-Identifier: GPL-3.0-or-later
#include "waveaudiodevice.h"

#include "fileerror.h"
#include "sounddecoder.h"

#include <QMetaObject>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <optional>

#include <sys/resource.h>

namespace pruvel
{

namespace
{
constexpr qint64 kBlock = kBlockFrames;
// Samples decoded in one turn of the event loop: a few milliseconds of work for any codec.
constexpr qint64 kDecodeSamples = 1 << 18;
// How soon the window looks again for a block the decoder has not finished.
constexpr int kDecodeRetryMs = 2;
// The saving worker's nice value: long work that nobody watches.
constexpr int kWorkerNice = 10;
// How long the window waits for the decoder to open a file; a slower file (a hung disk, a
// costly or hostile header) is opened when the answer comes, while the window runs on, up to
// the decoder's own time bound.
constexpr int kOpenWaitMs = 500;
// How often an open still under way looks for its answer.
constexpr int kOpenPollMs = 10;

// Why a command is refused: the control's buttons never ask for these, but a caller that does
// hears why.
Outcome nothingOpen()
{
    return Outcome::failure(QStringLiteral("no hi ha cap so obert"));
}

Outcome busy(WaveAudioDevice::State state)
{
    return Outcome::failure(state == WaveAudioDevice::State::Recording
                                ? QStringLiteral("s'està enregistrant")
                                : QStringLiteral("s'està reproduint"));
}

Outcome stillSaving()
{
    return Outcome::failure(QStringLiteral("encara s'està desant una presa"));
}

Outcome noFileName()
{
    return Outcome::failure(QStringLiteral("no hi ha cap nom de fitxer"));
}
} // namespace

WaveAudioDevice::WaveAudioDevice(std::unique_ptr<SoundOut> out, std::unique_ptr<SoundIn> in,
                                 QObject *parent)
    : QObject(parent), m_out(std::move(out)), m_in(std::move(in)),
      m_wakePosted(std::make_shared<std::atomic<bool>>(false))
{
    if (m_out)
        m_out->setWake([this] { wake(); });
    if (m_in)
        m_in->setWake([this] { wake(); });
    m_openPoll = new QTimer(this);
    m_openPoll->setSingleShot(true);
    m_openPoll->setInterval(kOpenPollMs);
    connect(m_openPoll, &QTimer::timeout, this, &WaveAudioDevice::pollOpen);
    // Takes that an earlier run left behind when it ended without keeping or discarding them;
    // only file operations, off the window's thread.
    QThreadPool::globalInstance()->start([] { TakeWriter::removeLeftovers(); });
}

SoundDecoder &WaveAudioDevice::decoder() const
{
    return m_decoder ? *m_decoder : SoundDecoder::shared();
}

void WaveAudioDevice::prepare()
{
    decoder().start();
    if (m_out)
        m_out->prepare();
    if (m_in)
        m_in->prepare();
}

// A save in a worker thread: what it needs, copied when it starts, and what came of it.
struct WaveAudioDevice::SaveJob {
    std::shared_ptr<TakeWriter> take;
    QString takePath;
    TakeLevels levels;
    QString target;
    bool inCache = false;
    KeptTake result;
    // A takeSound(): the file whose sound becomes the take, and the take made of it.
    QString source;
    std::optional<Result<std::unique_ptr<TakeWriter>>> taken;
    std::unique_ptr<QThread> thread;
};

WaveAudioDevice::~WaveAudioDevice()
{
    // A save under way is let finish: a kept file is never left half written.
    if (m_saving)
        m_saving->thread->wait();
    stopOpening();
    // The streams go first, so that no wake-up can come from them once the device is gone.
    m_out.reset();
    m_in.reset();
}

// From any thread: one pump is posted to the device's thread, however many wake-ups come.
void WaveAudioDevice::wake()
{
    if (m_wakePosted->exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_wakePosted->store(false);
            pump();
        },
        Qt::QueuedConnection);
}

qint64 WaveAudioDevice::position() const
{
    if (m_state != State::Playing)
        return m_position;
    if (m_stretching) {
        const qint64 heard = std::max<qint64>(0, m_written - m_out->framesPending());
        return std::clamp(m_startFrame + qint64(double(heard) * m_stretch.tempo()), m_position,
                          length());
    }
    return std::clamp(m_fed - m_out->framesPending(), m_position, length());
}

Outcome WaveAudioDevice::command(const QString &name)
{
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
    return Outcome::failure(QStringLiteral("l'ordre «%1» no existeix").arg(name));
}

void WaveAudioDevice::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void WaveAudioDevice::setSound(std::unique_ptr<SoundSource> reader)
{
    m_reader = std::move(reader);
    m_position = 0;
    if (!m_reader) {
        m_rate = kRecordRate;
        m_channels = kRecordChannels;
        m_length = 0;
        m_lengthKnown = true;
        return;
    }
    m_rate = m_reader->rate();
    m_channels = m_reader->channels();
    // A file that does not say how long it is plays until it ends or reaches the bound.
    m_lengthKnown = m_reader->frames() >= 0;
    m_length = m_lengthKnown ? m_reader->frames() : qint64(kMaxSoundSeconds) * m_rate;
}

Outcome WaveAudioDevice::close()
{
    if (m_state == State::Closed)
        return {};
    stopOpening();
    if (m_state == State::Playing)
        m_out->stop();
    if (m_state == State::Recording)
        m_in->stop();
    m_take.reset();
    setSound(nullptr);
    m_openedPath.clear();
    setState(State::Closed);
    emit soundChanged();
    return {};
}

Outcome WaveAudioDevice::open()
{
    if (m_fileName.isEmpty())
        return noFileName();
    static_cast<void>(close()); // cannot fail
    m_readFailure = {};
    // Only the header is read here, by the decoder process, and waited for a moment only. A
    // file that cannot be read opens as an empty sound, so that the teacher can record a new
    // take over it.
    std::optional<OpenedSound<SoundSource>> opened;
    if (!m_decoder && !decoder().start()) {
        opened = openSound(m_fileName);
    } else if (const Outcome asked = decoder().requestOpen(m_fileName); !asked.ok()) {
        opened = OpenedSound<SoundSource>(asked);
    } else {
        opened = decoder().openAnswer(kOpenWaitMs);
        m_opening = !opened;
    }
    if (opened) {
        m_readFailure = opened->outcome();
        setSound(sourceOrNull(std::move(*opened)));
    }
    m_openedPath = m_fileName;
    setState(State::Stopped);
    emit soundChanged();
    if (m_opening)
        m_openPoll->start();
    return {};
}

void WaveAudioDevice::pollOpen()
{
    if (!m_opening)
        return;
    std::optional<OpenedSound<SoundSource>> opened = decoder().openAnswer(0);
    if (!opened) {
        m_openPoll->start();
        return;
    }
    m_opening = false;
    finishOpen(std::move(*opened));
}

void WaveAudioDevice::finishOpen(OpenedSound<SoundSource> opened)
{
    m_readFailure = opened.outcome();
    setSound(sourceOrNull(std::move(opened)));
    emit soundChanged();
    if (std::exchange(m_playWhenOpened, false))
        static_cast<void>(play());
}

void WaveAudioDevice::stopOpening()
{
    m_playWhenOpened = false;
    if (!m_opening)
        return;
    m_opening = false;
    m_openPoll->stop();
    decoder().abandonOpen();
}

bool WaveAudioDevice::startOutput()
{
    m_fed = m_position;
    if (!m_out || !m_reader || !m_reader->seek(m_position) || !m_out->start(m_rate, m_channels))
        return false;
    m_stretching = m_tempo != 1.0;
    if (m_stretching) {
        m_stretch.start(m_rate, m_channels, m_tempo);
        m_stretchFinished = false;
        m_stretched.clear();
        m_startFrame = m_position;
        m_written = 0;
    }
    feed();
    return true;
}

qint64 WaveAudioDevice::readBlock(qint64 n)
{
    m_block.resize(size_t(n * m_channels));
    const qint64 got = m_reader->read(m_block.data(), n);
    if (got < n) {
        // The file holds less than its header said (or said nothing): it ends here.
        m_length = m_fed + std::max<qint64>(0, got);
        m_lengthKnown = true;
    }
    return got;
}

bool WaveAudioDevice::stretchDrained() const
{
    return !m_stretching || (m_stretchFinished && m_stretch.ready() == 0 && m_stretched.empty());
}

void WaveAudioDevice::feedStretched()
{
    const qint64 before = m_length;
    // Small blocks: the stretch lets sound out only after it has seen a little of it, and the
    // window never waits for a large decode.
    for (;;) {
        const qint64 room = m_out->framesFree();
        if (room <= 0)
            break;
        if (m_stretched.empty() && m_stretch.ready() == 0) {
            if (m_fed < m_length) {
                const qint64 got = readBlock(std::min(kBlock, m_length - m_fed));
                if (got > 0) {
                    m_stretch.put(m_block.data(), got);
                    m_fed += got;
                }
            } else if (!m_stretchFinished) {
                m_stretch.finish();
                m_stretchFinished = true;
            } else {
                break;
            }
            continue;
        }
        if (m_stretched.empty()) {
            m_stretched.resize(size_t(std::min(kBlock, m_stretch.ready()) * m_channels));
            const qint64 got =
                m_stretch.take(m_stretched.data(), qint64(m_stretched.size()) / m_channels);
            m_stretched.resize(size_t(got * m_channels));
            if (got <= 0)
                break;
        }
        const qint64 n = std::min(room, qint64(m_stretched.size()) / m_channels);
        const qint64 taken = std::clamp<qint64>(m_out->write(m_stretched.data(), n), 0, n);
        if (m_observer && taken > 0)
            m_observer(m_stretched.data(), taken, m_channels);
        m_written += taken;
        m_stretched.erase(m_stretched.begin(), m_stretched.begin() + taken * m_channels);
        if (taken < n)
            break;
    }
    if (stretchDrained())
        m_out->finish();
    if (m_length != before)
        emit soundChanged();
}

void WaveAudioDevice::feed()
{
    if (m_stretching) {
        feedStretched();
        return;
    }
    const qint64 before = m_length;
    // What the stream asks for in one write, one message to the server per wake-up; but a
    // costly file (many channels, a high rate) is decoded a bounded share at a time, and the
    // rest in later turns of the event loop, so that the window never waits long for it.
    const qint64 most = std::max<qint64>(1, kDecodeSamples / m_reader->fileChannels());
    for (;;) {
        qint64 n = std::min({m_out->framesFree(), m_length - m_fed, most});
        if (n > 0 && m_out->framesPending() > 0) {
            // Sound is queued: the window does not wait for the decoder, but comes back soon
            // for what it has decoded by then.
            n = m_reader->readable(n);
            if (n <= 0)
                QTimer::singleShot(kDecodeRetryMs, Qt::PreciseTimer, this, [this] { wake(); });
        }
        if (n <= 0)
            break;
        const qint64 got = readBlock(n);
        if (got <= 0)
            break;
        const qint64 taken = std::clamp<qint64>(m_out->write(m_block.data(), got), 0, got);
        if (m_observer && taken > 0)
            m_observer(m_block.data(), taken, m_channels);
        m_fed += taken;
        if (taken < got) {
            m_reader->seek(m_fed);
            break;
        }
        if (got == n && m_fed < m_length && m_out->framesFree() > 0) {
            wake();
            break;
        }
    }
    if (m_fed >= m_length)
        m_out->finish();
    if (m_length != before)
        emit soundChanged();
}

Outcome WaveAudioDevice::play()
{
    switch (m_state) {
    case State::Closed:
        return nothingOpen();
    case State::Recording:
        return busy(State::Recording);
    case State::Playing:
        return {};
    case State::Stopped:
    case State::Paused:
        break;
    }
    if (m_opening) {
        m_playWhenOpened = true;
        return {};
    }
    if (m_position >= length()) {
        setState(State::Stopped);
        return {};
    }
    if (startOutput())
        setState(State::Playing);
    return {};
}

Outcome WaveAudioDevice::pause()
{
    if (m_state == State::Closed)
        return nothingOpen();
    m_playWhenOpened = false;
    if (m_state != State::Playing)
        return {};
    m_position = position();
    m_out->stop();
    setState(State::Paused);
    return {};
}

Outcome WaveAudioDevice::stop()
{
    m_playWhenOpened = false;
    switch (m_state) {
    case State::Closed:
        return nothingOpen();
    case State::Playing:
        m_position = position();
        m_out->stop();
        break;
    case State::Recording:
        finishRecording();
        return {};
    case State::Stopped:
    case State::Paused:
        break;
    }
    setState(State::Stopped);
    return {};
}

Outcome WaveAudioDevice::seek(qint64 frame)
{
    if (m_state == State::Closed)
        return nothingOpen();
    if (m_state == State::Recording)
        return busy(State::Recording);
    m_position = std::clamp<qint64>(frame, 0, length());
    if (m_state != State::Playing)
        return {};
    m_out->stop();
    if (m_position >= length() || !startOutput())
        setState(State::Stopped);
    return {};
}

Outcome WaveAudioDevice::stepBy(qint64 milliseconds)
{
    if (m_state == State::Closed)
        return nothingOpen();
    return seek(position() + milliseconds * m_rate / 1000);
}

Outcome WaveAudioDevice::record()
{
    if (m_saving)
        return stillSaving();
    switch (m_state) {
    case State::Closed:
        return nothingOpen();
    case State::Playing:
        return busy(State::Playing);
    case State::Recording:
        return {};
    case State::Stopped:
    case State::Paused:
        break;
    }
    if (!m_in || !m_in->start(kRecordRate, kRecordChannels))
        return {};
    if (m_in->channels() < 1 || m_in->channels() > kMaxChannels || m_in->rate() < 1) {
        m_in->stop();
        return {};
    }
    Result<std::unique_ptr<TakeWriter>> take =
        TakeWriter::create(m_fileName, m_in->rate(), m_takesInCache);
    if (!take.ok()) {
        m_in->stop();
        return take.outcome();
    }
    // The new take replaces whatever was held, an earlier unkept take too, and a sound still
    // being opened.
    stopOpening();
    setSound(nullptr);
    m_take = std::move(take).value();
    m_rate = m_in->rate();
    m_channels = m_in->channels();
    setState(State::Recording);
    emit soundChanged();
    return {};
}

bool WaveAudioDevice::drainInput()
{
    bool written = true;
    const qint64 before = m_length;
    const qint64 bound = qint64(kMaxSoundSeconds) * m_rate;
    m_block.resize(size_t(kBlock * m_channels));
    for (;;) {
        const qint64 room = bound - m_length;
        const qint64 got = room > 0 ? m_in->read(m_block.data(), std::min(kBlock, room)) : 0;
        if (got <= 0)
            break;
        if (m_observer)
            m_observer(m_block.data(), got, m_channels);
        if (!m_take->write(m_block.data(), got, m_channels).ok()) {
            written = false;
            break;
        }
        m_length = m_take->frames();
    }
    if (m_length != before)
        emit soundChanged();
    return written;
}

void WaveAudioDevice::finishRecording()
{
    drainInput();
    m_in->stop();
    // A take that cannot be finished keeps its failure for the keep to tell.
    static_cast<void>(m_take->finish());
    if (m_take->frames() == 0) {
        // Nothing came (the server went away before the first block): nothing to keep.
        m_take.reset();
        setSound(nullptr);
        setState(State::Stopped);
        emit soundChanged();
        return;
    }
    // What was recorded is played back from its file.
    setSound(sourceOrNull(SoundReader::open(m_take->path())));
    setState(State::Stopped);
    emit soundChanged();
}

Outcome WaveAudioDevice::save()
{
    if (m_saving)
        return stillSaving();
    if (m_state == State::Recording)
        finishRecording();
    // Checked before anything else: a take that vanished holds nothing, and must never pass
    // for an empty sound that needs no saving.
    if (m_take && !m_take->intact())
        return Outcome::failure(takeLostReason());
    if (m_state == State::Closed || m_length == 0)
        return {};
    if (!m_take) {
        if (m_fileName == m_openedPath)
            return {};
        // The held sound under another name: copied into a take of its own first.
        Result<std::unique_ptr<TakeWriter>> take =
            TakeWriter::create(m_fileName, m_rate, m_takesInCache);
        if (!take.ok())
            return take.outcome();
        m_take = std::move(take).value();
        m_reader->seek(0);
        Outcome written;
        const bool copied = copyBlocks(*m_reader, std::numeric_limits<qint64>::max(),
                                       [this, &written](const float *frames, qint64 count) {
                                           written = m_take->write(frames, count, m_channels);
                                           return written.ok();
                                       });
        if (!copied) {
            // A cut copy is never kept: the take goes, and with it its file.
            m_take.reset();
            return written;
        }
    }
    if (const Outcome kept = m_take->keepAs(m_fileName); !kept.ok())
        return kept;
    m_take.reset();
    m_openedPath = m_fileName;
    // Nothing unkept is held any more (the control's eject comes back).
    emit soundChanged();
    return {};
}

Outcome WaveAudioDevice::saveLevelled()
{
    if (m_saving)
        return stillSaving();
    if (m_state == State::Recording)
        finishRecording();
    if (!m_take || !m_take->intact() || m_take->frames() == 0)
        return save();
    // A take with a gap where the disk refused a block is never kept.
    if (!m_take->writeFailure().ok())
        return m_take->writeFailure();
    auto job = std::make_shared<SaveJob>();
    job->take = m_take;
    job->takePath = m_take->path();
    job->levels = m_take->levels();
    job->target = m_fileName;
    job->inCache = m_takesInCache;
    // Only values cross to the worker; the take's file is read there by its name. Finishing
    // flushes the take to disk, which can take long: in the worker too. The window leaves the
    // take alone until the save ends.
    startWorker(job, [](SaveJob &work) {
        const Outcome finished = work.take->finish();
        work.result = finished.ok()
                          ? keepLevelled(work.takePath, work.levels, work.target, work.inCache)
                          : KeptTake{finished};
    });
    return {};
}

void WaveAudioDevice::startWorker(const std::shared_ptr<SaveJob> &job,
                                  std::function<void(SaveJob &)> work)
{
    SaveJob *running = job.get();
    job->thread.reset(QThread::create([running, work = std::move(work)] {
        // Behind the window's thread for the processor (on Linux the nice value is the calling
        // thread's own): on a busy machine it is the window that must not wait.
        ::setpriority(PRIO_PROCESS, 0, kWorkerNice);
        work(*running);
    }));
    // Weakly: the job owns the thread, and the device owns the job.
    connect(job->thread.get(), &QThread::finished, this,
            [this, weak = std::weak_ptr<SaveJob>(job)] {
                if (const std::shared_ptr<SaveJob> done = weak.lock())
                    savedLevelled(done);
            });
    m_saving = job;
    job->thread->start();
    emit savingChanged(true);
}

void WaveAudioDevice::finishSaving()
{
    if (const std::shared_ptr<SaveJob> job = m_saving)
        savedLevelled(job);
}

void WaveAudioDevice::savedLevelled(const std::shared_ptr<SaveJob> &job)
{
    job->thread->wait();
    m_saving.reset();
    emit savingChanged(false);
    if (job->taken) {
        tookSound(*job);
        return;
    }
    const KeptTake &result = job->result;
    if (result.outcome.ok() && m_take == job->take) {
        // The kept file is what the device holds from now on.
        if (m_state == State::Playing)
            m_out->stop();
        m_take.reset();
        setSound(sourceOrNull(SoundReader::open(job->target)));
        m_fileName = job->target;
        m_openedPath = job->target;
        setState(State::Stopped);
        emit soundChanged();
    }
    // Removing a long take's file can take a while: the last hold on it goes off the window's
    // thread.
    QThreadPool::globalInstance()->start([take = std::move(job->take)] {});
    emit takeSaved(job->target, result);
}

void WaveAudioDevice::pump()
{
    if (m_state == State::Playing) {
        // A server that went away: the control shows it at once.
        if (m_out->broken()) {
            m_position = std::min(m_fed, length());
            m_out->stop();
            setState(State::Stopped);
            return;
        }
        feed();
        if (m_fed >= length() && stretchDrained() && m_out->framesPending() <= 0) {
            m_out->stop();
            m_position = length();
            setState(State::Stopped);
        }
    } else if (m_state == State::Recording) {
        // A server that went away, or a disk that takes nothing more anywhere, ends the take
        // cleanly: what was recorded stays held.
        const bool written = drainInput();
        if (!written || m_length >= qint64(kMaxSoundSeconds) * m_rate || m_in->broken())
            finishRecording();
    }
}

Outcome WaveAudioDevice::takeSound(const QString &path)
{
    if (m_saving)
        return stillSaving();
    if (m_state == State::Recording)
        return busy(State::Recording);
    if (m_fileName.isEmpty())
        return noFileName();
    // Up to the length bound of sound is read and written: in the worker, as a take is kept.
    auto job = std::make_shared<SaveJob>();
    job->source = path;
    job->target = m_fileName;
    job->inCache = m_takesInCache;
    startWorker(job, [](SaveJob &work) {
        work.taken = takeFromFile(work.source, work.target, work.inCache);
    });
    return {};
}

void WaveAudioDevice::tookSound(SaveJob &job)
{
    Result<std::unique_ptr<TakeWriter>> taken = std::move(*job.taken);
    Outcome outcome = taken.outcome();
    // Another file was named meanwhile (the teacher chose another sentence): the sound was
    // meant for the earlier one, and is dropped.
    if (outcome.ok() && m_fileName != job.target)
        outcome = Outcome::failure(QStringLiteral("ja s'ha triat una altra frase"));
    if (!outcome.ok()) {
        // Removing the take's file can take a while: off the window's thread.
        QThreadPool::globalInstance()->start(
            [dropped = std::shared_ptr<TakeWriter>(std::move(taken).value())] {});
        emit soundTaken(job.source, outcome);
        return;
    }
    // The new take replaces whatever was held, an earlier unkept take too.
    stopOpening();
    if (m_state == State::Playing)
        m_out->stop();
    m_take = std::move(taken).value();
    setSound(sourceOrNull(SoundReader::open(m_take->path())));
    if (m_state == State::Closed)
        m_openedPath.clear();
    setState(State::Stopped);
    emit soundChanged();
    emit soundTaken(job.source, outcome);
}

} // namespace pruvel
