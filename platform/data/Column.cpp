/*
 * Keeps the cells of one column in an array chosen once from the field type, beside one null flag
 * a row. An append that succeeds adds one entry to the flags and one to the array in use, so that
 * a row number indexes both; a Null leaves a placeholder there. Texts share one buffer and are
 * found by their end offsets. Reading boxes a cell into a variant again, while the comparisons
 * work on the stored values where the types allow it.
 */
#include "platform/data/Column.h"

#include "platform/data/EDatabaseError.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <limits>
#include <optional>

namespace {

// Gives -1, 0 or 1 using "<" alone. A NaN is neither less nor greater than a number, so it comes
// out as equal.
template <typename T>
int order(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Up to nine digits with an optional minus: what every 32-bit integer of a long
// list looks like, and what fits whatever the digits. Others go the general way.
std::optional<qint32> plainInt32(QStringView text)
{
    const bool negative = text.startsWith(u'-');
    const QStringView digits = negative ? text.sliced(1) : text;
    // Nine digits reach 999,999,999 at most, below the limit of 2,147,483,647, so the loop needs
    // no overflow check. A lone minus has no digits left and is turned away here.
    if (digits.isEmpty() || digits.size() > 9)
        return std::nullopt;
    qint32 value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // "-120" builds 1, 12, 120 and is negated at the end.
        value = value * 10 + (c.unicode() - u'0');
    }
    return negative ? -value : value;
}

}  // namespace

// The storage chosen here never changes, and each switch below relies on it. LongWord goes to 64
// bits because its upper half, from 2,147,483,648 on, does not fit a qint32.
Column::Column(TFieldType type) : m_type(type), m_domain(FieldValue::domainOf(type))
{
    switch (type) {
    case TFieldType::String: case TFieldType::WideString: m_storage = Storage::Text; break;
    case TFieldType::ShortInt: case TFieldType::Byte: case TFieldType::SmallInt: case TFieldType::Word:
    case TFieldType::Integer: case TFieldType::AutoInc:
        m_storage = Storage::Int32;
        break;
    case TFieldType::LongWord: case TFieldType::LargeInt: m_storage = Storage::Int64; break;
    case TFieldType::LargeUInt: m_storage = Storage::UInt64; break;
    case TFieldType::Float: m_storage = Storage::Real; break;
    case TFieldType::BCD: case TFieldType::FMTBCD: case TFieldType::Currency: m_storage = Storage::Decimal; break;
    default: m_storage = Storage::Other; break;
    }
}

// The placeholder keeps the array as long as m_null. For texts the last end is repeated, so a Null
// has length 0 just like an empty text, and only the flag tells them apart.
void Column::appendNull()
{
    m_null.push_back(true);
    switch (m_storage) {
    case Storage::Text: m_ends.push_back(quint32(m_chars.size())); break;
    case Storage::Int32: m_int32.push_back(0); break;
    case Storage::Int64: case Storage::UInt64: m_int64.push_back(0); break;
    case Storage::Real: m_reals.push_back(0); break;
    case Storage::Decimal: m_decimals.emplace_back(); break;
    case Storage::Other: m_other.emplace_back(); break;
    }
}

void Column::append(const QVariant &value)
{
    if (!value.isValid()) {
        appendNull();
        return;
    }
    switch (m_storage) {
    case Storage::Text: {
        // The cast does not look at the variant's type: the caller must have converted the value,
        // or this reads foreign memory as a QString. The Real and Decimal cases below rely on the
        // same.
        const QString &text = *static_cast<const QString *>(value.constData());
        // Ends are stored in 32 bits, so the sum is taken in 64 bits and checked before anything
        // is appended; a throw leaves the column as it was.
        if (quint64(m_chars.size()) + quint64(text.size()) > std::numeric_limits<quint32>::max())
            throw EDatabaseError(QStringLiteral("The texts of a column exceed 4 GiB characters"));
        m_chars.append(text);
        m_ends.push_back(quint32(m_chars.size()));
        break;
    }
    case Storage::Int32: m_int32.push_back(value.toInt()); break;
    case Storage::Int64: m_int64.push_back(value.toLongLong()); break;
    // Kept bit for bit: 18,446,744,073,709,551,615 is stored as -1, and reading casts it back.
    case Storage::UInt64: m_int64.push_back(qint64(value.toULongLong())); break;
    case Storage::Real: m_reals.push_back(*static_cast<const double *>(value.constData())); break;
    case Storage::Decimal: m_decimals.push_back(*static_cast<const Decimal *>(value.constData())); break;
    case Storage::Other: m_other.push_back(value); break;
    }
    m_null.push_back(false);
}

