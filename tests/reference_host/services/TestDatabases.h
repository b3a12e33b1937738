#pragma once

#include "reference_host/services/DatabaseAddress.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <optional>

// Where one run of a service test keeps its business databases: new SQLite files
// in a temporary folder, or, when the run is on PostgreSQL (QV_TEST_ENGINE=postgresql),
// new databases on the test server that scripts/pg-cluster.sh started, named by
// its state file (QV_TEST_POSTGRESQL_STATE) or by QV_POSTGRESQL_URL. Main thread only.
class TestDatabases {
public:
    TestDatabases();
    // Drops the PostgreSQL databases it made.
    ~TestDatabases();
    TestDatabases(const TestDatabases &) = delete;
    TestDatabases &operator=(const TestDatabases &) = delete;

    // Empty when ready; otherwise why the run cannot go on, for the test to fail with.
    const QString &problem() const { return m_problem; }
    bool postgresql() const { return m_postgresql; }
    // A place where no database is yet: a file that does not exist, or an empty database.
    DatabaseAddress fresh();
    // A new database of the current schema holding the demo data.
    DatabaseAddress demo();

private:
    DatabaseAddress createDatabase(const QString &templateName = QString());

    bool m_postgresql = false;
    QString m_problem;
    QTemporaryDir m_dir;
    int m_files = 0;
    DatabaseAddress m_server;
    QString m_adminConnection;
    QStringList m_created;
    std::optional<DatabaseAddress> m_demoTemplate;
};

// Every row of the query's answer, its values joined by ":", the rows by " "; or
// the error text when it fails.
QString rowsText(const QSqlDatabase &db, const QString &sql);
// Asks the condition every 10 ms, for 30 seconds at most: whether it came true.
// For waiting on another client, never for timing.
bool waitUntil(const std::function<bool()> &condition);
