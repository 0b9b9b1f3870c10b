#pragma once

#include "soundio.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace pruvel {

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

    void setDeviceType(const QString &type);
    void setNotify(bool on);
    void setWait(bool on);
    void setShareable(bool on);

    void setFileName(const QString &path);
    QString fileName() const;

    // "close", "Open", "prev", "play", "Save" (letter case does not matter). A command that
    // cannot be carried out changes nothing and returns false, with the reason in
    // errorString(). "Save" with nothing held and "Open" on a missing file are not failures.
    bool setCommand(const QString &command);
    QString errorString() const;

private:
    QString m_deviceType;
    QString m_fileName;
};

} // namespace pruvel
