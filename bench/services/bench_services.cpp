// The business methods of the constituent screen on a database of 100,000 stocks
// and an account set whose pool has 300 members on each of two adjustment dates.
// Run: build/bin/bench_services
#include "reference_host/services/BusinessServices.h"
#include "reference_host/services/ServiceDatabase.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>

namespace {

constexpr int Stocks = 100000;
constexpr int PoolSize = 300;
const QString Book = QStringLiteral("1");

void exec(QSqlQuery &query)
{
    if (!query.exec())
        throw std::runtime_error(query.lastQuery().toStdString());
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
         }) {
        query.prepare(QString::fromUtf8(sql));
        exec(query);
    }
    static const int markets[] = {1, 2, 44, 30};
    query.prepare(QStringLiteral("INSERT INTO securities VALUES (?, ?, ?, ?, 1)"));
    for (int i = 1; i <= Stocks; ++i) {
        const int market = markets[i % 4];
        query.addBindValue(i);
        query.addBindValue(QStringLiteral("%1").arg(i, market < 3 ? 6 : 5, 10, QLatin1Char('0')));
        query.addBindValue(QStringLiteral("证券%1").arg(i));
        query.addBindValue(market);
        exec(query);
    }
    // The second list keeps half of the first and takes in as many new ones.
    query.prepare(QStringLiteral("INSERT INTO pool_members VALUES ('1', ?, ?)"));
    for (int i = 0; i < PoolSize; ++i) {
        for (const auto &[date, zqnm] : {std::pair{"2024-06-17", 1 + i * 97}, {"2024-12-16", 1 + (i + PoolSize / 2) * 97}}) {
            query.addBindValue(QString::fromLatin1(date));
            query.addBindValue(zqnm);
            exec(query);
        }
    }
    query.prepare(QStringLiteral("COMMIT"));
    exec(query);
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<ServiceDatabase> db;
    std::unique_ptr<BusinessServices> services;

    Fixture()
    {
        db = std::make_unique<ServiceDatabase>(dir.filePath(QStringLiteral("bench.db")), ServiceDatabase::Seed::None);
        fill(db->connection());
        services = std::make_unique<BusinessServices>(*db, QStringLiteral("admin"));
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void call(benchmark::State &state, const QString &method, const QString &params)
{
    QVariant result;
    QString error;
    for (auto _ : state) {
        const int rows = fixture().services->Call(method, params, result, error);
        if (rows < 0) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        state.counters["rows"] = rows;
    }
}

QString listParams(const QString &market, const QString &date)
{
    return QStringLiteral("<Param sclb=\"%1\" zqdm=\"\" FundID=\"%2\" ywrq=\"%3\"/>").arg(market, Book, date);
}

void BM_GetStockinfo_AllMarkets(benchmark::State &state)
{
    call(state, QStringLiteral("qvXELBO_PLUS_StockPool_GetStockinfo"), listParams(QStringLiteral("0"), QStringLiteral("2024-12-16")));
}
BENCHMARK(BM_GetStockinfo_AllMarkets)->Unit(benchmark::kMillisecond);

void BM_GetStockinfo_OneMarket(benchmark::State &state)
{
    call(state, QStringLiteral("qvXELBO_PLUS_StockPool_GetStockinfo"), listParams(QStringLiteral("44"), QStringLiteral("2025-01-06")));
}
BENCHMARK(BM_GetStockinfo_OneMarket)->Unit(benchmark::kMillisecond);

void BM_GetStockPool(benchmark::State &state)
{
    call(state, QStringLiteral("qvXELBO_PLUS_StockPool_GetStockPool"), listParams(QStringLiteral("0"), QStringLiteral("2024-12-16")));
}
BENCHMARK(BM_GetStockPool)->Unit(benchmark::kMillisecond);

// One full batch of the screen moved in and back out on a new adjustment date.
void BM_InsertAndDeleteBatch(benchmark::State &state)
{
    QStringList numbers;
    for (int i = 0; i < 899; ++i)
        numbers.append(QString::number(2 + i * 53));
    const QString params = QStringLiteral("<Param FundID=\"%1\" zqnm=\"(%2)\" ywrq=\"2025-03-03\"/>").arg(Book, numbers.join(u','));
    QVariant result;
    QString error;
    for (auto _ : state) {
        for (const char *method : {"qvXELBO_PLUS_StockPool_InsertStockPool", "qvXELBO_PLUS_StockPool_DeleteStockPool"})
            if (fixture().services->Call(QString::fromLatin1(method), params, result, error) < 0) {
                state.SkipWithError(error.toStdString().c_str());
                return;
            }
    }
}
BENCHMARK(BM_InsertAndDeleteBatch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture();  // made once, outside every measurement
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
