/*
 * Checks how a service database is created, seeded, reopened, migrated and refused, on SQLite
 * files or on a PostgreSQL server, whichever TestDatabases provides. Most tests open a
 * ServiceDatabase on an address of their own, look at the tables with plain SQL, and often close
 * it and open the same address again to see what the second open does. The refusals expect an
 * EServiceError that names the address, and compare the tables or the bytes of the file before and
 * after. Rules that hold for one engine alone are skipped in the _data functions, before their
 * test body runs.
 */
#include "reference_host/services/BusinessServices.h"
#include "reference_host/services/EServiceError.h"
#include "reference_host/services/PoolHistory.h"
#include "reference_host/services/PoolReplay.h"
#include "reference_host/services/ServiceDatabase.h"
#include "reference_host/services/StockPool.h"
#include "tests/reference_host/services/TestDatabases.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <sys/stat.h>

namespace {

// Gives the first column of the first row. A failed query and an empty result both give a null
// QVariant, which toInt() turns into 0.
QVariant scalar(const ServiceDatabase &db, const QString &sql)
{
    QSqlQuery query(db.connection());
    if (!query.exec(sql) || !query.next())
        return QVariant();
    return query.value(0);
}

QString rows(const ServiceDatabase &db, const QString &sql)
{
    return rowsText(db.connection(), sql);
}

// A file that cannot be opened reads as empty.
QByteArray contentOf(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The tables of a database, read on a plain connection of its own.
QString tablesOf(const DatabaseAddress &address)
{
    // This goes around ServiceDatabase on purpose of the refusal tests: the address must be
    // readable even when ServiceDatabase will not open it. If the plain connection fails too, the
    // error text is returned in place of the tables.
    const QString name = QStringLiteral("tables");
    QString tables;
    {
        const bool postgresql = address.engine() == DatabaseAddress::Engine::PostgreSQL;
        QSqlDatabase db = QSqlDatabase::addDatabase(postgresql ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(address.name());
        db.setUserName(address.user());
        db.setHostName(address.host());
        db.setPort(address.port());
        QSqlQuery query(db);
        if (db.open() && query.exec(postgresql ? QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = 'public' ORDER BY 1")
                                               : QStringLiteral("SELECT name FROM sqlite_master ORDER BY 1")))
            while (query.next())
                tables += query.value(0).toString() + QLatin1Char(' ');
        else
            tables = db.lastError().text() + query.lastError().text();
    }
    // Must come after the block above has destroyed db and query: Qt warns when a connection is
    // removed while still in use, and its queries stop working.
    QSqlDatabase::removeDatabase(name);
    return tables;
}

mode_t modeOf(const QString &fileName)
{
    // The mask leaves the nine permission bits, so a regular file of mode 0100600 gives 0600. A
    // file that is not there gives 0.
    struct stat info = {};
    return ::stat(QFile::encodeName(fileName).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

}  // namespace

class tst_ServiceDatabase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void demoSeed();
    void reopenKeepsData();
    void demoOnlyWhenCreated();
    void opensWhileAnotherHostWrites();
    void migrationRecordsTheListsSoFar();
    void refusedDatabases_data();
    void refusedDatabases();
    void refusedConnections_data();
    void refusedConnections();
    void refusedFiles_data();
    void refusedFiles();
    void missingFolder_data();
    void missingFolder();
    void readOnlyFile_data();
    void readOnlyFile();
    void ownerOnlyWhateverTheUmask_data();
    void ownerOnlyWhateverTheUmask();

private:
    void setVersion(const ServiceDatabase &db, int version);
    bool needsFiles();

    TestDatabases m_databases;
};

void tst_ServiceDatabase::initTestCase()
{
    if (!m_databases.problem().isEmpty())
        QFAIL(qPrintable(m_databases.problem()));
}

void tst_ServiceDatabase::setVersion(const ServiceDatabase &db, int version)
{
    // The version is a row of a table on PostgreSQL and a number in the file's header on SQLite. A
    // failed QVERIFY here leaves just this helper; the calling test goes on, marked as failed.
    QSqlQuery query(db.connection());
    QVERIFY(query.exec(m_databases.postgresql() ? QStringLiteral("UPDATE schema_version SET l_version = %1").arg(version)
                                                : QStringLiteral("PRAGMA user_version = %1").arg(version)));
}

// Skips the whole test function, from its _data table, on PostgreSQL.
bool tst_ServiceDatabase::needsFiles()
{
    if (!m_databases.postgresql())
        return true;
    // QSKIP ends in a plain return, which does not compile in a function that returns bool, so
    // qSkip() is called directly. A caller that has more to do must return when it gets false.
    QTest::qSkip("a rule of SQLite files; the SQLite run covers it", __FILE__, __LINE__);
    return false;
}

void tst_ServiceDatabase::demoSeed()
{
    const ServiceDatabase db(m_databases.fresh());
    // Opening without a Seed argument means the demo data, which the other tests here count on.
    QVERIFY(db.created() && db.seeded());
    QCOMPARE(rows(db, QStringLiteral("SELECT l_sclb, vc_name FROM markets ORDER BY l_order")),
             QStringLiteral("1:上海 2:深圳 44:沪港通 30:深港通"));
    // A few thousand stocks in every market, well-known names among them.
    QVERIFY(scalar(db, QStringLiteral("SELECT COUNT(*) FROM securities WHERE l_zqlb = 1")).toInt() >= 3000);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(DISTINCT l_sclb) FROM securities WHERE l_zqlb = 1")).toInt(), 4);
    QCOMPARE(scalar(db, QStringLiteral("SELECT vc_zqjc FROM securities WHERE l_sclb = 1 AND vc_zqdm = '600000'")).toString(),
             QStringLiteral("浦发银行"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT vc_zqjc FROM securities WHERE l_sclb = 44 AND vc_zqdm = '00700'")).toString(),
             QStringLiteral("腾讯控股"));
    // Codes are unique per market and shaped like the market's codes.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT l_sclb, vc_zqdm FROM securities"
                                       " GROUP BY l_sclb, vc_zqdm HAVING COUNT(*) > 1) d")).toInt(), 0);
    // The mainland markets 1 and 2 have codes of six characters, 44 and 30 codes of five, such as
    // 00700.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM securities WHERE length(vc_zqdm) <>"
                                       " CASE WHEN l_sclb IN (1, 2) THEN 6 ELSE 5 END")).toInt(), 0);
    QCOMPARE(rows(db, QStringLiteral("SELECT vc_userid FROM users ORDER BY 1")), QStringLiteral("admin viewer"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM book_rights WHERE vc_userid = 'viewer'"
                                       " AND (l_grant <> 0 OR l_grantex <> 0)")).toInt(), 0);
    // Counts the fund books for which admin lacks a row with both masks at 0x7FFFFFFF, that is
    // with all 31 lower bits set. One arg() fills both places of %1.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM books WHERE vc_booktype = '基金账套' AND vc_bookid NOT IN"
                                       " (SELECT vc_bookid FROM book_rights WHERE vc_userid = 'admin' AND l_grant = %1"
                                       " AND l_grantex = %1)").arg(0x7FFFFFFF)).toInt(), 0);
    QVERIFY(scalar(db, QStringLiteral("SELECT COUNT(*) FROM books WHERE vc_booktype = '基金账套'")).toInt() >= 3);
    QVERIFY(scalar(db, QStringLiteral("SELECT COUNT(*) FROM pool_members")).toInt() > 0);
    // The demo's adjustments are in the history, as the administrator's imports.
    QCOMPARE(rows(db, QStringLiteral("SELECT vc_bookid, d_tzrq, vc_userid, vc_czlx FROM pool_history ORDER BY l_lsh")),
             QStringLiteral("1:2024-06-17:admin:导入 1:2024-12-16:admin:导入 3:2024-12-16:admin:导入 5:2024-09-09:admin:导入"));
}

