/*
 * Answers which account sets one user may see and with what rights, by joining the books to that
 * user's rights rows. The constructor refuses a user it cannot accept, so the queries can rely on
 * m_userId. Both book queries extend the same SELECT and share one row reader.
 */
#include "reference_host/services/AccountBooks.h"

#include "reference_host/services/EServiceError.h"
#include "reference_host/services/Sql.h"
#include "reference_host/services/SqlDialect.h"

namespace {

// The inner join drops books without a rights row for the user. Its placeholder comes before those
// of an appended WHERE, so the user id is bound first.
const QString selectRights = QStringLiteral(
    "SELECT b.vc_bookid, b.vc_bookname, b.vc_booktype, r.l_grant, r.l_grantex"
    " FROM books b JOIN book_rights r ON r.vc_bookid = b.vc_bookid AND r.vc_userid = ?");

// Reads by position: the columns of selectRights and the members of BookRights must stay in the
// same order.
QVector<BookRights> readBooks(QSqlQuery &query)
{
    QVector<BookRights> books;
    while (query.next())
        books.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                      query.value(3).toInt(), query.value(4).toInt()});
    return books;
}

}  // namespace

AccountBooks::AccountBooks(QSqlDatabase db, const QString &userId) : m_db(std::move(db)), m_userId(userId)
{
    QSqlQuery query = Sql::run(m_db, QStringLiteral("SELECT 1 FROM users WHERE vc_userid = ?"), {userId});
    if (!query.next())
        throw EServiceError(QStringLiteral("用户 %1 不存在").arg(userId));
    // On a shared database who signs in is who logged in to it: the history's
    // "who" is then the login's, not a name typed on a command line.
    if (!SqlDialect::maySignInAs(m_db, userId))
        throw EServiceError(QStringLiteral("数据库登录用户 %1 不能以用户 %2 的身份登录；请以与用户同名的数据库用户连接")
                                .arg(m_db.userName(), userId));
}

QVector<BookRights> AccountBooks::visible(const QString &type) const
{
    const bool everyType = type.isEmpty() || type == QStringLiteral("用户账套");
    // With everyType true the first condition holds for each row and the type is not compared;
    // otherwise only books of exactly that type remain.
    QSqlQuery query = Sql::run(m_db, selectRights + QStringLiteral(" WHERE (? OR b.vc_booktype = ?) ORDER BY b.l_order"),
                               {m_userId, everyType, type});
    return readBooks(query);
}

std::optional<BookRights> AccountBooks::rights(const QString &bookId) const
{
    QSqlQuery query = Sql::run(m_db, selectRights + QStringLiteral(" WHERE b.vc_bookid = ?"), {m_userId, bookId});
    const QVector<BookRights> books = readBooks(query);
    // No row can mean an unknown book or one without rights; exists() tells the two apart.
    if (books.isEmpty())
        return std::nullopt;
    return books.first();
}

bool AccountBooks::exists(const QString &bookId) const
{
    return Sql::run(m_db, QStringLiteral("SELECT 1 FROM books WHERE vc_bookid = ?"), {bookId}).next();
}

QVector<AccountBooks::User> AccountBooks::users() const
{
    QSqlQuery query = Sql::run(m_db, QStringLiteral("SELECT vc_userid, vc_username FROM users ORDER BY vc_userid"));
    QVector<User> list;
    while (query.next())
        list.append({query.value(0).toString(), query.value(1).toString()});
    return list;
}
