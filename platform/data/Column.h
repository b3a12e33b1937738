#pragma once

#include "platform/data/Decimal.h"
#include "platform/data/FieldDef.h"
#include "platform/data/FieldValue.h"

#include <QString>
#include <QStringView>
#include <QVariant>
#include <vector>

// The values of one column of a recordset in storage of their own type: texts
// one after another in one buffer, numbers in arrays of their width. A variant
// and a string allocation per cell cost more than the values themselves at
// 100,000 rows and more. Rows are 0-based ids; values go in already converted
// to the column's storage type (see FieldDef).
class Column {
public:
    explicit Column(TFieldType type);

    TFieldType type() const { return m_type; }
    FieldValue::Domain domain() const { return m_domain; }
    int rowCount() const { return int(m_null.size()); }

    // A value of the storage type, or Null.
    void append(const QVariant &value);
    // Text read by FieldValue::fromText straight into the storage; false, and
    // nothing appended, when it does not read. A null view is Null.
    bool appendText(QStringView text);
    // Drops the rows from `rows` on: what a refused row had appended.
    void truncate(int rows);

    bool isNull(int row) const { return m_null[size_t(row)]; }
    QVariant value(int row) const;  // Null as an invalid QVariant
    // Typed reads of a value that is not Null, by domain.
    QStringView text(int row) const
    {
        const size_t r = size_t(row);
        const qsizetype begin = r == 0 ? 0 : m_ends[r - 1];
        return QStringView(m_chars).mid(begin, m_ends[r] - begin);
    }
    Decimal::Units integer(int row) const;
    double real(int row) const { return m_reals[size_t(row)]; }
    const Decimal &decimal(int row) const { return m_decimals[size_t(row)]; }

    // Order of two rows that are not Null, by the domain's rules (text ignoring case).
    int compare(int a, int b) const;
    // Order of a row that is not Null against a valid value, by the rules of
    // `domain` (the column's own, or another that a filter compares in).
    int compare(int row, const QVariant &value, FieldValue::Domain domain) const;

private:
    enum class Storage { Text, Int32, Int64, UInt64, Real, Decimal, Other };
    void appendNull();

    TFieldType m_type;
    FieldValue::Domain m_domain;
    Storage m_storage;
    std::vector<bool> m_null;  // a bit a row
    QString m_chars;               // Text: every value, one after another
    std::vector<quint32> m_ends;     // Text: where each row's text ends in m_chars
    std::vector<qint32> m_int32;
    std::vector<qint64> m_int64;     // Int64, and UInt64 as its bits
    std::vector<double> m_reals;
    std::vector<Decimal> m_decimals;
    std::vector<QVariant> m_other;   // Boolean, dates and times: rare in long lists
};
