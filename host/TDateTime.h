#pragma once

#include "qvruntime_export.h"

#include <QDateTime>

// The platform's date-time: days since 1899-12-30 00:00 as a double, the
// fraction being the time of day (for days before that date the fraction still
// counts forward from midnight, so -1.25 is 1899-12-29 06:00). Local time.
using TDateTime = double;

// Local date-time of a TDateTime, to the millisecond. Values outside the years
// 100..9999 give an invalid QDateTime.
QVRUNTIME_EXPORT QDateTime DateTimeToQDateTime(TDateTime value);
// TDateTime of a local date-time; an invalid QDateTime gives 0.
QVRUNTIME_EXPORT TDateTime QDateTimeToDateTime(const QDateTime &value);
QVRUNTIME_EXPORT TDateTime QDateToDateTime(const QDate &value);
// The current local date and time.
QVRUNTIME_EXPORT TDateTime Now();
