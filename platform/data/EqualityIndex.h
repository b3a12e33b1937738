#pragma once

#include "platform/data/Column.h"

#include <QHash>
#include <QVariant>
#include <vector>

// The rows of one column by value, for filters of the form field = literal:
// a look-up instead of a scan of every row. Keys are hashes of texts that
// follow the column's equality (text without regard to case, numbers by value),
// so every row equal to a value is among those found for it, with now and then
// a row whose key only collides; callers test each row found, and skip the
// deleted. Null rows are not indexed: Null equals nothing. A hash instead of
// the text keeps the index small beside a million rows.
class EqualityIndex {
public:
    // Whether values of the domain have keys that follow their equality.
    static bool covers(FieldValue::Domain domain);
    // The key of a valid value of a column of the type, in its storage type.
    static size_t keyOf(const QVariant &value, TFieldType type);

    // Takes in the rows appended to the column since the last call; rows never
    // change or move, so the rows taken in before stay right.
    void catchUp(const Column &column);

    // How many rows have the value's key: which of a filter's equalities
    // narrows the rows most.
    int count(const QVariant &value, TFieldType type) const
    {
        const auto found = m_chains.constFind(keyOf(value, type));
        return found == m_chains.constEnd() ? 0 : found->count;
    }

    // Row ids with the value's key, ascending.
    template <typename Visit>
    void forEach(const QVariant &value, TFieldType type, Visit visit) const
    {
        const auto found = m_chains.constFind(keyOf(value, type));
        if (found == m_chains.constEnd())
            return;
        for (int row = found->first; row >= 0; row = m_next[size_t(row)])
            visit(row);
    }

private:
    struct Chain {
        int first;
        int last;
        int count;
    };
    QHash<size_t, Chain> m_chains;
    std::vector<int> m_next;  // by row id: the next row with the same key, -1 at the end
};
