#include <QtTest>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>

// The window draws these pictures by resource name at their natural pixel size and lays
// labels over some of them, so their sizes and plain areas are part of the layout.
class TestAssets : public QObject
{
    Q_OBJECT

private:
    static QImage render(const QString &path)
    {
        QSvgRenderer renderer(path);
        QImage image(renderer.defaultSize(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        return image;
    }

    // The first pixel inside `area` (minus `skip`) that is not opaque white, or (-1, -1).
    static QPoint firstNonWhite(const QImage &image, const QRect &area, const QRect &skip = {})
    {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (!skip.contains(x, y) && image.pixel(x, y) != qRgba(255, 255, 255, 255))
                    return {x, y};
        return {-1, -1};
    }

private slots:
    void pictures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::newRow("sound") << ":/pictures/sound.svg" << QSize(18, 18);
        QTest::newRow("arrow-right-red") << ":/pictures/arrow-right-red.svg" << QSize(29, 33);
        QTest::newRow("arrow-right-blue") << ":/pictures/arrow-right-blue.svg" << QSize(28, 32);
        QTest::newRow("arrow-left-blue") << ":/pictures/arrow-left-blue.svg" << QSize(28, 32);
        QTest::newRow("arrow-left-red") << ":/pictures/arrow-left-red.svg" << QSize(29, 33);
        QTest::newRow("comencar") << ":/pictures/comencar.svg" << QSize(130, 38);
        QTest::newRow("feedback") << ":/pictures/feedback.svg" << QSize(695, 295);
        QTest::newRow("fulltext") << ":/pictures/fulltext.svg" << QSize(400, 300);
        QTest::newRow("icon") << ":/icons/pruvel.svg" << QSize(256, 256);
    }

    void pictures()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QSvgRenderer renderer(path);
        QVERIFY2(renderer.isValid(), qPrintable(path));
        QCOMPARE(renderer.defaultSize(), size);
        QCOMPARE(renderer.viewBoxF(), QRectF(QPointF(0, 0), size));

        // A real drawing, not a flat placeholder.
        const QImage image = render(path);
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                colours.insert(image.pixel(x, y));
        QVERIFY2(colours.size() >= 8, qPrintable(QString::number(colours.size())));
    }

    void labelAreasStayPlain_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QRect>("label");
        QTest::addColumn<QRect>("decoration");
        // The feedback sentence sits inside the speech bubble, with room to spare around it.
        QTest::newRow("feedback bubble") << ":/pictures/feedback.svg"
                                         << QRect(QPoint(408, 154), QPoint(657, 249)).adjusted(-8, -8, 8, 8)
                                         << QRect();
        // The full text covers the sheet; only the small stack of books may show through.
        QTest::newRow("full text sheet") << ":/pictures/fulltext.svg"
                                         << QRect(QPoint(34, 6), QPoint(387, 285))
                                         << QRect(QPoint(310, 235), QPoint(399, 299));
    }

    void labelAreasStayPlain()
    {
        QFETCH(QString, path);
        QFETCH(QRect, label);
        QFETCH(QRect, decoration);
        const QPoint spot = firstNonWhite(render(path), label, decoration);
        QVERIFY2(spot == QPoint(-1, -1),
                 qPrintable(QStringLiteral("not white at %1,%2").arg(spot.x()).arg(spot.y())));
    }

    void iconRenderings_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {16, 32, 48, 64, 128, 256})
            QTest::addRow("%d px", size) << size;
    }

    void iconRenderings()
    {
        QFETCH(int, size);
        const QImage icon(QStringLiteral(":/icons/pruvel-%1.png").arg(size));
        QCOMPARE(icon.size(), QSize(size, size));
        QVERIFY(icon.hasAlphaChannel());
        // The sheet fills the middle; the corners stay transparent.
        QCOMPARE(qAlpha(icon.pixel(size / 2, size / 2)), 255);
        QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
    }

    void desktopFilesValidate_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        const QString dir = QStringLiteral(PRUVEL_ASSETS_DIR "/");
        QTest::newRow("desktop entry") << "desktop-file-validate"
                                       << QStringList{dir + "cat.pruvel.Pruvel.desktop"};
        QTest::newRow("metainfo") << "appstreamcli"
                                  << QStringList{"validate", "--no-net", "--explain",
                                                 dir + "cat.pruvel.Pruvel.metainfo.xml"};
    }

    void desktopFilesValidate()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QProcess validator;
        validator.setProcessChannelMode(QProcess::MergedChannels);
        validator.start(program, arguments);
        QVERIFY2(validator.waitForFinished(60000),
                 qPrintable(program + ": " + validator.errorString()));
        const QByteArray output = validator.readAll();
        QVERIFY2(validator.exitStatus() == QProcess::NormalExit && validator.exitCode() == 0,
                 output.constData());
        // desktop-file-validate reports hints with a zero exit code; treat them as failures too.
        QVERIFY2(!output.contains("error:") && !output.contains("warning:"), output.constData());
    }
};

QTEST_MAIN(TestAssets)
#include "tst_assets.moc"
