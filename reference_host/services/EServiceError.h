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

// The database refused or failed a statement. The message names the database;
// detail() says what failed without naming it, for a message that names it already.
class QVSERVICES_EXPORT EDatabaseError : public EServiceError {
public:
    EDatabaseError(const QString &databaseName, const QString &detail);
    const QString &detail() const { return m_detail; }

private:
    QString m_detail;
};
