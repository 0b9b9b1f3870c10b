// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRectF>
#include <QString>

#include <memory>

class QPainter;

namespace pruvel
{

// An SVG picture, drawn by Qt's SVG module, which lives in a module of the program's own
// (libpruvel-svg.so) loaded at the first picture that was not drawn at build time: linked into
// the program, Qt's SVG library would be loaded at every start, before the first paint, though
// the first frame's pictures are ready-made.
class SvgPicture
{
  public:
    virtual ~SvgPicture() = default;
    virtual bool isValid() const = 0;
    virtual void render(QPainter *painter, const QRectF &bounds) = 0;
};

// The picture in this file or resource; null when the module cannot be loaded.
std::unique_ptr<SvgPicture> loadSvgPicture(const QString &resource);

// The module's one entry point, looked up by this name: a new picture the caller owns.
using NewSvgPicture = SvgPicture *(*)(const QString &resource);
inline constexpr char kNewSvgPicture[] = "pruvel_new_svg_picture";

} // namespace pruvel
