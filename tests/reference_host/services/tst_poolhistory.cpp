/*
 * Checks that the pool's history tells what each committed change really moved, and that replaying
 * it gives the same lists as the stored pool. The changes are short texts that run() turns into
 * service calls, made through call() on a small database that init() builds anew for each data
 * row. The entries read back are turned into texts again by describe() and compared in the order
 * they were recorded. One test reads them straight from the database, the other through the
 * service method, with its date range and its rights.
 */
#include "reference_host/services/BusinessServices.h"
#include "reference_host/services/PoolHistory.h"
#include "reference_host/services/PoolReplay.h"
#include "reference_host/services/ServiceDatabase.h"
#include "reference_host/services/StockPool.h"
#include "tests/reference_host/services/TestDatabases.h"

#include "platform/data/AdoXml.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

namespace {

const QString Book = QStringLiteral("B1");
// The steps lie between 2024-01-10 and 2024-03-01, so this range also covers days before the first
// list and after the last change.
const QDate FirstDay(2024, 1, 1);
const QDate LastDay(2024, 4, 30);

struct Security {
    int market;
    const char *code;
};
// The fixture's securities by internal number; 6 is a bond.
const QMap<int, Security> securities = {
    {1, {1, "600000"}}, {2, {1, "600036"}}, {3, {2, "000001"}}, {4, {2, "000002"}}, {5, {1, "600519"}}, {6, {1, "019547"}},
};

// A change as the history tells it: "<date> <kind> <user> +in... -out...".
QString describe(const HistoryEntry &entry)
{
    // The securities follow in the order the entry holds them, so the expected texts fix that
    // order too: an import tells what came in before what went out.
    QString text = QStringLiteral("%1 %2 %3 ").arg(entry.date.toString(Qt::ISODate), entry.kind, entry.user);
    for (const HistorySecurity &security : entry.securities)
        text += (security.takenIn ? QLatin1Char('+') : QLatin1Char('-')) + QString::number(security.zqnm);
    return text;
}

QVector<qint32> numbersOf(const QVector<HistorySecurity> &list)
{
    QVector<qint32> numbers;
    for (const HistorySecurity &security : list)
        numbers.append(security.zqnm);
    return numbers;
}

}  // namespace

class tst_PoolHistory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void recordsEveryCommittedChange_data();
    void recordsEveryCommittedChange();
    void historyMethod_data();
    void historyMethod();

private:
    int call(const QString &user, const QString &method, const QString &params, QVariant *result = nullptr);
    void run(const QString &step);

    TestDatabases m_databases;
    // Set by init() and dropped by cleanup(), once per data row; call() and run() need it.
    std::unique_ptr<ServiceDatabase> m_db;
};

void tst_PoolHistory::initTestCase()
{
    // A failure here makes QtTest skip the test functions, so none of them runs without a usable
    // database.
    if (!m_databases.problem().isEmpty())
        QFAIL(qPrintable(m_databases.problem()));
}

void tst_PoolHistory::init()
{
    // Without the demo data the history starts empty and the internal numbers 1 to 6 are free for
    // the fixture.
    m_db = std::make_unique<ServiceDatabase>(m_databases.fresh(), ServiceDatabase::Seed::None);
    QSqlQuery query(m_db->connection());
    QStringList rows;
    // The first arg() fills both places of %1, the number and the name: key 6 gives (6, '019547',
    // 'S6', 1, 2), key 1 gives (1, '600000', 'S1', 1, 1).
    for (auto it = securities.begin(); it != securities.end(); ++it)
        rows.append(QStringLiteral("(%1, '%2', 'S%1', %3, %4)").arg(it.key()).arg(QString::fromLatin1(it->code)).arg(it->market).arg(it.key() == 6 ? 2 : 1));
    // The rights decide several rows below: viewer has a row with zeros for B1, so he may look but
    // not change, and no row for B2, which he is refused.
    for (const QString &sql : {
             QStringLiteral("INSERT INTO markets VALUES (1, '上海', 1), (2, '深圳', 2)"),
             QStringLiteral("INSERT INTO securities VALUES ") + rows.join(u','),
             QStringLiteral("INSERT INTO users VALUES ('admin', '管理员'), ('viewer', '查询')"),
             QStringLiteral("INSERT INTO books VALUES ('B1', '测试基金', '基金账套', 1), ('B2', '另一基金', '基金账套', 2)"),
             QStringLiteral("INSERT INTO book_rights VALUES ('admin', 'B1', 1, 1), ('admin', 'B2', 1, 1), ('viewer', 'B1', 0, 0)"),
         })
        QVERIFY2(query.exec(sql), qPrintable(query.lastError().text()));
}

