#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The ticked keys of one grid in the order ticked, with a count per key beside
// that order, so that asking whether a row is ticked (for every painted row and
// every toggle) does not search the list.
class TickKeys {
public:
    const QStringList &List() const { return m_list; }
    qsizetype size() const { return m_list.size(); }
    bool isEmpty() const { return m_list.isEmpty(); }
    bool contains(const QString &key) const { return m_counts.contains(key); }

    void append(const QString &key);
    // Removes the first occurrence; false when the key is not ticked.
    bool removeOne(const QString &key);
    void toggle(const QString &key);  // removes it when ticked, else appends it
    void clear();
    void reserve(qsizetype size);

private:
    QStringList m_list;
    QHash<QString, int> m_counts;
};
