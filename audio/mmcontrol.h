// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "soundio.h"
#include "waveaudiodevice.h"

#include <QString>
#include <QWidget>

#include <array>
#include <memory>

class QAbstractButton;

namespace pruvel
{

// The window's multimedia control: a waveform-audio device driven by string commands, with
// its own row of transport buttons for the teacher.
class MMControl : public QWidget
{
    Q_OBJECT
  public:
    // Null output or input means the sound card's.
    explicit MMControl(std::unique_ptr<SoundOut> out = nullptr,
                       std::unique_ptr<SoundIn> in = nullptr, QWidget *parent = nullptr);
    ~MMControl() override;

    // The device kind, notification, waiting and sharing are accepted as the window sets them
    // but change nothing: there is one kind of device, and play never waits, so the window's
    // own timer keeps running while sound plays.
    void setDeviceType(const QString &type);
    void setNotify(bool on);
    void setWait(bool on);
    void setShareable(bool on);

    void setFileName(const QString &path);
    QString fileName() const;

    // "close", "Open", "prev", "play", "Save" (letter case does not matter). A command that
    // cannot be carried out changes nothing and fails, with the reason in Catalan. "Save" with
    // nothing held and "Open" on a missing file are not failures; "close" never fails. The
    // transport buttons' commands ("next", "pause", "back", "step", "stop", "record", "eject") are
    // taken too.
    Outcome setCommand(const QString &command);

    // How fast the next plays go, 1 for as recorded; the pitch stays as recorded.
    void setTempo(double tempo);
    double tempo() const;

    WaveAudioDevice *device() const { return m_device; }

    QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void updateButtons();

    WaveAudioDevice *m_device;
    QString m_deviceType;
    std::array<QAbstractButton *, 9> m_buttons{};
};

} // namespace pruvel
