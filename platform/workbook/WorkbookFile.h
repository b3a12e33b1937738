#pragma once

// Reading and writing whole workbook files; the kind of a file is taken from
// its content. Internal to platform/workbook.

#include "platform/workbook/BookData.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace WorkbookFile {

// Throws EWorkbookError for a file that is missing, empty, encrypted, broken
// or not a workbook. name is used in messages.
std::unique_ptr<BookData> read(const QString &fileName);
std::unique_ptr<BookData> readBytes(const QByteArray &bytes, const QString &name);
// A new workbook with the sheets "Sheet1", "Sheet2" and "Sheet3".
std::unique_ptr<BookData> create();
// Writes book as kind to fileName (replacing it only once fully written);
// afterwards book describes the written file, as if opened from it.
void write(BookData &book, const QString &fileName, FileKind kind);

}  // namespace WorkbookFile
