// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>
#include <QSize>
#include <QString>

#include <memory>

namespace pruvel
{

class SvgPicture;

// A panel that draws a picture at its top-left corner, unscaled, inside an optional border,
// and holds other controls placed relative to the inside of that border.
class PictureBox : public QFrame
{
    Q_OBJECT
  public:
    enum class Border { None, Single };

    explicit PictureBox(QWidget *parent = nullptr);
    ~PictureBox() override;

    void setPicture(const QString &resource, QSize size);
    void setBorder(Border border);
    Border border() const { return m_border; }
    // Where the inside of the border starts, for placing children.
    int inset() const { return frameWidth(); }

  signals:
    // A click on the box's own background, not on a control inside it.
    void clicked();
    void mouseMoved();

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

  private:
    bool m_pressedOnBackground = false;
    QString m_resource;
    std::unique_ptr<SvgPicture> m_picture;
    QSize m_pictureSize;
    Border m_border = Border::None;
};

} // namespace pruvel
