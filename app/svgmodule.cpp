// SPDX-License-Identifier: GPL-3.0-or-later
// The module that holds Qt's SVG library (svgpicture.h).
#include "svgpicture.h"

#include <QSvgRenderer>

namespace
{

// Parses the resource once, when it is made; isValid reports whether that parse succeeded, and
// render draws it scaled into the bounds.
class Picture final : public pruvel::SvgPicture
{
  public:
    explicit Picture(const QString &resource) : m_renderer(resource) {}
    bool isValid() const override { return m_renderer.isValid(); }
    void render(QPainter *painter, const QRectF &bounds) override
    {
        m_renderer.render(painter, bounds);
    }

  private:
    QSvgRenderer m_renderer;
};

} // namespace

// C linkage keeps the exported name equal to kNewSvgPicture so it can be looked up; the caller
// owns the new picture.
extern "C" Q_DECL_EXPORT pruvel::SvgPicture *pruvel_new_svg_picture(const QString &resource)
{
    return new Picture(resource);
}
