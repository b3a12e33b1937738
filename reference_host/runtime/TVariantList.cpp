#include "host/TVariantList.h"

#include <stdexcept>

namespace {
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}
}  // namespace

bool TVariantList::SameValue(const QVariant &a, const QVariant &b)
{
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    if (aNull || bNull)
        return aNull == bNull;
    if (a.typeId() == QMetaType::QVariantList || b.typeId() == QMetaType::QVariantList) {
        if (a.typeId() != b.typeId())
            return false;
        const QVariantList la = a.toList(), lb = b.toList();
        if (la.size() != lb.size())
            return false;
        for (qsizetype i = 0; i < la.size(); ++i)
            if (!SameValue(la[i], lb[i]))
                return false;
        return true;
    }
    if (isNumber(a) || isNumber(b)) {
        if (!(isNumber(a) && isNumber(b)))
            return false;
        const bool integral = a.typeId() != QMetaType::Double && a.typeId() != QMetaType::Float
                              && b.typeId() != QMetaType::Double && b.typeId() != QMetaType::Float;
        return integral ? a.toLongLong() == b.toLongLong() : a.toDouble() == b.toDouble();
    }
    return a == b;
}

void TVariantList::Add(const QVariant &Value)
{
    m_items.append(Value);
}

QVariant TVariantList::Get(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("TVariantList::Get: index out of range");
    return m_items[Index];
}

int TVariantList::IndexOf(const QVariant &Value) const
{
    for (int i = 0; i < Count(); ++i)
        if (SameValue(m_items[i], Value))
            return i;
    return -1;
}

void TVariantList::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("TVariantList::Delete: index out of range");
    m_items.removeAt(Index);
}
