// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "levelmeter.h"

#include <QPointer>
#include <QProgressBar>

#include <deque>

class QTimer;

namespace pruvel
{

class WaveAudioDevice;

// A bar that shows the level of the sound a device records or plays, red while it clips.
// Recorded blocks show as they come; played ones wait until the device's position reaches
// them, since the sound card holds up to seconds of sound ahead of what is heard.
class LevelMeterWidget : public QProgressBar
{
    Q_OBJECT
  public:
    LevelMeterWidget(WaveAudioDevice *device, QWidget *parent);
    ~LevelMeterWidget() override;

  private:
    // Passes a block of sound being played or recorded to the meter; null shows the level
    // as it is.
    void showLevel(const float *frames, qint64 count, int channels, int rate);
    void queuePlayed(const float *frames, qint64 count, int channels);
    // The device's position moved on: the sound heard since leaves the queue for the meter.
    void showHeard();

    QPointer<WaveAudioDevice> m_device;
    LevelMeter m_level;
    // Sound handed to the sound card but not heard yet.
    std::deque<float> m_queuedSound;
    int m_queuedChannels = 1;
    qint64 m_meteredPosition = 0;
    QTimer *m_meterTimer = nullptr;
};

} // namespace pruvel
