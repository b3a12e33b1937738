/*
 * Tests BusinessServices through its text interface: a method name and an XML parameter text go
 * in; a code, a result and an error text come out. A new copy of the demo database is made for
 * each test row, with one full-rights and one look-only user working on it, so no change carries
 * over to the next. Requests go through call(), or through list() when the answer is to be read as
 * a recordset. Refused and failed requests are checked by comparing a text snapshot of the pool
 * tables from before and after. Two tests go beyond a single client: one lets two connections
 * change the same list, the other signs in with a PostgreSQL login.
 */
#include "reference_host/services/BusinessServices.h"
#include "reference_host/services/EServiceError.h"
#include "reference_host/services/PoolHistory.h"
#include "reference_host/services/ServiceDatabase.h"
#include "reference_host/services/StockPool.h"
#include "tests/reference_host/services/TestDatabases.h"

#include "platform/data/AdoXml.h"
#include "platform/data/Recordset.h"

#include <QRegularExpression>
#include <QSemaphore>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QtTest>
#include <memory>
#include <sqlite3.h>
#include <thread>

namespace {

const QString GetPool = QStringLiteral("qvXELBO_PLUS_StockPool_GetStockPool");
const QString GetInfo = QStringLiteral("qvXELBO_PLUS_StockPool_GetStockinfo");
const QString Insert = QStringLiteral("qvXELBO_PLUS_StockPool_InsertStockPool");
const QString Delete = QStringLiteral("qvXELBO_PLUS_StockPool_DeleteStockPool");
// Used here as an import, whatever the name says: the securities in the request's group elements
// become the list of the given date.
const QString Export = QStringLiteral("qvXELBO_PLUS_StockPool_Export");

// Market "0" asks for all markets: with it, the pool and the remaining securities together add up
// to the whole stock list in listsAsOfDate().
QString listParams(const QString &fund, const QString &date, const QString &market = QStringLiteral("0"))
{
    // The arg() call with several values fills the places in one pass, so a percent sign inside a
    // value is not taken for another place. The values are not escaped for XML.
    return QStringLiteral("<Param sclb=\"%1\" zqdm=\"\" FundID=\"%2\" ywrq=\"%3\"/>").arg(market, fund, date);
}

// The securities go in as one text of internal numbers in brackets, such as "(1001,1002)". It is
// passed on unchecked, so the refusal tests can put malformed lists here.
QString moveParams(const QString &fund, const QString &zqnm, const QString &date)
{
    return QStringLiteral("<Param FundID=\"%1\" zqnm=\"%2\" ywrq=\"%3\"/>").arg(fund, zqnm, date);
}

// What one Call() gave back. The code is negative when the call is refused or fails; otherwise it
// is a count for the list calls (rows returned) and the pool changes (securities moved or
// imported).
struct Answer {
    int code = 0;
    QVariant result;
    QString error;
};

// Rows of a recordset as "code:flag" texts, flag being the given field.
QStringList rowsOf(const RecordsetPtr &rs, const QString &flagField)
{
    QStringList rows;
    for (int i = 0; i < rs->RecordCount(); ++i)
        rows.append(rs->valueAt(i, rs->fieldIndex(QStringLiteral("vc_zqdm"))).toString() + QLatin1Char(':')
                    + rs->valueAt(i, rs->fieldIndex(flagField)).toString());
    return rows;
}

}  // namespace

// Qt Test runs initTestCase() once, then init() and cleanup() around each data row of each test; a
// slot ending in _data supplies the rows for the slot it is named after.
class tst_BusinessServices : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listsAsOfDate_data();
    void listsAsOfDate();
    void moveInAndOut();
    void refusedCallsChangeNothing_data();
    void refusedCallsChangeNothing();
    void lookOnlyUser_data();
    void lookOnlyUser();
    void failureMidBatchRollsBack_data();
    void failureMidBatchRollsBack();
    void twoClientsOnTheSameNewDate();
    void loginIsWhoSignsIn();
    void importReplacesTheDatesList();
    void dictionariesAndRights_data();
    void dictionariesAndRights();
    void databaseDateAndStockList();

private:
    Answer call(BusinessServices &services, const QString &method, const QString &params);
    RecordsetPtr list(const QString &method, const QString &params);
    qint32 zqnm(int market, const QString &code) const;
    QString snapshot() const;

    // Declared first and so destroyed last: the databases are dropped after the objects that use
    // them are gone.
    TestDatabases m_databases;
    // Both services below are built on this object, so it has to outlive them.
    std::unique_ptr<ServiceDatabase> m_db;
    std::unique_ptr<BusinessServices> m_admin;
    std::unique_ptr<BusinessServices> m_viewer;
};

void tst_BusinessServices::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so init() does not ask for a database
    // from a server that could not be reached.
    if (!m_databases.problem().isEmpty())
        QFAIL(qPrintable(m_databases.problem()));
}

