/*
 * Checks StockPool, which keeps a book's pool of stocks as dated adjustments, each in force from
 * its date until the next one. Before each test, and again before each row of a table, init fills
 * a fresh database and makes adjustments on Jan 10 and Mar 1, so no case sees another's changes.
 * The tests then edit or read the pool and judge the result through members, its counterpart
 * available and, where nothing may be written, raw row counts.
 */
#include "reference_host/services/EServiceError.h"
#include "reference_host/services/ServiceDatabase.h"
#include "reference_host/services/StockPool.h"
#include "tests/reference_host/services/TestDatabases.h"

#include <QSqlQuery>
#include <QtTest>
#include <memory>

namespace {

const QString Book = QStringLiteral("B1");
// The fixture has adjustments on Jan 10 and Mar 1 but none on Feb 1, which serves as the day in
// between.
const QDate Jan10(2024, 1, 10);
const QDate Feb01(2024, 2, 1);
const QDate Mar01(2024, 3, 1);

// Keeps the order of the rows, so comparing its result checks the listing order as well as the
// membership.
QVector<qint32> numbersOf(const QVector<PoolSecurity> &rows)
{
    QVector<qint32> numbers;
    for (const PoolSecurity &row : rows)
        numbers.append(row.zqnm);
    return numbers;
}

// What the flag means depends on the side: a changed member was taken in on the date, a changed
// available stock was taken out.
QVector<qint32> changedOf(const QVector<PoolSecurity> &rows)
{
    QVector<qint32> numbers;
    for (const PoolSecurity &row : rows)
        if (row.changedOnDate)
            numbers.append(row.zqnm);
    return numbers;
}

}  // namespace

// Six securities: 1, 2, 5 Shanghai stocks, 3, 4 Shenzhen stocks, 6 a Shanghai bond;
// listed in market order, then by code: 1 600000, 2 600036, 5 600519, 3 000001, 4 000002.
class tst_StockPool : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listInForce_data();
    void listInForce();
    void changeOnMiddleDateKeepsOthers();
    void noOpsChangeNothing_data();
    void noOpsChangeNothing();
    void unknownNumbersRefused();
    void availableByMarket_data();
    void availableByMarket();
    void replace();

private:
    int rowCount(const QString &table) const;

    TestDatabases m_databases;
    std::unique_ptr<ServiceDatabase> m_db;
    std::unique_ptr<StockPool> m_pool;
};

void tst_StockPool::initTestCase()
{
    // A failure here ends the run before init asks for a database.
    if (!m_databases.problem().isEmpty())
        QFAIL(qPrintable(m_databases.problem()));
}

void tst_StockPool::init()
{
    m_db = std::make_unique<ServiceDatabase>(m_databases.fresh(), ServiceDatabase::Seed::None);
    QSqlQuery query(m_db->connection());
    // The last number of a security tells stocks (1) from the bond (2), the one before it is the
    // market.
    for (const char *sql : {
             "INSERT INTO markets VALUES (1, '上海', 1), (2, '深圳', 2)",
             "INSERT INTO securities VALUES (1, '600000', '浦发银行', 1, 1), (2, '600036', '招商银行', 1, 1),"
             " (3, '000001', '平安银行', 2, 1), (4, '000002', '万科A', 2, 1), (5, '600519', '贵州茅台', 1, 1),"
             " (6, '019547', '16国债19', 1, 2)",
             "INSERT INTO books VALUES ('B1', '测试基金', '基金账套', 1)",
         })
        QVERIFY2(query.exec(QString::fromUtf8(sql)), sql);
    m_pool = std::make_unique<StockPool>(m_db->connection(), QStringLiteral("tester"));
    // Jan 10: 1 2 3 taken in. Mar 1: 4 taken in, 1 taken out.
    QCOMPARE(m_pool->insert(Book, Jan10, {1, 2, 3}), 3);
    // Carries 1, 2, 3 over from Jan 10 and adds 4; the removal below then edits the same
    // adjustment, leaving 2, 3, 4. Both calls return the number of securities changed, not the
    // size of the list.
    QCOMPARE(m_pool->insert(Book, Mar01, {4}), 1);
    QCOMPARE(m_pool->remove(Book, Mar01, {1}), 1);
}

void tst_StockPool::cleanup()
{
    // The pool works on the connection of m_db, so it has to go first.
    m_pool.reset();
    m_db.reset();
}

int tst_StockPool::rowCount(const QString &table) const
{
    QSqlQuery query(m_db->connection());
    // A table name cannot be bound as a query parameter, so it is joined into the text; callers
    // pass fixed names.
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) || !query.next())
        return -1;
    return query.value(0).toInt();
}

