#include "reference_host/services/ServiceDatabase.h"

#include "reference_host/services/DemoData.h"
#include "reference_host/services/EServiceError.h"
#include "reference_host/services/Sql.h"
#include "reference_host/services/SqlDialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QUuid>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

// "{key}" in a table's definition is the engine's self-numbered integer key.
QString withKey(const QSqlDatabase &db, const char *ddl)
{
    return QString::fromUtf8(ddl).replace(QStringLiteral("{key}"), SqlDialect::generatedKey(db));
}

// Step n brings a database from version n to n + 1. A released step never changes;
// a new schema is a new step at the end. Every step runs on both engines.
const std::vector<std::function<void(const QSqlDatabase &)>> &migrations()
{
    static const std::vector<std::function<void(const QSqlDatabase &)>> steps = {
        [](const QSqlDatabase &db) {
            for (const char *ddl : {
                     "CREATE TABLE markets(l_sclb INTEGER PRIMARY KEY, vc_name TEXT NOT NULL,"
                     " l_order INTEGER NOT NULL)",
                     "CREATE TABLE securities(l_zqnm {key}, vc_zqdm TEXT NOT NULL,"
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
                Sql::execute(db, withKey(db, ddl));
        },
        // The history of the adjustments: one row per committed change, with the
        // securities it took in or out as they were named then. The adjustments
        // made before the history existed are recorded as opening entries, each
        // with what it took in and out against the adjustment before it.
        [](const QSqlDatabase &db) {
            for (const char *ddl : {
                     "CREATE TABLE pool_history(l_lsh {key}, vc_bookid TEXT NOT NULL REFERENCES books,"
                     " d_tzrq TEXT NOT NULL, vc_userid TEXT NOT NULL, d_czsj TEXT NOT NULL,"
                     " vc_czlx TEXT NOT NULL CHECK(vc_czlx IN ('调入', '调出', '导入', '期初')))",
                     "CREATE INDEX pool_history_book ON pool_history(vc_bookid, d_tzrq)",
                     "CREATE TABLE pool_history_items(l_lsh INTEGER NOT NULL REFERENCES pool_history,"
                     " l_zqnm INTEGER NOT NULL, vc_fx TEXT NOT NULL CHECK(vc_fx IN ('调入', '调出')),"
                     " vc_zqdm TEXT NOT NULL, vc_zqjc TEXT NOT NULL, l_sclb INTEGER NOT NULL,"
                     " PRIMARY KEY(l_lsh, l_zqnm))",
                 })
                Sql::execute(db, withKey(db, ddl));
            QSqlQuery adjustments = Sql::run(db, QStringLiteral("SELECT vc_bookid, d_tzrq FROM pool_adjustments ORDER BY vc_bookid, d_tzrq"));
            QVector<std::pair<QString, QString>> dates;
            while (adjustments.next())
                dates.append({adjustments.value(0).toString(), adjustments.value(1).toString()});
            QSqlQuery entry = Sql::prepare(db, QStringLiteral("INSERT INTO pool_history(vc_bookid, d_tzrq, vc_userid, d_czsj, vc_czlx)"
                                                              " VALUES (?, ?, '', %1, '期初') RETURNING l_lsh")
                                                   .arg(SqlDialect::utcNow(db)));
            QSqlQuery items = Sql::prepare(
                db, QStringLiteral("INSERT INTO pool_history_items(l_lsh, l_zqnm, vc_fx, vc_zqdm, vc_zqjc, l_sclb)"
                                   " SELECT ?, s.l_zqnm, ?, s.vc_zqdm, s.vc_zqjc, s.l_sclb"
                                   " FROM pool_members m JOIN securities s ON s.l_zqnm = m.l_zqnm"
                                   " WHERE m.vc_bookid = ? AND m.d_tzrq = ? AND m.l_zqnm NOT IN"
                                   " (SELECT l_zqnm FROM pool_members WHERE vc_bookid = ? AND d_tzrq = ?)"));
            for (int i = 0; i < dates.size(); ++i) {
                const auto &[book, date] = dates[i];
                // Null before a book's first adjustment: it compares equal to no row.
                const QVariant previous = i > 0 && dates[i - 1].first == book ? QVariant(dates[i - 1].second) : QVariant(QString());
                Sql::exec(db, entry, {book, date});
                entry.next();
                const QVariant number = entry.value(0);
                Sql::exec(db, items, {number, QStringLiteral("调入"), book, date, book, previous});
                Sql::exec(db, items, {number, QStringLiteral("调出"), book, previous, book, date});
            }
            SqlDialect::keepRows(db, QStringLiteral("pool_history"));
            SqlDialect::keepRows(db, QStringLiteral("pool_history_items"));
        },
    };
    return steps;
}

// SQLite would take any file for a database and fail on the first statement with
// a message that names neither the file nor the cause plainly; and an empty file
// is what a full disk leaves of a database, never a new one to fill.
void requireDatabaseFile(const QString &fileName)
{
    QFile file(fileName);
    if (file.size() == 0)
        throw EServiceError(QStringLiteral("该文件是空的，不是本程序的数据库；文件未作改动"));
    if (!file.open(QIODevice::ReadOnly))
        throw EServiceError(file.error() == QFileDevice::PermissionsError ? QStringLiteral("没有读取该文件的权限")
                                                                          : QStringLiteral("无法读取该文件（%1）").arg(file.errorString()));
    static const QByteArray header("SQLite format 3", 16);
    if (file.read(header.size()) != header)
        throw EServiceError(QStringLiteral("该文件不是数据库文件；文件未作改动"));
}

// Root may write every file; one whose owner took his own write right away is
// meant to be read only all the same.
bool mayWrite(const QFileInfo &info)
{
    return info.isWritable() && (info.ownerId() != uint(geteuid()) || info.permission(QFileDevice::WriteOwner));
}

// Owner-only whatever the umask: the books of a fund are no other local user's to
// read. SQLite gives its journal the database file's permissions.
void createPrivateFile(const QString &fileName)
{
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QFileInfo(folder).isDir())
        throw EServiceError(QStringLiteral("文件夹 %1 不存在").arg(QDir::toNativeSeparators(folder)));
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly) || !file.setPermissions(ownerOnly))
        throw EServiceError(file.error() == QFileDevice::PermissionsError || !QFileInfo(folder).isWritable()
                                ? QStringLiteral("没有在文件夹 %1 中新建文件的权限").arg(QDir::toNativeSeparators(folder))
                                : QStringLiteral("无法新建该文件（%1）").arg(file.errorString()));
}

