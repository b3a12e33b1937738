#include "reference_host/services/Sql.h"

#include "reference_host/services/EServiceError.h"

#include <QSqlError>

namespace Sql {

namespace {

[[noreturn]] void fail(const QString &what, const QSqlError &error)
{
    throw EServiceError(QStringLiteral("数据库操作失败（%1）：%2").arg(what, error.text()));
}

}  // namespace

QSqlQuery prepare(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        fail(QStringLiteral("准备语句"), query.lastError());
    return query;
}

void exec(QSqlQuery &query)
{
    if (!query.exec())
        fail(QStringLiteral("执行语句"), query.lastError());
}

QSqlQuery run(const QSqlDatabase &db, const QString &sql, std::initializer_list<QVariant> values)
{
    QSqlQuery query = prepare(db, sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    exec(query);
    return query;
}

Transaction::Transaction(QSqlDatabase db, Mode mode) : m_db(std::move(db))
{
    QSqlQuery begin(m_db);
    if (!begin.exec(mode == Mode::Write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN")))
        fail(QStringLiteral("开始事务"), begin.lastError());
    m_open = true;
}

Transaction::~Transaction()
{
    if (m_open)
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
}

void Transaction::commit()
{
    QSqlQuery commit(m_db);
    if (!commit.exec(QStringLiteral("COMMIT")))
        fail(QStringLiteral("提交事务"), commit.lastError());
    m_open = false;
}

}  // namespace Sql
