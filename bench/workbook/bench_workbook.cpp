// 10,000 rows of three text columns written to .xls and .xlsx through the
// facade and read back, against LibreOffice converting the same rows from
// CSV to .xls (what a user would otherwise reach for). Prints the ratios.

#include "bench/common/LibreOfficeConversion.h"
#include "bench/common/RatioReporter.h"
#include "platform/workbook/ExcelApplication.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>


namespace {

constexpr int rows = 10000;

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString pathOf(const char *name) { return workDir().filePath(QString::fromLatin1(name)); }

QString cell(int r, int c)
{
    switch (c) {
    case 1: return r % 2 ? QStringLiteral("上海") : QStringLiteral("深圳");
    case 2: return QStringLiteral("%1").arg(r, 6, 10, QLatin1Char('0'));
    default: return QStringLiteral("证券名称%1").arg(r);
    }
}

void write(const QString &path, int format)
{
    ExcelApplication excel;
    Workbook &book = excel.WorkBooks().Add();
    Worksheet &sheet = book.WorkSheets(1);
    sheet.Cells().SetNumberFormat(QStringLiteral("@"));
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= 3; ++c)
            sheet.Cells(r, c).SetValue(cell(r, c));
    book.SaveAs(path, format);
}

qint64 readBack(const QString &path)
{
    ExcelApplication excel;
    Worksheet &sheet = excel.WorkBooks().Open(path).WorkSheets(1);
    qint64 chars = 0;
    const int n = sheet.UsedRange().Rows().Count();
    for (int r = 1; r <= n; ++r)
        for (int c = 1; c <= 3; ++c)
            chars += sheet.Cells(r, c).Text().size();
    return chars;
}

void BM_WriteXls(benchmark::State &state)
{
    for (auto _ : state)
        write(pathOf("b.xls"), 56);
}

void BM_WriteXlsx(benchmark::State &state)
{
    for (auto _ : state)
        write(pathOf("b.xlsx"), 51);
}

void BM_ReadXls(benchmark::State &state)
{
    write(pathOf("r.xls"), 56);
    for (auto _ : state)
        benchmark::DoNotOptimize(readBack(pathOf("r.xls")));
}

void BM_ReadXlsx(benchmark::State &state)
{
    write(pathOf("r.xlsx"), 51);
    for (auto _ : state)
        benchmark::DoNotOptimize(readBack(pathOf("r.xlsx")));
}

void BM_LibreOfficeCsvToXls(benchmark::State &state)
{
    const LibreOfficeConversion conversion(pathOf("rows.csv"), pathOf("profile"), pathOf("lo"));
    if (!conversion.Installed()) {
        state.SkipWithError("soffice not found");
        return;
    }
    QFile csv(pathOf("rows.csv"));
    csv.open(QIODevice::WriteOnly);
    for (int r = 1; r <= rows; ++r)
        csv.write((cell(r, 1) + QLatin1Char(',') + cell(r, 2) + QLatin1Char(',') + cell(r, 3) + QLatin1Char('\n')).toUtf8());
    csv.close();
    conversion.Run();  // the first start creates the profile; not timed
    for (auto _ : state)
        conversion.Run();
}

BENCHMARK(BM_WriteXls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteXlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadXls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadXlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibreOfficeCsvToXls)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char *name : {"BM_WriteXls", "BM_WriteXlsx", "BM_ReadXls", "BM_ReadXlsx"})
        reporter.PrintRatio("BM_LibreOfficeCsvToXls/iterations:3", name);
    benchmark::Shutdown();
    return 0;
}
