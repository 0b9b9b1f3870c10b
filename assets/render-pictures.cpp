// SPDX-License-Identifier: GPL-3.0-or-later
// Build-time tool: draws the pictures that the window shows in its first frame, at the two
// common screen scales, into a C++ source of pixel tables. The window then wraps a table in an
// image instead of parsing and drawing SVG (or decoding PNG, which first looks through every
// image plugin) before it can paint.
// Usage: pruvel-render-pictures OUT.cpp RESOURCE=FILE:WIDTHxHEIGHT ...
// An SVG is drawn exactly as the window draws it at run time (svgIcon in app/widgets.cpp); a
// PNG is taken as it is, at scale 1 only.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>

namespace
{

struct Rendering {
    QString resource;
    QSize size;
    int scale = 1;
    QImage image; // ARGB32 premultiplied, size * scale
};

bool render(const QString &resource, const QString &file, QSize size, QList<Rendering> &out)
{
    if (file.endsWith(QLatin1String(".png"))) {
        QImage image(file);
        if (image.isNull() || image.size() != size)
            return false;
        out.append({resource, size, 1, image.convertToFormat(QImage::Format_ARGB32_Premultiplied)});
        return true;
    }
    QSvgRenderer renderer(file);
    if (!renderer.isValid())
        return false;
    for (int scale : {1, 2}) {
        QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
        painter.end();
        out.append({resource, size, scale, image});
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: pruvel-render-pictures OUT.cpp RESOURCE=FILE:WxH ...\n");
        return 2;
    }
    QList<Rendering> renderings;
    for (const QString &arg : args.mid(2)) {
        const qsizetype eq = arg.indexOf(u'=');
        const qsizetype colon = arg.lastIndexOf(u':');
        const QStringList wh = arg.mid(colon + 1).split(u'x');
        if (eq < 0 || colon < eq || wh.size() != 2 ||
            !render(arg.left(eq), arg.mid(eq + 1, colon - eq - 1),
                    QSize(wh[0].toInt(), wh[1].toInt()), renderings)) {
            std::fprintf(stderr, "pruvel-render-pictures: cannot draw %s\n", qPrintable(arg));
            return 1;
        }
    }

    QFile file(args[1]);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QTextStream out(&file);
    out << "// Made by pruvel-render-pictures at build time; not to be edited.\n"
           "#include \"prerendered.h\"\n\nnamespace pruvel\n{\nnamespace\n{\n";
    // One table per scale, each picture's pixels after the other's: a screen of one scale
    // reads its own table alone, and the pages of the other are never loaded.
    QList<int> scales;
    for (const Rendering &r : renderings)
        if (!scales.contains(r.scale))
            scales.append(r.scale);
    QList<qsizetype> offsets(renderings.size());
    for (int scale : scales) {
        out << "const quint32 scale" << scale << "[] = {";
        qsizetype offset = 0;
        for (qsizetype i = 0; i < renderings.size(); ++i) {
            const QImage &image = renderings[i].image;
            if (renderings[i].scale != scale)
                continue;
            offsets[i] = offset;
            out << "\n    // " << renderings[i].resource << " at " << scale;
            for (int y = 0; y < image.height(); ++y) {
                const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    out << ((x % 8) ? " " : "\n    ") << "0x" << Qt::hex << line[x] << Qt::dec
                        << ",";
            }
            offset += qsizetype(image.width()) * image.height();
        }
        out << "\n};\n";
    }
    out << "} // namespace\n\nconst PrerenderedPicture kPrerenderedPictures[] = {\n";
    for (qsizetype i = 0; i < renderings.size(); ++i) {
        const Rendering &r = renderings[i];
        out << "    {u\"" << r.resource << "\", " << r.size.width() << ", " << r.size.height()
            << ", " << r.scale << ", scale" << r.scale << " + " << offsets[i] << "},\n";
    }
    out << "};\nconst int kPrerenderedPictureCount = " << renderings.size()
        << ";\n\n} // namespace pruvel\n";
    out.flush();
    return file.error() == QFile::NoError ? 0 : 1;
}
