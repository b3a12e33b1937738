#include "reference_host/services/Sql.h"

#include "reference_host/services/EServiceError.h"
#include "reference_host/services/SqlDialect.h"

#include <QSqlError>
#include <QStringList>

namespace Sql {

namespace {

[[noreturn]] void fail(const QSqlDatabase &db, const QString &what, const QSqlError &error)
{
    throw EDatabaseError(SqlDialect::displayName(db),
                         QStringLiteral("%1失败：%2").arg(what, SqlDialect::reason(db, error)));
}

}  // namespace

QSqlQuery prepare(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        fail(db, QStringLiteral("准备语句"), query.lastError());
    return query;
}

void exec(const QSqlDatabase &db, QSqlQuery &query, const QVariantList &values)
{
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        fail(db, QStringLiteral("执行语句"), query.lastError());
}

QSqlQuery run(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query = prepare(db, sql);
    exec(db, query, values);
    return query;
}

void runChunked(const QSqlDatabase &db, const QString &sql, const QVariantList &leading, const QVector<qint32> &numbers,
                const std::function<void(const QSqlQuery &)> &read)
{
    // Far below the bound values either engine takes in one statement.
    constexpr qsizetype ChunkSize = 500;
    for (qsizetype first = 0; first < numbers.size(); first += ChunkSize) {
        const QVector<qint32> chunk = numbers.mid(first, ChunkSize);
        QVariantList values = leading;
        for (qint32 n : chunk)
            values.append(n);
        QString text = sql;
        QSqlQuery query = run(db, text.replace(QStringLiteral("{numbers}"), QStringList(chunk.size(), QStringLiteral("?")).join(u',')), values);
        while (read && query.next())
            read(query);
    }
}

void execute(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        fail(db, QStringLiteral("执行语句"), query.lastError());
}

Transaction::Transaction(QSqlDatabase db, Mode mode) : m_db(std::move(db))
{
    QSqlQuery begin(m_db);
    if (!begin.exec(mode == Mode::Write ? SqlDialect::beginWrite(m_db) : SqlDialect::beginRead(m_db)))
        fail(m_db, QStringLiteral("开始事务"), begin.lastError());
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
        fail(m_db, QStringLiteral("提交事务"), commit.lastError());
    m_open = false;
}

}  // namespace Sql
