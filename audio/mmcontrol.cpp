#include "mmcontrol.h"

#include "soundio.h"

namespace pruvel {

MMControl::MMControl(std::unique_ptr<SoundOut>, std::unique_ptr<SoundIn>, QWidget *parent)
    : QWidget(parent)
{
}

MMControl::~MMControl() = default;

void MMControl::setDeviceType(const QString &type)
{
    m_deviceType = type;
}

void MMControl::setNotify(bool) {}
void MMControl::setWait(bool) {}
void MMControl::setShareable(bool) {}

void MMControl::setFileName(const QString &path)
{
    m_fileName = path;
}

QString MMControl::fileName() const
{
    return m_fileName;
}

bool MMControl::setCommand(const QString &)
{
    return true;
}

QString MMControl::errorString() const
{
    return {};
}

} // namespace pruvel
