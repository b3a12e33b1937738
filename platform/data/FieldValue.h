#pragma once

#include "platform/data/Decimal.h"
#include "platform/data/FieldDef.h"

#include <QString>
#include <QStringView>
#include <QVariant>

// Values of a column: conversion to the column's storage type, their text and
// their order. Rows, filters, Locate and the XML reader and writer share these
// rules so a value reads the same wherever it enters. Null is an invalid QVariant.
namespace FieldValue {

// How values of a column compare.
enum class Domain { Text, Integer, Real, Decimal, Boolean, Date, Time, DateTime };
Domain domainOf(TFieldType type);

// Text read as a value of the type: decimal numbers with ".", Boolean True/False/1/0,
// ISO dates and times. Integers must fit the type's width and sign; Currency is
// rounded to four decimals and must fit 64 bits of ten-thousandths; BCD and FMTBCD
// keep every digit given, up to 38. *ok is false when the text does not read.
QVariant fromText(QStringView text, TFieldType type, bool *ok);
// Any value converted to the storage type of the column type (see FieldDef);
// Null stays Null. *ok is false when it does not convert.
QVariant convert(const QVariant &value, TFieldType type, bool *ok);

// The text form of TField::AsString.
QString text(const QVariant &value, TFieldType type);
// The shortest text that reads back to the same double, "." and no grouping,
// without exponent for ordinary magnitudes.
QString numberText(double value);

// Order of two valid values of one domain (<0, 0, >0). Text ignores letter case.
// Integer and Decimal compare exactly, an integer with a decimal too.
int compare(const QVariant &a, const QVariant &b, Domain domain);

// The exact value of an integer or decimal value (integers of any width, Decimal);
// none for any other.
PLATFORM_DATA_EXPORT std::optional<Decimal> decimalOf(const QVariant &value);

}  // namespace FieldValue