void tst_ServiceDatabase::reopenKeepsData()
{
    const DatabaseAddress address = m_databases.fresh();
    int securities = 0;
    {
        const ServiceDatabase db(address);
        securities = scalar(db, QStringLiteral("SELECT COUNT(*) FROM securities")).toInt();
        QSqlQuery query(db.connection());
        // The securities are left alone and the members are emptied: a second seeding would bring
        // members back, and a rebuilt database would not keep the deletion.
        QVERIFY(query.exec(QStringLiteral("DELETE FROM pool_members")));
    }
    const ServiceDatabase db(address);
    QVERIFY(!db.created());
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM securities")).toInt(), securities);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM pool_members")).toInt(), 0);
}

// The demo data goes only into a database that this open creates, and only when
// asked for; on a server also into our schema that holds no data yet.
void tst_ServiceDatabase::demoOnlyWhenCreated()
{
    const DatabaseAddress address = m_databases.fresh();
    {
        const ServiceDatabase db(address, ServiceDatabase::Seed::None);
        // Being created and being seeded are separate facts: this open makes the tables and leaves
        // them empty.
        QVERIFY(db.created());
        QVERIFY(!db.seeded());
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM securities")).toInt(), 0);
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM pool_history")).toInt(), 0);
    }
    int securities = 0;
    {
        const ServiceDatabase again(address, ServiceDatabase::Seed::Demo);
        QVERIFY(!again.created());
        // An existing SQLite file stays as it is even when it holds no data, so the count remains
        // 0. On PostgreSQL the tables may have been prepared beforehand, so the empty schema is
        // filled now.
        QCOMPARE(again.seeded(), m_databases.postgresql());
        securities = scalar(again, QStringLiteral("SELECT COUNT(*) FROM securities")).toInt();
        QCOMPARE(securities > 0, m_databases.postgresql());
    }
    const ServiceDatabase third(address, ServiceDatabase::Seed::Demo);
    // On PostgreSQL there is data by now, so asking for the demo again adds nothing; the count
    // below would show a second helping.
    QVERIFY(!third.seeded());
    QCOMPARE(scalar(third, QStringLiteral("SELECT COUNT(*) FROM securities")).toInt(), securities);
}

