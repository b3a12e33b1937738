#include "reference_host/app/ScreenshotFile.h"

#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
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

QString Save(const QImage &image, const QString &file)
{
    QImageWriter writer(file);
    // For PNG the fastest compression (zlib level 1): the default level costs a
    // screenshot more than the screen's whole start, and saves little on flat
    // areas of colour.
    writer.setQuality(80);
    return writer.write(image) ? QString() : writer.errorString();
}

}  // namespace ScreenshotFile
