// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures.h"

#include "prerendered.h"
#include "svgpicture.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace pruvel
{

QPixmap prerenderedPixmap(const QString &resource, QSize size, qreal scale)
{
    const PrerenderedPicture *p = prerenderedPicture(resource, size, scale);
    if (!p)
        return {};
    // The table lives as long as the program: the image only points at it.
    QImage image(reinterpret_cast<const uchar *>(p->pixels), p->width * p->scale,
                 p->height * p->scale, p->width * p->scale * 4,
                 QImage::Format_ARGB32_Premultiplied);
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(p->scale);
    return pixmap;
}

QIcon svgIcon(const QString &resource, QSize size)
{
    QIcon icon;
    // Drawn at the screen's own scale, so that the picture stays sharp on scaled desktops. The
    // common scales were drawn at build time, the same way.
    const qreal scale = qMax<qreal>(1, qApp->devicePixelRatio());
    if (const QPixmap ready = prerenderedPixmap(resource, size, scale); !ready.isNull()) {
        icon.addPixmap(ready);
        return icon;
    }
    QPixmap pixmap(size * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    if (const std::unique_ptr<SvgPicture> picture = loadSvgPicture(resource)) {
        QPainter painter(&pixmap);
        picture->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    icon.addPixmap(pixmap);
    return icon;
}

} // namespace pruvel
