#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <initializer_list>

// Thin helpers over Qt SQL that turn every failure into an EDatabaseError naming
// the database, so a business method never goes on after a statement that did
// not run. Values are always bound, never spliced into the text.
namespace Sql {

QSqlQuery prepare(const QSqlDatabase &db, const QString &sql);
// Binds the values positionally and runs a prepared query; the query is kept for reading.
void exec(const QSqlDatabase &db, QSqlQuery &query, std::initializer_list<QVariant> values = {});
// Prepares, binds the values positionally and runs; the query is returned for reading.
QSqlQuery run(const QSqlDatabase &db, const QString &sql, std::initializer_list<QVariant> values = {});
// Runs a statement that takes no values and cannot be prepared everywhere (schema changes, session settings).
void execute(const QSqlDatabase &db, const QString &sql);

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