void tst_BusinessServices::init()
{
    // demo() returns a copy, so a row that writes to the pool leaves the template and the later
    // rows as they were.
    m_db = std::make_unique<ServiceDatabase>(m_databases.demo());
    m_admin = std::make_unique<BusinessServices>(*m_db, QStringLiteral("admin"));
    m_viewer = std::make_unique<BusinessServices>(*m_db, QStringLiteral("viewer"));
}

void tst_BusinessServices::cleanup()
{
    // The reverse of the order in init(): the services go before the database they were given.
    m_viewer.reset();
    m_admin.reset();
    m_db.reset();
}

Answer tst_BusinessServices::call(BusinessServices &services, const QString &method, const QString &params)
{
    Answer answer;
    // Both outputs start with old text, so a call that forgets to set or clear one of them is
    // noticed, as in the check for an invalid result after a refusal.
    answer.result = QStringLiteral("left over");
    answer.error = QStringLiteral("left over");
    answer.code = services.Call(method, params, answer.result, answer.error);
    return answer;
}

RecordsetPtr tst_BusinessServices::list(const QString &method, const QString &params)
{
    const Answer answer = call(*m_admin, method, params);
    // Problems are only logged here, to explain a failure; the comparisons in the calling test
    // decide whether it passes.
    if (answer.code < 0)
        qWarning("%s: %s", qPrintable(method), qPrintable(answer.error));
    const RecordsetPtr rs = AdoXml::read(answer.result.toString());
    // A list call returns its number of rows as the code, so the code and the parsed XML have to
    // agree.
    if (rs->RecordCount() != answer.code)
        qWarning("%s answered %d rows but returned %d", qPrintable(method), rs->RecordCount(), answer.code);
    return rs;
}

qint32 tst_BusinessServices::zqnm(int market, const QString &code) const
{
    // Looks the internal number up by market and code together, and gives -1 when the query fails
    // or finds nothing. Tests use it so that they need not fix the numbers the demo data happens
    // to assign.
    QSqlQuery query(m_db->connection());
    query.prepare(QStringLiteral("SELECT l_zqnm FROM securities WHERE l_sclb = ? AND vc_zqdm = ?"));
    query.addBindValue(market);
    query.addBindValue(code);
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
}

// Everything the pool methods may write, in one comparable text.
QString tst_BusinessServices::snapshot() const
{
    // The fixed ORDER BY makes two snapshots comparable whatever order the engine stores rows in.
    // The history columns include user and time, so a rewritten entry shows as well as an added
    // one; securities and books are compared by their row counts.
    QStringList tables;
    for (const char *sql : {"SELECT vc_bookid, d_tzrq FROM pool_adjustments ORDER BY 1, 2",
                            "SELECT vc_bookid, d_tzrq, l_zqnm FROM pool_members ORDER BY 1, 2, 3",
                            "SELECT l_lsh, vc_bookid, d_tzrq, vc_userid, d_czsj, vc_czlx FROM pool_history ORDER BY 1",
                            "SELECT l_lsh, l_zqnm, vc_fx FROM pool_history_items ORDER BY 1, 2",
                            "SELECT COUNT(*) FROM securities", "SELECT COUNT(*) FROM books"}) {
        tables.append(rowsText(m_db->connection(), QString::fromUtf8(sql)));
    }
    return tables.join(u'|');
}

// The demo account set 1 was adjusted on 2024-06-17 (20 stocks) and on 2024-12-16
// (601857, 000002 and 600028 out; 601888, 688981, 002594 and 300059 in).
void tst_BusinessServices::listsAsOfDate_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("members");
    QTest::addColumn<QStringList>("takenIn");   // pool rows with xz = 1, each "code:调入"
    QTest::addColumn<QStringList>("takenOut");  // securities rows with xz = 1
    // With no adjustment on or before the date the pool is empty, which is an answer with 0 rows
    // and not an error.
    QTest::newRow("before any") << "2024-06-16" << 0 << QStringList() << QStringList();
    // The expected list is left empty although all 20 are newly taken in; the test counts them for
    // this date instead of comparing codes.
    QTest::newRow("first day") << "2024-06-17" << 20 << QStringList() << QStringList();
    // Between two adjustments the earlier list stays in force, with nothing marked as changed on
    // the day.
    QTest::newRow("in between") << "2024-09-30" << 20 << QStringList() << QStringList();
    // 20 stocks less 3 out plus 4 in make 21. The codes stand in the order the answers return
    // them, since the test compares lists and not sets.
    QTest::newRow("second day") << "2024-12-16" << 21
                                << QStringList{"601888:调入", "688981:调入", "002594:调入", "300059:调入"}
                                << QStringList{"600028", "601857", "000002"};
    // The marks belong to the day of the adjustment: the same 21 stocks are there later, but none
    // is marked as moved.
    QTest::newRow("after") << "2025-01-02" << 21 << QStringList() << QStringList();
}

