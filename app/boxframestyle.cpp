// SPDX-License-Identifier: GPL-3.0-or-later
#include "boxframestyle.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>

namespace pruvel
{

namespace
{

bool integral(qreal v)
{
    return std::abs(v - std::round(v)) < 1e-9;
}

// Where a copy lands on exactly the pixels the style would have drawn: the painter only moves
// by whole device pixels and scales by the device's own ratio, draws opaque and over.
bool copyable(const QStyleOptionFrame &frame, const QPainter &painter)
{
    const qreal ratio = painter.device()->devicePixelRatio();
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxScale || t.m11() != ratio || t.m22() != ratio)
        return false;
    const QPointF corner = t.map(QPointF(frame.rect.topLeft()));
    return painter.opacity() == 1.0 &&
           painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
           integral(corner.x()) && integral(corner.y()) && integral(frame.rect.width() * ratio) &&
           integral(frame.rect.height() * ratio) && !frame.rect.isEmpty();
}

// Everything of the option the style may draw from; empty when a colour is not a plain one
// (a gradient or a texture depends on where it is drawn).
QString frameKey(const QStyleOptionFrame &frame, qreal ratio)
{
    QString key = QStringLiteral("pruvel-box-frame %1x%2@%3 %4 %5 %6 %7 %8 %9")
                      .arg(frame.rect.width())
                      .arg(frame.rect.height())
                      .arg(ratio)
                      .arg(int(frame.state))
                      .arg(frame.lineWidth)
                      .arg(frame.midLineWidth)
                      .arg(int(frame.features))
                      .arg(int(frame.frameShape))
                      .arg(int(frame.direction));
    const QPalette::ColorGroup group = frame.palette.currentColorGroup();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const QBrush &brush = frame.palette.brush(group, QPalette::ColorRole(role));
        if (brush.style() != Qt::SolidPattern && brush.style() != Qt::NoBrush)
            return {};
        key += QLatin1Char(' ') + QString::number(brush.color().rgba(), 16);
    }
    return key;
}

} // namespace

QPixmap BoxFrameStyle::drawFrame(const QStyleOptionFrame &frame, const QPainter &like,
                                 const QWidget *widget, qreal ratio) const
{
    const QSize size = frame.rect.size();
    // Fusion's frame is the same all along a box but for its rounded ends: a short one is
    // drawn and its middle column repeated, which gives the same pixels as the whole length.
    const bool sliced = m_uniformMiddle && integral(ratio) && size.width() > 2 * kEnd + 1;
    QStyleOptionFrame atOrigin = frame;
    atOrigin.rect = QRect(QPoint(0, 0), sliced ? QSize(2 * kEnd + 1, size.height()) : size);
    QImage drawn(atOrigin.rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    drawn.setDevicePixelRatio(ratio);
    drawn.fill(Qt::transparent);
    QPainter p(&drawn);
    p.setRenderHints(like.renderHints());
    QProxyStyle::drawPrimitive(PE_PanelLineEdit, &atOrigin, &p, widget);
    p.end();
    if (!sliced)
        return QPixmap::fromImage(std::move(drawn));
    // Pixels copied as they are: the ends, and the middle column (ratio pixels wide) over and
    // over between them.
    const int end = int(std::lround(kEnd * ratio));
    const int column = int(std::lround(ratio));
    QImage whole(size * ratio, QImage::Format_ARGB32_Premultiplied);
    whole.setDevicePixelRatio(ratio);
    const int width = whole.width();
    for (int y = 0; y < whole.height(); ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(drawn.constScanLine(y));
        auto *to = reinterpret_cast<QRgb *>(whole.scanLine(y));
        std::copy(from, from + end, to);
        for (int x = end; x < width - end; ++x)
            to[x] = from[end + (x - end) % column];
        std::copy(from + end + column, from + 2 * end + column, to + width - end);
    }
    return QPixmap::fromImage(std::move(whole));
}

BoxFrameStyle::BoxFrameStyle(QStyle *base)
    : QProxyStyle(base),
      m_uniformMiddle(base->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0)
{
}

QStyle *BoxFrameStyle::shared()
{
    static QPointer<QStyle> style;
    if (!style) {
        QStyle *base = QStyleFactory::create(QApplication::style()->name());
        if (!base)
            return nullptr;
        style = new BoxFrameStyle(base);
        style->setParent(qApp);
    }
    return style;
}

void BoxFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                  QPainter *painter, const QWidget *widget) const
{
    const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
    if (element != PE_PanelLineEdit || !frame || !copyable(*frame, *painter)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const qreal ratio = painter->device()->devicePixelRatio();
    const QString key = frameKey(*frame, ratio);
    if (key.isEmpty()) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    QPixmap drawn;
    if (!QPixmapCache::find(key, &drawn)) {
        drawn = drawFrame(*frame, *painter, widget, ratio);
        QPixmapCache::insert(key, drawn);
    }
    painter->drawPixmap(frame->rect.topLeft(), drawn);
}

} // namespace pruvel
