// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercisefile.h"
#include "package.h"
#include "prerendered.h"
#include "soundname.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QSvgRenderer>
#include <QtEndian>
#include <QtTest>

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
        QTest::newRow("tortoise") << ":/pictures/tortoise.svg" << QSize(24, 18);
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
        QTest::newRow("feedback bubble")
            << ":/pictures/feedback.svg"
            << QRect(QPoint(408, 154), QPoint(657, 249)).adjusted(-8, -8, 8, 8) << QRect();
        // The full text covers the sheet; only the small stack of books may show through.
        QTest::newRow("full text sheet")
            << ":/pictures/fulltext.svg" << QRect(QPoint(34, 6), QPoint(387, 285))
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

    // The first frame's pictures are drawn at build time; each must be, pixel for pixel, what
    // drawing its resource at run time gives, so that the window looks the same either way.
    void prerenderedPictures_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < pruvel::kPrerenderedPictureCount; ++i) {
            const pruvel::PrerenderedPicture &p = pruvel::kPrerenderedPictures[i];
            QTest::addRow("%s %dx%d @%d", qPrintable(QString::fromUtf16(p.resource)), p.width,
                          p.height, p.scale)
                << i;
        }
    }

    void prerenderedPictures()
    {
        QFETCH(int, index);
        const pruvel::PrerenderedPicture &p = pruvel::kPrerenderedPictures[index];
        const QString resource = QString::fromUtf16(p.resource);
        const QSize size(p.width, p.height);
        QCOMPARE(pruvel::prerenderedPicture(resource, size, p.scale), &p);
        const QImage table(reinterpret_cast<const uchar *>(p.pixels), p.width * p.scale,
                           p.height * p.scale, p.width * p.scale * 4,
                           QImage::Format_ARGB32_Premultiplied);
        QImage drawn;
        if (resource.endsWith(QLatin1String(".png"))) {
            drawn = QImage(resource);
        } else {
            QPixmap pixmap(size * p.scale);
            pixmap.setDevicePixelRatio(p.scale);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            QSvgRenderer(resource).render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
            painter.end();
            drawn = pixmap.toImage();
        }
        drawn = drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        drawn.setDevicePixelRatio(1);
        QCOMPARE(drawn.size(), table.size());
        QVERIFY(qAlpha(table.pixel(table.width() / 2, table.height() / 2)) > 0);
        QCOMPARE(drawn, table);
        // Other scales and sizes are drawn at run time.
        QCOMPARE(pruvel::prerenderedPicture(resource, size, 1.5), nullptr);
        QCOMPARE(pruvel::prerenderedPicture(resource, size + QSize(1, 0), p.scale), nullptr);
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
        QTest::newRow("desktop entry")
            << "desktop-file-validate" << QStringList{dir + "cat.pruvel.Pruvel.desktop"};
        QTest::newRow("metainfo") << "appstreamcli"
                                  << QStringList{"validate", "--pedantic", "--no-net", "--explain",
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
        // appstreamcli: errors, warnings and infos fail; a pedantic note (the capital letter
        // of the reverse-DNS id, as the desktop file's name has it) does not.
        for (const QByteArray &line : output.split('\n'))
            QVERIFY2(!line.startsWith("E:") && !line.startsWith("W:") && !line.startsWith("I:"),
                     output.constData());
    }

    // The shared MIME database, built from our file alone, maps *.pvl and *.pvz to our types
    // with our icon, and knows a package by its content too; the desktop entry and the
    // metainfo name the same types.
    void exerciseFileType()
    {
        const QString dir = QStringLiteral(PRUVEL_ASSETS_DIR "/");
        QTemporaryDir data;
        const QDir db(data.filePath("mime"));
        QVERIFY(db.mkpath("packages"));
        QVERIFY(QFile::copy(dir + "cat.pruvel.Pruvel.mime.xml", db.filePath("packages/x.xml")));
        QProcess update;
        update.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", data.path()); // else it warns that nobody reads the folder
        update.setProcessEnvironment(env);
        update.start("update-mime-database", {db.path()});
        QVERIFY(update.waitForFinished(60000));
        const QByteArray output = update.readAll();
        QVERIFY2(update.exitCode() == 0 && output.trimmed().isEmpty(), output.constData());
        const auto read = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QString type = "application/x-pruvel-exercise";
        const QString package = "application/x-pruvel-package";
        QVERIFY(read(db.filePath("globs2")).contains(":" + type.toUtf8() + ":*.pvl\n"));
        QVERIFY(read(db.filePath("globs2")).contains(":" + package.toUtf8() + ":*.pvz\n"));
        QCOMPARE(read(db.filePath("icons")), type.toUtf8() + ":cat.pruvel.Pruvel\n" +
                                                 package.toUtf8() + ":cat.pruvel.Pruvel\n");
        QVERIFY(
            read(db.filePath(type + ".xml")).contains("<comment>Exercici del Pruvel</comment>"));
        QVERIFY(
            read(db.filePath(package + ".xml")).contains("<comment>Paquet del Pruvel</comment>"));
        QVERIFY(read(db.filePath("magic")).contains("[60:" + package.toUtf8() + "]"));
        QVERIFY(read(db.filePath("subclasses")).contains(package.toUtf8() + " application/zip"));

        const QByteArray desktop = read(dir + "cat.pruvel.Pruvel.desktop");
        QVERIFY(desktop.contains("\nMimeType=" + type.toUtf8() + ";" + package.toUtf8() + ";\n"));
        QVERIFY(desktop.contains("\nExec=pruvel %f\n"));
        for (const QString &t : {type, package})
            QVERIFY(read(dir + "cat.pruvel.Pruvel.metainfo.xml")
                        .contains("<mediatype>" + t.toUtf8() + "</mediatype>"));
    }

    // The sample exercise: an exercise file as the program writes one, and beside it one
    // levelled 16-bit mono recording per sentence, named as the program looks for it.
    void sampleExercise()
    {
        const QString path = QStringLiteral(PRUVEL_ASSETS_DIR "/exemples/escola.pvl");
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QCOMPARE(bytes.count("\r\n"), 11);
        QVERIFY(bytes.endsWith("\r\n"));
        QCOMPARE(bytes.count('\r'), 11);
        QCOMPARE(bytes.count('\n'), 11);
        for (const char c : {'\xe0', '\xed', '\'', '\xb7'}) // à, í, apostrophe, l·l
            QVERIFY2(bytes.contains(c), qPrintable(QString::number(uchar(c), 16)));

        const pruvel::ExerciseRead read = pruvel::readExercise(path);
        QCOMPARE(read.linesRead, 11);
        QCOMPARE(read.lines[0], QString::fromUtf8("Un dia al col·legi"));
        QSet<QString> recordings;
        for (int n = 1; n <= pruvel::kSentences; ++n) {
            const QString wav = pruvel::sentenceSoundPath(path, n);
            QCOMPARE(QFile::exists(wav), !read.lines[n].isEmpty());
            if (read.lines[n].isEmpty())
                continue;
            QVERIFY2(n <= 6, "sentences fill the first positions");
            recordings << QFileInfo(wav).fileName();
            checkRecording(wav);
        }
        QCOMPARE(recordings.size(), 6);
        const QStringList present = QDir(QFileInfo(path).path()).entryList({"*.wav"}, QDir::Files);
        QCOMPARE(QSet<QString>(present.begin(), present.end()), recordings);
    }

    // The sample as a package, built from the same files: it opens to them byte for byte, and
    // its first entry is the exercise, whose name the MIME type's magic looks for.
    void samplePackage()
    {
        const QString sample = QStringLiteral(PRUVEL_ASSETS_DIR "/exemples/escola.pvl");
        const QString package = QStringLiteral(PRUVEL_SAMPLE_PACKAGE);
        QFile f(package);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray head = f.read(64);
        QVERIFY(head.startsWith("PK\x03\x04"));
        QCOMPARE(head.mid(30, 10), QByteArray("escola.pvl"));
        QTemporaryDir into;
        const pruvel::Result<QString> unpacked = pruvel::unpackPackage(package, into.path());
        QVERIFY2(unpacked.ok(), qPrintable(unpacked.reason()));
        const auto bytes = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QCOMPARE(bytes(unpacked.value()), bytes(sample));
        for (int n = 1; n <= pruvel::kSentences; ++n) {
            const QString wav = pruvel::sentenceSoundPath(unpacked.value(), n);
            QCOMPARE(bytes(wav), bytes(pruvel::sentenceSoundPath(sample, n)));
        }
        QCOMPARE(QDir(into.path()).entryList(QDir::Files).size(), 7);
    }

  private:
    static void checkRecording(const QString &wav)
    {
        QFile f(wav);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.readAll();
        QVERIFY2(b.size() < 150 * 1024, qPrintable(wav));
        const auto u16 = [&b](int at) { return qFromLittleEndian<quint16>(b.constData() + at); };
        const auto u32 = [&b](int at) { return qFromLittleEndian<quint32>(b.constData() + at); };
        QVERIFY(b.startsWith("RIFF") && b.mid(8, 8) == "WAVEfmt ");
        QCOMPARE(u16(20), quint16(1)); // PCM
        QCOMPARE(u16(22), quint16(1)); // mono
        QVERIFY(u32(24) >= 16000 && u32(24) <= 22050);
        QCOMPARE(u16(34), quint16(16)); // bits
        QCOMPARE(b.mid(36, 4), QByteArray("data"));
        const int samples = int(u32(40) / 2);
        QVERIFY(samples > int(u32(24)) && 44 + 2 * samples <= b.size()); // over a second
        int peak = 0;
        for (int i = 0; i < samples; ++i)
            peak = qMax(peak, qAbs(int(qint16(u16(44 + 2 * i)))));
        // Levelled to just under full scale (-1 dBFS is 29204).
        QVERIFY2(peak > 28000 && peak < 32000, qPrintable(QString::number(peak)));
    }
};

QTEST_MAIN(TestAssets)
#include "tst_assets.moc"