void tst_ServiceDatabase::opensWhileAnotherHostWrites()
{
    const DatabaseAddress address = m_databases.fresh();
    const ServiceDatabase first(address);
    QSqlQuery writing(first.connection());
    // IMMEDIATE takes SQLite's write lock at once, where a plain BEGIN would wait for the first
    // write. The second open must therefore manage without writing.
    QVERIFY(writing.exec(m_databases.postgresql() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")));
    QVERIFY(writing.exec(QStringLiteral("DELETE FROM pool_members")));
    const ServiceDatabase second(address);
    // The other host's deletion is not committed, so the members are still seen. scalar() has
    // finished its query when it returns, so no read lock of this connection holds up the COMMIT
    // below.
    QVERIFY(scalar(second, QStringLiteral("SELECT COUNT(*) FROM pool_members")).toInt() > 0);
    QVERIFY(writing.exec(QStringLiteral("COMMIT")));
    QCOMPARE(scalar(second, QStringLiteral("SELECT COUNT(*) FROM pool_members")).toInt(), 0);
}

// A database of the first schema had adjustments but no history: the migration
// records each adjustment, so that the history replays every list there is.
void tst_ServiceDatabase::migrationRecordsTheListsSoFar()
{
    const DatabaseAddress address = m_databases.fresh();
    QString lists;
    {
        const ServiceDatabase db(address);
        // An emptied adjustment and one equal to the list before it are lists of their own.
        QSqlQuery query(db.connection());
        // Book 2 gets three dates: two securities on 2025-01-06, none on 2025-02-03, the same two
        // again on 2025-03-03. The history tables are dropped rather than emptied, because they
        // refuse a DELETE, as the end of this test shows.
        for (const char *sql : {"INSERT INTO pool_adjustments VALUES ('2', '2025-01-06'), ('2', '2025-02-03'), ('2', '2025-03-03')",
                                "INSERT INTO pool_members SELECT '2', '2025-01-06', l_zqnm FROM securities WHERE vc_zqdm IN ('600000', '000001')",
                                "INSERT INTO pool_members SELECT '2', '2025-03-03', l_zqnm FROM securities WHERE vc_zqdm IN ('600000', '000001')",
                                "DROP TABLE pool_history_items", "DROP TABLE pool_history"})
            QVERIFY2(query.exec(QString::fromUtf8(sql)), qPrintable(query.lastError().text()));
        // Version 1 is what makes the next open migrate. It is set after the tables are gone, so
        // that the database matches the version it claims.
        setVersion(db, 1);
        // Kept to show at the end that the migration read the members and left them as they were.
        lists = rows(db, QStringLiteral("SELECT m.vc_bookid, m.d_tzrq, m.l_zqnm FROM pool_members m ORDER BY 1, 2, 3"));
    }
    const ServiceDatabase db(address);
    // One opening entry for each adjustment, including the one without members.
    QCOMPARE(rows(db, QStringLiteral("SELECT COUNT(*) FROM pool_history WHERE vc_czlx = '期初' AND vc_userid = ''")),
             rows(db, QStringLiteral("SELECT COUNT(*) FROM pool_adjustments")));
    // Books 1, 3 and 5 have adjustments from the demo data, book 2 those inserted above.
    for (const QString &book : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("5")}) {
        const PoolReplay replay(PoolHistory(db.connection()).entries(book, std::nullopt, std::nullopt));
        StockPool pool(db.connection(), QStringLiteral("admin"));
        // Without this check a book with no replayed dates would pass, as the loop below would not
        // run.
        QVERIFY(!replay.adjustmentDates().isEmpty());
        for (const QDate &date : replay.adjustmentDates()) {
            QVector<qint32> replayed;
            for (const HistorySecurity &security : replay.listInForce(date))
                replayed.append(security.zqnm);
            QVector<qint32> stored;
            for (const PoolSecurity &security : pool.members(book, date))
                stored.append(security.zqnm);
            // The replayed list is not sorted here: it must already come in ascending order.
            std::sort(stored.begin(), stored.end());
            QCOMPARE(replayed, stored);
        }
    }
    QCOMPARE(rows(db, QStringLiteral("SELECT m.vc_bookid, m.d_tzrq, m.l_zqnm FROM pool_members m ORDER BY 1, 2, 3")), lists);
    // The history keeps what it holds: the database itself refuses to change it.
    QSqlQuery change(db.connection());
    QVERIFY(!change.exec(QStringLiteral("DELETE FROM pool_history_items")));
    QVERIFY(!change.exec(QStringLiteral("UPDATE pool_history SET vc_userid = 'someone'")));
}

void tst_ServiceDatabase::refusedDatabases_data()
{
    QTest::addColumn<QString>("sql");  // run on a database of ours, or with "*" first, on a new one
    QTest::addColumn<QString>("named");
    // One above the newest schema this program knows, so the row stays valid when the schema
    // grows.
    QTest::newRow("newer schema") << QStringLiteral("version %1").arg(ServiceDatabase::schemaVersion() + 1) << QStringLiteral("版本");
    QTest::newRow("another program's database") << "*CREATE TABLE notes(x INTEGER)" << QStringLiteral("别的程序");
}

void tst_ServiceDatabase::refusedDatabases()
{
    QFETCH(QString, sql);
    QFETCH(QString, named);
    const DatabaseAddress address = m_databases.fresh();
    {
        const ServiceDatabase db(address, ServiceDatabase::Seed::None);
        QSqlQuery query(db.connection());
        if (sql.startsWith(QLatin1Char('*'))) {
            // Takes away our own tables so that the database looks like someone else's.
            // schema_version is where PostgreSQL keeps the version; IF EXISTS lets the same list
            // serve SQLite, where setVersion() uses the file's header.
            for (const char *table : {"pool_history_items", "pool_history", "pool_members", "pool_adjustments", "book_rights",
                                      "books", "users", "securities", "markets", "schema_version"})
                query.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QString::fromLatin1(table)));
            // 0 is what SQLite reports for a file whose version was never set. On PostgreSQL the
            // version went with its table.
            if (!m_databases.postgresql())
                setVersion(db, 0);
            QVERIFY(query.exec(sql.mid(1)));
        } else {
            // Takes what follows the first space: "version 3" would give 3.
            setVersion(db, sql.section(QLatin1Char(' '), 1).toInt());
        }
    }
    // Read after the preparing connection is closed and before the open under test, so a
    // difference can come only from the refused open.
    const QString before = tablesOf(address);
    const QByteArray file = m_databases.postgresql() ? QByteArray() : contentOf(address.name());
    try {
        ServiceDatabase db(address);
        QFAIL("the database was opened");
    } catch (const EServiceError &error) {
        QVERIFY2(error.message().contains(named), error.what());
        QVERIFY2(error.message().contains(address.displayName()), error.what());
    }
    // A refusal must come before anything is written: no table added, and on SQLite not one byte
    // changed.
    QCOMPARE(tablesOf(address), before);
    if (!m_databases.postgresql())
        QCOMPARE(contentOf(address.name()), file);
}

