#pragma once

#include "qvruntime_export.h"

#include <QList>
#include <QVariant>

// An ordered list of variants (node ids: a single value or a QVariantList of
// several key values). Two values are equal when QVariant compares them equal,
// with numbers of different types compared by value (1 == 1.0 == qint64(1)) and
// Null equal to Null; lists compare element by element. Text never equals a number.
class QVRUNTIME_EXPORT TVariantList {
public:
    void Add(const QVariant &Value);
    // Throws std::out_of_range when Index is not below Count().
    QVariant Get(int Index) const;
    int IndexOf(const QVariant &Value) const;  // -1 when absent
    void Delete(int Index);                    // throws std::out_of_range as Get
    int Count() const { return int(m_items.size()); }
    void Clear() { m_items.clear(); }

    static bool SameValue(const QVariant &a, const QVariant &b);

private:
    QList<QVariant> m_items;
};
