// SPDX-License-Identifier: GPL-3.0-or-later
#include "prerendered.h"

namespace pruvel
{

// Linear search where the first exact match wins; scale is compared exactly, so a fractional scale
// such as 1.5 never matches and gives null.
const PrerenderedPicture *prerenderedPicture(QStringView resource, QSize size, qreal scale)
{
    for (int i = 0; i < kPrerenderedPictureCount; ++i) {
        const PrerenderedPicture &p = kPrerenderedPictures[i];
        if (p.scale == scale && p.width == size.width() && p.height == size.height() &&
            resource == QStringView(p.resource))
            return &p;
    }
    return nullptr;
}

} // namespace pruvel