void tst_PoolHistory::cleanup()
{
    m_db.reset();
}

// Makes one call as the given user and returns its code, negative when refused. The error text is
// dropped and run() ignores the code, so a refused step shows only by its absence from the
// history.
int tst_PoolHistory::call(const QString &user, const QString &method, const QString &params, QVariant *result)
{
    BusinessServices services(*m_db, user);
    QVariant answer;
    QString error;
    const int code = services.Call(method, params, answer, error);
    if (result)
        *result = answer;
    return code;
}

// "<user> in|out|import <date> <numbers>", numbers comma-separated.
void tst_PoolHistory::run(const QString &step)
{
    // A step must have its four words; they are not checked before use.
    const QStringList parts = step.split(QLatin1Char(' '));
    const QString &user = parts[0];
    const QString &verb = parts[1];
    const QString &date = parts[2];
    if (verb == QStringLiteral("import")) {
        QString groups;
        for (const QString &number : parts[3].split(QLatin1Char(','))) {
            // A number outside the fixture, such as 999, gets a code that no row of securities
            // has, so the import names an unknown security and must be refused.
            const Security security = securities.value(number.toInt(), {1, "999999"});
            groups += QStringLiteral("<group market=\"%1\" zqdm=\"%2\" zqnm=\"%3\"/>")
                          .arg(security.market)
                          .arg(QString::fromLatin1(security.code), number);
        }
        // An import hands over the whole new list as groups inside Param, while the moves below
        // name only the numbers to add or remove.
        call(user, QStringLiteral("qvXELBO_PLUS_StockPool_Export"),
             QStringLiteral("<Param ztbh=\"%1\" ywrq=\"%2\">%3</Param>").arg(Book, date, groups));
        return;
    }
    // Any verb but "in" and "import" is taken as a move out.
    const QString method = verb == QStringLiteral("in") ? QStringLiteral("qvXELBO_PLUS_StockPool_InsertStockPool")
                                                         : QStringLiteral("qvXELBO_PLUS_StockPool_DeleteStockPool");
    call(user, method, QStringLiteral("<Param FundID=\"%1\" zqnm=\"(%2)\" ywrq=\"%3\"/>").arg(Book, parts[3], date));
}

