// The business methods of the constituent screen on a database of 100,000 stocks
// and an account set whose pool has 300 members on each of two adjustment dates,
// on SQLite and on PostgreSQL side by side.
// Run: bash scripts/pg-cluster.sh run build/bin/bench_services
// (without QV_POSTGRESQL_URL, as pg-cluster.sh sets it, only SQLite runs).
#include "reference_host/services/BusinessServices.h"
#include "reference_host/services/EServiceError.h"
#include "reference_host/services/ServiceDatabase.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

constexpr int Stocks = 100000;
constexpr int PoolSize = 300;
// Rows per INSERT while filling: a server would otherwise take one round trip per row.
constexpr int RowsPerStatement = 500;
const QString Book = QStringLiteral("1");

void exec(QSqlQuery &query)
{
    if (!query.exec())
        throw std::runtime_error((query.lastQuery() + QStringLiteral(": ") + query.lastError().text()).toStdString());
}

// Inserts the rows that row(i) gives for i in [0, count), many to a statement.
void insertRows(const QSqlDatabase &db, const QString &table, int columns, int count,
                const std::function<QVector<QVariant>(int)> &row)
{
    const QString one = QLatin1Char('(') + QStringList(columns, QStringLiteral("?")).join(u',') + QLatin1Char(')');
    for (int first = 0; first < count; first += RowsPerStatement) {
        const int rows = std::min(RowsPerStatement, count - first);
        QSqlQuery query(db);
        query.prepare(QStringLiteral("INSERT INTO %1 VALUES ").arg(table) + QStringList(rows, one).join(u','));
        for (int i = first; i < first + rows; ++i)
            for (const QVariant &value : row(i))
                query.addBindValue(value);
        exec(query);
    }
}

void fill(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    for (const char *sql : {
             "BEGIN",
             "INSERT INTO markets VALUES (1, '上海', 1), (2, '深圳', 2), (44, '沪港通', 3), (30, '深港通', 4)",
             "INSERT INTO users VALUES ('admin', 'admin')",
             "INSERT INTO books VALUES ('1', 'bench', '基金账套', 1)",
             "INSERT INTO book_rights VALUES ('admin', '1', 1, 1)",
             "INSERT INTO pool_adjustments VALUES ('1', '2024-06-17'), ('1', '2024-12-16')",
         })
        if (!query.exec(QString::fromUtf8(sql)))
            throw std::runtime_error((QString::fromUtf8(sql) + QStringLiteral(": ") + query.lastError().text()).toStdString());
    static const int markets[] = {1, 2, 44, 30};
    insertRows(db, QStringLiteral("securities"), 5, Stocks, [](int i) {
        const int market = markets[(i + 1) % 4];
        return QVector<QVariant>{i + 1, QStringLiteral("%1").arg(i + 1, market < 3 ? 6 : 5, 10, QLatin1Char('0')),
                                 QStringLiteral("证券%1").arg(i + 1), market, 1};
    });
    // The second list keeps half of the first and takes in as many new ones.
    insertRows(db, QStringLiteral("pool_members"), 3, 2 * PoolSize, [](int i) {
        return i < PoolSize ? QVector<QVariant>{Book, QStringLiteral("2024-06-17"), 1 + i * 97}
                            : QVector<QVariant>{Book, QStringLiteral("2024-12-16"), 1 + (i - PoolSize / 2) * 97};
    });
    if (!query.exec(QStringLiteral("COMMIT")))
        throw std::runtime_error(query.lastError().text().toStdString());
    query.exec(QStringLiteral("ANALYZE"));
}

// One engine's database, made and filled on first use, dropped at the end.
class Fixture {
public:
    explicit Fixture(DatabaseAddress::Engine engine) : m_engine(engine) {}
    ~Fixture()
    {
        m_services.reset();
        m_db.reset();
        if (!m_serverDatabase.isEmpty()) {
            {
                QSqlDatabase admin = QSqlDatabase::database(QStringLiteral("bench-admin"));
                QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_serverDatabase));
                admin.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("bench-admin"));
        }
    }

    // None with the reason when this engine cannot run here.
    BusinessServices *services(std::string &why)
    {
        if (!m_services && m_why.empty())
            open();
        why = m_why;
        return m_services.get();
    }

