// SPDX-License-Identifier: GPL-3.0-or-later
#include "levelmeterwidget.h"

#include "waveaudiodevice.h"

#include <QTimer>

#include <algorithm>
#include <vector>

namespace pruvel
{

namespace
{

// The bar's fill is painted in the palette's Highlight colour, so the palette is copied, changed
// and set back.
void setBarColour(QProgressBar *bar, QColor colour)
{
    QPalette p = bar->palette();
    p.setColor(QPalette::Highlight, colour);
    bar->setPalette(p);
}

} // namespace

LevelMeterWidget::LevelMeterWidget(WaveAudioDevice *device, QWidget *parent)
    : QProgressBar(parent), m_device(device)
{
    setAccessibleName("Nivell");
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
    setBarColour(this, QColor(0, 150, 60));
    setAccessibleDescription("Nivell del so");

    // Every block the device records passes the meter as it comes; played blocks wait until
    // the sound card has played them.
    device->setBlockObserver([this](const float *frames, qint64 count, int channels) {
        // The device's state is read for each block: recorded sound is shown at once at the
        // device's rate, and anything else waits in the queue until it is heard.
        if (m_device->state() == WaveAudioDevice::State::Recording)
            showLevel(frames, count, channels, m_device->rate());
        else
            queuePlayed(frames, count, channels);
    });
    m_meterTimer = new QTimer(this);
    // Every 40 ms, about 25 times a second, the queue is drained by as much as the device's
    // position says was heard.
    m_meterTimer->setInterval(40);
    connect(m_meterTimer, &QTimer::timeout, this, &LevelMeterWidget::showHeard);
    connect(device, &WaveAudioDevice::stateChanged, this, [this](WaveAudioDevice::State s) {
        if (s == WaveAudioDevice::State::Playing) {
            // Counting starts from where playing begins, so only frames heard from now on leave
            // the queue.
            m_meteredPosition = m_device->position();
            m_meterTimer->start();
        } else {
            m_meterTimer->stop();
            // Any state other than playing leaves queued sound that will never be heard, so it is
            // dropped.
            m_queuedSound.clear();
        }
        if (s != WaveAudioDevice::State::Playing && s != WaveAudioDevice::State::Recording) {
            m_level.reset();
            // With no frames, showLevel only shows the meter that was just reset.
            showLevel(nullptr, 0, 1, 1);
        }
    });
}

LevelMeterWidget::~LevelMeterWidget()
{
    // A device that outlives the meter must not call it.
    if (m_device)
        m_device->setBlockObserver({});
}

void LevelMeterWidget::queuePlayed(const float *frames, qint64 count, int channels)
{
    // showHeard divides the queue by m_queuedChannels, so samples kept under another channel count
    // are dropped.
    if (channels != m_queuedChannels)
        m_queuedSound.clear();
    m_queuedChannels = channels;
    m_queuedSound.insert(m_queuedSound.end(), frames, frames + count * channels);
    // Bounded: more than the card ever holds ahead is never shown anyway.
    const size_t most = size_t(10 * std::max(1, m_device->rate()) * channels);
    if (m_queuedSound.size() > most)
        m_queuedSound.erase(m_queuedSound.begin(),
                            m_queuedSound.begin() + qint64(m_queuedSound.size() - most));
}

void LevelMeterWidget::showHeard()
{
    if (!m_device)
        return;
    const qint64 position = m_device->position();
    const qint64 heard = position - m_meteredPosition;
    // Both counts are in frames. Heard is how far the position moved since the last tick.
    const qint64 queued = qint64(m_queuedSound.size()) / m_queuedChannels;
    m_meteredPosition = position;
    // For example, the position moves from 1000 to 1441, so 441 frames were heard. With only 300
    // queued, the queue no longer matches and is cleared.
    if (heard < 0 || heard > queued) {
        // A jump (back, step, prev): what was queued is not what plays now.
        m_queuedSound.clear();
        return;
    }
    const auto end = m_queuedSound.begin() + heard * m_queuedChannels;
    // The heard frames are copied out, because a deque's storage is not contiguous and showLevel
    // takes a plain pointer.
    const std::vector<float> block(m_queuedSound.begin(), end);
    m_queuedSound.erase(m_queuedSound.begin(), end);
    showLevel(block.data(), heard, m_queuedChannels, m_device->rate());
}

void LevelMeterWidget::showLevel(const float *frames, qint64 count, int channels, int rate)
{
    if (frames)
        m_level.add(frames, count, channels, rate);
    setValue(m_level.percent());
    const bool clipping = m_level.clipping();
    // The property holds the last clipping state, so colour and description change only when it
    // flips.
    if (clipping == (property("clipping").toBool()))
        return;
    setProperty("clipping", clipping);
    setBarColour(this, clipping ? QColor(220, 0, 0) : QColor(0, 150, 60));
    setAccessibleDescription(clipping ? "Nivell del so: massa fort, el so es talla"
                                      : "Nivell del so");
}

} // namespace pruvel