void tst_StockPool::listInForce_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QVector<qint32>>("members");
    QTest::addColumn<QVector<qint32>>("takenIn");
    QTest::addColumn<QVector<qint32>>("takenOut");
    QTest::newRow("before the first adjustment") << QDate(2024, 1, 9) << QVector<qint32>{} << QVector<qint32>{}
                                                 << QVector<qint32>{};
    QTest::newRow("on the first") << Jan10 << QVector<qint32>{1, 2, 3} << QVector<qint32>{1, 2, 3} << QVector<qint32>{};
    QTest::newRow("between: carried over") << QDate(2024, 2, 15) << QVector<qint32>{1, 2, 3} << QVector<qint32>{}
                                           << QVector<qint32>{};
    QTest::newRow("on the second") << Mar01 << QVector<qint32>{2, 3, 4} << QVector<qint32>{4} << QVector<qint32>{1};
    QTest::newRow("day after the second") << QDate(2024, 3, 2) << QVector<qint32>{2, 3, 4} << QVector<qint32>{}
                                          << QVector<qint32>{};
    QTest::newRow("years later") << QDate(2030, 1, 1) << QVector<qint32>{2, 3, 4} << QVector<qint32>{}
                                 << QVector<qint32>{};
}

void tst_StockPool::listInForce()
{
    QFETCH(QDate, date);
    QFETCH(QVector<qint32>, members);
    QFETCH(QVector<qint32>, takenIn);
    QFETCH(QVector<qint32>, takenOut);
    const QVector<PoolSecurity> pool = m_pool->members(Book, date);
    QCOMPARE(numbersOf(pool), members);
    QCOMPARE(changedOf(pool), takenIn);
    // Market 0 selects all markets.
    const QVector<PoolSecurity> rest = m_pool->available(Book, 0, date);
    QCOMPARE(changedOf(rest), takenOut);
    // Every stock is on exactly one side; the bond on neither.
    QCOMPARE(pool.size() + rest.size(), 5);
    for (const PoolSecurity &row : rest)
        QVERIFY(!members.contains(row.zqnm) && row.zqnm != 6);
}

void tst_StockPool::changeOnMiddleDateKeepsOthers()
{
    QCOMPARE(m_pool->insert(Book, Feb01, {5}), 1);
    QCOMPARE(m_pool->remove(Book, Feb01, {2}), 1);
    // Feb 1 starts from the Jan 10 list: 1, 2, 3 plus 5 minus 2. Shanghai's 600519 is listed ahead
    // of Shenzhen's 000001, hence 1, 5, 3.
    QCOMPARE(numbersOf(m_pool->members(Book, Feb01)), (QVector<qint32>{1, 5, 3}));
    QCOMPARE(changedOf(m_pool->members(Book, Feb01)), (QVector<qint32>{5}));
    QCOMPARE(changedOf(m_pool->available(Book, 0, Feb01)), (QVector<qint32>{2}));
    QCOMPARE(numbersOf(m_pool->members(Book, QDate(2024, 1, 31))), (QVector<qint32>{1, 2, 3}));
    // The later adjustment keeps its own list: 2 is still a member on Mar 1 although Feb 1 dropped
    // it.
    QCOMPARE(numbersOf(m_pool->members(Book, Mar01)), (QVector<qint32>{2, 3, 4}));
    // Mar 1 is now compared with Feb 1: 4 is still new, 5 was dropped with 1.
    QCOMPARE(changedOf(m_pool->members(Book, Mar01)), (QVector<qint32>{2, 4}));
    // Going from 1, 3, 5 on Feb 1 to 2, 3, 4 on Mar 1 takes out 1 and 5.
    QCOMPARE(changedOf(m_pool->available(Book, 0, Mar01)), (QVector<qint32>{1, 5}));
}

void tst_StockPool::noOpsChangeNothing_data()
{
    QTest::addColumn<bool>("insert");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QVector<qint32>>("numbers");
    QTest::newRow("insert members, on an adjustment") << true << Mar01 << QVector<qint32>{2, 4};
    // These three are already in force from Jan 10, so an adjustment on Feb 1 would only repeat
    // that list.
    QTest::newRow("insert members, between adjustments") << true << Feb01 << QVector<qint32>{1, 2, 3};
    QTest::newRow("delete non-members, on an adjustment") << false << Mar01 << QVector<qint32>{1, 5};
    QTest::newRow("delete non-members, between adjustments") << false << Feb01 << QVector<qint32>{4, 5};
    // No list is in force yet, and removing from nothing must not create an empty adjustment.
    QTest::newRow("delete before the first adjustment") << false << QDate(2023, 12, 31) << QVector<qint32>{1};
}

