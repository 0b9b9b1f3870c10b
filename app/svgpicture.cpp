// SPDX-License-Identifier: GPL-3.0-or-later
#include "svgpicture.h"

#include "programmodule.h"

namespace pruvel
{

std::unique_ptr<SvgPicture> loadSvgPicture(const QString &resource)
{
    // Looked up only at the first call; when the lookup gives null, every later call returns null
    // too.
    static const auto make = reinterpret_cast<NewSvgPicture>(
        programModuleSymbol(QStringLiteral("libpruvel-svg.so"),
                            QStringLiteral(PRUVEL_BUILD_SVG_MODULE), kNewSvgPicture));
    // The returned picture is owned by the pointer and deleted with it.
    return std::unique_ptr<SvgPicture>(make ? make(resource) : nullptr);
}

} // namespace pruvel