void tst_BusinessServices::listsAsOfDate()
{
    QFETCH(QString, date);
    QFETCH(int, members);
    QFETCH(QStringList, takenIn);
    QFETCH(QStringList, takenOut);
    const RecordsetPtr pool = list(GetPool, listParams(QStringLiteral("1"), date));
    QCOMPARE(pool->RecordCount(), members);
    // Asked in lower case here and in mixed case below: field names have to be found whatever
    // their case.
    QVERIFY(pool->fieldIndex(QStringLiteral("l_clbzname")) >= 0);
    // Two views of the same rows, so index i means the same stock in both: for 601888 on the
    // second day flags holds "601888:调入" and marks holds "601888:1". A row without the mark has to
    // read 延续, carried over.
    const QStringList flags = rowsOf(pool, QStringLiteral("L_CLBZName"));
    const QStringList marks = rowsOf(pool, QStringLiteral("xz"));
    QStringList taken;
    for (int i = 0; i < flags.size(); ++i) {
        if (marks[i].endsWith(QStringLiteral(":1")))
            taken.append(flags[i]);
        else
            QVERIFY2(flags[i].endsWith(QStringLiteral(":延续")), qPrintable(flags[i]));
    }
    if (date == QStringLiteral("2024-06-17"))
        QCOMPARE(taken.size(), 20);  // all of the first list is taken in
    else
        QCOMPARE(taken, takenIn);

    // The other side of the pool: the securities not in it on the date. Those marked 1 here were
    // taken out on that very day.
    const RecordsetPtr rest = list(GetInfo, listParams(QStringLiteral("1"), date));
    QStringList out;
    // A row such as "600028:1" is cut at the colon, leaving the code to compare.
    for (const QString &row : rowsOf(rest, QStringLiteral("xz")))
        if (row.endsWith(QStringLiteral(":1")))
            out.append(row.section(QLatin1Char(':'), 0, 0));
    QCOMPARE(out, takenOut);
    // Each stock is either in the pool or among the rest, so the two counts must add up to the
    // full stock list, asked for without a market.
    QCOMPARE(rest->RecordCount() + members, int(list(QStringLiteral("Stock_List"), QStringLiteral("<param ZQLB=\"1\" SCLB=\"\"/>"))->RecordCount()));
}

void tst_BusinessServices::moveInAndOut()
{
    // The demo set has no adjustment on this date, so the first insert starts from the 21 stocks
    // in force since 2024-12-16.
    const QString date = QStringLiteral("2025-03-03");
    // One security from each of three markets, so that the list is not tied to a single one.
    const QString three = QStringLiteral("(%1,%2,%3)").arg(zqnm(1, QStringLiteral("600309"))).arg(zqnm(2, QStringLiteral("000725"))).arg(zqnm(44, QStringLiteral("00700")));
    // Taken before any change, as "code:number" texts, to show at the end that an adjustment does
    // not reach back to earlier dates.
    const QString before = rowsOf(list(GetPool, listParams(QStringLiteral("1"), QStringLiteral("2025-03-02"))), QStringLiteral("l_zqnm")).join(u',');

    QCOMPARE(call(*m_admin, Insert, moveParams(QStringLiteral("1"), three, date)).code, 3);
    // Moving in what is already there is not an error: the code counts the securities really
    // moved, so the repeat gives 0.
    QCOMPARE(call(*m_admin, Insert, moveParams(QStringLiteral("1"), three, date)).code, 0);
    // 21 carried over plus 3 moved in; the repeated call added nothing.
    QCOMPARE(list(GetPool, listParams(QStringLiteral("1"), date))->RecordCount(), 24);
    // The same date limited to market 1. With the market as the second part each row reads
    // "code:market", so the rows must end in ":1", and 600309 must be missing because it is now in
    // the pool.
    const RecordsetPtr shanghai = list(GetInfo, listParams(QStringLiteral("1"), date, QStringLiteral("1")));
    QVERIFY(!rowsOf(shanghai, QStringLiteral("l_sclb")).contains(QStringLiteral("600309:1")));
    for (const QString &row : rowsOf(shanghai, QStringLiteral("l_sclb")))
        QVERIFY2(row.endsWith(QStringLiteral(":1")), qPrintable(row));

    const QString one = QStringLiteral("(%1)").arg(zqnm(44, QStringLiteral("00700")));
    QCOMPARE(call(*m_admin, Delete, moveParams(QStringLiteral("1"), one, date)).code, 1);
    // As with the insert, taking out what is no longer there succeeds and counts 0.
    QCOMPARE(call(*m_admin, Delete, moveParams(QStringLiteral("1"), one, date)).code, 0);
    // 24 less the one taken out leaves 23. The two others moved in on this date must still be
    // marked as new, so the delete may not turn them into carried-over rows.
    const QStringList pool = rowsOf(list(GetPool, listParams(QStringLiteral("1"), date)), QStringLiteral("L_CLBZName"));
    QCOMPARE(pool.size(), 23);
    QVERIFY(pool.contains(QStringLiteral("600309:调入")) && pool.contains(QStringLiteral("000725:调入")));
    QVERIFY(!pool.join(u',').contains(QStringLiteral("00700")));
    // The day before keeps its list.
    QCOMPARE(rowsOf(list(GetPool, listParams(QStringLiteral("1"), QStringLiteral("2025-03-02"))), QStringLiteral("l_zqnm")).join(u','), before);
}

