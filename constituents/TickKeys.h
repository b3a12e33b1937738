#pragma once

#include <QHash>
#include <QList>
#include <QStringList>

// The ticked keys of one grid (securities' internal numbers) in the order
// ticked, with a count per key beside that order, so that asking whether a row
// is ticked (for every painted row and every toggle) does not search the list.
// Keys are held as numbers and written as decimal texts where they are sent.
class TickKeys {
public:
    QStringList List() const;  // the keys' texts in order
    qsizetype size() const { return m_list.size(); }
    bool isEmpty() const { return m_list.isEmpty(); }
    bool contains(qint64 key) const { return m_counts.contains(key); }

    void append(qint64 key);
    // Removes the first occurrence; false when the key is not ticked.
    bool removeOne(qint64 key);
    void toggle(qint64 key);  // removes it when ticked, else appends it
    void clear();
    void reserve(qsizetype size);

private:
    QList<qint64> m_list;
    QHash<qint64, int> m_counts;
};
