#pragma once

#include "qvservices_export.h"

#include <QString>
#include <stdexcept>

// A business method refused or failed; what() is the UTF-8 text shown to the user.
class QVSERVICES_EXPORT EServiceError : public std::runtime_error {
public:
    explicit EServiceError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};
