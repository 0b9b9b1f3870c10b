// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProxyStyle>

class QStyleOptionFrame;

namespace pruvel
{

// The application's style for the answer boxes, with each box's frame drawn once per size,
// state and colours and copied for the others. The style's frame is an antialiased rounded
// rectangle, and drawing it along the ten wide boxes costs more at start-up than everything
// else the boxes paint. Drawing outside a plain integral translation (a fractional scale, a
// rotation, some opacity) is left to the style itself, so what shows is the same pixels.
class BoxFrameStyle : public QProxyStyle
{
    Q_OBJECT
  public:
    // The one instance the boxes share, owned by the application; null when the application's
    // style cannot be made again by its name (the boxes then keep the application's own).
    static QStyle *shared();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;

  private:
    explicit BoxFrameStyle(QStyle *base);

    // The frame drawn by the style at the origin, with the transparency around it.
    QPixmap drawFrame(const QStyleOptionFrame &frame, const QPainter &like, const QWidget *widget,
                      qreal ratio) const;

    // How far from either end a frame of the style may differ from its middle.
    static constexpr int kEnd = 8;
    // Whether the style's frame is one column repeated between its ends.
    const bool m_uniformMiddle;
};

} // namespace pruvel
