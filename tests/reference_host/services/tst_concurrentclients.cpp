#include "reference_host/services/BusinessServices.h"
#include "reference_host/services/PoolHistory.h"
#include "reference_host/services/PoolReplay.h"
#include "reference_host/services/ServiceDatabase.h"
#include "reference_host/services/StockPool.h"
#include "tests/reference_host/services/TestDatabases.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <barrier>
#include <csignal>
#include <memory>
#include <random>
#include <sqlite3.h>
#include <thread>

namespace {

const QString Book = QStringLiteral("1");
const QDate Date(2025, 5, 5);  // no adjustment yet: every client races to make it
constexpr int Clients = 20;
constexpr int Distinct = 6;    // securities only one client moves in
constexpr int RemovedOwn = 2;  // of those, moved out again by the same client
constexpr int Shared = 10;     // securities every client moves in
constexpr int SharedOut = 3;   // of those, moved out again by every client
constexpr int CarriedOut = 2;  // members of the list in force, moved out by every client
const QString Insert = QStringLiteral("qvXELBO_PLUS_StockPool_InsertStockPool");
const QString Delete = QStringLiteral("qvXELBO_PLUS_StockPool_DeleteStockPool");
// The child process that dies in the middle of a call is this program again.
const char DyingClient[] = "--die-mid-call";

QString numberList(const QVector<qint32> &numbers)
{
    QStringList list;
    for (qint32 n : numbers)
        list.append(QString::number(n));
    return list.join(u',');
}

QString params(const QVector<qint32> &numbers)
{
    return QStringLiteral("<Param FundID=\"%1\" zqnm=\"(%2)\" ywrq=\"%3\"/>").arg(Book, numberList(numbers), Date.toString(Qt::ISODate));
}

QSet<qint32> members(const ServiceDatabase &db, const QDate &date)
{
    QSet<qint32> set;
    for (const PoolSecurity &security : StockPool(db.connection()).members(Book, date))
        set.insert(security.zqnm);
    return set;
}

// Everything a change may write, in one comparable text.
QString snapshot(const ServiceDatabase &db)
{
    QStringList tables;
    for (const char *sql : {"SELECT vc_bookid, d_tzrq FROM pool_adjustments ORDER BY 1, 2",
                            "SELECT vc_bookid, d_tzrq, l_zqnm FROM pool_members ORDER BY 1, 2, 3",
                            "SELECT l_lsh FROM pool_history ORDER BY 1", "SELECT l_lsh, l_zqnm FROM pool_history_items ORDER BY 1, 2"}) {
        tables.append(rowsText(db.connection(), QString::fromUtf8(sql)));
    }
    return tables.join(u'|');
}

// The dying client: starts a move of the numbers, whose third stops the call, and dies there.
int dieMidCall(const QString &address, const QVector<qint32> &numbers)
{
    const qint32 stopAt = numbers[2];
    ServiceDatabase db(DatabaseAddress::parse(address));
    if (db.address().engine() == DatabaseAddress::Engine::SQLite) {
        sqlite3 *handle = *static_cast<sqlite3 *const *>(db.connection().driver()->handle().constData());
        sqlite3_create_function(handle, "die", 0, SQLITE_UTF8, nullptr,
                                [](sqlite3_context *, int, sqlite3_value **) { std::raise(SIGKILL); }, nullptr, nullptr);
        QSqlQuery(db.connection())
            .exec(QStringLiteral("CREATE TEMP TRIGGER dies BEFORE INSERT ON main.pool_members WHEN NEW.l_zqnm = %1"
                                 " BEGIN SELECT die(); END")
                      .arg(stopAt));
    }
    BusinessServices services(db, QStringLiteral("admin"));
    QVariant result;
    QString error;
    services.Call(Insert, params(numbers), result, error);
    return 3;  // it should not have come back
}

}  // namespace

class tst_ConcurrentClients : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void twentyClientsOnOneDate();
    void clientDiesMidCall();

private:
    TestDatabases m_databases;
};

