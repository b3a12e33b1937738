/*
 * Runs statements on a Qt SQL connection and throws through fail() when one cannot be prepared or
 * run. run() joins prepare() and exec(), and both runChunked() and the Qt path of Rows build on
 * it. Rows steps an SQLite statement directly when the driver hands out its sqlite3 handle, and
 * otherwise wraps a QSqlQuery. Transaction begins in its constructor and rolls back in its
 * destructor unless commit() succeeded.
 */
#include "reference_host/services/Sql.h"

#include "reference_host/services/EServiceError.h"
#include "reference_host/services/SqlDialect.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QStringList>
#include <sqlite3.h>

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
    // Rows can then be read once, front to back, which spares the driver from caching them for
    // seeking.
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
    // 1203 numbers make chunks of 500, 500 and 203; an empty list runs no statement. A failing
    // chunk leaves the earlier ones done unless the caller's transaction rolls them back.
    for (qsizetype first = 0; first < numbers.size(); first += ChunkSize) {
        const QVector<qint32> chunk = numbers.mid(first, ChunkSize);
        QVariantList values = leading;
        for (qint32 n : chunk)
            values.append(n);
        // replace() works in place, so each chunk needs a fresh copy of the text. The leading
        // values are bound first, so their placeholders must stand before "{numbers}".
        QString text = sql;
        QSqlQuery query = run(db, text.replace(QStringLiteral("{numbers}"), QStringList(chunk.size(), QStringLiteral("?")).join(u',')), values);
        while (read && query.next())
            read(query);
    }
}

// Owns the prepared statement. sqlite3_finalize() accepts null, so a failed prepare needs no
// special case.
struct Rows::Native {
    sqlite3_stmt *statement = nullptr;
    ~Native() { sqlite3_finalize(statement); }

    // SQLite keeps the last error on the connection, so call this before any other call on the
    // same handle.
    [[noreturn]] void fail(const QSqlDatabase &db, const QString &what, sqlite3 *handle) const
    {
        Sql::fail(db, what, QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(handle)), QSqlError::StatementError,
                                      QString::number(sqlite3_extended_errcode(handle))));
    }

    void bind(const QSqlDatabase &db, sqlite3 *handle, const QVariantList &values)
    {
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &v = values[i];
            // SQLite numbers its parameters from 1.
            const int at = i + 1;
            int rc;
            if (v.typeId() == QMetaType::QString && !static_cast<const QString *>(v.constData())->isNull()) {
                const QString &text = *static_cast<const QString *>(v.constData());
                // The length is in bytes, two per QChar. SQLITE_TRANSIENT makes SQLite copy the
                // text, which need not outlive this call.
                rc = sqlite3_bind_text16(statement, at, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
            } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Bool) {
                rc = sqlite3_bind_int64(statement, at, v.toLongLong());
            } else if (!v.isValid() || v.typeId() == QMetaType::QString) {
                // Reached by an invalid variant or a null QString; an empty but non-null string
                // was bound as text above.
                rc = sqlite3_bind_null(statement, at);
            } else {
                throw EDatabaseError(SqlDialect::displayName(db), QStringLiteral("无法绑定类型为 %1 的值").arg(QString::fromLatin1(v.typeName())));
            }
            if (rc != SQLITE_OK)
                fail(db, QStringLiteral("执行语句"), handle);
        }
    }
};

namespace {

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    // The type name must be checked before the cast below, since other drivers hand out other
    // handle types.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

}  // namespace

Rows::Rows(const QSqlDatabase &db, const QString &sql, const QVariantList &values) : m_db(db)
{
    sqlite3 *handle = sqliteHandle(db);
    if (!handle) {
        // m_native stays null here, which is how next() and the column readers know to use
        // m_query.
        m_query = run(db, sql, values);
        return;
    }
    m_native = std::make_unique<Native>();
    const QByteArray text = sql.toUtf8();
    // The statement is stored in m_native at once, so it is finalised even when bind() throws out
    // of the constructor.
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &m_native->statement, nullptr) != SQLITE_OK)
        m_native->fail(db, QStringLiteral("准备语句"), handle);
    m_native->bind(db, handle, values);
}

// Defined here because unique_ptr needs the complete Native to delete it.
Rows::~Rows() = default;

bool Rows::next()
{
    if (!m_native)
        return m_query->next();
    // On SQLite the query first runs here, so its run-time errors surface from next(), not from
    // the constructor.
    const int rc = sqlite3_step(m_native->statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        m_native->fail(m_db, QStringLiteral("执行语句"), sqlite3_db_handle(m_native->statement));
    return false;
}

qint32 Rows::integer(int column) const
{
    return qint32(integer64(column));
}

qint64 Rows::integer64(int column) const
{
    return m_native ? sqlite3_column_int64(m_native->statement, column) : m_query->value(column).toLongLong();
}

QString Rows::text(int column) const
{
    if (!m_native)
        return m_query->value(column).toString();
    // Fetch the text before its byte count, as the conversion to UTF-16 settles the length. SQLite
    // owns the buffer only until the next step, so the QString copies it.
    const void *text = sqlite3_column_text16(m_native->statement, column);
    if (!text)
        return QString();
    return QString(static_cast<const QChar *>(text), sqlite3_column_bytes16(m_native->statement, column) / qsizetype(sizeof(QChar)));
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
    // The result is ignored: a destructor may run while an exception unwinds and must not throw.
    if (m_open)
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
}

void Transaction::commit()
{
    QSqlQuery commit(m_db);
    if (!commit.exec(QStringLiteral("COMMIT")))
        fail(m_db, QStringLiteral("提交事务"), commit.lastError());
    // Cleared only after COMMIT succeeded, so a failed commit is still rolled back by the
    // destructor.
    m_open = false;
}

}  // namespace Sql
