/*
 * Keeps the ticked keys as an ordered list and as a count per key; append, removeOne and clear
 * change both together, so the two stay in step.
 */
#include "constituents/TickKeys.h"

QStringList TickKeys::List() const
{
    QStringList texts;
    texts.reserve(m_list.size());
    for (qint64 key : m_list)
        texts.append(QString::number(key));
    return texts;
}

void TickKeys::append(qint64 key)
{
    m_list.append(key);
    ++m_counts[key];
}

bool TickKeys::removeOne(qint64 key)
{
    const auto it = m_counts.find(key);
    if (it == m_counts.end())
        return false;
    // A key appended twice counts 2; one removal leaves 1, and contains stays true.
    if (--*it == 0)
        m_counts.erase(it);
    m_list.removeAt(m_list.indexOf(key));
    return true;
}

void TickKeys::toggle(qint64 key)
{
    if (!removeOne(key))
        append(key);
}

void TickKeys::clear()
{
    m_list.clear();
    m_counts.clear();
}

void TickKeys::reserve(qsizetype size)
{
    m_list.reserve(size);
    m_counts.reserve(size);
}
