// The dataset layer at the size of a full security list: 100,000 rows of
// l_zqnm, vc_zqdm, vc_zqjc, l_sclb, xz. Run: build/bin/bench_dataset
#include "platform/data/AdoXml.h"
#include "platform/data/DataSet.h"
#include "bench/common/SecurityRows.h"

#include <QElapsedTimer>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

// Codes repeat every 10,000 rows, as the prefix cycle of 8 divides 10,000: rows 3, 10003 and 20003
// are all 680003. So there are 10,000 distinct codes on ten rows each, and a change here shifts
// the counts worked out below.
constexpr int Rows = 100000;


// Built on the first call and kept, so callers fetch it before their timed loop or while timing is
// paused.
const QString &securitiesXml()
{
    static const QString xml = AdoXml::write(*makeSecurities(Rows));
    return xml;
}

// One parsed list shared by the benchmarks; those that filter, sort or move do so on a Clone of
// it.
const RecordsetPtr &loaded()
{
    static const RecordsetPtr rs = AdoXml::read(securitiesXml());
    return rs;
}

void BM_WriteXml(benchmark::State &state)
{
    const RecordsetPtr rs = makeSecurities(Rows);
    for (auto _ : state)
        benchmark::DoNotOptimize(AdoXml::write(*rs));
    // Size in UTF-8, where each Chinese character of the names takes three bytes but one QString
    // unit.
    state.counters["bytes"] = double(securitiesXml().toUtf8().size());
}
BENCHMARK(BM_WriteXml)->Unit(benchmark::kMillisecond);

void BM_LoadXmlFromText(benchmark::State &state)
{
    const QString &xml = securitiesXml();
    for (auto _ : state) {
        const RecordsetPtr rs = AdoXml::read(xml);
        benchmark::DoNotOptimize(rs->RecordCount());
    }
}
BENCHMARK(BM_LoadXmlFromText)->Unit(benchmark::kMillisecond);

void BM_LoadXmlFromUtf8(benchmark::State &state)
{
    // Converted once up front, so the loop measures reading from bytes without the conversion.
    const QByteArray xml = securitiesXml().toUtf8();
    for (auto _ : state) {
        const RecordsetPtr rs = AdoXml::read(xml);
        benchmark::DoNotOptimize(rs->RecordCount());
    }
}
BENCHMARK(BM_LoadXmlFromUtf8)->Unit(benchmark::kMillisecond);

void BM_FilterPrefixOrTicked(benchmark::State &state)
{
    const RecordsetPtr rs = loaded()->Clone();
    int count = 0;
    for (auto _ : state) {
        // Leaves 13,402 rows: 12,500 with prefix 60, plus 1,031 ticked, less the 129 that are both
        // (every 776th row).
        rs->setFilter(QStringLiteral("vc_zqdm like '60%' or xz=1"));
        count = rs->RecordCount();
        benchmark::DoNotOptimize(count);
    }
    state.counters["visible"] = count;
}
BENCHMARK(BM_FilterPrefixOrTicked)->Unit(benchmark::kMillisecond);

void BM_SortByCode(benchmark::State &state)
{
    const RecordsetPtr rs = loaded()->Clone();
    for (auto _ : state) {
        rs->setSort(QStringLiteral("vc_zqdm"));
        benchmark::DoNotOptimize(rs->RecordCount());
    }
}
BENCHMARK(BM_SortByCode)->Unit(benchmark::kMillisecond);

void BM_SortFiltered(benchmark::State &state)
{
    const RecordsetPtr rs = loaded()->Clone();
    // Set once outside the loop, so that only the sort of the remaining rows is timed.
    rs->setFilter(QStringLiteral("vc_zqdm like '60%' or xz=1"));
    for (auto _ : state) {
        rs->setSort(QStringLiteral("vc_zqdm desc"));
        benchmark::DoNotOptimize(rs->RecordCount());
    }
}
BENCHMARK(BM_SortFiltered)->Unit(benchmark::kMillisecond);

void BM_CloneReadOnly(benchmark::State &state)
{
    const RecordsetPtr &rs = loaded();
    for (auto _ : state) {
        const RecordsetPtr copy = rs->Clone(TLockType::ReadOnly);
        benchmark::DoNotOptimize(copy->RecordCount());
    }
}
BENCHMARK(BM_CloneReadOnly)->Unit(benchmark::kMillisecond);