// An overlong text gives false here where append() throws. In every case that returns false,
// neither the flags nor the array have grown.
bool Column::appendText(QStringView text)
{
    if (text.isNull()) {
        appendNull();
        return true;
    }
    if (m_storage == Storage::Text) {
        if (quint64(m_chars.size()) + quint64(text.size()) > std::numeric_limits<quint32>::max())
            return false;
        m_chars.append(text);
        m_ends.push_back(quint32(m_chars.size()));
        m_null.push_back(false);
        return true;
    }
    // Only the full 32-bit types take the short cut. Byte or SmallInt share the array, but
    // plainInt32 would let 300 through for a Byte.
    if (m_type == TFieldType::Integer || m_type == TFieldType::AutoInc) {
        if (const std::optional<qint32> v = plainInt32(text)) {
            m_int32.push_back(*v);
            m_null.push_back(false);
            return true;
        }
    }
    bool ok = false;
    const QVariant v = FieldValue::fromText(text, m_type, &ok);
    if (ok)
        append(v);
    return ok;
}

void Column::truncate(int rows)
{
    const size_t n = size_t(rows);
    if (n >= m_null.size())
        return;
    m_null.resize(n);
    switch (m_storage) {
    case Storage::Text:
        // The ends are cut first, so that back() is the end of the last row kept. With "ab", ""
        // and "cde" the ends are 2, 2, 5; truncate(2) leaves 2, 2 and cuts the buffer to 2
        // characters. With no rows left there is no back() to ask.
        m_ends.resize(n);
        m_chars.truncate(n == 0 ? 0 : qsizetype(m_ends.back()));
        break;
    case Storage::Int32: m_int32.resize(n); break;
    case Storage::Int64: case Storage::UInt64: m_int64.resize(n); break;
    case Storage::Real: m_reals.resize(n); break;
    case Storage::Decimal: m_decimals.resize(n); break;
    case Storage::Other: m_other.resize(n); break;
    }
}

QVariant Column::value(int row) const
{
    if (isNull(row))
        return {};
    const size_t r = size_t(row);
    switch (m_storage) {
    case Storage::Text: {
        // An empty text is no Null, even when every text so far was empty.
        const QStringView t = text(row);
        return t.isEmpty() ? QString(QStringLiteral("")) : t.toString();
    }
    case Storage::Int32: return m_int32[r];
    case Storage::Int64:
        return m_type == TFieldType::LongWord ? QVariant::fromValue(uint(m_int64[r])) : QVariant::fromValue(qlonglong(m_int64[r]));
    case Storage::UInt64: return QVariant::fromValue(qulonglong(m_int64[r]));
    case Storage::Real: return m_reals[r];
    case Storage::Decimal: return QVariant::fromValue(m_decimals[r]);
    case Storage::Other: return m_other[r];
    }
    return {};
}

Decimal::Units Column::integer(int row) const
{
    const size_t r = size_t(row);
    switch (m_storage) {
    case Storage::Int32: return m_int32[r];
    case Storage::Int64: return m_int64[r];
    // The step through quint64 matters: taken as qint64, values from 2^63 up would be negative and
    // sort first.
    case Storage::UInt64: return Decimal::Units(quint64(m_int64[r]));
    default: return 0;
    }
}

// Null flags are not looked at: a Null would take part with its placeholder, as 0 or an empty
// text.
int Column::compare(int a, int b) const
{
    switch (m_storage) {
    case Storage::Text: return text(a).compare(text(b), Qt::CaseInsensitive);
    case Storage::Int32: case Storage::Int64: case Storage::UInt64: return order(integer(a), integer(b));
    case Storage::Real: return order(m_reals[size_t(a)], m_reals[size_t(b)]);
    case Storage::Decimal: return order(m_decimals[size_t(a)], m_decimals[size_t(b)]);
    case Storage::Other: return FieldValue::compare(m_other[size_t(a)], m_other[size_t(b)], m_domain);
    }
    return 0;
}

int Column::compare(int row, const QVariant &value, FieldValue::Domain domain) const
{
    // In a foreign domain the stored form says nothing about the order, so the cell is boxed and
    // compared by the general rules.
    if (domain != m_domain)
        return FieldValue::compare(this->value(row), value, domain);
    switch (m_storage) {
    case Storage::Text:
        if (value.typeId() == QMetaType::QString)
            return text(row).compare(*static_cast<const QString *>(value.constData()), Qt::CaseInsensitive);
        break;
    case Storage::Int32: case Storage::Int64: case Storage::UInt64:
        // The exact type test is what permits the raw cast below. An integer of another width,
        // such as a qlonglong, leaves the switch and is compared by the general way at the end.
        if (m_domain == FieldValue::Domain::Integer && value.typeId() == QMetaType::Int)
            return order(integer(row), Decimal::Units(*static_cast<const int *>(value.constData())));
        break;
    case Storage::Real:
        if (value.typeId() == QMetaType::Double)
            return order(m_reals[size_t(row)], *static_cast<const double *>(value.constData()));
        break;
    default:
        break;
    }
    return FieldValue::compare(this->value(row), value, domain);
}
