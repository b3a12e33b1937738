/*
 * Converts between Qt dates and day counts from 1899-12-30, where the fraction is the time of day.
 */
#include "host/TDateTime.h"

#include <cmath>

namespace {
const QDate epoch(1899, 12, 30);
constexpr qint64 msPerDay = 86400000;
}  // namespace

QDateTime DateTimeToQDateTime(TDateTime value)
{
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        return {};
    double days = std::trunc(value);
    // The fraction counts forward from midnight even for negative days: -1.25 is day -1,
    // 1899-12-29, at 06:00.
    qint64 ms = qint64(std::llround(std::fabs(value - days) * msPerDay));
    if (ms >= msPerDay) {  // rounding reached the next midnight
        ms = 0;
        days += value < 0 ? -1 : 1;
    }
    const QDate date = epoch.addDays(qint64(days));
    if (date.year() < 100 || date.year() > 9999)
        return {};
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

TDateTime QDateTimeToDateTime(const QDateTime &value)
{
    // Invalid input gives 0, the same value as midnight on 1899-12-30.
    if (!value.isValid())
        return 0;
    const double days = double(epoch.daysTo(value.date()));
    const double fraction = double(value.time().msecsSinceStartOfDay()) / msPerDay;
    // Before the epoch the time is subtracted, so 1899-12-29 06:00 gives -1.25 again.
    return days >= 0 ? days + fraction : days - fraction;
}

TDateTime QDateToDateTime(const QDate &value)
{
    return value.isValid() ? double(epoch.daysTo(value)) : 0;
}

TDateTime Now()
{
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}
