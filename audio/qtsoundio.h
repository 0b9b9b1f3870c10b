#pragma once

#include "soundio.h"

#include <QAudioFormat>
#include <QString>

#include <memory>
#include <vector>

class QAudioSink;
class QAudioSource;
class QIODevice;

namespace pruvel
{

// Whether a PulseAudio server answers at the addresses libpulse would try. Qt's sound
// backend gives up for the life of the program if its first connection attempt finds no
// server, so it is not touched before one is there.
bool soundServerReachable();

// The sound card's output through Qt Multimedia. The device is looked up at every start, so
// a server or card that appears later is used without restarting.
class QtSoundOut : public SoundOut
{
  public:
    QtSoundOut();
    ~QtSoundOut() override;

    bool start(int rate, int channels) override;
    qint64 framesFree() override;
    qint64 write(const float *frames, qint64 count) override;
    qint64 framesPending() override;
    void finish() override;
    void stop() override;

  private:
    std::unique_ptr<QAudioSink> m_sink;
    QIODevice *m_io = nullptr;
    QAudioFormat m_format;
    int m_channels = 0;
    qint64 m_written = 0;
    std::vector<char> m_bytes;
};

// The default microphone through Qt Multimedia, looked up at every start.
class QtSoundIn : public SoundIn
{
  public:
    QtSoundIn();
    ~QtSoundIn() override;

    bool start(int rate, int channels) override;
    int rate() const override { return m_format.sampleRate(); }
    int channels() const override { return m_channels; }
    qint64 read(float *frames, qint64 maxFrames) override;
    void stop() override;

  private:
    std::unique_ptr<QAudioSource> m_source;
    QIODevice *m_io = nullptr;
    QAudioFormat m_format;
    int m_channels = 0;
    std::vector<char> m_bytes;
};

} // namespace pruvel