void tst_ConcurrentClients::initTestCase()
{
    if (!m_databases.problem().isEmpty())
        QFAIL(qPrintable(m_databases.problem()));
}

// Twenty clients move distinct and overlapping securities in, then out again, on
// one account set and one new date at once. Afterwards the pool holds exactly
// what the committed calls imply: each security moved once, none lost.
void tst_ConcurrentClients::twentyClientsOnOneDate()
{
    const DatabaseAddress address = m_databases.demo();
    const ServiceDatabase db(address);
    const QSet<qint32> before = members(db, Date);
    QVector<qint32> free;
    for (const PoolSecurity &security : StockPool(db.connection()).available(Book, 0, Date))
        free.append(security.zqnm);
    QVERIFY(free.size() >= Clients * Distinct + Shared);
    QVERIFY(before.size() >= CarriedOut);

    const QVector<qint32> shared = free.mid(0, Shared);
    const QVector<qint32> sharedOut = shared.mid(0, SharedOut);
    const QVector<qint32> carriedOut = QVector<qint32>(before.begin(), before.end()).mid(0, CarriedOut);
    struct Client {
        QVector<qint32> in;
        QVector<qint32> out;
        QVector<int> counts;
        QStringList errors;
    };
    QVector<Client> clients(Clients);
    QSet<qint32> expected = before;
    for (int i = 0; i < Clients; ++i) {
        const QVector<qint32> own = free.mid(Shared + i * Distinct, Distinct);
        clients[i].in = own + shared;
        std::shuffle(clients[i].in.begin(), clients[i].in.end(), std::mt19937(i));
        clients[i].out = own.mid(0, RemovedOwn) + sharedOut + carriedOut;
        std::shuffle(clients[i].out.begin(), clients[i].out.end(), std::mt19937(100 + i));
        for (qint32 n : clients[i].in)
            expected.insert(n);
    }
    for (const Client &client : clients)
        for (qint32 n : client.out)
            expected.remove(n);

    // All move in, in three calls each, then all move out, in two.
    std::barrier phase(Clients);
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> threads;
    for (Client &client : clients)
        threads.emplace_back([&client, &phase, &address] {
            try {
                ServiceDatabase own(address);
                BusinessServices services(own, QStringLiteral("admin"));
                const auto move = [&](const QString &method, const QVector<qint32> &numbers) {
                    QVariant result;
                    QString error;
                    const int count = services.Call(method, params(numbers), result, error);
                    client.counts.append(count);
                    if (count < 0)
                        client.errors.append(error);
                };
                phase.arrive_and_wait();
                const qsizetype third = client.in.size() / 3;
                move(Insert, client.in.mid(0, third));
                move(Insert, client.in.mid(third, third));
                move(Insert, client.in.mid(2 * third));
                phase.arrive_and_wait();
                move(Delete, client.out.mid(0, client.out.size() / 2));
                move(Delete, client.out.mid(client.out.size() / 2));
            } catch (const std::exception &error) {
                client.errors.append(QString::fromUtf8(error.what()));
                phase.arrive_and_drop();
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    const qint64 elapsed = clock.elapsed();

    int movedIn = 0;
    int movedOut = 0;
    int changes = 0;
    for (const Client &client : clients) {
        QVERIFY2(client.errors.isEmpty(), qPrintable(client.errors.join(u'\n')));
        for (int i = 0; i < client.counts.size(); ++i) {
            (i < 3 ? movedIn : movedOut) += client.counts[i];
            changes += client.counts[i] > 0 ? 1 : 0;
        }
    }
    QCOMPARE(members(db, Date), expected);
    QCOMPARE(movedIn, Clients * Distinct + Shared);
    QCOMPARE(movedOut, Clients * RemovedOwn + SharedOut + CarriedOut);

    // Each call that moved something is one entry of the history, with what it moved,
    // and the history replays the list.
    const QVector<HistoryEntry> history = PoolHistory(db.connection()).entries(Book, Date, Date);
    QCOMPARE(int(history.size()), changes);
    int recorded = 0;
    for (const HistoryEntry &entry : history)
        recorded += int(entry.securities.size());
    QCOMPARE(recorded, movedIn + movedOut);
    QSet<qint32> replayed;
    for (const HistorySecurity &security : PoolReplay(PoolHistory(db.connection()).entries(Book, std::nullopt, std::nullopt)).listInForce(Date))
        replayed.insert(security.zqnm);
    QCOMPARE(replayed, expected);
    // Other dates are untouched.
    QCOMPARE(members(db, Date.addDays(-1)), before);
    qInfo("%d clients, %d calls, %d committed changes, %d securities moved in and %d out, in %lld ms",
          Clients, Clients * 5, changes, movedIn, movedOut, elapsed);
}

// A client killed in the middle of a call, after it made the date's adjustment
// and some of the moves, leaves no part of them; the next client works as usual.
void tst_ConcurrentClients::clientDiesMidCall()
{
    const DatabaseAddress address = m_databases.demo();
    auto db = std::make_unique<ServiceDatabase>(address);
    QVector<qint32> free;
    for (const PoolSecurity &security : StockPool(db->connection()).available(Book, 0, Date))
        free.append(security.zqnm);
    const QVector<qint32> numbers = free.mid(8, 4);
    const qint32 stopAt = numbers[2];
    const QString before = snapshot(*db);
    QSqlQuery query(db->connection());
    if (m_databases.postgresql()) {
        // The server's side of the call sleeps there, and notices soon that its client is gone.
        for (const QString &sql : {
                 QStringLiteral("CREATE FUNCTION stall() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                                " IF NEW.l_zqnm = %1 THEN PERFORM pg_sleep(60); END IF; RETURN NEW; END $$")
                     .arg(stopAt),
                 QStringLiteral("CREATE TRIGGER stall BEFORE INSERT ON pool_members FOR EACH ROW EXECUTE FUNCTION stall()"),
                 QStringLiteral("ALTER DATABASE %1 SET client_connection_check_interval = '100ms'").arg(address.name()),
             })
            QVERIFY2(query.exec(sql), qPrintable(query.lastError().text()));
    }
    const QString sleeping = QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database()"
                                            " AND wait_event = 'PgSleep'");
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start(QCoreApplication::applicationFilePath(),
                 {QString::fromLatin1(DyingClient), address.engine() == DatabaseAddress::Engine::SQLite ? address.name() : address.displayName(),
                  numberList(numbers)});
    QVERIFY(client.waitForStarted());
    if (m_databases.postgresql()) {
        // Killed while its call stands inside the transaction.
        QVERIFY(waitUntil([&] { return rowsText(db->connection(), sleeping) != QStringLiteral("0"); }));
        client.kill();
    }
    QVERIFY(client.waitForFinished(60000));
    QCOMPARE(client.exitStatus(), QProcess::CrashExit);
    if (m_databases.postgresql()) {
        QVERIFY(waitUntil([&] { return rowsText(db->connection(), sleeping) == QStringLiteral("0"); }));
        QVERIFY(query.exec(QStringLiteral("DROP TRIGGER stall ON pool_members")));
    }
    // A new connection, as the next start of a host: SQLite rolls back what the dead client left.
    query = QSqlQuery();
    db = std::make_unique<ServiceDatabase>(address);
    QCOMPARE(snapshot(*db), before);
    BusinessServices services(*db, QStringLiteral("admin"));
    QVariant result;
    QString error;
    QCOMPARE(services.Call(Insert, params(numbers), result, error), 4);
}

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], DyingClient) == 0) {
        QCoreApplication app(argc, argv);
        QVector<qint32> numbers;
        for (const QByteArray &n : QByteArray(argv[3]).split(','))
            numbers.append(n.toInt());
        return dieMidCall(QString::fromLocal8Bit(argv[2]), numbers);
    }
    QCoreApplication app(argc, argv);
    tst_ConcurrentClients test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_concurrentclients.moc"
