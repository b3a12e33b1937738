#pragma once

#include "qvservices_export.h"

#include "platform/data/Recordset.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVector>
#include <optional>

// One security that a change took in or out, as it was named then.
struct HistorySecurity {
    qint32 zqnm = 0;
    QString code;
    QString name;
    qint32 market = 0;
    bool takenIn = false;
};

// One committed change of an account set's pool.
struct HistoryEntry {
    qint32 number = 0;  // in the order the changes were committed
    QString book;
    QDate date;         // the adjustment date changed
    QString user;       // who made it; empty for an opening entry
    QString time;       // when, UTC, "yyyy-MM-ddTHH:mm:ssZ"
    QString kind;       // one of the kinds below
    QVector<HistorySecurity> securities;  // taken in first, then taken out
};

// The adjustment history: what every committed change of a pool took in and out.
// Rows are only ever added, in the transaction of the change they record; the
// database refuses to update or delete them.
class QVSERVICES_EXPORT PoolHistory {
public:
    static const QString MoveIn;   // "调入"
    static const QString MoveOut;  // "调出"
    static const QString Import;   // "导入": the date's list replaced
    static const QString Opening;  // "期初": an adjustment made before the history was kept

    explicit PoolHistory(QSqlDatabase db);

    // Records a change in the caller's transaction; the numbers must name securities.
    void record(const QString &book, const QDate &date, const QString &user, const QString &kind,
                const QVector<qint32> &takenIn, const QVector<qint32> &takenOut);
    // The changes of an account set whose adjustment dates lie in [from, to], in commit order.
    QVector<HistoryEntry> entries(const QString &book, const std::optional<QDate> &from,
                                  const std::optional<QDate> &to) const;

    // The answer of the history method: one row per security of each change (one
    // row with empty security fields for a change with none), and back.
    static RecordsetPtr toRecordset(const QVector<HistoryEntry> &entries);
    static QVector<HistoryEntry> fromRecordset(const Recordset &rows);

private:
    QSqlDatabase m_db;
};
