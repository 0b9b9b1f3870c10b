// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace pruvel
{

// An icon drawn from a vector picture at the given logical size.
QIcon svgIcon(const QString &resource, QSize size);
// The picture drawn at build time for this resource, size and screen scale; null when there is
// none.
QPixmap prerenderedPixmap(const QString &resource, QSize size, qreal scale);

} // namespace pruvel
