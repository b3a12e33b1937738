/*
 * Brings values of any type into the one storage type a column uses, writes them as text and
 * orders them. convert() is the way in for variants and fromText() for texts; both pick their
 * rules by domainOf(type) and send integers and decimals through fitInteger() and fitDecimal(),
 * which enforce the column's limits. text() converts first and then formats, and compare() expects
 * values that have been converted. No state is kept between calls. Failure shows as a cleared *ok
 * with an invalid QVariant.
 */
#include "platform/data/FieldValue.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <cmath>
#include <limits>

namespace FieldValue {

namespace {

using Int128 = Decimal::Units;

QMetaType storageType(TFieldType type)
{
    switch (type) {
    case TFieldType::String: case TFieldType::WideString: return QMetaType::fromType<QString>();
    case TFieldType::ShortInt: case TFieldType::Byte: case TFieldType::SmallInt: case TFieldType::Word:
    case TFieldType::Integer: case TFieldType::AutoInc:
        return QMetaType::fromType<int>();
    case TFieldType::LongWord: return QMetaType::fromType<uint>();
    case TFieldType::LargeInt: return QMetaType::fromType<qlonglong>();
    case TFieldType::LargeUInt: return QMetaType::fromType<qulonglong>();
    case TFieldType::Float: return QMetaType::fromType<double>();
    case TFieldType::BCD: case TFieldType::FMTBCD: case TFieldType::Currency: return QMetaType::fromType<Decimal>();
    case TFieldType::Date: return QMetaType::fromType<QDate>();
    case TFieldType::Time: return QMetaType::fromType<QTime>();
    case TFieldType::DateTime: return QMetaType::fromType<QDateTime>();
    case TFieldType::Boolean: return QMetaType::fromType<bool>();
    }
    return QMetaType::fromType<QString>();
}

struct Range {
    Int128 min;
    Int128 max;
};

// Among the integer types the default covers Integer and AutoInc, both signed 32 bits. The limits
// are Int128 because no 64-bit type holds both the lowest LargeInt and the highest LargeUInt.
Range rangeOf(TFieldType type)
{
    switch (type) {
    case TFieldType::ShortInt: return {-128, 127};
    case TFieldType::Byte: return {0, 255};
    case TFieldType::SmallInt: return {-32768, 32767};
    case TFieldType::Word: return {0, 65535};
    case TFieldType::LongWord: return {0, std::numeric_limits<quint32>::max()};
    case TFieldType::LargeInt: return {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    case TFieldType::LargeUInt: return {0, std::numeric_limits<quint64>::max()};
    default: return {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
    }
}

// Bool is not among them, so callers have to treat it separately.
bool isIntegral(int typeId)
{
    switch (typeId) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isDecimal(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<Decimal>();
}

// Reads the variant's storage in place, without a copy. Call it only on a variant that holds a
// Decimal; the reference lasts no longer than the variant's value.
const Decimal &decimalRef(const QVariant &v)
{
    return *static_cast<const Decimal *>(v.constData());
}

bool isNumber(const QVariant &v)
{
    const int id = v.typeId();
    return isIntegral(id) || id == QMetaType::Double || id == QMetaType::Float || isDecimal(v);
}

// Unsigned 64-bit values take their own way, since toLongLong() cannot hold those above
// 9223372036854775807.
Int128 integerOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: return *static_cast<const int *>(v.constData());
    case QMetaType::LongLong: return *static_cast<const qlonglong *>(v.constData());
    case QMetaType::ULongLong: case QMetaType::ULong: return Int128(v.toULongLong());
    default: return v.toLongLong();
    }
}

// A whole number from any numeric variant; doubles and decimals only when they
// hold one.
std::optional<Int128> wholeNumber(const QVariant &value)
{
    const int id = value.typeId();
    if (id == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (isIntegral(id))
        return integerOf(value);
    if (id == QMetaType::Double || id == QMetaType::Float) {
        const double d = value.toDouble();
        // Beyond 2^64 no integer field could hold it anyway.
        if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) >= 18446744073709551616.0)
            return std::nullopt;
        // Positive doubles need the unsigned cast: 1e19 is a valid LargeUInt but lies past the top
        // of qint64.
        return d < 0 ? Int128(qint64(d)) : Int128(quint64(d));
    }
    if (isDecimal(value) && decimalRef(value).scale() == 0)
        return decimalRef(value).units();
    return std::nullopt;
}

// Expects *ok to be true already and only ever clears it. 300 for a Byte is refused by the range
// 0..255 instead of being cut to 44, and once the range holds, the casts below lose nothing.
QVariant fitInteger(Int128 v, TFieldType type, bool *ok)
{
    const Range range = rangeOf(type);
    if (v < range.min || v > range.max) {
        *ok = false;
        return {};
    }
    switch (type) {
    case TFieldType::LongWord: return QVariant::fromValue(uint(v));
    case TFieldType::LargeInt: return QVariant::fromValue(qlonglong(v));
    case TFieldType::LargeUInt: return QVariant::fromValue(qulonglong(v));
    default: return QVariant::fromValue(int(v));
    }
}

// A decimal as a column of the type holds it: currency in whole ten-thousandths
// within 64 bits.
QVariant fitDecimal(const std::optional<Decimal> &d, TFieldType type, bool *ok)
{
    if (!d) {
        *ok = false;
        return {};
    }
    if (type == TFieldType::Currency) {
        // Rounds before the size test, so the value tested is the one that gets stored.
        const Decimal money = d->rounded(4);
        if (!money.unitsAtScale(4)) {
            *ok = false;
            return {};
        }
        return QVariant::fromValue(money);
    }
    return QVariant::fromValue(*d);
}

// Passed to the Decimal readers so that currency is rounded to four decimals while it is read; for
// the other types no rounding is asked.
std::optional<int> roundingOf(TFieldType type)
{
    return type == TFieldType::Currency ? std::optional<int>(4) : std::nullopt;
}

// QString::number() takes no 128-bit integer. The values come from storage of at most 64 bits, so
// the sign tells which 64-bit type holds them.
QString integerText(Int128 v)
{
    if (v >= 0)
        return QString::number(qulonglong(v));
    return QString::number(qlonglong(v));
}

// Tries a date with time first, then a bare date. Text that is neither gives an invalid QDateTime,
// which the callers test.
QDateTime dateTimeFromText(const QString &s)
{
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        // The start of the day is asked for instead of 00:00, since some time zones skip midnight
        // on the day their clocks change.
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

inline const QString &textRef(const QVariant &v)
{
    return *static_cast<const QString *>(v.constData());
}

inline double realOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double)
        return *static_cast<const double *>(v.constData());
    if (isDecimal(v))
        return decimalRef(v).toDouble();
    return v.toDouble();
}

// Needs only operator<, and two values of which neither is less count as equal. A NaN would
// therefore equal every number, which is why the conversions refuse it.
template <typename T>
int order(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

Domain domainOf(TFieldType type)
{
    switch (type) {
    case TFieldType::String: case TFieldType::WideString: return Domain::Text;
    case TFieldType::ShortInt: case TFieldType::Byte: case TFieldType::SmallInt: case TFieldType::Word:
    case TFieldType::Integer: case TFieldType::LongWord: case TFieldType::LargeInt: case TFieldType::LargeUInt:
    case TFieldType::AutoInc:
        return Domain::Integer;
    case TFieldType::Float: return Domain::Real;
    case TFieldType::BCD: case TFieldType::FMTBCD: case TFieldType::Currency: return Domain::Decimal;
    case TFieldType::Boolean: return Domain::Boolean;
    case TFieldType::Date: return Domain::Date;
    case TFieldType::Time: return Domain::Time;
    case TFieldType::DateTime: return Domain::DateTime;
    }
    return Domain::Text;
}

// fitInteger() and fitDecimal() only clear *ok, so it has to start as true. Text columns keep
// blanks around the text; integers, floats, Booleans, dates and times are read without them.
QVariant fromText(QStringView text, TFieldType type, bool *ok)
{
    *ok = true;
    switch (domainOf(type)) {
    case Domain::Text:
        return text.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(text.toString());
    case Domain::Integer: {
        const QStringView t = text.trimmed();
        // A minus sign selects signed reading. Everything else is read unsigned, as a LargeUInt
        // may go up to 18446744073709551615. The column's own limits come after that: "-1" reads
        // as a number but is refused for a Word.
        if (t.startsWith(u'-')) {
            const qint64 v = t.toLongLong(ok);
            return *ok ? fitInteger(v, type, ok) : QVariant();
        }
        const quint64 v = t.toULongLong(ok);
        return *ok ? fitInteger(Int128(v), type, ok) : QVariant();
    }
    case Domain::Real: {
        const double v = text.trimmed().toDouble(ok);
        *ok = *ok && !std::isnan(v);  // NaN has no place in an order: sorts and filters would go wrong
        return *ok ? QVariant(v) : QVariant();
    }
    case Domain::Decimal:
        return fitDecimal(Decimal::fromText(text, roundingOf(type)), type, ok);
    case Domain::Boolean: {
        const QStringView t = text.trimmed();
        // "-1" counts as True as well. Other numbers in text form, such as "2", are refused,
        // although convert() takes the number 2 as True.
        if (t.compare(u"true", Qt::CaseInsensitive) == 0 || t == u"1" || t == u"-1")
            return QVariant(true);
        if (t.compare(u"false", Qt::CaseInsensitive) == 0 || t == u"0")
            return QVariant(false);
        *ok = false;
        return {};
    }
    case Domain::Date: {
        const QString s = text.trimmed().toString();
        QDate d = QDate::fromString(s, Qt::ISODate);
        // Text with a time part still gives a date; the time is dropped.
        if (!d.isValid())
            d = dateTimeFromText(s).date();
        *ok = d.isValid();
        return *ok ? QVariant(d) : QVariant();
    }
    case Domain::Time: {
        const QString s = text.trimmed().toString();
        QTime t = QTime::fromString(s, Qt::ISODateWithMs);
        *ok = t.isValid();
        return *ok ? QVariant(t) : QVariant();
    }
    case Domain::DateTime: {
        const QDateTime dt = dateTimeFromText(text.trimmed().toString());
        *ok = dt.isValid();
        return *ok ? QVariant(dt) : QVariant();
    }
    }
    *ok = false;
    return {};
}

// Null returns at once with *ok true, so an invalid result alone does not mean failure. After the
// early exits for stored types and texts, the switch handles the rest by domain; a case that
// breaks instead of returning leads to the text attempt at the end.
QVariant convert(const QVariant &value, TFieldType type, bool *ok)
{
    *ok = true;
    if (!value.isValid())
        return {};
    const QMetaType target = storageType(type);
    const int id = value.typeId();
    const Domain domain = domainOf(type);
    // Stored as it is, unless an integer must fit its width, a double is NaN or
    // a decimal must become currency.
    if (value.metaType() == target && domain != Domain::Integer && type != TFieldType::Currency
        && !(id == QMetaType::Double && std::isnan(realOf(value))))
        return value;
    if (id == QMetaType::QString)
        return fromText(textRef(value), type, ok);

    switch (domain) {
    case Domain::Text:
        if (id == QMetaType::Double || id == QMetaType::Float)
            return numberText(value.toDouble());
        if (isIntegral(id))
            return integerText(integerOf(value));
        if (isDecimal(value))
            return decimalRef(value).toString();
        if (id == QMetaType::Bool)
            return QString(value.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
        // text() calls convert() again, this time with the value's own type, so that call returns
        // through the early exit above and the recursion ends.
        if (id == QMetaType::QDate)
            return text(value, TFieldType::Date);
        if (id == QMetaType::QTime)
            return text(value, TFieldType::Time);
        if (id == QMetaType::QDateTime)
            return text(value, TFieldType::DateTime);
        break;
    case Domain::Integer:
        if (const std::optional<Int128> v = wholeNumber(value))
            return fitInteger(*v, type, ok);
        // A number without a whole value, such as 2.5, is refused, not rounded. Values that are no
        // numbers go on to the text attempt.
        if (isNumber(value)) {
            *ok = false;
            return {};
        }
        break;
    case Domain::Real:
        if (isNumber(value) || id == QMetaType::Bool) {
            const double v = realOf(value);
            *ok = !std::isnan(v);
            return *ok ? QVariant(v) : QVariant();
        }
        break;
    case Domain::Decimal:
        // Doubles need fromDouble(), because decimalOf() gives nothing for them. It gives nothing
        // for a bool either, so the next case passes that as the int 1 or 0.
        if (id == QMetaType::Double || id == QMetaType::Float)
            return fitDecimal(Decimal::fromDouble(value.toDouble(), roundingOf(type)), type, ok);
        if (isNumber(value) || id == QMetaType::Bool)
            return fitDecimal(decimalOf(id == QMetaType::Bool ? QVariant(value.toBool() ? 1 : 0) : value), type, ok);
        break;
    case Domain::Boolean:
        // Comes before isNumber(), which is true for decimals too, so that the Decimal itself
        // answers whether it is zero.
        if (isDecimal(value))
            return QVariant(!decimalRef(value).isZero());
        if (isNumber(value))
            return QVariant(value.toDouble() != 0.0);
        break;
    case Domain::Date:
        if (id == QMetaType::QDateTime)
            return QVariant(value.toDateTime().date());
        break;
    case Domain::Time:
        if (id == QMetaType::QDateTime)
            return QVariant(value.toDateTime().time());
        break;
    case Domain::DateTime:
        if (id == QMetaType::QDate)
            return QVariant(value.toDate().startOfDay());
        break;
    }
    // Last attempt, for types whose text form fromText() may be able to read. Numbers and bools
    // are kept out, so an int given for a Date column fails instead of having its digits parsed as
    // a date.
    if (value.canConvert<QString>() && !isNumber(value) && id != QMetaType::Bool)
        return fromText(value.toString(), type, ok);
    *ok = false;
    return {};
}

QString numberText(double value)
{
    // Covers -0.0 too, which equals 0.0 and would otherwise be written with its sign.
    if (value == 0.0)
        return QStringLiteral("0");
    const double magnitude = std::fabs(value);
    // Within these bounds the digits are written out: 1e20 becomes a 1 with twenty zeros, while
    // 1e21 becomes "1e+21". Infinities also take the second form.
    if (std::isfinite(value) && magnitude >= 1e-6 && magnitude < 1e21)
        return QString::number(value, 'f', QLocale::FloatingPointShortest);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString text(const QVariant &value, TFieldType type)
{
    if (!value.isValid())
        return QString();
    bool ok = false;
    // Converting first shows a value of another type as the column would hold it: the double 2.0
    // reads "2" in an Integer column.
    const QVariant v = convert(value, type, &ok);
    // A value the column cannot hold is still shown, in QVariant's own text form.
    if (!ok)
        return value.toString();
    switch (domainOf(type)) {
    case Domain::Text: return textRef(v);
    case Domain::Integer: return integerText(integerOf(v));
    case Domain::Real: return numberText(realOf(v));
    case Domain::Decimal: return decimalRef(v).toString();
    case Domain::Boolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Domain::Date: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Milliseconds the value may carry are left out of the text, here and for DateTime.
    case Domain::Time: return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case Domain::DateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    }
    return value.toString();
}

std::optional<Decimal> decimalOf(const QVariant &value)
{
    if (isDecimal(value))
        return decimalRef(value);
    const int id = value.typeId();
    // Has to come before isIntegral(), which accepts the unsigned types too and would send their
    // upper half through a signed conversion.
    if (id == QMetaType::ULongLong || id == QMetaType::ULong)
        return Decimal::fromUnsigned(value.toULongLong());
    if (isIntegral(id))
        return Decimal::fromInteger(value.toLongLong());
    return std::nullopt;
}

// Both values must be valid; nothing here tests for Null.
int compare(const QVariant &a, const QVariant &b, Domain domain)
{
    switch (domain) {
    case Domain::Text:
        if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
            return QString::compare(textRef(a), textRef(b), Qt::CaseInsensitive);
        return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
    case Domain::Integer: return order(integerOf(a), integerOf(b));
    case Domain::Real: return order(realOf(a), realOf(b));
    case Domain::Decimal: {
        if (isDecimal(a) && isDecimal(b))
            return order(decimalRef(a), decimalRef(b));
        // An integer meets a decimal as an exact decimal, so 9007199254740993 and 9007199254740992
        // stay apart, though as doubles they would be equal. When either side is a double,
        // decimalOf() gives nothing for it and both are compared as doubles.
        const std::optional<Decimal> x = decimalOf(a), y = decimalOf(b);
        if (x && y)
            return order(*x, *y);
        return order(realOf(a), realOf(b));
    }
    case Domain::Boolean: return order(a.toBool(), b.toBool());
    case Domain::Date: return order(a.toDate(), b.toDate());
    case Domain::Time: return order(a.toTime(), b.toTime());
    case Domain::DateTime: return order(a.toDateTime(), b.toDateTime());
    }
    return 0;
}

}  // namespace FieldValue
