#include "platform/data/FieldValue.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <cmath>
#include <limits>

namespace FieldValue {

namespace {

QMetaType storageType(TFieldType type)
{
    switch (type) {
    case TFieldType::String: case TFieldType::WideString: return QMetaType::fromType<QString>();
    case TFieldType::SmallInt: case TFieldType::Integer: case TFieldType::AutoInc:
        return QMetaType::fromType<int>();
    case TFieldType::LargeInt: return QMetaType::fromType<qlonglong>();
    case TFieldType::Float: case TFieldType::BCD: case TFieldType::FMTBCD: case TFieldType::Currency:
        return QMetaType::fromType<double>();
    case TFieldType::Date: return QMetaType::fromType<QDate>();
    case TFieldType::Time: return QMetaType::fromType<QTime>();
    case TFieldType::DateTime: return QMetaType::fromType<QDateTime>();
    case TFieldType::Boolean: return QMetaType::fromType<bool>();
    }
    return QMetaType::fromType<QString>();
}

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

bool isNumber(int typeId)
{
    return isIntegral(typeId) || typeId == QMetaType::Double || typeId == QMetaType::Float;
}

// A whole number from any numeric variant; doubles only when they hold an integer.
bool wholeNumber(const QVariant &value, qint64 *out)
{
    const int id = value.typeId();
    if (id == QMetaType::Bool) {
        *out = value.toBool() ? 1 : 0;
        return true;
    }
    if (id == QMetaType::ULongLong || id == QMetaType::ULong) {
        const qulonglong u = value.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return false;
        *out = qint64(u);
        return true;
    }
    if (isIntegral(id)) {
        *out = value.toLongLong();
        return true;
    }
    if (id == QMetaType::Double || id == QMetaType::Float) {
        const double d = value.toDouble();
        if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9.2e18)
            return false;
        *out = qint64(d);
        return true;
    }
    return false;
}

QVariant fitInteger(qint64 v, TFieldType type, bool *ok)
{
    if (type == TFieldType::LargeInt)
        return QVariant::fromValue(qlonglong(v));
    const bool small = type == TFieldType::SmallInt;
    if (v < (small ? std::numeric_limits<qint16>::min() : std::numeric_limits<int>::min())
        || v > (small ? std::numeric_limits<qint16>::max() : std::numeric_limits<int>::max())) {
        *ok = false;
        return {};
    }
    return QVariant::fromValue(int(v));
}

QDateTime dateTimeFromText(const QString &s)
{
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

inline const QString &textRef(const QVariant &v)
{
    return *static_cast<const QString *>(v.constData());
}

inline qint64 integerOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::Int)
        return *static_cast<const int *>(v.constData());
    if (v.typeId() == QMetaType::LongLong)
        return *static_cast<const qlonglong *>(v.constData());
    return v.toLongLong();
}

inline double realOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double)
        return *static_cast<const double *>(v.constData());
    return v.toDouble();
}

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
    case TFieldType::SmallInt: case TFieldType::Integer: case TFieldType::LargeInt:
    case TFieldType::AutoInc:
        return Domain::Integer;
    case TFieldType::Float: case TFieldType::BCD: case TFieldType::FMTBCD: case TFieldType::Currency:
        return Domain::Real;
    case TFieldType::Boolean: return Domain::Boolean;
    case TFieldType::Date: return Domain::Date;
    case TFieldType::Time: return Domain::Time;
    case TFieldType::DateTime: return Domain::DateTime;
    }
    return Domain::Text;
}

QVariant fromText(QStringView text, TFieldType type, bool *ok)
{
    *ok = true;
    switch (domainOf(type)) {
    case Domain::Text:
        return text.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(text.toString());
    case Domain::Integer: {
        const qint64 v = text.trimmed().toLongLong(ok);
        return *ok ? fitInteger(v, type, ok) : QVariant();
    }
    case Domain::Real: {
        const double v = text.trimmed().toDouble(ok);
        *ok = *ok && !std::isnan(v);  // NaN has no place in an order: sorts and filters would go wrong
        return *ok ? QVariant(v) : QVariant();
    }
    case Domain::Boolean: {
        const QStringView t = text.trimmed();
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

QVariant convert(const QVariant &value, TFieldType type, bool *ok)
{
    *ok = true;
    if (!value.isValid())
        return {};
    const QMetaType target = storageType(type);
    const int id = value.typeId();
    // Stored as it is, unless an int must fit 16 bits or a double is NaN.
    if (value.metaType() == target && type != TFieldType::SmallInt
        && !(id == QMetaType::Double && std::isnan(realOf(value))))
        return value;
    if (id == QMetaType::QString)
        return fromText(textRef(value), type, ok);

    switch (domainOf(type)) {
    case Domain::Text:
        if (id == QMetaType::Double || id == QMetaType::Float)
            return numberText(value.toDouble());
        if (isIntegral(id))
            return value.toString();
        if (id == QMetaType::Bool)
            return QString(value.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
        if (id == QMetaType::QDate)
            return text(value, TFieldType::Date);
        if (id == QMetaType::QTime)
            return text(value, TFieldType::Time);
        if (id == QMetaType::QDateTime)
            return text(value, TFieldType::DateTime);
        break;
    case Domain::Integer: {
        qint64 v = 0;
        if (wholeNumber(value, &v))
            return fitInteger(v, type, ok);
        if (isNumber(id)) {
            *ok = false;
            return {};
        }
        break;
    }
    case Domain::Real:
        if (isNumber(id) || id == QMetaType::Bool) {
            const double v = value.toDouble();
            *ok = !std::isnan(v);
            return *ok ? QVariant(v) : QVariant();
        }
        break;
    case Domain::Boolean:
        if (isNumber(id))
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
    if (value.canConvert<QString>() && !isNumber(id) && id != QMetaType::Bool)
        return fromText(value.toString(), type, ok);
    *ok = false;
    return {};
}

QString numberText(double value)
{
    if (value == 0.0)
        return QStringLiteral("0");
    const double magnitude = std::fabs(value);
    if (std::isfinite(value) && magnitude >= 1e-6 && magnitude < 1e21)
        return QString::number(value, 'f', QLocale::FloatingPointShortest);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString text(const QVariant &value, TFieldType type)
{
    if (!value.isValid())
        return QString();
    bool ok = false;
    const QVariant v = convert(value, type, &ok);
    if (!ok)
        return value.toString();
    switch (domainOf(type)) {
    case Domain::Text: return textRef(v);
    case Domain::Integer: return QString::number(integerOf(v));
    case Domain::Real: return numberText(realOf(v));
    case Domain::Boolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Domain::Date: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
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

int compare(const QVariant &a, const QVariant &b, Domain domain)
{
    switch (domain) {
    case Domain::Text:
        if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
            return QString::compare(textRef(a), textRef(b), Qt::CaseInsensitive);
        return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
    case Domain::Integer: return order(integerOf(a), integerOf(b));
    case Domain::Real: return order(realOf(a), realOf(b));
    case Domain::Boolean: return order(a.toBool(), b.toBool());
    case Domain::Date: return order(a.toDate(), b.toDate());
    case Domain::Time: return order(a.toTime(), b.toTime());
    case Domain::DateTime: return order(a.toDateTime(), b.toDateTime());
    }
    return 0;
}

}  // namespace FieldValue
