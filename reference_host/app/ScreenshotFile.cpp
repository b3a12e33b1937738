#include "reference_host/app/ScreenshotFile.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <stdexcept>

namespace ScreenshotFile {

void Check(const QString &file)
{
    const QByteArray suffix = QFileInfo(file).suffix().toLower().toLatin1();
    const QList<QByteArray> formats = QImageWriter::supportedImageFormats();
    if (formats.contains(suffix))
        return;
    QStringList names;
    for (const QByteArray &format : formats)
        names.append(QLatin1Char('.') + QString::fromLatin1(format));
    const QString cause = suffix.isEmpty() ? QStringLiteral("has no suffix")
                                           : QStringLiteral("ends in .%1, which is no picture format").arg(QString::fromLatin1(suffix));
    throw std::runtime_error(QStringLiteral("--screenshot %1 %2; name the file with one of %3, for example screen.png")
                                 .arg(file, cause, names.join(QStringLiteral(" ")))
                                 .toStdString());
}

namespace {

// PNG through libpng itself: Qt's writer has libpng try all five row filters on
// every row and compress at the default level, which together cost more than
// the screen's whole start. One cheap filter and zlib's fastest level keep a
// screen's flat areas of colour about as small.
QString savePng(const QImage &image, const QString &file)
{
    // Pixels of 32 bits as they stand, the alpha or filler byte left out by
    // libpng: a window's picture is opaque, and a copy in another format would
    // cost as much memory again.
    const QImage rgb = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied
            || image.format() == QImage::Format_ARGB32
        ? image
        : image.convertToFormat(QImage::Format_RGB32);
    FILE *out = fopen(QFile::encodeName(file).constData(), "wb");
    if (!out)
        return QString::fromLocal8Bit(strerror(errno));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool written = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, out);
        png_set_IHDR(png, info, png_uint_32(rgb.width()), png_uint_32(rgb.height()), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_set_compression_level(png, 1);
        png_write_info(png, info);
        // After the header: the transformations take the channels it wrote.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        png_set_bgr(png);  // 0xAARRGGBB lies in memory as B, G, R, A
        png_set_filler(png, 0, PNG_FILLER_AFTER);
#else
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
#endif
        for (int y = 0; y < rgb.height(); ++y)
            png_write_row(png, rgb.constScanLine(y));
        png_write_end(png, info);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    const bool closed = fclose(out) == 0;
    if (written && closed)
        return QString();
    return QStringLiteral("the PNG file could not be written whole");
}

}  // namespace

QString Save(const QImage &image, const QString &file)
{
    if (QFileInfo(file).suffix().compare(u"png", Qt::CaseInsensitive) == 0)
        return savePng(image, file);
    QImageWriter writer(file);
    return writer.write(image) ? QString() : writer.errorString();
}

}  // namespace ScreenshotFile
