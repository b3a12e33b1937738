#pragma once

#include "qvruntime_export.h"

#include <QList>
#include <QVariant>
#include <cstdint>
#include <vector>

// An ordered list of variants (node ids: a single value or a QVariantList of
// several key values). Two values are equal when QVariant compares them equal,
// with numbers of different types compared by value (1 == 1.0 == qint64(1)) and
// Null equal to Null; lists compare element by element. Text never equals a number.
//
// IndexOf is a hash lookup (amortised constant time) for numbers, texts, Null and
// lists of those; values of other types are compared one by one. Add is amortised
// constant; Delete is linear and the next IndexOf after deleting anything but the
// last entry re-indexes the list once.
class QVRUNTIME_EXPORT TVariantList {
public:
    void Add(const QVariant &Value);
    // Throws std::out_of_range when Index is not below Count().
    QVariant Get(int Index) const;
    int IndexOf(const QVariant &Value) const;  // the first equal entry; -1 when absent
    void Delete(int Index);                    // throws std::out_of_range as Get
    int Count() const { return int(m_items.size()); }
    void Clear();

    static bool SameValue(const QVariant &a, const QVariant &b);

private:
    // Entries of equal hash tag, chained newest first through m_next; an open-
    // addressed table holds each chain's head. The entries without a hash form
    // one chain of their own.
    struct Chain {
        uint32_t tag = 0;
        int head = -1;  // -1: a free slot
    };
    Chain *findChain(uint32_t tag) const;  // the chain's slot, or the free slot for it
    void eraseChain(Chain *slot);
    void grow() const;
    void index(int position) const;
    void reindex() const;
    int firstEqual(int head, const QVariant &value) const;  // the lowest equal entry

    QList<QVariant> m_items;
    mutable std::vector<Chain> m_chains;  // size 0 or a power of two
    mutable int m_chainCount = 0;
    mutable int m_unhashedHead = -1;
    mutable std::vector<int> m_next;  // per entry: the next (earlier) entry of its chain, -1 at the end
    mutable bool m_stale = false;     // positions moved since the chains were built
};