void tst_PoolHistory::recordsEveryCommittedChange_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("history");
    QTest::newRow("moves in and out")
        << QStringList{"admin in 2024-01-10 1,2,3", "admin out 2024-01-10 2", "admin in 2024-03-01 4", "admin out 2024-03-01 1,3"}
        << QStringList{"2024-01-10 调入 admin +1+2+3", "2024-01-10 调出 admin -2", "2024-03-01 调入 admin +4",
                       "2024-03-01 调出 admin -1-3"};
    // Entries stand in the order of the calls, not of their dates. The list for 2024-02-01 starts
    // from {1,2} of January and ends as {2,5}; March must keep {1,2,3}.
    QTest::newRow("a change between adjustments keeps the later list")
        << QStringList{"admin in 2024-01-10 1,2", "admin in 2024-03-01 3", "admin out 2024-02-01 1", "admin in 2024-02-01 5"}
        << QStringList{"2024-01-10 调入 admin +1+2", "2024-03-01 调入 admin +3", "2024-02-01 调出 admin -1",
                       "2024-02-01 调入 admin +5"};
    // In the second step 2 is already in and 3 is named twice, which leaves a single +3. The last
    // two steps move nothing and so make no entry.
    QTest::newRow("only what actually moved")
        << QStringList{"admin in 2024-01-10 1,2", "admin in 2024-01-10 2,3,3", "admin in 2024-01-10 1", "admin out 2024-01-10 4,5"}
        << QStringList{"2024-01-10 调入 admin +1+2", "2024-01-10 调入 admin +3"};
    // One unknown number refuses the whole batch: 2 is not taken in beside 999, and 1 is not
    // removed beside it.
    QTest::newRow("a refused batch records nothing")
        << QStringList{"admin in 2024-01-10 1", "admin in 2024-01-10 2,999", "viewer in 2024-01-10 3", "viewer out 2024-01-10 1",
                       "admin import 2024-02-01 2,999", "admin out 2024-02-01 1,999"}
        << QStringList{"2024-01-10 调入 admin +1"};
    // On 2024-02-01 the list in force is {1,2,3}. Importing 5,3,4,3 keeps 3, takes in 5 and 4 in
    // the order given and drops 1 and 2. The last step replaces January's own list, which is still
    // {1,2,3}.
    QTest::newRow("an import replaces the list")
        << QStringList{"admin in 2024-01-10 1,2,3", "admin import 2024-02-01 5,3,4,3", "admin import 2024-01-10 4"}
        << QStringList{"2024-01-10 调入 admin +1+2+3", "2024-02-01 导入 admin +5+4-1-2", "2024-01-10 导入 admin +4-1-2-3"};
    // The order of the numbers makes no difference, and no adjustment is made for 2024-02-01
    // either.
    QTest::newRow("an import of the list in force records nothing")
        << QStringList{"admin in 2024-01-10 1,2", "admin import 2024-02-01 2,1"} << QStringList{"2024-01-10 调入 admin +1+2"};
    // The empty list of February stays in force: the 2 added to January must not show there, and
    // March starts from nothing and holds just 5.
    QTest::newRow("an emptied list stays an adjustment")
        << QStringList{"admin in 2024-01-10 1", "admin out 2024-02-01 1", "admin in 2024-01-10 2", "admin in 2024-03-01 5"}
        << QStringList{"2024-01-10 调入 admin +1", "2024-02-01 调出 admin -1", "2024-01-10 调入 admin +2", "2024-03-01 调入 admin +5"};
}

// The history holds every committed change and nothing else, and replaying it
// gives the list in force on every date.
void tst_PoolHistory::recordsEveryCommittedChange()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, history);
    for (const QString &step : steps)
        run(step);
    const QVector<HistoryEntry> entries = PoolHistory(m_db->connection()).entries(Book, std::nullopt, std::nullopt);
    QStringList described;
    for (const HistoryEntry &entry : entries) {
        described.append(describe(entry));
        QCOMPARE(entry.book, Book);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$")).match(entry.time).hasMatch(),
                 qPrintable(entry.time));
        // The pattern above accepts any well-formed time. An hour's tolerance absorbs a slow run
        // but catches local time marked as UTC in a zone further off than that.
        QVERIFY(qAbs(QDateTime::fromString(entry.time, Qt::ISODate).secsTo(QDateTime::currentDateTimeUtc())) < 3600);
        for (const HistorySecurity &security : entry.securities) {
            QCOMPARE(security.code, QString::fromLatin1(securities.value(security.zqnm).code));
            QCOMPARE(security.market, securities.value(security.zqnm).market);
            QCOMPARE(security.name, QStringLiteral("S%1").arg(security.zqnm));
        }
    }
    QCOMPARE(described, history);

    const PoolReplay replay(entries);
    const StockPool pool(m_db->connection(), QStringLiteral("admin"));
    // Each day is compared, not just the days of change, so a list that starts or ends on the
    // wrong day is found.
    for (QDate date = FirstDay; date <= LastDay; date = date.addDays(1)) {
        QVector<qint32> stored;
        for (const PoolSecurity &security : pool.members(Book, date))
            stored.append(security.zqnm);
        // Only the stored side is sorted, so listInForce() itself must give ascending numbers.
        std::sort(stored.begin(), stored.end());
        QCOMPARE(numbersOf(replay.listInForce(date)), stored);
    }
    // The lists alone would not show an adjustment that equals the one before it, so the dates are
    // compared as well.
    QStringList adjustments;
    QSqlQuery query(m_db->connection());
    QVERIFY(query.exec(QStringLiteral("SELECT d_tzrq FROM pool_adjustments WHERE vc_bookid = 'B1' ORDER BY d_tzrq")));
    while (query.next())
        adjustments.append(query.value(0).toString());
    QStringList replayed;
    for (const QDate &date : replay.adjustmentDates())
        replayed.append(date.toString(Qt::ISODate));
    QCOMPARE(replayed, adjustments);
}

