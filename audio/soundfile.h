// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "outcome.h"
#include "sound.h"
#include "takelevel.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct sf_private_tag; // libsndfile's SNDFILE

namespace pruvel
{

// A sound read block by block, so that memory does not grow with its length: a file read in
// this process (SoundReader) or one the decoder process reads (see sounddecoder.h).
class SoundSource
{
  public:
    virtual ~SoundSource() = default;
    virtual int rate() const = 0;
    virtual int channels() const = 0;
    // Channels the file holds: decoding costs by these, which are more than channels() when
    // they are mixed down.
    virtual int fileChannels() const = 0;
    // Frames the header promises, capped at the length bound; -1 when it does not say (a
    // streamed FLAC). The file may hold fewer; read() then ends early.
    virtual qint64 frames() const = 0;
    // Up to maxFrames frames in [-1, 1]; fewer only at the end of what the file holds.
    virtual qint64 read(float *frames, qint64 maxFrames) = 0;
    virtual bool seek(qint64 frame) = 0;
    // How many of the next frames, up to want, read() gives without waiting for them to be
    // decoded; asks for the rest to be decoded meanwhile.
    virtual qint64 readable(qint64 want) { return want; }
};

// Reads `from` block by block until it ends or `limit` frames are read, handing each block
// (interleaved frames of from.channels() channels) to `to`; false when `to` refused a block.
bool copyBlocks(SoundSource &from, qint64 limit,
                const std::function<bool(const float *frames, qint64 count)> &to);

// Opening a sound file: the source it is read from; std::nullopt when no file is at the path (a
// sentence with no recording yet, which is no failure); a failure, with the reason in Catalan,
// when a file is there but cannot be played.
template <class Source> using OpenedSound = Result<std::optional<std::unique_ptr<Source>>>;

// The opened source, or null where there is none to play (no file, or one that cannot be played),
// for a caller to whom both are an empty sound.
template <class Source> std::unique_ptr<Source> sourceOrNull(OpenedSound<Source> opened)
{
    return std::move(opened).value().value_or(nullptr);
}

// A sound file read in this process. Any file libsndfile knows; channels beyond kMaxChannels
// are mixed down to mono as they are read.
class SoundReader : public SoundSource
{
  public:
    ~SoundReader() override;
    SoundReader(const SoundReader &) = delete;
    SoundReader &operator=(const SoundReader &) = delete;

    // Reads only the header. Fails when the file is there but cannot be played (not a regular
    // file, not a sound, more than kMaxFileChannels channels or above kMaxSampleRate). Never
    // waits on a FIFO and never loops on a header whose chunks lie: every file operation counts
    // against a budget.
    static OpenedSound<SoundReader> open(const QString &path);

    int rate() const override { return m_rate; }
    int channels() const override { return m_channels; }
    int fileChannels() const override { return m_fileChannels; }
    qint64 frames() const override { return m_frames; }
    qint64 read(float *frames, qint64 maxFrames) override;
    bool seek(qint64 frame) override;

    struct Io;

  private:
    SoundReader() = default;
    std::unique_ptr<Io> m_io;
    ::sf_private_tag *m_file = nullptr;
    int m_rate = 0;
    int m_channels = 0;
    int m_fileChannels = 0;
    qint64 m_frames = -1;
    std::vector<float> m_buffer;
};

// A recording written to disk as it is made, as a 16-bit PCM mono WAV, into a temporary file
// with a short name beside its target (or, where that folder cannot be written, in the user's
// cache folder). Its header is brought up to date with every block and the data is flushed to
// disk about once a second, so a crash loses at most the last second. keepAs() turns it into
// the target without copying it where a rename can; destroying it without keeping removes it.
class TakeWriter
{
  public:
    ~TakeWriter();
    TakeWriter(const TakeWriter &) = delete;
    TakeWriter &operator=(const TakeWriter &) = delete;

    // Fails when no temporary file can be made anywhere. The take is written beside its
    // target, unless inCache (the target's folder is not the one it belongs in) or that folder
    // cannot be written.
    static Result<std::unique_ptr<TakeWriter>> create(const QString &target, int rate,
                                                      bool inCache = false);

    int rate() const { return m_rate; }
    qint64 frames() const { return m_frames; }
    QString path() const { return m_path; }
    // The temporary file is still where it was written, the very file: false once it was
    // removed or replaced, or its folder was (what is recorded then cannot be kept).
    bool intact() const;

    // Frames of `channels` interleaved floats, mixed down to mono. A disk that fills up moves
    // the take to the cache folder and goes on there; fails only when that fails too, with
    // the failing write's own reason.
    // A failed write ends the take's writing: later ones fail too, for a take with a gap in it
    // must never be kept.
    Outcome write(const float *frames, qint64 count, int channels);
    // The first write that failed; done while every block was written.
    const Outcome &writeFailure() const { return m_failure; }
    // Writes the final header and flushes; writing ends. The reason is the failing call's own.
    Outcome finish();
    // The level of every 10 ms written so far, for trimming the take without reading it again.
    const TakeLevels &levels() const { return m_levels; }
    // A file written in one go (not a recording) needs no flush every second: finish() flushes.
    void setFlushedAtFinish() { m_flushEachSecond = false; }
    // Replaces target with the finished take: a rename where possible, else a copy through a
    // temporary file beside it, else (the folder cannot be written but the file can) a write
    // in place. On failure the take is still held.
    Outcome keepAs(const QString &target);

    // Removes what earlier runs that ended without keeping or discarding their takes (a crash,
    // a power cut) left behind. Each running take holds a lock on its note, so takes of
    // programs still running, on this machine or another one sharing the home folder, are
    // left alone; so is any note whose lock cannot be tested.
    static void removeLeftovers();

  private:
    TakeWriter() = default;
    Outcome openAt(const QString &folder);
    bool put(const float *mono, qint64 count);
    bool moveToCache();
    void forget();

    int m_fd = -1;
    ::sf_private_tag *m_file = nullptr;
    QString m_path;
    QString m_note;
    int m_noteFd = -1; // holds the note's lock while the take lives
    int m_rate = 0;
    qint64 m_frames = 0;
    qint64 m_sinceSync = 0;
    // errno of the write that failed, kept for the reason.
    int m_writeErrno = 0;
    Outcome m_failure;
    bool m_flushEachSecond = true;
    TakeLevels m_levels;
    std::vector<float> m_mono;
};

// Reads a whole file into memory through SoundReader, stopping at the length bound;
// std::nullopt when no file is at the path, a failure as for SoundReader::open.
Result<std::optional<Sound>> loadSound(const QString &path);

// Writes the sound as a 16-bit PCM mono WAV (other channel counts are mixed down) at its
// rate. The file appears complete or not at all.
Outcome saveSound(const QString &path, const Sound &sound);

} // namespace pruvel
