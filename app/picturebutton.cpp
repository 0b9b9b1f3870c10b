// SPDX-License-Identifier: GPL-3.0-or-later
#include "picturebutton.h"

#include "pictures.h"

namespace pruvel
{

// Swaps the icon on pressed and released, so that the second picture shows only while the button
// is held.
PictureButton::PictureButton(QWidget *parent) : QPushButton(parent)
{
    connect(this, &QPushButton::pressed, this, [this] { showPicture(true); });
    connect(this, &QPushButton::released, this, [this] { showPicture(false); });
}

void PictureButton::setPictures(const QString &normal, const QString &pressed, QSize size)
{
    m_normal = svgIcon(normal, size);
    // An empty pressed name reuses the normal icon, so holding the button changes nothing.
    m_pressed = pressed.isEmpty() ? m_normal : svgIcon(pressed, size);
    setIconSize(size);
    showPicture(false);
}

void PictureButton::showPicture(bool down)
{
    setIcon(down ? m_pressed : m_normal);
}

} // namespace pruvel
