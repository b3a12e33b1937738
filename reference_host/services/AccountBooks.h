#pragma once

#include "qvservices_export.h"

#include <QSqlDatabase>
#include <QString>
#include <QVector>
#include <optional>

// An account set as one user sees it, with that user's rights words on it.
struct BookRights {
    QString id;
    QString name;
    QString type;  // "基金账套" or "管理账套"
    qint32 grant = 0;
    qint32 grantEx = 0;
};

// The account sets and users of the business database, seen by one signed-in user:
// a user sees exactly the account sets he holds rights on.
class QVSERVICES_EXPORT AccountBooks {
public:
    // Throws EServiceError when the database knows no such user, or, on a shared
    // database, when the connection's login may not sign in as him.
    AccountBooks(QSqlDatabase db, const QString &userId);

    const QString &userId() const { return m_userId; }
    // Account sets of that type the user sees ("" or "用户账套": every type), in display order.
    QVector<BookRights> visible(const QString &type) const;
    // The user's rights on one account set; none when it does not exist or he may not see it.
    std::optional<BookRights> rights(const QString &bookId) const;
    bool exists(const QString &bookId) const;

    struct User {
        QString id;
        QString name;
    };
    QVector<User> users() const;

private:
    QSqlDatabase m_db;
    QString m_userId;
};
