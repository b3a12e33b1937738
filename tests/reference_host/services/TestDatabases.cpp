/*
 * Hands out throwaway databases for the service tests, as paths of SQLite files or as databases
 * created on a PostgreSQL server. The constructor picks the engine from the environment and, for
 * PostgreSQL, opens one named admin connection; createDatabase() works over it and the destructor
 * drops what was created through it. A set-up failure is kept as text, to be checked before a
 * database is asked for, while a later failure ends the process through qFatal. The demo data is
 * seeded once into a template, which is then copied for each caller.
 */
#include "tests/reference_host/services/TestDatabases.h"

#include "reference_host/services/EServiceError.h"
#include "reference_host/services/ServiceDatabase.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QUuid>

namespace {

QString newName()
{
    // Id128 gives 32 hex digits without braces or hyphens, so the name can stand unquoted in SQL;
    // its 39 characters stay under PostgreSQL's limit of 63.
    return QStringLiteral("qvtest_") + QUuid::createUuid().toString(QUuid::Id128);
}

}  // namespace

TestDatabases::TestDatabases()
{
    m_postgresql = qEnvironmentVariable("QV_TEST_ENGINE") == QStringLiteral("postgresql");
    if (!m_postgresql)
        return;
    QString url = qEnvironmentVariable("QV_POSTGRESQL_URL");
    const QString stateFile = qEnvironmentVariable("QV_TEST_POSTGRESQL_STATE");
    // An address in QV_POSTGRESQL_URL wins; the state file is then not read at all.
    if (url.isEmpty() && !stateFile.isEmpty()) {
        QFile state(stateFile);
        if (!state.open(QIODevice::ReadOnly)) {
            m_problem = QStringLiteral("the PostgreSQL test server is not running: %1 is missing. The CTest fixture "
                                       "postgresql_server_start starts it with scripts/pg-cluster.sh; its output says "
                                       "why it did not start")
                            .arg(stateFile);
            return;
        }
        // PGPASSFILE is read by libpq when it connects, so it has to be set before admin.open()
        // below. The empty piece after a final newline matches neither prefix.
        for (const QByteArray &line : state.readAll().split('\n')) {
            if (line.startsWith("url="))
                url = QString::fromUtf8(line.mid(4));
            else if (line.startsWith("pgpass="))
                qputenv("PGPASSFILE", line.mid(7));
        }
    }
    if (url.isEmpty()) {
        m_problem = QStringLiteral("QV_TEST_ENGINE=postgresql, but neither QV_TEST_POSTGRESQL_STATE nor QV_POSTGRESQL_URL names a server");
        return;
    }
    try {
        m_server = DatabaseAddress::parse(url);
    } catch (const EServiceError &error) {
        m_problem = error.message();
        return;
    }
    // Once this name is set the destructor cleans up, even if open() fails; after the earlier
    // returns it stays empty and there is nothing to remove.
    m_adminConnection = newName();
    QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_adminConnection);
    admin.setHostName(m_server.host());
    admin.setPort(m_server.port());
    admin.setUserName(m_server.user());
    admin.setDatabaseName(m_server.name());
    if (!admin.open())
        m_problem = QStringLiteral("cannot reach the PostgreSQL test server %1: %2").arg(url, admin.lastError().text());
}

TestDatabases::~TestDatabases()
{
    if (m_adminConnection.isEmpty())
        return;
    {
        // The inner block ends the life of this handle and its queries before removeDatabase(),
        // which warns when a connection is still in use.
        QSqlDatabase admin = QSqlDatabase::database(m_adminConnection);
        for (const QString &name : m_created)
            QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        admin.close();
    }
    QSqlDatabase::removeDatabase(m_adminConnection);
}

DatabaseAddress TestDatabases::createDatabase(const QString &templateName)
{
    const QString name = newName();
    QSqlQuery create(QSqlDatabase::database(m_adminConnection));
    // The names are ours, never outside input.
    const QString sql = templateName.isEmpty() ? QStringLiteral("CREATE DATABASE %1").arg(name)
                                               : QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, templateName);
    if (!create.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(create.lastError().text()));
    m_created.append(name);
    return DatabaseAddress::postgresql(m_server.user(), m_server.host(), m_server.port(), name);
}

DatabaseAddress TestDatabases::fresh()
{
    if (m_postgresql)
        return createDatabase();
    return DatabaseAddress::file(m_dir.filePath(QStringLiteral("services%1.db").arg(++m_files)));
}

DatabaseAddress TestDatabases::demo()
{
    // Seeded once, then copied: the demo data takes a while to write to a server.
    if (!m_demoTemplate) {
        m_demoTemplate = fresh();
        // Goes out of scope before the copy below, because PostgreSQL refuses to copy a template
        // that other sessions are using.
        const ServiceDatabase seeded(*m_demoTemplate, ServiceDatabase::Seed::Demo);
    }
    if (m_postgresql)
        return createDatabase(m_demoTemplate->name());
    // QFile::copy() does not overwrite, so it relies on fresh() naming a file that does not exist:
    // the template is services1.db if demo() is called first, the copy services2.db.
    const DatabaseAddress copy = fresh();
    if (!QFile::copy(m_demoTemplate->name(), copy.name()))
        qFatal("cannot copy %s", qPrintable(m_demoTemplate->name()));
    return copy;
}

QString rowsText(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        return query.lastError().text();
    QStringList rows;
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i)
            values.append(query.value(i).toString());
        rows.append(values.join(u':'));
    }
    return rows.join(u' ');
}

bool waitUntil(const std::function<bool()> &condition)
{
    // The condition is asked before the first sleep, so one that already holds returns at once.
    for (int poll = 0; poll < 3000; ++poll) {
        if (condition())
            return true;
        QThread::msleep(10);
    }
    return false;
}
