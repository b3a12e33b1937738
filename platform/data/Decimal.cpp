#include "platform/data/Decimal.h"

#include <QByteArray>
#include <QLocale>
#include <cmath>
#include <charconv>
#include <cstdlib>
#include <limits>

namespace {

using Units = Decimal::Units;

constexpr Units pow10(int n)
{
    Units p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// 10^38 still fits in a signed 128-bit integer, but 10^39 would not, so pow10 must not be asked
// for more than MaxDigits.
constexpr Units Limit = pow10(Decimal::MaxDigits);  // one more than the largest magnitude held

Units magnitude(Units u)
{
    return u < 0 ? -u : u;
}

// The digits of a magnitude, most significant first.
QByteArray digitsOf(Units u)
{
    char buf[48];
    int n = 0;
    // The body runs at least once, so zero gives "0" and not an empty text.
    do {
        buf[n++] = char('0' + int(u % 10));
        u /= 10;
    } while (u != 0);
    QByteArray out(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        out[i] = buf[n - 1 - i];
    return out;
}

QByteArray textOf(Units units, int scale)
{
    QByteArray digits = digitsOf(magnitude(units));
    if (scale > 0) {
        // Pads so that one digit stands before the point: 5 units at scale 3 become "0005", then
        // "0.005".
        if (digits.size() <= scale)
            digits.prepend(QByteArray(scale - digits.size() + 1, '0'));
        digits.insert(digits.size() - scale, '.');
    }
    if (units < 0)
        digits.prepend('-');
    return digits;
}

}  // namespace

Decimal::Decimal(Units units, int scale) : m_units(units), m_scale(scale)
{
    // 1500 at scale 3 becomes 15 at scale 1. Zero divides down to scale 0, so it has a single form
    // too.
    while (m_scale > 0 && m_units % 10 == 0) {
        m_units /= 10;
        --m_scale;
    }
}

std::optional<Decimal> Decimal::fromText(QStringView text, std::optional<int> roundToScale)
{
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    // The digits without the point, and how many of them stand after it.
    QByteArray digits;
    int scale = 0;
    bool point = false;
    bool anyDigit = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            anyDigit = true;
            // Leading zeros of the whole part are dropped, but those after the point stay, as
            // scale counts them: "0.05" gives digits "05" and scale 2.
            if (!digits.isEmpty() || c != u'0' || point)
                digits.append(char(c));
            if (point)
                ++scale;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        bool ok = false;
        const int exponent = text.mid(i + 1).toInt(&ok);
        // The bound keeps the scale arithmetic and the zero padding below small; it holds for a
        // zero mantissa too.
        if (!ok || std::abs(exponent) > 4 * MaxDigits)
            return std::nullopt;
        scale -= exponent;
        i = text.size();
    }
    if (i != text.size())
        return std::nullopt;
    // The exponent outran the decimals: "12e3" has scale -3 and becomes "12000" at scale 0. The
    // length is tested before the zeros are added.
    if (scale < 0) {
        if (digits.isEmpty())
            scale = 0;
        else if (digits.size() - scale > MaxDigits)
            return std::nullopt;
        else {
            digits.append(QByteArray(-scale, '0'));
            scale = 0;
        }
    }
    bool roundUp = false;
    if (roundToScale && scale > *roundToScale) {
        // keep is the number of digits that survive, and the first one dropped decides the
        // rounding. "1.25" to one decimal keeps "12" and rounds up. A negative keep means the
        // value lies below a tenth of the last decimal kept, so it becomes zero.
        const qsizetype keep = digits.size() - (scale - *roundToScale);
        roundUp = keep >= 0 && keep < digits.size() && digits[keep] >= '5';
        digits.truncate(std::max<qsizetype>(keep, 0));
        scale = *roundToScale;
    }
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == '0')
        ++first;
    // Trailing zeros of the fraction do not count against the digits held.
    qsizetype end = digits.size();
    int kept = scale;
    while (kept > 0 && end > first && digits[end - 1] == '0') {
        --end;
        --kept;
    }
    // So many digits, or a fraction so fine that 10^scale itself no longer fits.
    if (end - first > MaxDigits || kept > MaxDigits)
        return std::nullopt;
    Units units = 0;
    for (qsizetype k = first; k < end; ++k)
        units = units * 10 + (digits[k] - '0');
    if (roundUp) {
        // The stripped zeros come back first, so that the 1 lands on the last decimal asked for:
        // "1.206" to two decimals leaves 12 at scale 1, then 12 * 10 + 1 = 121, which is 1.21.
        units = units * pow10(scale - kept) + 1;
        kept = scale;
        // The carry can add a digit: 38 nines plus one reach Limit.
        if (units >= Limit)
            return std::nullopt;
    }
    return Decimal(negative ? -units : units, kept);
}