private:
    void open()
    {
        try {
            m_db = std::make_unique<ServiceDatabase>(address(), ServiceDatabase::Seed::None);
            fill(m_db->connection());
            m_services = std::make_unique<BusinessServices>(*m_db, QStringLiteral("admin"));
        } catch (const std::exception &error) {
            m_why = error.what();
        }
    }

    DatabaseAddress address()
    {
        if (m_engine == DatabaseAddress::Engine::SQLite)
            return DatabaseAddress::file(m_dir.filePath(QStringLiteral("bench.db")));
        const QString url = qEnvironmentVariable("QV_POSTGRESQL_URL");
        if (url.isEmpty())
            throw std::runtime_error("no PostgreSQL server: run bash scripts/pg-cluster.sh run build/bin/bench_services");
        const DatabaseAddress server = DatabaseAddress::parse(url);
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench-admin"));
        admin.setHostName(server.host());
        admin.setPort(server.port());
        admin.setUserName(server.user());
        admin.setDatabaseName(server.name());
        m_serverDatabase = QStringLiteral("qvbench_") + QUuid::createUuid().toString(QUuid::Id128);
        QSqlQuery create(admin);
        if (!admin.open() || !create.exec(QStringLiteral("CREATE DATABASE %1").arg(m_serverDatabase)))
            throw std::runtime_error((admin.lastError().text() + create.lastError().text()).toStdString());
        return DatabaseAddress::postgresql(server.user(), server.host(), server.port(), m_serverDatabase);
    }

    DatabaseAddress::Engine m_engine;
    QTemporaryDir m_dir;
    QString m_serverDatabase;
    std::string m_why;
    std::unique_ptr<ServiceDatabase> m_db;
    std::unique_ptr<BusinessServices> m_services;
};

QString listParams(const QString &market, const QString &date)
{
    return QStringLiteral("<Param sclb=\"%1\" zqdm=\"\" FundID=\"%2\" ywrq=\"%3\"/>").arg(market, Book, date);
}

// Each call of the list is measured; a batch is moved in and back out on a new date per iteration.
using Calls = QVector<std::pair<QString, QString>>;  // method, params

void run(benchmark::State &state, Fixture &fixture, const Calls &calls)
{
    std::string why;
    BusinessServices *services = fixture.services(why);
    if (!services) {
        state.SkipWithError(why.c_str());
        return;
    }
    QVariant result;
    QString error;
    for (auto _ : state) {
        for (const auto &[method, params] : calls) {
            const int rows = services->Call(method, params, result, error);
            if (rows < 0) {
                state.SkipWithError(error.toStdString().c_str());
                return;
            }
            state.counters["rows"] = rows;
        }
    }
}

QString batchParams()
{
    QStringList numbers;
    for (int i = 0; i < 899; ++i)
        numbers.append(QString::number(2 + i * 53));
    return QStringLiteral("<Param FundID=\"%1\" zqnm=\"(%2)\" ywrq=\"2025-03-03\"/>").arg(Book, numbers.join(u','));
}

// A workbook's whole list: 5,000 stocks from the first number on.
QString importParams(int first)
{
    static const int markets[] = {1, 2, 44, 30};
    QString groups;
    for (int i = 0; i < 5000; ++i) {
        const int zqnm = first + i;
        const int market = markets[zqnm % 4];
        groups += QStringLiteral("<group market=\"%1\" zqdm=\"%2\" zqnm=\"%3\"/>")
                      .arg(market)
                      .arg(zqnm, market < 3 ? 6 : 5, 10, QLatin1Char('0'))
                      .arg(zqnm);
    }
    return QStringLiteral("<Param ztbh=\"%1\" ywrq=\"2025-04-01\">%2</Param>").arg(Book, groups);
}

void registerAll(Fixture &sqlite, Fixture &postgresql)
{
    struct Case {
        const char *name;
        Calls calls;
    };
    const QString insert = QStringLiteral("qvXELBO_PLUS_StockPool_InsertStockPool");
    const QString remove = QStringLiteral("qvXELBO_PLUS_StockPool_DeleteStockPool");
    const QString import = QStringLiteral("qvXELBO_PLUS_StockPool_Export");
    const Case cases[] = {
        {"GetStockinfo_AllMarkets", {{QStringLiteral("qvXELBO_PLUS_StockPool_GetStockinfo"), listParams(QStringLiteral("0"), QStringLiteral("2024-12-16"))}}},
        {"GetStockinfo_OneMarket", {{QStringLiteral("qvXELBO_PLUS_StockPool_GetStockinfo"), listParams(QStringLiteral("44"), QStringLiteral("2025-01-06"))}}},
        {"GetStockPool", {{QStringLiteral("qvXELBO_PLUS_StockPool_GetStockPool"), listParams(QStringLiteral("0"), QStringLiteral("2024-12-16"))}}},
        // One full batch of the screen moved in and back out, each recorded in the history.
        {"InsertAndDeleteBatch", {{insert, batchParams()}, {remove, batchParams()}}},
        // Two workbooks of 5,000 stocks in turn replacing one date's list: half of it changes each time.
        {"ImportWholeList", {{import, importParams(1)}, {import, importParams(2501)}}},
    };
    for (const Case &c : cases)
        for (const auto &[fixture, label] : {std::pair{&sqlite, "SQLite"}, {&postgresql, "PostgreSQL"}})
            benchmark::RegisterBenchmark((std::string("BM_") + c.name + "/" + label).c_str(),
                                         [fixture = fixture, c](benchmark::State &state) { run(state, *fixture, c.calls); })
                ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Made on first use, outside every measurement; gone before the application.
    Fixture sqlite(DatabaseAddress::Engine::SQLite);
    Fixture postgresql(DatabaseAddress::Engine::PostgreSQL);
    registerAll(sqlite, postgresql);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
