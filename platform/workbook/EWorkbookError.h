#pragma once

#include "platform_workbook_export.h"

#include <QString>
#include <stdexcept>

// A workbook file that cannot be read or written, or a sheet, cell or format
// that is not there. what() is a readable UTF-8 message that names the file
// where there is one.
class PLATFORM_WORKBOOK_EXPORT EWorkbookError : public std::runtime_error {
public:
    explicit EWorkbookError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};
