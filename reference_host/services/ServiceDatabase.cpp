#include "reference_host/services/ServiceDatabase.h"

#include "reference_host/services/DemoData.h"
#include "reference_host/services/EServiceError.h"
#include "reference_host/services/Sql.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QUuid>
#include <functional>
#include <vector>

namespace {

// Step n brings a database from version n to n + 1. A released step never changes;
// a new schema is a new step at the end.
const std::vector<std::function<void(const QSqlDatabase &)>> &migrations()
{
    static const std::vector<std::function<void(const QSqlDatabase &)>> steps = {
        [](const QSqlDatabase &db) {
            for (const char *ddl : {
                     "CREATE TABLE markets(l_sclb INTEGER PRIMARY KEY, vc_name TEXT NOT NULL,"
                     " l_order INTEGER NOT NULL)",
                     "CREATE TABLE securities(l_zqnm INTEGER PRIMARY KEY, vc_zqdm TEXT NOT NULL,"
                     " vc_zqjc TEXT NOT NULL, l_sclb INTEGER NOT NULL REFERENCES markets,"
                     " l_zqlb INTEGER NOT NULL, UNIQUE(l_sclb, vc_zqdm, l_zqlb))",
                     "CREATE TABLE users(vc_userid TEXT PRIMARY KEY, vc_username TEXT NOT NULL)",
                     "CREATE TABLE books(vc_bookid TEXT PRIMARY KEY, vc_bookname TEXT NOT NULL,"
                     " vc_booktype TEXT NOT NULL CHECK(vc_booktype IN ('基金账套', '管理账套')),"
                     " l_order INTEGER NOT NULL)",
                     "CREATE TABLE book_rights(vc_userid TEXT NOT NULL REFERENCES users,"
                     " vc_bookid TEXT NOT NULL REFERENCES books, l_grant INTEGER NOT NULL,"
                     " l_grantex INTEGER NOT NULL, PRIMARY KEY(vc_userid, vc_bookid))",
                     // One row per adjustment date of a book's pool; an adjustment with no
                     // members is an emptied pool, not a missing one.
                     "CREATE TABLE pool_adjustments(vc_bookid TEXT NOT NULL REFERENCES books,"
                     " d_tzrq TEXT NOT NULL, PRIMARY KEY(vc_bookid, d_tzrq))",
                     "CREATE TABLE pool_members(vc_bookid TEXT NOT NULL, d_tzrq TEXT NOT NULL,"
                     " l_zqnm INTEGER NOT NULL REFERENCES securities,"
                     " PRIMARY KEY(vc_bookid, d_tzrq, l_zqnm),"
                     " FOREIGN KEY(vc_bookid, d_tzrq) REFERENCES pool_adjustments ON DELETE CASCADE)",
                 })
                Sql::run(db, QString::fromUtf8(ddl));
        },
    };
    return steps;
}

// SQLite would take a text or other file for a database and fail on the first
// statement with a message that names neither the file nor the cause plainly.
void requireDatabaseFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.exists() || file.size() == 0)
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw EServiceError(file.errorString());
    static const QByteArray header("SQLite format 3", 16);
    if (file.read(header.size()) != header)
        throw EServiceError(QStringLiteral("该文件不是数据库文件；文件未作改动"));
}

int userVersion(const QSqlDatabase &db)
{
    QSqlQuery query = Sql::run(db, QStringLiteral("PRAGMA user_version"));
    return query.next() ? query.value(0).toInt() : 0;
}

}  // namespace

ServiceDatabase::ServiceDatabase(const QString &fileName, Seed seed)
    : m_connectionName(QStringLiteral("qvservices-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(fileName);
    // A second host on the same file waits for the other's transaction instead of failing at once.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    try {
        requireDatabaseFile(fileName);
        if (!m_db.open())
            throw EServiceError(m_db.lastError().text());
        Sql::run(m_db, QStringLiteral("PRAGMA foreign_keys = ON"));
        migrate(seed);
    } catch (const EServiceError &error) {
        close();
        throw EServiceError(QStringLiteral("无法打开数据库 %1：%2").arg(QDir::toNativeSeparators(fileName), error.message()));
    } catch (...) {
        close();
        throw;
    }
}

void ServiceDatabase::close()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

ServiceDatabase::~ServiceDatabase()
{
    close();
}

int ServiceDatabase::schemaVersion()
{
    return int(migrations().size());
}

void ServiceDatabase::migrate(Seed seed)
{
    const auto currentVersion = [this] {
        const int version = userVersion(m_db);
        if (version > schemaVersion())
            throw EServiceError(QStringLiteral("其结构版本 %1 比本程序支持的版本 %2 新，请使用新版程序打开")
                                    .arg(version)
                                    .arg(schemaVersion()));
        return version;
    };
    // An up-to-date file is only read, so it opens while another host is writing to it.
    if (currentVersion() == schemaVersion())
        return;
    Sql::Transaction transaction(m_db, Sql::Transaction::Mode::Write);
    // Another host may have brought it up to date while this one waited for the lock.
    const int version = currentVersion();
    if (version == 0 && Sql::run(m_db, QStringLiteral("SELECT 1 FROM sqlite_master")).next())
        throw EServiceError(QStringLiteral("该文件是别的程序的数据库，已有其他的表；文件未作改动"));
    for (int step = version; step < schemaVersion(); ++step)
        migrations()[step](m_db);
    if (version == 0 && seed == Seed::Demo)
        DemoData::seed(m_db);
    // PRAGMA takes no bound values; the number is ours, not outside input.
    Sql::run(m_db, QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion()));
    transaction.commit();
}
