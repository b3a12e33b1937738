/*
 * Runs StartBook::choose over one shared database for several users and requested account sets,
 * and compares the chosen set, the refusal text and whether there are sets to pick from. The
 * database is filled once and only read by the rows, so their order does not matter.
 */
#include "reference_host/app/StartBook.h"
#include "reference_host/services/AccountBooks.h"
#include "reference_host/services/ServiceDatabase.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Which account set qvhost opens on, over the demo database: its fund sets 1 to
// 5 (the look-only user "viewer" sees 1 to 4) and management sets 91 and 92.
class tst_StartBook : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_database = std::make_unique<ServiceDatabase>(m_dir.filePath(QStringLiteral("host.db")));
        QSqlQuery add(m_database->connection());
        // A user with no rights to any account set, which the demo data does not provide for these
        // rows.
        QVERIFY(add.exec(QStringLiteral("INSERT INTO users(vc_userid, vc_username) VALUES ('newcomer', '新用户')")));
    }
    // Closes the database while its temporary folder still exists.
    void cleanupTestCase() { m_database.reset(); }
    void choose_data();
    void choose();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ServiceDatabase> m_database;
};

void tst_StartBook::choose_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("asked");  // -1: none asked for
    QTest::addColumn<int>("chosen");  // -1: none
    QTest::addColumn<QString>("refusal");  // part of it; "" for none
    QTest::addColumn<bool>("othersToPick");
    QTest::newRow("none asked: the first fund set") << "admin" << -1 << 1 << "" << true;
    QTest::newRow("a fund set") << "admin" << 3 << 3 << "" << true;
    QTest::newRow("a set that does not exist") << "admin" << 999 << -1 << "账套 999 不存在" << true;
    QTest::newRow("a management set") << "admin" << 91 << -1 << "账套 91（公司自有资金）是管理账套" << true;
    QTest::newRow("a set without rights") << "viewer" << 5 << -1 << "用户 viewer 无权查看账套 5" << true;
    // Set 92 is a management set as well, but the missing right is what gets reported; compare the
    // admin's refusal for 91.
    QTest::newRow("a management set without rights") << "viewer" << 92 << -1 << "用户 viewer 无权查看账套 92" << true;
    QTest::newRow("a fund set the viewer sees") << "viewer" << 4 << 4 << "" << true;
    // Nothing was asked for, so nothing is refused: both the id and the refusal stay empty.
    QTest::newRow("a user without sets, none asked") << "newcomer" << -1 << -1 << "" << false;
    QTest::newRow("a user without sets") << "newcomer" << 1 << -1 << "用户 newcomer 无权查看账套 1" << false;
}

void tst_StartBook::choose()
{
    QFETCH(QString, user);
    QFETCH(int, asked);
    QFETCH(int, chosen);
    QFETCH(QString, refusal);
    QFETCH(bool, othersToPick);
    const AccountBooks books(m_database->connection(), user);
    // The table's -1 becomes an empty optional here, and an empty id becomes -1 again below.
    const StartBook start = StartBook::choose(books, asked < 0 ? std::nullopt : std::optional<int>(asked));
    QCOMPARE(start.id.value_or(-1), chosen);
    // Every string contains "", so a row that expects no refusal has to check for emptiness
    // instead.
    QVERIFY2(refusal.isEmpty() ? start.refusal.isEmpty() : start.refusal.contains(refusal), qPrintable(start.refusal));
    QCOMPARE(start.othersToPick(), othersToPick);
}

QTEST_GUILESS_MAIN(tst_StartBook)
#include "tst_startbook.moc"
