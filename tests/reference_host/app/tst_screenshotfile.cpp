/*
 * Saves generated pictures with ScreenshotFile::Save, loads them again with QImage and compares
 * size and colours. Save returns an error text, empty on success, and both tests rely on that.
 */
#include "reference_host/app/ScreenshotFile.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

// PNG is written by libpng with settings of its own, other formats by Qt: what
// is read back is the picture, pixel for pixel, whatever the image's format.
class tst_ScreenshotFile : public QObject {
    Q_OBJECT

private slots:
    void readsBackPixelForPixel_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("format");
        // Three suffixes times three formats give nine rows. "PNG" is there because a suffix in
        // capitals must work too.
        for (const QString &suffix : {QStringLiteral("png"), QStringLiteral("PNG"), QStringLiteral("bmp")})
            for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888})
                QTest::addRow("%s %d", qPrintable(suffix), int(format)) << suffix << int(format);
    }

    void readsBackPixelForPixel()
    {
        QFETCH(QString, suffix);
        QFETCH(int, format);
        // At 37 pixels an RGB888 line has 111 bytes, which QImage pads to 112, so a writer that
        // ignores the padding would skew the picture.
        QImage picture(37, 23, QImage::Format(format));
        // Each channel follows its own pattern, so swapped channels or axes show up: pixel (36,
        // 22) is (252, 242, 24).
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb((x * 7) % 256, (y * 11) % 256, (x * y) % 256));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("shot.") + suffix);
        QCOMPARE(ScreenshotFile::Save(picture, file), QString());
        const QImage back(file);
        QCOMPARE(back.size(), picture.size());
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                QCOMPARE(qRgb(qRed(back.pixel(x, y)), qGreen(back.pixel(x, y)), qBlue(back.pixel(x, y))), picture.pixel(x, y));
    }

    void unwritableFileSaysWhy()
    {
        QTemporaryDir dir;
        // The folder "none" does not exist, so the file cannot be created.
        const QString failure = ScreenshotFile::Save(QImage(4, 4, QImage::Format_RGB32), dir.filePath(QStringLiteral("none/shot.png")));
        QVERIFY(!failure.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_ScreenshotFile)
#include "tst_screenshotfile.moc"
