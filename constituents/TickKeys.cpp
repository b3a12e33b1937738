#include "constituents/TickKeys.h"

void TickKeys::append(const QString &key)
{
    m_list.append(key);
    ++m_counts[key];
}

bool TickKeys::removeOne(const QString &key)
{
    const auto it = m_counts.find(key);
    if (it == m_counts.end())
        return false;
    if (--*it == 0)
        m_counts.erase(it);
    m_list.removeAt(m_list.indexOf(key));
    return true;
}

void TickKeys::toggle(const QString &key)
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
