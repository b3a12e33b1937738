#include "reference_host/services/EServiceError.h"
#include "reference_host/services/ServiceDatabase.h"

#include <QFile>
#include <QSqlQuery>
#include <QtTest>

namespace {

QVariant scalar(const ServiceDatabase &db, const QString &sql)
{
    QSqlQuery query(db.connection());
    if (!query.exec(sql) || !query.next())
        return QVariant();
    return query.value(0);
}

}  // namespace

class tst_ServiceDatabase : public QObject {
    Q_OBJECT
private slots:
    void demoSeed();
    void reopenKeepsData();
    void noSeed();
    void opensWhileAnotherHostWrites();
    void refused_data();
    void refused();
};

void tst_ServiceDatabase::demoSeed()
{
    QTemporaryDir dir;
    const ServiceDatabase db(dir.filePath(QStringLiteral("demo.db")));
    QCOMPARE(scalar(db, QStringLiteral("PRAGMA user_version")).toInt(), ServiceDatabase::schemaVersion());
    QCOMPARE(scalar(db, QStringLiteral("SELECT group_concat(l_sclb || vc_name, ' ') FROM (SELECT * FROM markets ORDER BY l_order)"))
                 .toString(),
             QStringLiteral("1上海 2深圳 44沪港通 30深港通"));
    // A few thousand stocks in every market, well-known names among them.
    QVERIFY(scalar(db, QStringLiteral("SELECT COUNT(*) FROM securities WHERE l_zqlb = 1")).toInt() >= 3000);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(DISTINCT l_sclb) FROM securities WHERE l_zqlb = 1")).toInt(), 4);
    QCOMPARE(scalar(db, QStringLiteral("SELECT vc_zqjc FROM securities WHERE l_sclb = 1 AND vc_zqdm = '600000'")).toString(),
             QStringLiteral("浦发银行"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT vc_zqjc FROM securities WHERE l_sclb = 44 AND vc_zqdm = '00700'")).toString(),
             QStringLiteral("腾讯控股"));
    // Codes are unique per market and shaped like the market's codes.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT l_sclb, vc_zqdm FROM securities"
                                       " GROUP BY l_sclb, vc_zqdm HAVING COUNT(*) > 1)")).toInt(), 0);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM securities WHERE length(vc_zqdm) <>"
                                       " CASE WHEN l_sclb IN (1, 2) THEN 6 ELSE 5 END")).toInt(), 0);
    QCOMPARE(scalar(db, QStringLiteral("SELECT group_concat(vc_userid, ' ') FROM users")).toString(),
             QStringLiteral("admin viewer"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM book_rights WHERE vc_userid = 'viewer'"
                                       " AND (l_grant & 1 OR l_grantex & 1)")).toInt(), 0);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM books WHERE vc_booktype = '基金账套' AND vc_bookid NOT IN"
                                       " (SELECT vc_bookid FROM book_rights WHERE vc_userid = 'admin' AND l_grant & 1"
                                       " AND l_grantex & 1)")).toInt(), 0);
    QVERIFY(scalar(db, QStringLiteral("SELECT COUNT(*) FROM books WHERE vc_booktype = '基金账套'")).toInt() >= 3);
    QVERIFY(scalar(db, QStringLiteral("SELECT COUNT(*) FROM pool_members")).toInt() > 0);
}

void tst_ServiceDatabase::reopenKeepsData()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("demo.db"));
    int securities = 0;
    {
        const ServiceDatabase db(file);
        securities = scalar(db, QStringLiteral("SELECT COUNT(*) FROM securities")).toInt();
        QSqlQuery query(db.connection());
        QVERIFY(query.exec(QStringLiteral("DELETE FROM pool_members")));
    }
    const ServiceDatabase db(file);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM securities")).toInt(), securities);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM pool_members")).toInt(), 0);
}

void tst_ServiceDatabase::noSeed()
{
    QTemporaryDir dir;
    const ServiceDatabase db(dir.filePath(QStringLiteral("empty.db")), ServiceDatabase::Seed::None);
    QCOMPARE(scalar(db, QStringLiteral("PRAGMA user_version")).toInt(), ServiceDatabase::schemaVersion());
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM securities")).toInt(), 0);
    QCOMPARE(scalar(db, QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
}

void tst_ServiceDatabase::opensWhileAnotherHostWrites()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shared.db"));
    const ServiceDatabase first(file);
    QSqlQuery writing(first.connection());
    QVERIFY(writing.exec(QStringLiteral("BEGIN IMMEDIATE")));
    QVERIFY(writing.exec(QStringLiteral("DELETE FROM pool_members")));
    const ServiceDatabase second(file);
    QVERIFY(scalar(second, QStringLiteral("SELECT COUNT(*) FROM pool_members")).toInt() > 0);
    QVERIFY(writing.exec(QStringLiteral("COMMIT")));
    QCOMPARE(scalar(second, QStringLiteral("SELECT COUNT(*) FROM pool_members")).toInt(), 0);
}

void tst_ServiceDatabase::refused_data()
{
    QTest::addColumn<QByteArray>("content");  // written to the file, or else:
    QTest::addColumn<QString>("sql");         // run on a new SQLite file
    QTest::addColumn<QString>("named");
    QTest::newRow("newer schema") << QByteArray()
                                  << QStringLiteral("PRAGMA user_version = %1").arg(ServiceDatabase::schemaVersion() + 1)
                                  << QStringLiteral("版本");
    QTest::newRow("not a database") << QByteArray("just some text, not SQLite at all\n").repeated(50) << QString()
                                    << QStringLiteral("不是数据库文件");
    QTest::newRow("another program's database") << QByteArray() << QStringLiteral("CREATE TABLE notes(x)")
                                                << QStringLiteral("别的程序");
}

void tst_ServiceDatabase::refused()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, sql);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("odd.db"));
    if (!sql.isEmpty()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(sql));
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        content = f.readAll();
    } else {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    try {
        ServiceDatabase db(file);
        QFAIL("the file was opened");
    } catch (const EServiceError &error) {
        QVERIFY2(error.message().contains(named), error.what());
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(file)), error.what());
    }
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), content);
}

QTEST_GUILESS_MAIN(tst_ServiceDatabase)
#include "tst_servicedatabase.moc"
