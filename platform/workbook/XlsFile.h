#pragma once

// .xls workbooks: BIFF8 records in the "Workbook" stream of a compound file.
// Internal to platform/workbook.

#include "platform/workbook/BookData.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace XlsFile {

// A new file's cell formats come after this many style formats.
constexpr int styleXfs = 15;
// The longest sheet name a file holds.
constexpr int maxSheetName = 31;

std::unique_ptr<BookData> read(const QByteArray &bytes, const QString &name);
// When book was read from an .xls file, only the changed sheets' substreams
// are written anew; the string table and cell formats are extended, never
// renumbered, and every other record and stream is copied unchanged.
QByteArray write(const BookData &book);

}  // namespace XlsFile
