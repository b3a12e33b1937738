/*
 * Keeps the message as UTF-8 bytes, which message() decodes again.
 */
#include "platform/workbook/EWorkbookError.h"

EWorkbookError::EWorkbookError(const QString &message)
    : std::runtime_error(message.toUtf8().toStdString())
{
}