void tst_BusinessServices::refusedCallsChangeNothing_data()
{
    // Each row is a request that must be refused as a whole; the third column is text the error
    // must contain, so that a refusal for some other reason does not pass.
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("params");
    QTest::addColumn<QString>("named");  // a part of the error text
    const QString d = QStringLiteral("2025-01-06");
    // The list must be read as numbers and not put into a statement; the error quotes the text it
    // could not read.
    QTest::newRow("statement in zqnm") << Delete << moveParams("1", "(1);DELETE FROM pool_members", d) << "(1);DELETE";
    QTest::newRow("quote in zqnm") << Insert << moveParams("1", "(1) OR 1=1 --", d) << "证券内码列表";
    QTest::newRow("empty zqnm") << Insert << moveParams("1", "", d) << "zqnm";
    // Known and unknown numbers are mixed. The expected text has the two unknown ones side by
    // side, so the error must name all of them and leave out 1002, which stands between them in
    // the request.
    QTest::newRow("unknown numbers") << Insert << moveParams("1", "(1001,99999998,1002,99999999)", d) << "99999998, 99999999";
    QTest::newRow("unknown number on delete") << Delete << moveParams("1", "(1001,99999999)", d) << "99999999";
    // Month and day need two digits: 2025-1-6 is refused where 2025-01-06 is accepted.
    QTest::newRow("bad date") << Insert << moveParams("1", "(1001)", "2025-1-6") << "ywrq";
    // Account set 0 gets the message asking to choose one first, unlike an unknown set such as
    // 777, which is named in its error.
    QTest::newRow("no account set") << Insert << moveParams("0", "(1001)", d) << "请先选择账套";
    QTest::newRow("unknown account set") << Insert << moveParams("777", "(1001)", d) << "777";
    QTest::newRow("unknown market") << GetInfo << listParams("1", d, "7") << "7";
    QTest::newRow("market not a number") << GetInfo << listParams("1", d, "1 OR 1=1") << "sclb";
    QTest::newRow("not XML") << Insert << QStringLiteral("FundID=001") << "XML";
    QTest::newRow("unknown method") << QStringLiteral("qvXELBO_PLUS_StockPool_Drop") << listParams("1", d) << "qvXELBO_PLUS_StockPool_Drop";
    // No group elements at all: an import of nothing is refused rather than emptying the list of
    // the date.
    QTest::newRow("empty import") << Export << QStringLiteral("<Param ztbh=\"1\" ywrq=\"2025-01-06\"/>") << "没有可导入的证券";
    // The first group is right, but number 2 does not belong to code 000001 in market 2. The error
    // must give the number and then the market and code that were sent, and the right group may
    // not be imported alone.
    QTest::newRow("import with wrong code") << Export
                                            << QStringLiteral("<Param ztbh=\"1\" ywrq=\"2025-01-06\"><group market=\"1\" zqdm=\"600000\" zqnm=\"1\"/>"
                                                              "<group market=\"2\" zqdm=\"000001\" zqnm=\"2\"/></Param>")
                                            << "：2（2 000001）";
}

void tst_BusinessServices::refusedCallsChangeNothing()
{
    QFETCH(QString, method);
    QFETCH(QString, params);
    QFETCH(QString, named);
    // Taken inside the test, as init() gives each row a new database.
    const QString before = snapshot();
    const Answer answer = call(*m_admin, method, params);
    QVERIFY(answer.code < 0);
    QVERIFY2(answer.error.contains(named), qPrintable(answer.error));
    // call() put a text into the result beforehand, so this holds only if the refused call cleared
    // it.
    QVERIFY(!answer.result.isValid());
    QCOMPARE(snapshot(), before);
}

void tst_BusinessServices::lookOnlyUser_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("params");
    QTest::addColumn<bool>("allowed");
    const QString d = QStringLiteral("2025-01-06");
    // The first security of the demo data is 600000.
    const QString group = QStringLiteral("<group market=\"1\" zqdm=\"600000\" zqnm=\"1\"/>");
    QTest::newRow("read the pool") << GetPool << listParams("1", d) << true;
    QTest::newRow("read the securities") << GetInfo << listParams("2", d) << true;
    QTest::newRow("move in") << Insert << moveParams("1", "(1001)", d) << false;
    QTest::newRow("move out") << Delete << moveParams("1", "(1001)", d) << false;
    QTest::newRow("import") << Export << QStringLiteral("<Param ztbh=\"2\" ywrq=\"%1\">%2</Param>").arg(d, group) << false;
    // Even reading is refused here: the viewer's account sets are 1 to 4, as the dictionary test
    // below lists them.
    QTest::newRow("an account set he does not see") << GetPool << listParams("5", d) << false;
}

