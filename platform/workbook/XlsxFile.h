#pragma once

// .xlsx workbooks: a zip of XML parts. Internal to platform/workbook.

#include "platform/workbook/BookData.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace XlsxFile {

std::unique_ptr<BookData> read(const QByteArray &bytes, const QString &name);
// When book was read from an .xlsx file, the parts it did not change are
// copied from that file unchanged; otherwise every part is written anew.
QByteArray write(const BookData &book);

}  // namespace XlsxFile
