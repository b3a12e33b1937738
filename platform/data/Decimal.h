#pragma once

#include "platform_data_export.h"

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <compare>
#include <optional>

// An exact fixed-point number: a signed count of units of 10^-scale, up to 38
// significant digits, the value of currency, numeric and decimal columns. Money
// never passes through a double here: reading, writing, comparing and text are
// exact. Always held without trailing fractional zeros, so that equal numbers
// are equal members (1.50 and 1.5 are one value). A QVariant holding one
// converts to double, QString and qlonglong (the whole part) for callers that
// ask for those.
class PLATFORM_DATA_EXPORT Decimal {
public:
    using Units = __int128;
    static constexpr int MaxDigits = 38;

    Decimal() = default;  // zero

    // "[+-]digits[.digits][e[+-]digits]" (".5" and "5." too), blanks around it
    // ignored. More than MaxDigits significant digits read as none, unless
    // roundToScale is given: digits past that many decimals are then rounded,
    // half away from zero, before the count.
    static std::optional<Decimal> fromText(QStringView text, std::optional<int> roundToScale = std::nullopt);
    static Decimal fromInteger(qint64 value);
    static Decimal fromUnsigned(quint64 value);
    // The shortest decimal that reads back to the same double, rounded as
    // fromText rounds; none for NaN, infinities and what has too many digits.
    static std::optional<Decimal> fromDouble(double value, std::optional<int> roundToScale = std::nullopt);

    Units units() const { return m_units; }
    int scale() const { return m_scale; }
    bool isZero() const { return m_units == 0; }

    // The same value with at most `scale` decimals, half away from zero.
    Decimal rounded(int scale) const;
    // A whole number within 64 bits, otherwise none.
    std::optional<qint64> toInt64() const;
    // The value in units of 10^-scale when that is a whole number within 64 bits
    // (currency: scale 4, a count of ten-thousandths).
    std::optional<qint64> unitsAtScale(int scale) const;

    double toDouble() const;  // the nearest double
    qlonglong wholePart() const;  // truncated toward zero, clamped to 64 bits
    // "-123.45", "0.5", "7": "." and no grouping, no exponent, no trailing zeros.
    QString toString() const;

    friend bool operator==(const Decimal &a, const Decimal &b)
    {
        return a.m_units == b.m_units && a.m_scale == b.m_scale;
    }
    friend std::strong_ordering operator<=>(const Decimal &a, const Decimal &b) { return compare(a, b); }
    static std::strong_ordering compare(const Decimal &a, const Decimal &b);

private:
    Decimal(Units units, int scale);  // normalises
    Units m_units = 0;
    int m_scale = 0;
};

Q_DECLARE_METATYPE(Decimal)
