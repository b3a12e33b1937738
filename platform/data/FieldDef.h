#pragma once

#include <QString>

// Column types of a recordset, as the ADO rowset XML and the module know them.
enum class TFieldType {
    String,      // 8-bit text
    WideString,  // Unicode text (what the XML "string" type reads as)
    SmallInt,    // signed 16 bits (i2)
    Integer,     // signed 32 bits (int, i4)
    LargeInt,    // signed 64 bits (i8)
    Float,
    BCD,         // exact decimal, NumericScale <= 4
    FMTBCD,      // exact decimal with NumericScale > 4
    Currency,    // exact count of ten-thousandths in signed 64 bits
    Date,
    Time,
    DateTime,
    Boolean,
    AutoInc,     // signed 32 bits, given by the database
    ShortInt,    // signed 8 bits (i1)
    Byte,        // unsigned 8 bits (ui1)
    Word,        // unsigned 16 bits (ui2)
    LongWord,    // unsigned 32 bits (ui4)
    LargeUInt    // unsigned 64 bits (ui8)
};

// One column of a recordset. Values of the column travel as QVariant: text
// QString; ShortInt, Byte, SmallInt, Word, Integer and AutoInc int; LongWord uint;
// LargeInt qlonglong; LargeUInt qulonglong; Float double; BCD, FMTBCD and Currency
// Decimal (exact); Date QDate, Time QTime, DateTime QDateTime, Boolean bool. Null is
// an invalid QVariant.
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
        case TFieldType::Currency: case TFieldType::AutoInc: case TFieldType::ShortInt:
        case TFieldType::Byte: case TFieldType::Word: case TFieldType::LongWord: case TFieldType::LargeUInt:
            return true;
        default:
            return false;
        }
    }
};
