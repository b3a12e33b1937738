/*
 * Turns service messages into the UTF-8 text std::runtime_error keeps, putting the database's name
 * before a database error's detail.
 */
#include "reference_host/services/EServiceError.h"

EServiceError::EServiceError(const QString &message) : std::runtime_error(message.toStdString()) {}

EDatabaseError::EDatabaseError(const QString &databaseName, const QString &detail)
    : EServiceError(QStringLiteral("数据库 %1 %2").arg(databaseName, detail)), m_detail(detail)
{
}
