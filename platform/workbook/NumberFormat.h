#pragma once

// Displayed text of cell values through number format codes, as a spreadsheet
// shows them in a column of the standard width. Internal to platform/workbook.

#include <QString>

namespace NumberFormat {

// A number in the General format: at most 11 characters, 15 significant digits.
QString general(double value);
// A number through a format code (sections, conditions, dates and times in the
// 1900 or 1904 system, fractions, exponents, literals).
QString number(double value, const QString &code, bool date1904);
// A text through a format code: its text section when it has one, else verbatim.
QString text(const QString &value, const QString &code);

}  // namespace NumberFormat
