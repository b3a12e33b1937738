#pragma once

// A few rows of every column type the module's recordsets use, Nulls and
// edge values included: what the filter and sort targets work on and what
// the ADO XML seeds are written from.

#include "platform/data/Recordset.h"

#include <QDate>
#include <QDateTime>

inline RecordsetPtr sampleRecordset()
{
    const RecordsetPtr rs = Recordset::create({
        {QStringLiteral("vc_zqdm"), TFieldType::WideString, 20},
        {QStringLiteral("vc_zqjc"), TFieldType::String, 40},
        {QStringLiteral("l_zqnm"), TFieldType::Integer},
        {QStringLiteral("l_big"), TFieldType::LargeInt},
        {QStringLiteral("n_price"), TFieldType::Float},
        {QStringLiteral("n_amount"), TFieldType::BCD, 0, 18, 4},
        {QStringLiteral("d_tzrq"), TFieldType::Date},
        {QStringLiteral("t_time"), TFieldType::DateTime},
        {QStringLiteral("b_flag"), TFieldType::Boolean},
    });
    rs->appendRow({QStringLiteral("600000"), QStringLiteral("浦发银行"), 1203, qint64(1) << 40, 10.5, 1234.5678,
                   QDate(2024, 3, 31), QDateTime(QDate(2024, 3, 31), QTime(9, 30)), true});
    rs->appendRow({QStringLiteral("000001"), QStringLiteral("平安银行"), 1207, qint64(-5), -0.25, 0.0,
                   QDate(1999, 12, 31), QDateTime(QDate(2000, 1, 1), QTime(0, 0)), false});
    rs->appendRow({QStringLiteral("O'Neil*"), QString(), 0, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    rs->appendRow({QString(), QStringLiteral("%_[]#"), 2147483647, qint64(0), 1e300, -99.0, QDate(1900, 1, 1),
                   QDateTime(QDate(1899, 12, 30), QTime(0, 0)), true});
    return rs;
}
