// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "keeptake.h"
#include "soundfile.h"
#include "soundio.h"
#include "tempostretch.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace pruvel
{

class SoundDecoder;

// A waveform-audio device: holds one sound file's sound, plays it and records over it. The
// sound stays on disk: playing reads the file block by block as the sound card asks for it,
// and recording writes each block to a temporary file beside its target as it comes, so
// memory stays flat whatever the length. Nothing polls: the streams wake the device.
class WaveAudioDevice : public QObject
{
    Q_OBJECT
  public:
    enum class State { Closed, Stopped, Playing, Paused, Recording };
    Q_ENUM(State)

    // How far back and step move.
    static constexpr int kStepMilliseconds = 500;

    // Null output or input: nothing is ever heard or recorded.
    explicit WaveAudioDevice(std::unique_ptr<SoundOut> out, std::unique_ptr<SoundIn> in,
                             QObject *parent = nullptr);
    ~WaveAudioDevice() override;

    // How fast plays go, 1 for as recorded (see MMControl::setTempo).
    void setTempo(double tempo) { m_tempo = tempo; }
    double tempo() const { return m_tempo; }

    // The decoder process sound files are opened in; by default the program's one.
    void setDecoder(SoundDecoder *decoder) { m_decoder = decoder; }

    void setFileName(const QString &path) { m_fileName = path; }
    QString fileName() const { return m_fileName; }

    State state() const { return m_state; }
    // An open whose file's header has not come yet: the sound is empty until it does, and a
    // play asked meanwhile starts then.
    bool opening() const { return m_opening; }
    bool isOpen() const { return m_state != State::Closed; }
    // The held sound: its length in frames, rate and channels as played.
    qint64 length() const { return m_length; }
    int rate() const { return m_rate; }
    int channels() const { return m_channels; }
    // The frame being heard while playing, otherwise where play starts.
    qint64 position() const;
    // A recording that is not in the file yet.
    bool hasUnsavedTake() const { return m_take != nullptr; }
    // Where the unkept take is being written.
    QString takePath() const { return m_take ? m_take->path() : QString(); }
    // An unkept take whose temporary file vanished (removed, or its folder was): nothing of it
    // can be kept any more.
    bool takeLost() const { return m_take && !m_take->intact(); }
    // Takes are written in the cache folder rather than beside the file name, for a name that
    // does not lie in the folder where its recordings belong.
    void setTakesInCache(bool inCache) { m_takesInCache = inCache; }
    // Why the file the last open named could not be read: it was opened as an empty sound, to
    // record over. Done when it was read, or when there is no file there yet.
    const Outcome &readFailure() const { return m_readFailure; }

    // Called with every block of sound as it is played or recorded (interleaved frames of
    // channels() channels), for anything that shows or measures the sound.
    using BlockObserver = std::function<void(const float *frames, qint64 count, int channels)>;
    void setBlockObserver(BlockObserver observer) { m_observer = std::move(observer); }

    // One of close, open, prev, next, play, pause, stop, record, save, back, step, eject,
    // in any letter case. A command that cannot be carried out fails with the reason, in Catalan.
    Outcome command(const QString &name);

    // Each fails, with the reason in Catalan, when it cannot act. Playing or recording without
    // a sound card does nothing and is not a failure. A file that is missing or cannot be read
    // at all opens as an empty sound, to record over (see readFailure()).
    Outcome close();
    Outcome open();
    Outcome play();
    Outcome pause();
    Outcome stop();
    Outcome record();
    Outcome save();
    // Save for a recorded take: trimmed and levelled on the way (see keepLevelled) in a worker
    // thread. Returns at once; takeSaved() tells the end. Meanwhile saving() holds: the held
    // take still plays, but a new recording and another save are refused. Without a take to
    // keep it is save(), and no takeSaved() follows.
    Outcome saveLevelled();
    bool saving() const { return m_saving != nullptr; }
    // Waits for a save under way to end and tells it (takeSaved()) at once: for a caller whose
    // event loop was ended before it could hear of it.
    void finishSaving();
    Outcome seek(qint64 frame);
    Outcome stepBy(qint64 milliseconds);
    // Makes the sound in `path` (a synthetic voice's, say) an unkept take for the file name,
    // as if it had just been recorded: written where a recording goes, played from there, and
    // kept by save() like any take. The copy is made in a worker thread, as saveLevelled()
    // does: this returns at once, saving() holds meanwhile, and soundTaken() tells the end. It
    // fails there when it is no sound that can be played, or the file name changed meanwhile;
    // what was held stays then.
    Outcome takeSound(const QString &path);

    // Connects to the sound server in the background; the control calls it once its window
    // has been painted, so start-up never pays for it.
    void prepare();

    // Moves the next blocks of sound; the streams' wake-ups call it, and tests call it to step
    // time.
    void pump();

  signals:
    void stateChanged(pruvel::WaveAudioDevice::State state);
    // The held sound was replaced or grew.
    void soundChanged();
    // A saveLevelled() ended, kept as `target` or not (with the reason in `result.outcome`). A
    // take kept while still held is then played from its target.
    void takeSaved(const QString &target, const pruvel::KeptTake &result);
    // A takeSound() ended: the sound in `path` is the unkept take, or not (why in `outcome`).
    void soundTaken(const QString &path, const pruvel::Outcome &outcome);
    // saving() began or ended.
    void savingChanged(bool saving);

  private:
    void setState(State state);
    void wake();
    bool startOutput();
    void feed();
    // feed() for a play at another tempo than 1: the sound goes through m_stretch.
    void feedStretched();
    // Every stretched frame has been handed to the output (always true at tempo 1).
    bool stretchDrained() const;
    // Reads up to n frames at m_fed into m_block; a short read ends the sound there.
    qint64 readBlock(qint64 n);
    bool drainInput();
    void finishRecording();
    void setSound(std::unique_ptr<SoundSource> reader);
    struct SaveJob;
    // Runs work in a worker thread; savedLevelled() ends the job on this one.
    void startWorker(const std::shared_ptr<SaveJob> &job, std::function<void(SaveJob &)> work);
    void savedLevelled(const std::shared_ptr<SaveJob> &job);
    void tookSound(SaveJob &job);
    SoundDecoder &decoder() const;
    // An open still waiting for its answer takes it if it has come.
    void pollOpen();
    void finishOpen(OpenedSound<SoundSource> opened);
    // The open under way, if any, is not wanted any more.
    void stopOpening();

    std::unique_ptr<SoundOut> m_out;
    std::unique_ptr<SoundIn> m_in;
    QString m_fileName;
    QString m_openedPath;
    Outcome m_readFailure;
    State m_state = State::Closed;
    SoundDecoder *m_decoder = nullptr;
    std::unique_ptr<SoundSource> m_reader;
    // Shared with a save in progress, which needs the take's file until it ends.
    std::shared_ptr<TakeWriter> m_take;
    std::shared_ptr<SaveJob> m_saving;
    qint64 m_length = 0;
    // Until the end of a file of unknown length is reached.
    bool m_lengthKnown = true;
    int m_rate = kRecordRate;
    int m_channels = kRecordChannels;
    qint64 m_position = 0;
    qint64 m_fed = 0;
    std::vector<float> m_block;
    BlockObserver m_observer;
    std::shared_ptr<std::atomic<bool>> m_wakePosted;
    double m_tempo = 1.0;
    bool m_opening = false;
    bool m_playWhenOpened = false;
    QTimer *m_openPoll = nullptr;
    bool m_takesInCache = false;
    // A play at another tempo: m_fed counts the frames read into the stretch.
    TempoStretch m_stretch;
    bool m_stretching = false;
    bool m_stretchFinished = false;
    std::vector<float> m_stretched; // taken from the stretch, not yet written
    qint64 m_startFrame = 0;        // where the stretched play started
    qint64 m_written = 0;           // stretched frames written since
};

} // namespace pruvel

Q_DECLARE_METATYPE(pruvel::Outcome)
