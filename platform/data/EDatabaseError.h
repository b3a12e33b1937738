#pragma once

#include "platform_data_export.h"

#include <QString>
#include <stdexcept>

// The data-access layer's error: a filter or sort text that does not parse, a
// missing field, a cursor operation on a closed or empty dataset. what() is UTF-8.
class PLATFORM_DATA_EXPORT EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};
