// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>
#include <QStringView>

namespace pruvel
{

// A picture drawn at build time: premultiplied ARGB pixels, one 32-bit word each, row after
// row, of size * scale device pixels.
struct PrerenderedPicture {
    const char16_t *resource;
    int width;
    int height;
    int scale;
    const quint32 *pixels;
};

// The drawing of `resource` at `size` (logical pixels) for a screen of `scale`, or null when
// none was made at build time: the caller then draws the picture itself.
const PrerenderedPicture *prerenderedPicture(QStringView resource, QSize size, qreal scale);

// Every picture made at build time.
extern const PrerenderedPicture kPrerenderedPictures[];
extern const int kPrerenderedPictureCount;

} // namespace pruvel
