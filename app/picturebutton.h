// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QPushButton>

namespace pruvel
{

// A push button that shows a picture, and a second picture while it is held down.
class PictureButton : public QPushButton
{
    Q_OBJECT
  public:
    explicit PictureButton(QWidget *parent = nullptr);
    void setPictures(const QString &normal, const QString &pressed, QSize size);

  private:
    void showPicture(bool down);
    QIcon m_normal;
    QIcon m_pressed;
};

} // namespace pruvel
