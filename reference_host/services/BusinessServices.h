#pragma once

#include "qvservices_export.h"

#include "host/IBusinessProvider.h"
#include "reference_host/services/AccountBooks.h"
#include "reference_host/services/StockPool.h"

#include <QHash>
#include <QString>
#include <QVariant>

class ServiceDatabase;
class ServiceParams;

// The business methods of the reference host for one signed-in user, over the
// business database. Each call runs in one transaction: it either does all it was
// asked or changes nothing. Answers that are lists are ADO XML recordset texts,
// the written ones in UTF-8 bytes (a QByteArray): half the memory of a long list.
// Every committed change is recorded in the adjustment history in its own
// transaction. Rights are checked here, whatever the screen allowed. Used from
// the thread that made the database's connection.
class QVSERVICES_EXPORT BusinessServices : public IBusinessProvider {
public:
    // The database must outlive this object. Throws EServiceError for an unknown user.
    BusinessServices(ServiceDatabase &database, const QString &userId);

    // Negative with a readable errorText on failure (result left empty); otherwise the
    // number of rows answered or changed, with the answer in result.
    int Call(const QString &method, const QString &params, QVariant &result, QString &errorText) override;

    const AccountBooks &books() const { return m_books; }

private:
    struct Handler {
        int (BusinessServices::*run)(const ServiceParams &, QVariant &);
        bool writes;
    };

    int getStockinfo(const ServiceParams &params, QVariant &result);
    int getStockPool(const ServiceParams &params, QVariant &result);
    int insertStockPool(const ServiceParams &params, QVariant &result);
    int deleteStockPool(const ServiceParams &params, QVariant &result);
    int stockList(const ServiceParams &params, QVariant &result);
    int exportStockPool(const ServiceParams &params, QVariant &result);
    int getDictionary(const ServiceParams &params, QVariant &result);
    int getDatabaseDate(const ServiceParams &params, QVariant &result);
    int getBookRights(const ServiceParams &params, QVariant &result);
    int getHistory(const ServiceParams &params, QVariant &result);

    enum class Right { See, Move, Import };
    BookRights requireBook(const QString &bookId, Right right) const;
    qint32 requireMarket(const ServiceParams &params, const QString &name) const;

    ServiceDatabase &m_database;
    AccountBooks m_books;
    StockPool m_pool;
    QHash<QString, Handler> m_handlers;
};