void tst_StockPool::noOpsChangeNothing()
{
    QFETCH(bool, insert);
    QFETCH(QDate, date);
    QFETCH(QVector<qint32>, numbers);
    const int adjustments = rowCount(QStringLiteral("pool_adjustments"));
    const int members = rowCount(QStringLiteral("pool_members"));
    QCOMPARE(insert ? m_pool->insert(Book, date, numbers) : m_pool->remove(Book, date, numbers), 0);
    QCOMPARE(rowCount(QStringLiteral("pool_adjustments")), adjustments);
    QCOMPARE(rowCount(QStringLiteral("pool_members")), members);
}

void tst_StockPool::unknownNumbersRefused()
{
    const int members = rowCount(QStringLiteral("pool_members"));
    for (bool insert : {true, false}) {
        try {
            // On their own, 5 could be inserted and 2 removed, so these calls also show that one
            // unknown number stops the whole change.
            insert ? m_pool->insert(Book, Feb01, {5, 998, 1, 999}) : m_pool->remove(Book, Feb01, {2, 999, 998});
            QFAIL("unknown numbers were accepted");
        } catch (const EServiceError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("998")) && error.message().contains(QStringLiteral("999")),
                     error.what());
            // Only the unknown numbers belong in the message; an echo of the whole inserted list
            // could contain "5,".
            QVERIFY2(!error.message().contains(QStringLiteral("5,")), error.what());
        }
    }
    QCOMPARE(rowCount(QStringLiteral("pool_members")), members);
    // Jan 10 still governs Feb 1, which rules out an empty adjustment that the member count would
    // not reveal.
    QCOMPARE(m_pool->adjustmentInForce(Book, Feb01), std::optional<QDate>(Jan10));
}

void tst_StockPool::availableByMarket_data()
{
    QTest::addColumn<int>("market");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QVector<qint32>>("numbers");
    QTest::newRow("all, before any adjustment") << 0 << QDate(2023, 1, 1) << QVector<qint32>{1, 2, 5, 3, 4};
    QTest::newRow("Shanghai") << 1 << Mar01 << QVector<qint32>{1, 5};
    // Both Shenzhen stocks, 3 and 4, are members on Mar 1, so none is left; on Jan 10, 4 was still
    // outside.
    QTest::newRow("Shenzhen") << 2 << Mar01 << QVector<qint32>{};
    QTest::newRow("Shenzhen earlier") << 2 << Jan10 << QVector<qint32>{4};
    QTest::newRow("unknown market") << 44 << Mar01 << QVector<qint32>{};
}

void tst_StockPool::availableByMarket()
{
    QFETCH(int, market);
    QFETCH(QDate, date);
    QFETCH(QVector<qint32>, numbers);
    QCOMPARE(numbersOf(m_pool->available(Book, market, date)), numbers);
}

void tst_StockPool::replace()
{
    // The repeated 5 counts once, so the new list has two members.
    QCOMPARE(m_pool->replace(Book, Feb01, {5, 4, 5}), 2);
    QCOMPARE(numbersOf(m_pool->members(Book, Feb01)), (QVector<qint32>{5, 4}));
    QCOMPARE(numbersOf(m_pool->members(Book, Jan10)), (QVector<qint32>{1, 2, 3}));
    QCOMPARE(numbersOf(m_pool->members(Book, Mar01)), (QVector<qint32>{2, 3, 4}));
    // The same list again on a later date is no new adjustment.
    const int adjustments = rowCount(QStringLiteral("pool_adjustments"));
    // Same members as in force since Mar 1, in another order. The result is 3, the size of the
    // list, though nothing changes.
    QCOMPARE(m_pool->replace(Book, QDate(2024, 4, 1), {4, 3, 2}), 3);
    QCOMPARE(rowCount(QStringLiteral("pool_adjustments")), adjustments);
    // An empty list is a real adjustment: the pool is empty from Apr 1, while Mar 31 keeps its
    // members.
    QCOMPARE(m_pool->replace(Book, QDate(2024, 4, 1), {}), 0);
    QCOMPARE(numbersOf(m_pool->members(Book, QDate(2024, 4, 1))), QVector<qint32>{});
    QCOMPARE(numbersOf(m_pool->members(Book, QDate(2024, 3, 31))), (QVector<qint32>{2, 3, 4}));
}

QTEST_GUILESS_MAIN(tst_StockPool)
#include "tst_stockpool.moc"