void tst_ServiceDatabase::refusedConnections_data()
{
    // Skipping in the _data function skips the test itself, so refusedConnections() needs no check
    // of its own.
    if (!m_databases.postgresql())
        QSKIP("a rule of a server; the PostgreSQL run covers it");
    QTest::addColumn<QString>("user");  // "" the test server's
    QTest::addColumn<QString>("name");  // "" a database that exists
    QTest::addColumn<int>("port");      // 0 the test server's
    QTest::addColumn<QString>("said");
    QTest::newRow("no such database") << "" << "qvtest_none" << 0 << "不存在";
    QTest::newRow("no password for the login") << "nobody" << "" << 0 << "PGPASSWORD";
    QTest::newRow("no server there") << "" << "" << 1 << "没有数据库服务器";
}

void tst_ServiceDatabase::refusedConnections()
{
    QFETCH(QString, user);
    QFETCH(QString, name);
    QFETCH(int, port);
    QFETCH(QString, said);
    const DatabaseAddress server = m_databases.fresh();
    // Each row spoils one part of an address that works and takes the rest from the test server:
    // port 1 with the server's own user and database fails because of the port alone.
    const DatabaseAddress address = DatabaseAddress::postgresql(user.isEmpty() ? server.user() : user, server.host(),
                                                                port ? port : server.port(), name.isEmpty() ? server.name() : name);
    try {
        ServiceDatabase db(address);
        QFAIL("connected");
    } catch (const EServiceError &error) {
        QVERIFY2(error.message().contains(said) && error.message().contains(address.displayName()), error.what());
    }
}

