#pragma once

#include "sound.h"
#include "soundio.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace pruvel
{

// A waveform-audio device: holds one sound file's sound, plays it and records over it.
// Sound moves in small blocks from a timer on the event loop, so no call waits for the sound.
class WaveAudioDevice : public QObject
{
    Q_OBJECT
  public:
    enum class State { Closed, Stopped, Playing, Paused, Recording };
    Q_ENUM(State)

    // How far back and step move, and how often the timer moves sound.
    static constexpr int kStepMilliseconds = 500;
    static constexpr int kPumpMilliseconds = 10;

    // Null output or input: nothing is ever heard or recorded.
    explicit WaveAudioDevice(std::unique_ptr<SoundOut> out, std::unique_ptr<SoundIn> in,
                             QObject *parent = nullptr);
    ~WaveAudioDevice() override;

    // How fast plays go, 1 for as recorded (see MMControl::setTempo).
    void setTempo(double tempo) { m_tempo = tempo; }
    double tempo() const { return m_tempo; }

    void setFileName(const QString &path) { m_fileName = path; }
    QString fileName() const { return m_fileName; }

    State state() const { return m_state; }
    bool isOpen() const { return m_state != State::Closed; }
    const Sound &sound() const { return m_sound; }
    qint64 length() const { return m_sound.frames(); }
    // The frame being heard while playing, otherwise where play starts.
    qint64 position() const;
    // A recording that is not in the file yet.
    bool hasUnsavedTake() const { return m_unsaved; }
    QString errorString() const { return m_error; }

    // One of close, open, prev, next, play, pause, stop, record, save, back, step, eject,
    // in any letter case. False when the command cannot be carried out, with the reason in
    // errorString().
    bool command(const QString &name);

    // Each returns false, with the reason in errorString(), when it cannot act. Playing or
    // recording without a sound card does nothing and is not a failure.
    bool close();
    bool open();
    bool play();
    bool pause();
    bool stop();
    bool record();
    bool save();
    bool seek(qint64 frame);
    bool stepBy(qint64 milliseconds);

    // Moves the next blocks of sound; the timer calls it, and tests call it to step time.
    void pump();

  signals:
    void stateChanged(pruvel::WaveAudioDevice::State state);
    // The held sound was replaced or grew.
    void soundChanged();

  private:
    bool fail(const QString &why);
    void setState(State state);
    bool startOutput();
    void feed();
    void drainInput();
    void finishRecording();

    std::unique_ptr<SoundOut> m_out;
    std::unique_ptr<SoundIn> m_in;
    QTimer m_pump;
    QString m_fileName;
    QString m_openedPath;
    QString m_error;
    State m_state = State::Closed;
    Sound m_sound;
    qint64 m_position = 0;
    qint64 m_fed = 0;
    bool m_unsaved = false;
    double m_tempo = 1.0;
};

} // namespace pruvel
