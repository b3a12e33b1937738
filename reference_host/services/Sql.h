#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <initializer_list>

// Thin helpers over Qt SQL that turn every failure into an EServiceError, so a
// business method never goes on after a statement that did not run. Values are
// always bound, never spliced into the text.
namespace Sql {

QSqlQuery prepare(const QSqlDatabase &db, const QString &sql);
void exec(QSqlQuery &query);
// Prepares, binds the values positionally and runs; the query is returned for reading.
QSqlQuery run(const QSqlDatabase &db, const QString &sql, std::initializer_list<QVariant> values = {});

// One transaction per business call: commit() makes it stick, anything else rolls back.
// A transaction that will write takes the file's write lock at its start: one that
// read first and asked for the lock later could not wait for another host holding
// it (SQLite answers "locked" at once there), so two hosts would fail each other.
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