void requireIntact(const QSqlDatabase &db)
{
    QSqlQuery check = Sql::run(db, QStringLiteral("PRAGMA quick_check"));
    if (!check.next() || check.value(0).toString() != QStringLiteral("ok"))
        throw EServiceError(QStringLiteral("数据库文件已损坏（%1）；文件未作改动").arg(check.value(0).toString()));
}

}  // namespace

ServiceDatabase::ServiceDatabase(const DatabaseAddress &address, Seed seed)
    : m_address(address),
      m_connectionName(QStringLiteral("qvservices-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    m_db = QSqlDatabase::addDatabase(SqlDialect::driverName(address.engine()), m_connectionName);
    try {
        if (address.engine() == DatabaseAddress::Engine::PostgreSQL)
            openServer(seed);
        else
            openFile(seed);
    } catch (const EServiceError &error) {
        forgetCreatedFile();
        const auto *failed = dynamic_cast<const EDatabaseError *>(&error);
        throw EServiceError(QStringLiteral("无法打开数据库 %1：%2").arg(address.displayName(), failed ? failed->detail() : error.message()));
    } catch (...) {
        forgetCreatedFile();
        throw;
    }
}

// A file this open created and could not fill is no database of anyone's.
void ServiceDatabase::forgetCreatedFile()
{
    close();
    if (m_created && m_address.engine() == DatabaseAddress::Engine::SQLite)
        QFile::remove(m_address.name());
}

void ServiceDatabase::openFile(Seed seed)
{
    const QString &fileName = m_address.name();
    const QFileInfo info(fileName);
    if (info.exists()) {
        requireDatabaseFile(fileName);
        m_readOnly = !mayWrite(info) || !mayWrite(QFileInfo(info.absolutePath()));
    } else {
        createPrivateFile(fileName);
        m_created = true;
    }
    m_db.setDatabaseName(fileName);
    // A second host on the same file waits this long for the other's transaction instead of failing at once.
    m_db.setConnectOptions(m_readOnly ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000;QSQLITE_OPEN_READONLY")
                                      : QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!m_db.open())
        throw EDatabaseError(m_address.displayName(), SqlDialect::reason(m_db, m_db.lastError()));
    SqlDialect::configure(m_db);
    if (!m_created)
        requireIntact(m_db);
    migrate(m_created ? seed : Seed::None, m_created);
}

void ServiceDatabase::openServer(Seed seed)
{
    m_db.setDatabaseName(m_address.name());
    m_db.setUserName(m_address.user());
    m_db.setHostName(m_address.host());
    m_db.setPort(m_address.port());
    // No password here: the client library reads PGPASSWORD or the password file itself.
    m_db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=qvhost"));
    if (!m_db.open())
        throw EServiceError(SqlDialect::connectionReason(m_db.lastError()));
    SqlDialect::configure(m_db);
    migrate(seed, true);
    if (seed == Seed::Demo && !m_seeded)
        seedIfEmpty();
}

// A shared database whose schema was made by a start without the demo data may
// still be given it: nothing of anyone's is in it.
void ServiceDatabase::seedIfEmpty()
{
    const auto holdsData = [this] {
        QSqlQuery rows = Sql::run(m_db, QStringLiteral("SELECT (SELECT COUNT(*) FROM markets) + (SELECT COUNT(*) FROM securities)"
                                                       " + (SELECT COUNT(*) FROM users) + (SELECT COUNT(*) FROM books)"));
        return rows.next() && rows.value(0).toLongLong() > 0;
    };
    if (holdsData())
        return;
    Sql::Transaction transaction(m_db, Sql::Transaction::Mode::Write);
    SqlDialect::lockSchema(m_db);
    if (holdsData())
        return;
    DemoData::seed(m_db);
    transaction.commit();
    m_seeded = true;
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

void ServiceDatabase::migrate(Seed seed, bool mayCreate)
{
    const auto currentVersion = [this] {
        const int version = SqlDialect::schemaVersion(m_db);
        if (version > schemaVersion())
            throw EServiceError(QStringLiteral("其结构版本 %1 比本程序支持的版本 %2 新，请使用新版程序打开")
                                    .arg(version)
                                    .arg(schemaVersion()));
        return version;
    };
    // An up-to-date database is only read, so it opens while another host is writing to it.
    if (currentVersion() == schemaVersion())
        return;
    if (m_readOnly)
        throw EServiceError(QStringLiteral("该文件是只读的，而其结构需要升级；文件未作改动"));
    Sql::Transaction transaction(m_db, Sql::Transaction::Mode::Write);
    SqlDialect::lockSchema(m_db);
    // Another host may have brought it up to date while this one waited for the lock.
    const int version = currentVersion();
    if (version == schemaVersion())
        return;
    if (version == 0 && SqlDialect::holdsTables(m_db))
        throw EServiceError(QStringLiteral("该数据库是别的程序的数据库，已有其他的表；未作改动"));
    if (version == 0 && !mayCreate)
        throw EServiceError(QStringLiteral("该文件不是本程序的数据库；文件未作改动"));
    for (int step = version; step < schemaVersion(); ++step)
        migrations()[step](m_db);
    if (version == 0 && seed == Seed::Demo)
        DemoData::seed(m_db);
    SqlDialect::setSchemaVersion(m_db, schemaVersion());
    transaction.commit();
    m_created = version == 0;
    m_seeded = version == 0 && seed == Seed::Demo;
}
