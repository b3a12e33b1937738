#pragma once

#include "qvservices_export.h"

#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

// One security as the two lists of the constituent screen show it.
struct PoolSecurity {
    qint32 zqnm = 0;
    QString code;
    QString name;
    qint32 market = 0;
    // In the pool: taken in by the adjustment made on the date asked for.
    // In the securities list: taken out by that adjustment.
    bool changedOnDate = false;
};

// An account set's index constituents, versioned by adjustment date. The list in
// force on a date is the one of the latest adjustment on or before it; a change on
// a date makes that date an adjustment (starting from the list then in force) and
// touches no other adjustment. Every change is recorded in the adjustment history
// as the given user's. Callers hold the transaction; values are bound.
class QVSERVICES_EXPORT StockPool {
public:
    // userId: whose changes the history records; reading needs none.
    explicit StockPool(QSqlDatabase db, const QString &userId = QString());

    // Date of the adjustment in force on `date`, none before the first adjustment.
    std::optional<QDate> adjustmentInForce(const QString &book, const QDate &date) const;

    QVector<PoolSecurity> members(const QString &book, const QDate &date) const;
    // Stocks of `market` (0: every market) not in the pool in force on `date`.
    QVector<PoolSecurity> available(const QString &book, qint32 market, const QDate &date) const;
    // The lists handed over one security at a time, in display order, so that a
    // long list need not be held: the pool in force on `date`, and the stocks of
    // `market` (0: every market) not in it.
    using SecuritySink = std::function<void(const PoolSecurity &)>;
    void members(const QString &book, const QDate &date, const SecuritySink &sink) const;
    void available(const QString &book, qint32 market, const QDate &date, const SecuritySink &sink) const;

    // Each returns how many securities it actually moved; 0 changes nothing at all.
    // A change waits for another writer's change to the same account set to end.
    // Numbers that name no security throw EServiceError naming them, before any change.
    int insert(const QString &book, const QDate &date, const QVector<qint32> &numbers);
    int remove(const QString &book, const QDate &date, const QVector<qint32> &numbers);
    // The list of `date` becomes exactly `numbers`; returns the number of members then.
    int replace(const QString &book, const QDate &date, const QVector<qint32> &numbers);

    // The securities with those internal numbers, whatever their category, by number;
    // unknown numbers are left out.
    QHash<qint32, PoolSecurity> securities(const QVector<qint32> &numbers) const;

    // Market codes the database knows, in display order.
    QVector<qint32> markets() const;

private:
    QVector<qint32> memberNumbers(const QString &book, const QDate &date) const;
    void requireKnown(const QVector<qint32> &numbers) const;
    void makeAdjustment(const QString &book, const QDate &date);
    void addMembers(const QString &book, const QDate &date, const QVector<qint32> &numbers);
    void removeMembers(const QString &book, const QDate &date, const QVector<qint32> &numbers);

    QSqlDatabase m_db;
    QString m_userId;
};