void BM_WalkRecordset(benchmark::State &state)
{
    const RecordsetPtr rs = loaded()->Clone(TLockType::ReadOnly);
    rs->setSort(QStringLiteral("vc_zqdm"));
    for (auto _ : state) {
        // Needs 64 bits: the l_zqnm values 1 to 100,000 alone add up to 5,000,050,000.
        qint64 sum = 0;
        for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext())
            sum += rs->value(0).toInt() + rs->value(1).toString().size();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_WalkRecordset)->Unit(benchmark::kMillisecond);

// The same sorted walk as BM_WalkRecordset, but through the dataset with both fields looked up by
// name on every row.
void BM_WalkDataSet(benchmark::State &state)
{
    TADODataSet ds;
    ds.SetRecordset(loaded()->Clone());
    ds.SetSort(QStringLiteral("vc_zqdm"));
    for (auto _ : state) {
        qint64 sum = 0;
        ds.DisableControls();
        for (ds.First(); !ds.Eof(); ds.Next())
            sum += ds.FieldByName(QStringLiteral("l_zqnm"))->AsInteger()
                + ds.FieldByName(QStringLiteral("vc_zqdm"))->AsString().size();
        ds.EnableControls();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_WalkDataSet)->Unit(benchmark::kMillisecond);

// The import's walk over the security list for each workbook row: clear the
// filter, move to the first row, filter on code and market, read the count.
// Answered from the fields' indexes, against the same comparison by LIKE without
// a wildcard, which scans every row. The first filter builds the indexes.
void BM_EqualityFilterPerRow(benchmark::State &state)
{
    const RecordsetPtr rs = loaded()->Clone();
    constexpr int Filters = 200;
    QStringList indexed, scanned;
    for (int i = 0; i < Filters; ++i) {
        // 7919 shares no factor with 10,000, so the 200 picks are scattered and have distinct
        // codes. For i = 13 the row is 102947 % 100000 = 2947, giving code 682947 and market 2;
        // that filter matches ten rows.
        const int row = (i * 7919) % Rows;
        const QString code = rs->valueAt(row, 1).toString();
        const QString market = rs->valueAt(row, 3).toString();
        // Market first: the index of the code, which narrows far more, must still serve.
        indexed.append(QStringLiteral("l_sclb = %2 and vc_zqdm = '%1'").arg(code, market));
        scanned.append(QStringLiteral("vc_zqdm like '%1' and l_sclb = %2").arg(code, market));
    }
    // Returns the mean microseconds per filter: 4,000,000 ns over 200 filters gives 20.
    const auto time = [&rs](const QStringList &filters) {
        QElapsedTimer timer;
        timer.start();
        for (const QString &filter : filters) {
            rs->setFilter(QString());
            rs->MoveFirst();
            rs->setFilter(filter);
            benchmark::DoNotOptimize(rs->RecordCount() + int(rs->IsEOF()));
        }
        return double(timer.nsecsElapsed()) / 1e3 / double(filters.size());
    };
    double ours = 0, reference = 0;
    // The benchmark's own time covers both passes; the counters tell them apart.
    for (auto _ : state) {
        ours += time(indexed);
        reference += time(scanned);
    }
    const auto average = benchmark::Counter::kAvgIterations;
    state.counters["indexed_us"] = benchmark::Counter(ours, average);
    state.counters["scan_us"] = benchmark::Counter(reference, average);
    // Both sums cover the same iterations, so the count cancels out; below 1 the indexes win.
    state.counters["ratio"] = ours / reference;
}
BENCHMARK(BM_EqualityFilterPerRow)->Unit(benchmark::kMillisecond);

// The find's walk: from the last row back, deleting every row that fails (here:
// codes not starting with 60, seven rows in eight).
void BM_DeleteWalkFromLast(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        TADODataSet ds;
        // The walk uses up its rows, so each iteration parses a fresh list, untimed.
        ds.SetRecordset(AdoXml::read(securitiesXml()));
        state.ResumeTiming();
        ds.Last();
        ds.DisableControls();
        TField *code = ds.FieldByName(QStringLiteral("vc_zqdm"));
        // Only a kept row calls Prior; after a Delete the loop tests whichever row is then
        // current. Row 0 has code 600000 and is kept, so the walk ends with Prior from it, leaving
        // 12,500 rows.
        while (!ds.Bof()) {
            if (code->AsString().startsWith(u"60"))
                ds.Prior();
            else
                ds.Delete();
        }
        ds.EnableControls();
        benchmark::DoNotOptimize(ds.RecordCount());
    }
}
// The count is fixed because paused time does not count towards the library's minimum time, and a
// count it chose itself could repeat the slow load many times.
BENCHMARK(BM_DeleteWalkFromLast)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
