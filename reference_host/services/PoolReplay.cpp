/*
 * Replays history entries into one full list per adjustment date, then answers which list held on
 * a given day.
 */
#include "reference_host/services/PoolReplay.h"

namespace {

template<typename Map>
auto inForce(Map &lists, const QDate &date)
{
    // upperBound finds the first later date, so the one before it is in force. With lists on 06-17
    // and 12-16, 09-01 gives 06-17 and 12-16 gives itself; a date before the first gives end().
    auto after = lists.upperBound(date);
    return after == lists.begin() ? lists.end() : std::prev(after);
}

}  // namespace

PoolReplay::PoolReplay(const QVector<HistoryEntry> &entries)
{
    for (const HistoryEntry &entry : entries) {
        auto list = m_lists.find(entry.date);
        if (list == m_lists.end()) {
            const auto before = inForce(m_lists, entry.date);
            list = m_lists.insert(entry.date, before == m_lists.end() ? QMap<qint32, HistorySecurity>() : *before);
        }
        for (const HistorySecurity &security : entry.securities) {
            if (security.takenIn)
                list->insert(security.zqnm, security);
            else
                list->remove(security.zqnm);
        }
    }
}

QVector<HistorySecurity> PoolReplay::listInForce(const QDate &date) const
{
    const auto list = inForce(m_lists, date);
    return list == m_lists.end() ? QVector<HistorySecurity>() : QVector<HistorySecurity>(list->begin(), list->end());
}