void tst_BusinessServices::lookOnlyUser()
{
    QFETCH(QString, method);
    QFETCH(QString, params);
    QFETCH(bool, allowed);
    const QString before = snapshot();
    const Answer answer = call(*m_viewer, method, params);
    QCOMPARE(answer.code >= 0, allowed);
    // The refusal must say that the right is missing (无权) and name the user, so an error about the
    // parameters does not count.
    if (!allowed)
        QVERIFY2(answer.error.contains(QStringLiteral("无权")) && answer.error.contains(QStringLiteral("viewer")),
                 qPrintable(answer.error));
    // Compared before the full-rights user repeats the call, because that call may write. Its
    // success shows that the parameters were good and the viewer's rights were the reason for the
    // refusal.
    QCOMPARE(snapshot(), before);
    // The same call is the full-rights user's to make.
    QVERIFY(call(*m_admin, method, params).code >= 0);
}

void tst_BusinessServices::failureMidBatchRollsBack_data()
{
    // The table whose insert is made to fail: the pool's own rows or the history kept along with
    // them. Either failure has to undo the whole call.
    QTest::addColumn<QString>("table");
    QTest::newRow("a member's row") << "pool_members";
    QTest::newRow("the history's row") << "pool_history_items";
}

void tst_BusinessServices::failureMidBatchRollsBack()
{
    QFETCH(QString, table);
    // This one security trips the trigger. It stands second of three in the batch, between two
    // that could be written.
    const qint32 blocked = zqnm(2, QStringLiteral("000725"));
    QSqlQuery query(m_db->connection());
    // PostgreSQL needs a function for the trigger to call, while SQLite takes condition and body
    // in the trigger itself. In SQLite RAISE(ABORT) undoes just the failing statement and leaves
    // the transaction open, so rows written earlier vanish only if the service rolls back. The
    // triggers are part of this row's database and need no removal.
    const QStringList block =
        m_databases.postgresql()
            ? QStringList{QStringLiteral("CREATE FUNCTION block() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                                         " IF NEW.l_zqnm = %1 THEN RAISE EXCEPTION 'disk full'; END IF; RETURN NEW; END $$")
                              .arg(blocked),
                          QStringLiteral("CREATE TRIGGER block BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION block()").arg(table)}
            : QStringList{QStringLiteral("CREATE TRIGGER block BEFORE INSERT ON %1 WHEN NEW.l_zqnm = %2"
                                         " BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                              .arg(table)
                              .arg(blocked)};
    for (const QString &sql : block)
        QVERIFY2(query.exec(sql), qPrintable(query.lastError().text()));
    // Taken after the triggers are made and before the call, so that any difference comes from the
    // call.
    const QString before = snapshot();
    const QString batch = QStringLiteral("(%1,%2,%3)").arg(zqnm(1, QStringLiteral("600309"))).arg(blocked).arg(zqnm(44, QStringLiteral("00700")));
    // A date with no adjustment yet: the copy of the list in force is written first.
    const Answer answer = call(*m_admin, Insert, moveParams(QStringLiteral("1"), batch, QStringLiteral("2025-02-03")));
    QVERIFY(answer.code < 0);
    // The engine's own message must come through, together with the name of the database it
    // happened on.
    QVERIFY2(answer.error.contains(QStringLiteral("disk full")), qPrintable(answer.error));
    QVERIFY2(answer.error.contains(m_db->address().displayName()), qPrintable(answer.error));
    QCOMPARE(snapshot(), before);
}

// Another client is in the middle of its change of the same account set, and has
// made the date's adjustment, when this one moves a security in on that date:
// this one waits for it, then works on what it wrote; both changes are kept.
void tst_BusinessServices::twoClientsOnTheSameNewDate()
{
    const QString book = QStringLiteral("2");
    const QDate date(2025, 2, 3);
    const qint32 first = zqnm(1, QStringLiteral("600309"));
    const qint32 second = zqnm(2, QStringLiteral("000725"));
    // A second connection to the same database, standing for the other client; its transaction
    // stays open until the COMMIT further down.
    ServiceDatabase firstClient(m_db->address());
    QSqlQuery open(firstClient.connection());
    // BEGIN IMMEDIATE takes SQLite's write lock at once, where a plain BEGIN would wait for the
    // first write. On PostgreSQL the locks come with the statements that follow.
    for (const QString &sql : m_databases.postgresql() ? QStringList{QStringLiteral("BEGIN")} : QStringList{QStringLiteral("BEGIN IMMEDIATE")})
        QVERIFY(open.exec(sql));
    // Goes to StockPool directly, so that the change joins the transaction opened above and stays
    // uncommitted while the second client starts.
    QCOMPARE(StockPool(firstClient.connection(), QStringLiteral("admin")).insert(book, date, {first}), 1);

    // The second client, in a thread of its own, says when it waits for the first.
    QSemaphore waiting;
    Answer answer;
    // Handed to SQLite's callback as a plain pointer, since a C callback cannot capture. It lives
    // on this stack, and the thread that uses it is joined below.
    struct Busy {
        QSemaphore *waiting;
        int calls = 0;
    } busy{&waiting};
    // Copied before the thread starts, so that it does not have to use m_db, whose connection
    // belongs to the main thread.
    const DatabaseAddress address = m_db->address();
    const bool postgresql = m_databases.postgresql();
    std::thread secondClient([&] {
        // Opened inside the thread, because Qt allows a database connection to be used only by the
        // thread that created it.
        ServiceDatabase db(address);
        // SQLite calls this handler when it finds the database locked, and a connection has just
        // one, so this replaces any set before. The driver's handle is a QVariant holding the
        // sqlite3 pointer.
        if (!postgresql)
            sqlite3_busy_handler(*static_cast<sqlite3 *const *>(db.connection().driver()->handle().constData()),
                                 [](void *data, int) {
                                     auto *b = static_cast<Busy *>(data);
                                     // Signals on the first call alone: one release is enough to
                                     // tell the main thread that the wait has begun.
                                     if (b->calls++ == 0)
                                         b->waiting->release();
                                     sqlite3_sleep(2);
                                     // 1 means try again, 0 gives up with a busy error. 30000
                                     // calls with 2 ms of sleep are at least 60 seconds, longer
                                     // than the 30 the main thread waits before it commits.
                                     return b->calls < 30000 ? 1 : 0;
                                 },
                                 &busy);
        BusinessServices services(db, QStringLiteral("admin"));
        answer.code = services.Call(Insert, moveParams(book, QStringLiteral("(%1)").arg(second), date.toString(Qt::ISODate)),
                                    answer.result, answer.error);
    });
    // Commits only after the second client is seen waiting; otherwise the two might simply run one
    // after the other. PostgreSQL shows the wait as a session of this database held by a lock,
    // asked through m_db's connection; SQLite reports it through the semaphore.
    const bool sawWait = postgresql ? waitUntil([this] {
        return rowsText(m_db->connection(), QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity"
                                                           " WHERE datname = current_database() AND wait_event_type = 'Lock'"))
            != QStringLiteral("0");
    })
                                    : waiting.tryAcquire(1, 30000);
    QVERIFY(open.exec(QStringLiteral("COMMIT")));
    secondClient.join();
    // Checked after the join and not where it was found: a failed check returns from the test, and
    // destroying a thread that was not joined ends the program.
    QVERIFY(sawWait);
    QVERIFY2(answer.code == 1, qPrintable(answer.error));
    // Both securities are in the list, so the second client built on what the first had committed
    // and did not write over it.
    QCOMPARE(rowsOf(list(GetPool, listParams(book, date.toString(Qt::ISODate))), QStringLiteral("l_sclb")),
             (QStringList{"600309:1", "000725:2"}));
    // One history entry for each client, in the order of their commits, each holding just its own
    // security.
    const QVector<HistoryEntry> history = PoolHistory(m_db->connection()).entries(book, date, date);
    QCOMPARE(history.size(), 2);
    QCOMPARE(history[0].securities.size(), 1);
    QCOMPARE(history[0].securities[0].zqnm, first);
    QCOMPARE(history[1].securities.size(), 1);
    QCOMPARE(history[1].securities[0].zqnm, second);
}

// On a shared database an accountant signs in as his own login, with the rights
// the deployment grants him (those of docs/services.md), and the history records
// him; another user's name is refused.
void tst_BusinessServices::loginIsWhoSignsIn()
{
    if (!m_databases.postgresql())
        QSKIP("SQLite has no logins");
    // PostgreSQL keeps roles for the whole server, not for one database, so the name must differ
    // between runs and the role is dropped at the end.
    const QString clerk = QStringLiteral("clerk_") + QUuid::createUuid().toString(QUuid::Id128);
    QSqlQuery admin(m_db->connection());
    // These run as the administrator. The clerk may add to the history but gets no UPDATE on it,
    // which the last check in the block below depends on; the last two rows make him a known user
    // with rights on account set 1.
    for (const QString &sql : {
             QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'clerk-password'").arg(clerk),
             QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1").arg(clerk),
             QStringLiteral("GRANT INSERT, DELETE ON pool_adjustments, pool_members TO %1").arg(clerk),
             QStringLiteral("GRANT INSERT ON pool_history, pool_history_items TO %1").arg(clerk),
             QStringLiteral("GRANT UPDATE ON books TO %1").arg(clerk),
             QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO %1").arg(clerk),
             QStringLiteral("INSERT INTO users VALUES ('%1', '会计')").arg(clerk),
             QStringLiteral("INSERT INTO book_rights VALUES ('%1', '1', 1, 1)").arg(clerk),
         })
        QVERIFY2(admin.exec(sql), qPrintable(admin.lastError().text()));
    {
        const DatabaseAddress &server = m_db->address();
        // libpq reads this when it connects, so it is set for this one connection and cleared
        // right after; later connections of the process must not pick up the clerk's password.
        qputenv("PGPASSWORD", "clerk-password");
        ServiceDatabase own(DatabaseAddress::postgresql(clerk, server.host(), server.port(), server.name()));
        qunsetenv("PGPASSWORD");
        try {
            // The login is the clerk but the name given is another user's: the constructor must
            // throw, with both names in the error.
            BusinessServices impostor(own, QStringLiteral("admin"));
            QFAIL("signed in as another user");
        } catch (const EServiceError &error) {
            QVERIFY2(error.message().contains(clerk) && error.message().contains(QStringLiteral("admin")), error.what());
        }
        BusinessServices services(own, clerk);
        const Answer answer = call(services, Insert, moveParams(QStringLiteral("1"), QStringLiteral("(%1)").arg(zqnm(2, QStringLiteral("000725"))),
                                                               QStringLiteral("2025-02-03")));
        QVERIFY2(answer.code == 1, qPrintable(answer.error));
        // Read through the administrator's connection, which sees the entry because the clerk's
        // call has committed.
        const QVector<HistoryEntry> history = PoolHistory(m_db->connection()).entries(QStringLiteral("1"), QDate(2025, 2, 3), std::nullopt);
        QCOMPARE(history.size(), 1);
        QCOMPARE(history[0].user, clerk);
        QSqlQuery rewrite(own.connection());
        // Sent on the clerk's own connection, where the missing UPDATE right must make the server
        // refuse it.
        QVERIFY(!rewrite.exec(QStringLiteral("UPDATE pool_history SET vc_userid = 'admin'")));
    }
    // The order matters: PostgreSQL does not drop a role that still holds rights, and DROP OWNED
    // takes away those granted in this database.
    for (const QString &sql : {QStringLiteral("DROP OWNED BY %1").arg(clerk), QStringLiteral("DROP ROLE %1").arg(clerk)})
        QVERIFY2(admin.exec(sql), qPrintable(admin.lastError().text()));
}

void tst_BusinessServices::importReplacesTheDatesList()
{
    // The first security is sent twice; %1 stands in two places and one arg() call fills both.
    const QString groups = QStringLiteral("<group market=\"1\" zqdm=\"600000\" zqnm=\"%1\"/><group market=\"44\" zqdm=\"00700\" zqnm=\"%2\"/>"
                                          "<group market=\"1\" zqdm=\"600000\" zqnm=\"%1\"/>")
                               .arg(zqnm(1, QStringLiteral("600000")))
                               .arg(zqnm(44, QStringLiteral("00700")));
    const Answer answer = call(*m_admin, Export, QStringLiteral("<Param ztbh=\"1\" ywrq=\"2025-01-06\">%1</Param>").arg(groups));
    // Three groups but two different securities: the repeated one counts once.
    QCOMPARE(answer.code, 2);
    // The import replaces the list instead of adding to it, so the other stocks in force are gone.
    // 600000 was in the earlier list and counts as carried over, 00700 is new.
    QCOMPARE(rowsOf(list(GetPool, listParams(QStringLiteral("1"), QStringLiteral("2025-01-06"))), QStringLiteral("L_CLBZName")),
             (QStringList{"600000:延续", "00700:调入"}));
    // The day before still shows the 21 stocks from the last adjustment.
    QCOMPARE(list(GetPool, listParams(QStringLiteral("1"), QStringLiteral("2025-01-05")))->RecordCount(), 21);
}

void tst_BusinessServices::dictionariesAndRights_data()
{
    QTest::addColumn<bool>("viewer");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("params");
    QTest::addColumn<QString>("rows");  // first two fields of each row, "a=b" joined by ","
    // The order is part of what is expected: 44 comes before 30, so the markets are not sorted by
    // number.
    QTest::newRow("markets") << false << "Sys_GetDictionary" << "<Param DictName=\"交易市场\"/>"
                             << "1=上海,2=深圳,44=沪港通,30=深港通";
    QTest::newRow("users") << false << "Sys_GetDictionary" << "<Param DictName=\"用户列表\"/>"
                           << "admin=系统管理员,viewer=查询用户";
    QTest::newRow("management sets") << false << "Sys_GetDictionary" << "<Param DictName=\"管理账套\"/>"
                                     << "91=公司自有资金,92=专户理财一号";
    QTest::newRow("fund sets the viewer sees") << true << "Sys_GetDictionary" << "<Param DictName=\"基金账套\"/>"
                                               << "1=沪深300指数增强基金,2=中证500指数基金,3=上证50交易型开放式指数基金,4=深证成指精选基金";
    // Seeing no account set of a kind is an empty answer with a code of 0 or more, not a refusal.
    QTest::newRow("viewer sees no management set") << true << "Sys_GetDictionary" << "<Param DictName=\"管理账套\"/>" << "";
    QTest::newRow("viewer's rights") << true << "Sys_GetBookRights" << "<Param BookType=\"基金账套\"/>"
                                     << "1=沪深300指数增强基金,2=中证500指数基金,3=上证50交易型开放式指数基金,4=深证成指精选基金";
}

void tst_BusinessServices::dictionariesAndRights()
{
    QFETCH(bool, viewer);
    QFETCH(QString, method);
    QFETCH(QString, params);
    QFETCH(QString, rows);
    const Answer answer = call(viewer ? *m_viewer : *m_admin, method, params);
    QVERIFY2(answer.code >= 0, qPrintable(answer.error));
    const RecordsetPtr rs = AdoXml::read(answer.result.toString());
    QStringList pairs;
    for (int i = 0; i < rs->RecordCount(); ++i) {
        pairs.append(rs->valueAt(i, 0).toString() + QLatin1Char('=') + rs->valueAt(i, 1).toString());
        // The viewer may look but not change, so both right columns must be 0 for each set he
        // sees.
        if (method == QStringLiteral("Sys_GetBookRights")) {
            QCOMPARE(rs->valueAt(i, rs->fieldIndex(QStringLiteral("l_grant"))).toInt(), 0);
            QCOMPARE(rs->valueAt(i, rs->fieldIndex(QStringLiteral("l_grantex"))).toInt(), 0);
        }
    }
    QCOMPARE(pairs.join(u','), rows);
    // Callers may read the key by name as well as by position, and the first field is named
    // differently for the rights than for the dictionaries.
    QCOMPARE(rs->field(0).name, method == QStringLiteral("Sys_GetBookRights") ? QStringLiteral("vc_bookid") : QStringLiteral("vc_key"));
}

void tst_BusinessServices::databaseDateAndStockList()
{
    const Answer date = call(*m_admin, QStringLiteral("Sys_GetDatabaseDate"), QStringLiteral("<Param/>"));
    QVERIFY(date.code >= 0);
    // The date comes as ISO text with a T between date and time, without fractions or a time zone.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}$")).match(date.result.toString()).hasMatch(),
             qPrintable(date.result.toString()));
    // Text without a zone is read as local time. The hour of tolerance allows for clocks that
    // differ, yet a time given in another zone is caught when it is an hour or more away.
    QVERIFY(qAbs(QDateTime::fromString(date.result.toString(), Qt::ISODate).secsTo(QDateTime::currentDateTime())) < 3600);

    // The same call with both filters varied: an empty ZQLB also returns securities that are not
    // stocks, and an empty SCLB covers all markets.
    const RecordsetPtr stocks = list(QStringLiteral("Stock_List"), QStringLiteral("<param ZQLB=\"1\" SCLB=\"\"/>"));
    const RecordsetPtr everything = list(QStringLiteral("Stock_List"), QStringLiteral("<param ZQLB=\"\" SCLB=\"\"/>"));
    const RecordsetPtr hk = list(QStringLiteral("Stock_List"), QStringLiteral("<param ZQLB=\"1\" SCLB=\"44\"/>"));
    // These counts are compared before the filter is set below, since the filter changes what
    // RecordCount() returns for stocks.
    QVERIFY(stocks->RecordCount() >= 3000);
    QVERIFY(everything->RecordCount() > stocks->RecordCount());
    QVERIFY(hk->RecordCount() > 0 && hk->RecordCount() < stocks->RecordCount());
    for (const QString &market : rowsOf(hk, QStringLiteral("l_sclb")))
        QVERIFY2(market.endsWith(QStringLiteral(":44")), qPrintable(market));
    // Market and code together must leave exactly one row; value() then reads from that row
    // without naming an index.
    stocks->setFilter(QStringLiteral("vc_zqdm = '600519' and l_sclb = 1"));
    QCOMPARE(stocks->RecordCount(), 1);
    QCOMPARE(stocks->value(QStringLiteral("vc_zqjc")).toString(), QStringLiteral("贵州茅台"));
    QCOMPARE(stocks->value(QStringLiteral("l_zqnm")).toInt(), zqnm(1, QStringLiteral("600519")));
}

// Needs no display, as the guiless main makes a QCoreApplication. The moc file is included because
// the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(tst_BusinessServices)
#include "tst_businessservices.moc"
