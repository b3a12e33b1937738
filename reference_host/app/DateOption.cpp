/*
 * Keeps an unset option apart from a malformed one: none for the first, an exception for the
 * second.
 */
#include "reference_host/app/DateOption.h"

#include <stdexcept>

std::optional<QDate> DateOption(const QCommandLineParser &parser, const QString &name)
{
    if (!parser.isSet(name))
        return std::nullopt;
    const QString text = parser.value(name);
    const QDate value = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // 2024-02-30 fails the first test; a text that is not ten characters long fails the second,
    // whatever fromString makes of it.
    if (!value.isValid() || text.size() != 10)
        throw std::runtime_error(QStringLiteral("--%1 takes a date written yyyy-MM-dd: %2").arg(name, text).toStdString());
    return value;
}
