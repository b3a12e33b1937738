#pragma once

#include "qvservices_export.h"

#include "reference_host/services/PoolHistory.h"

#include <QDate>
#include <QList>
#include <QMap>

// The lists in force that an account set's history implies, replayed the way the
// services make them: a change on a date without an adjustment first copies the
// list then in force; every other date keeps its list. Replaying the whole
// history from its first entry gives every list the pool has held.
class QVSERVICES_EXPORT PoolReplay {
public:
    // Entries of one account set, in commit order.
    explicit PoolReplay(const QVector<HistoryEntry> &entries);

    // The adjustment dates, in date order.
    QList<QDate> adjustmentDates() const { return m_lists.keys(); }
    // The list of the latest adjustment on or before the date, by internal number;
    // empty before the first. takenIn is not used.
    QVector<HistorySecurity> listInForce(const QDate &date) const;

private:
    QMap<QDate, QMap<qint32, HistorySecurity>> m_lists;
};