void tst_ServiceDatabase::refusedFiles_data()
{
    // After a skip no columns are needed, as refusedFiles() will not run.
    if (!needsFiles())
        return;
    QTest::addColumn<QByteArray>("content");  // of the file, or else "damaged": a database of ours with a page overwritten
    QTest::addColumn<QString>("named");
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("空的");
    // 34 characters repeated 50 times make 1700 bytes, more than the 100 bytes of an SQLite
    // header, so the file is refused for what it contains and not for being short.
    QTest::newRow("not a database") << QByteArray("just some text, not SQLite at all\n").repeated(50) << QStringLiteral("不是数据库文件");
    QTest::newRow("damaged inside") << QByteArray("damaged") << QStringLiteral("已损坏");
}

void tst_ServiceDatabase::refusedFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, named);
    const DatabaseAddress address = m_databases.fresh();
    if (content == "damaged") {
        { const ServiceDatabase db(address); }
        QFile file(address.name());
        // ReadWrite keeps the content, so one page can be overwritten in place; the WriteOnly used
        // for the other rows empties the file first.
        QVERIFY(file.open(QIODevice::ReadWrite));
        // A page of garbage in the middle, where the securities' rows are.
        const qint64 pageSize = 4096;
        // Makes sure the middle page is well away from the first pages, which hold the header and
        // the schema; damage there would test another refusal.
        QVERIFY(file.size() > 20 * pageSize);
        // The divisions drop remainders, so the offset is the start of a page: a file of 101 pages
        // gives page 50, at byte 204800.
        file.seek((file.size() / pageSize / 2) * pageSize);
        // A fixed pattern and no random bytes, so each run damages the file alike: the values
        // begin 0, 138, 25 and stay below 251.
        QByteArray garbage(pageSize, '\0');
        for (int i = 0; i < garbage.size(); ++i)
            garbage[i] = char((i * 7919) % 251);
        file.write(garbage);
        // Closing writes out what QFile still buffers, before the database is opened below.
        file.close();
    } else {
        QFile file(address.name());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Taken after the damage: the refused open must neither repair nor replace the file.
    const QByteArray before = contentOf(address.name());
    try {
        ServiceDatabase db(address);
        QFAIL("the file was opened");
    } catch (const EServiceError &error) {
        QVERIFY2(error.message().contains(named), error.what());
        QVERIFY2(error.message().contains(address.displayName()), error.what());
    }
    QCOMPARE(contentOf(address.name()), before);
}

void tst_ServiceDatabase::missingFolder_data()
{
    // There are no columns to add; the function exists for the skip on PostgreSQL.
    needsFiles();
}

// A file in a folder that is not there is refused in words, and no folder is made.
void tst_ServiceDatabase::missingFolder()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("gone"));
    try {
        ServiceDatabase db(QDir(folder).filePath(QStringLiteral("books.db")));
        QFAIL("opened");
    } catch (const EServiceError &error) {
        // The message must name the folder, as that is what is missing, and not merely the file.
        QVERIFY2(error.message().contains(QStringLiteral("文件夹 %1 不存在").arg(folder)), error.what());
    }
    QVERIFY(!QFileInfo::exists(folder));
}

