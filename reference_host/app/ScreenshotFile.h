#pragma once

#include <QString>

class QImage;

// The picture file of qvhost --screenshot, whose format its suffix names.
namespace ScreenshotFile {

// Throws std::runtime_error when the suffix names no format that can be
// written, saying so and naming the ones that can: checked before anything is
// loaded, so a typo costs nothing.
void Check(const QString &file);
// Writes the picture; "" when done, otherwise why not.
QString Save(const QImage &image, const QString &file);

}  // namespace ScreenshotFile
