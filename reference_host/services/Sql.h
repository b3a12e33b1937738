#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

// Thin helpers over Qt SQL that turn every failure into an EDatabaseError naming
// the database, so a business method never goes on after a statement that did
// not run. Values are always bound, never spliced into the text.
namespace Sql {

QSqlQuery prepare(const QSqlDatabase &db, const QString &sql);
// Binds the values positionally and runs a prepared query; the query is kept for reading.
void exec(const QSqlDatabase &db, QSqlQuery &query, const QVariantList &values = {});
// Prepares, binds the values positionally and runs; the query is returned for reading.
QSqlQuery run(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});
// Runs a statement over many numbers a few hundred at a time: "{numbers}" in the text
// stands for as many bound values as the chunk holds, after the leading values. A
// round trip per chunk, not per number, is what keeps a server quick. Each answer
// row goes to read, when given.
void runChunked(const QSqlDatabase &db, const QString &sql, const QVariantList &leading, const QVector<qint32> &numbers,
                const std::function<void(const QSqlQuery &)> &read = {});
// Runs a statement that takes no values and cannot be prepared everywhere (schema changes, session settings).
void execute(const QSqlDatabase &db, const QString &sql);

// The rows of a query, read one at a time. On SQLite straight from its own
// interface: Qt's driver keeps a variant of every value of every row, which
// cost a list of 100,000 securities more than its query. Other engines read
// through QSqlQuery. Values are bound as run() binds them (a null text is NULL);
// a failure throws as run() does. Read integers that are no numbers read as 0.
class Rows {
public:
    Rows(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});
    ~Rows();
    Rows(const Rows &) = delete;
    Rows &operator=(const Rows &) = delete;

    bool next();  // false after the last row
    qint32 integer(int column) const;
    qint64 integer64(int column) const;
    QString text(int column) const;  // null for NULL

private:
    QSqlDatabase m_db;
    struct Native;
    std::unique_ptr<Native> m_native;
    std::optional<QSqlQuery> m_query;
};

// One transaction per business call: commit() makes it stick, anything else rolls back.
// A writing transaction serialises with other writers (SqlDialect::beginWrite, lockBook).
class Transaction {
public:
    enum class Mode { Read, Write };
    Transaction(QSqlDatabase db, Mode mode);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

}  // namespace Sql
