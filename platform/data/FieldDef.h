#pragma once

#include <QString>

// Column types of a recordset, as the ADO rowset XML and the module know them.
enum class TFieldType {
    String,      // 8-bit text
    WideString,  // Unicode text (what the XML "string" type reads as)
    SmallInt,
    Integer,
    LargeInt,
    Float,
    BCD,         // fixed-point decimal, NumericScale <= 4 (currency is BCD with scale 4)
    FMTBCD,      // fixed-point decimal with NumericScale > 4
    Currency,
    Date,
    Time,
    DateTime,
    Boolean,
    AutoInc
};

// One column of a recordset. Values of the column travel as QVariant:
// text QString, integers qint32/qint64, Float double, BCD/FMTBCD/Currency double,
// Date QDate, Time QTime, DateTime QDateTime, Boolean bool; Null is an invalid QVariant.
struct FieldDef {
    QString name;
    TFieldType type = TFieldType::WideString;
    int size = 0;          // maximum length of a text column, 0 when not given
    int precision = 0;     // decimal digits of a BCD column
    int numericScale = 0;  // digits after the point of a BCD column
    bool hidden = false;   // the hidden-column attribute (rs:hidden)
    bool nullable = true;

    bool isText() const { return type == TFieldType::String || type == TFieldType::WideString; }
    bool isBcd() const
    {
        return type == TFieldType::BCD || type == TFieldType::FMTBCD || type == TFieldType::Currency;
    }
    bool isNumeric() const
    {
        switch (type) {
        case TFieldType::SmallInt: case TFieldType::Integer: case TFieldType::LargeInt:
        case TFieldType::Float: case TFieldType::BCD: case TFieldType::FMTBCD:
        case TFieldType::Currency: case TFieldType::AutoInc:
            return true;
        default:
            return false;
        }
    }
};
