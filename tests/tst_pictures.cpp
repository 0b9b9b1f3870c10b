// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures that were not drawn at build time come from the SVG module the program loads when
// it first needs one: they must be what Qt's SVG library draws, pixel for pixel, both alone
// and in a picture panel.
#include "picturebox.h"
#include "svgpicture.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QtTest>

namespace
{

QImage drawnBy(const std::function<void(QPainter &)> &draw, QSize size, const QColor &background,
               QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    QImage image(size, format);
    image.fill(background);
    QPainter painter(&image);
    draw(painter);
    return image;
}

// The largest difference of one colour channel between two images of the same size.
int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

} // namespace

class PicturesTest : public QObject
{
    Q_OBJECT

  private slots:
    void throughTheModule_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QSize>("size");
        QTest::newRow("feedback panel") << ":/pictures/feedback.svg" << QSize(695, 295);
        QTest::newRow("start arrow, odd size") << ":/pictures/arrow-right-red.svg" << QSize(37, 29);
        QTest::newRow("tortoise, large") << ":/pictures/tortoise.svg" << QSize(240, 180);
    }

    void throughTheModule()
    {
        QFETCH(QString, resource);
        QFETCH(QSize, size);
        const std::unique_ptr<pruvel::SvgPicture> picture = pruvel::loadSvgPicture(resource);
        QVERIFY(picture);
        QVERIFY(picture->isValid());
        const QRectF bounds(QPointF(0, 0), QSizeF(size));
        const QImage module =
            drawnBy([&](QPainter &p) { picture->render(&p, bounds); }, size, Qt::transparent);
        QSvgRenderer qt(resource);
        const QImage direct =
            drawnBy([&](QPainter &p) { qt.render(&p, bounds); }, size, Qt::transparent);
        QVERIFY(qAlpha(module.pixel(size.width() / 2, size.height() / 2)) > 0 ||
                module != QImage(size, module.format()));
        QCOMPARE(module, direct);
    }

    // The panel draws its picture over its own background. Drawn in a widget, the picture's
    // gradients blend a unit or two off here and there; a missing picture is far off.
    void inAPanel()
    {
        pruvel::PictureBox box;
        box.setPicture(":/pictures/fulltext.svg", QSize(400, 300));
        box.resize(400, 300);
        const QColor background = box.palette().color(QPalette::Window);
        QSvgRenderer qt(QStringLiteral(":/pictures/fulltext.svg"));
        const QImage shown = box.grab().toImage();
        const QImage expected = drawnBy([&](QPainter &p) { qt.render(&p, QRectF(0, 0, 400, 300)); },
                                        QSize(400, 300), background, shown.format());
        QCOMPARE(shown.size(), expected.size());
        QVERIFY(largestDifference(shown, expected) <= 2);
        QVERIFY(expected !=
                drawnBy([](QPainter &) {}, QSize(400, 300), background, shown.format()));
    }
};

QTEST_MAIN(PicturesTest)
#include "tst_pictures.moc"