void tst_PoolHistory::historyMethod_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("params");
    QTest::addColumn<QStringList>("history");  // empty with a negative answer expected: "refused"
    // The steps of historyMethod() lead from {1,2} to {2} and then, by the import of 1,4, to
    // {1,4}.
    const QStringList all = {"2024-01-10 调入 admin +1+2", "2024-02-01 调出 admin -1", "2024-03-01 导入 admin +1+4-2"};
    QTest::newRow("everything") << "admin" << "<Param FundID=\"B1\"/>" << all;
    QTest::newRow("the look-only user sees it too") << "viewer" << "<Param FundID=\"B1\"/>" << all;
    QTest::newRow("from a date") << "admin" << "<Param FundID=\"B1\" ksrq=\"2024-02-01\"/>" << all.mid(1);
    QTest::newRow("up to a date") << "admin" << "<Param FundID=\"B1\" jsrq=\"2024-02-29\"/>" << all.mid(0, 2);
    // Both ends of the range belong to it: the same day twice gives that day's entry.
    QTest::newRow("one day") << "admin" << "<Param FundID=\"B1\" ksrq=\"2024-02-01\" jsrq=\"2024-02-01\"/>" << all.mid(1, 1);
    QTest::newRow("nothing in the range") << "admin" << "<Param FundID=\"B1\" ksrq=\"2024-02-02\" jsrq=\"2024-02-28\"/>" << QStringList();
    // No entries is a good answer with zero rows, unlike the refusals below, which are negative.
    QTest::newRow("another account set") << "admin" << "<Param FundID=\"B2\"/>" << QStringList();
    QTest::newRow("a set he does not see") << "viewer" << "<Param FundID=\"B2\"/>" << QStringList{"refused"};
    QTest::newRow("no such set") << "admin" << "<Param FundID=\"B9\"/>" << QStringList{"refused"};
    QTest::newRow("bad date") << "admin" << "<Param FundID=\"B1\" ksrq=\"2024-2-1\"/>" << QStringList{"refused"};
}

void tst_PoolHistory::historyMethod()
{
    QFETCH(QString, user);
    QFETCH(QString, params);
    QFETCH(QStringList, history);
    for (const char *step : {"admin in 2024-01-10 1,2", "admin out 2024-02-01 1", "admin import 2024-03-01 1,4"})
        run(QString::fromLatin1(step));
    QVariant result;
    const int rows = call(user, QStringLiteral("qvXELBO_PLUS_StockPool_GetHistory"), params, &result);
    // The single word marks a refusal, since an empty list already stands for a history without
    // entries.
    if (history == QStringList{"refused"}) {
        QVERIFY(rows < 0);
        return;
    }
    const RecordsetPtr rs = AdoXml::read(result.toString());
    // The method's code is the number of rows in the recordset it returned.
    QCOMPARE(rs->RecordCount(), rows);
    QStringList described;
    for (const HistoryEntry &entry : PoolHistory::fromRecordset(*rs))
        described.append(describe(entry));
    QCOMPARE(described, history);
}

QTEST_GUILESS_MAIN(tst_PoolHistory)
#include "tst_poolhistory.moc"