void tst_ServiceDatabase::readOnlyFile_data()
{
    if (!needsFiles())
        return;
    QTest::addColumn<bool>("folder");  // the folder is read-only, not the file
    QTest::newRow("file") << false;
    QTest::newRow("folder") << true;
}

// A database the user may only read opens for looking; every change is refused
// in the user's language, with the file named, and the file stays as it was.
void tst_ServiceDatabase::readOnlyFile()
{
    QFETCH(bool, folder);
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("books.db"));
    { const ServiceDatabase db(fileName); }
    // In a read-only folder the file itself may still be written, but SQLite cannot create its
    // journal beside it, so that case has to count as read-only too.
    const QString locked = folder ? dir.path() : fileName;
    // Kept so that the write permission can be given back; without it dir could not delete the
    // file from a locked folder.
    const QFileDevice::Permissions permissions = QFile::permissions(locked);
    QVERIFY(QFile::setPermissions(locked, permissions & ~(QFileDevice::WriteOwner | QFileDevice::WriteUser
                                                          | QFileDevice::WriteGroup | QFileDevice::WriteOther)));
    const QByteArray before = contentOf(fileName);
    {
        ServiceDatabase db(fileName);
        QVERIFY(db.readOnly());
        BusinessServices services(db, QStringLiteral("admin"));
        QVariant result;
        QString error;
        // Looking still works, and the code is the number of rows. 21 comes from the demo's list
        // of book 1 in force on that date, so it changes with the demo data.
        QCOMPARE(services.Call(QStringLiteral("qvXELBO_PLUS_StockPool_GetStockPool"),
                               QStringLiteral("<Param sclb=\"0\" FundID=\"1\" ywrq=\"2025-01-06\"/>"), result, error),
                 21);
        // The refusal comes as a negative code with a text, not as an exception out of Call().
        QVERIFY(services.Call(QStringLiteral("qvXELBO_PLUS_StockPool_InsertStockPool"),
                              QStringLiteral("<Param FundID=\"1\" zqnm=\"(100)\" ywrq=\"2025-01-06\"/>"), result, error)
                < 0);
        QVERIFY2(error.contains(QStringLiteral("只读")) && error.contains(QDir::toNativeSeparators(fileName)), qPrintable(error));
    }
    QFile::setPermissions(locked, permissions);
    QCOMPARE(contentOf(fileName), before);
}

void tst_ServiceDatabase::ownerOnlyWhateverTheUmask_data()
{
    if (!needsFiles())
        return;
    QTest::addColumn<int>("mask");
    // For a file asked for with 0666 these masks would leave 0666, 0644 and 0400, so none of them
    // gives 0600 by itself.
    QTest::newRow("open to all") << 0000;
    QTest::newRow("usual") << 0022;
    QTest::newRow("owner may not write") << 0277;
}

// The books are the user's alone: the file and its journal are 0600, whatever the umask.
void tst_ServiceDatabase::ownerOnlyWhateverTheUmask()
{
    QFETCH(int, mask);
    // Made before the umask changes: under 0277 a folder of 0700 would come out as 0500, and no
    // file could be created in it.
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("books.db"));
    // The umask belongs to the whole process, so the old one is kept and put back for the rows and
    // tests that follow.
    const mode_t previous = ::umask(mode_t(mask));
    mode_t journal = 0;
    {
        const ServiceDatabase db(fileName);
        QSqlQuery query(db.connection());
        QVERIFY(query.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QVERIFY(query.exec(QStringLiteral("DELETE FROM pool_members")));
        // The journal is there only while the transaction has changes to undo, so its mode is read
        // between the DELETE and the ROLLBACK. It is compared later, once the umask is restored.
        journal = modeOf(fileName + QStringLiteral("-journal"));
        QVERIFY(query.exec(QStringLiteral("ROLLBACK")));
    }
    ::umask(previous);
    QCOMPARE(modeOf(fileName), mode_t(0600));
    QCOMPARE(journal, mode_t(0600));
}

QTEST_GUILESS_MAIN(tst_ServiceDatabase)
#include "tst_servicedatabase.moc"