Decimal Decimal::fromInteger(qint64 value)
{
    return Decimal(Units(value), 0);
}

Decimal Decimal::fromUnsigned(quint64 value)
{
    return Decimal(Units(value), 0);
}

std::optional<Decimal> Decimal::fromDouble(double value, std::optional<int> roundToScale)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // The shortest text keeps 0.1 as 0.1 and not as the long binary fraction the double really
    // holds.
    return fromText(QString::number(value, 'e', QLocale::FloatingPointShortest), roundToScale);
}

Decimal Decimal::rounded(int scale) const
{
    if (m_scale <= scale)
        return *this;
    const Units divisor = pow10(m_scale - scale);
    Units whole = m_units / divisor;
    // Division truncates toward zero, so the remainder is taken without its sign and the step goes
    // away from zero: -1.25 to one decimal gives -12 with rest 5, then -13.
    const Units rest = magnitude(m_units % divisor);
    if (rest * 2 >= divisor)
        whole += m_units < 0 ? -1 : 1;
    return Decimal(whole, scale);
}

std::optional<qint64> Decimal::toInt64() const
{
    return unitsAtScale(0);
}

std::optional<qint64> Decimal::unitsAtScale(int scale) const
{
    // With no trailing zeros held, a larger scale means a nonzero digit beyond the one asked for,
    // so the result could not be whole.
    if (m_scale > scale || scale - m_scale > MaxDigits)
        return std::nullopt;
    const Units factor = pow10(scale - m_scale);
    // A coarse test before multiplying, so that the product stays within 128 bits. The extra 1
    // lets the lowest 64-bit value through; the exact range is tested on the product.
    if (magnitude(m_units) > Units(std::numeric_limits<qint64>::max()) / factor + 1)
        return std::nullopt;
    const Units u = m_units * factor;
    if (u < Units(std::numeric_limits<qint64>::min()) || u > Units(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return qint64(u);
}

double Decimal::toDouble() const
{
    // from_chars rounds correctly, whatever the locale; arithmetic on the parts would not.
    const QByteArray text = textOf(m_units, m_scale);
    double value = 0;
    std::from_chars(text.constData(), text.constData() + text.size(), value);
    return value;
}

qlonglong Decimal::wholePart() const
{
    const Units whole = m_units / pow10(m_scale);
    if (whole > Units(std::numeric_limits<qlonglong>::max()))
        return std::numeric_limits<qlonglong>::max();
    if (whole < Units(std::numeric_limits<qlonglong>::min()))
        return std::numeric_limits<qlonglong>::min();
    return qlonglong(whole);
}

QString Decimal::toString() const
{
    return QString::fromLatin1(textOf(m_units, m_scale));
}

std::strong_ordering Decimal::compare(const Decimal &a, const Decimal &b)
{
    if (a.m_scale == b.m_scale)
        return a.m_units <=> b.m_units;
    // Whole parts first, then the fractions brought to one scale: neither step
    // can overflow, as a fraction is below 10^scale.
    const Units da = pow10(a.m_scale), db = pow10(b.m_scale);
    const Units wa = a.m_units / da, wb = b.m_units / db;
    if (wa != wb)
        return wa <=> wb;
    const int scale = std::max(a.m_scale, b.m_scale);
    // Remainders keep the sign of their number, so negatives order correctly: -1.5 and -1.25 share
    // the whole part -1, and their fractions compare as -50 < -25.
    const Units fa = (a.m_units % da) * pow10(scale - a.m_scale);
    const Units fb = (b.m_units % db) * pow10(scale - b.m_scale);
    return fa <=> fb;
}

namespace {

void registerConversions()
{
    QMetaType::registerConverter<Decimal, double>(&Decimal::toDouble);
    QMetaType::registerConverter<Decimal, QString>(&Decimal::toString);
    QMetaType::registerConverter<Decimal, qlonglong>(&Decimal::wholePart);
    QMetaType::registerConverter<Decimal, int>([](const Decimal &d) { return int(d.wholePart()); });
}

}  // namespace

// Runs as the library loads, so a QVariant holding a Decimal converts without any caller
// registering it.
Q_CONSTRUCTOR_FUNCTION(registerConversions)
