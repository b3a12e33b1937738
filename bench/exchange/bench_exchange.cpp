// The page's workbook exchange at the sizes users have: the export of 10,000
// constituents from the page's handler to .xls and .xlsx, against LibreOffice
// converting the same rows from CSV to .xls; and the import of a 10,000-row
// workbook against a security list of 100,000 stocks, against merely reading that
// workbook. Prints the ratios. Both end with the reload of the page's lists, which
// BM_PageReload times alone.

#include "bench/common/LibreOfficeConversion.h"
#include "bench/common/RatioReporter.h"
#include "bench/common/SecurityRows.h"
#include "constituents/TFramXELBO_PLUS_List.h"
#include "host/HostContract.h"
#include "platform/data/AdoXml.h"
#include "platform/data/DataSet.h"
#include "platform/workbook/ExcelApplication.h"
#include "reference_host/runtime/ScriptedPrompter.h"
#include "reference_host/runtime/ServiceGateway.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>


namespace {

constexpr int Constituents = 10000;
constexpr int Securities = 100000;

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString pathOf(const char *name) { return workDir().filePath(QString::fromLatin1(name)); }

// The security list, and the pool made of every tenth of its securities.
const RecordsetPtr &securities()
{
    static const RecordsetPtr rs = makeSecurities(Securities);
    return rs;
}

QString marketName(int sclb)
{
    return sclb == 1 ? QStringLiteral("上海") : QStringLiteral("深圳");
}

// The business methods the page calls, answering from the lists above.
class BenchServices : public IBusinessProvider {
public:
    BenchServices()
    {
        const RecordsetPtr pool = Recordset::create(securities()->fields()
                                                    + QVector<FieldDef>{FieldDef{QStringLiteral("L_CLBZName"),
                                                                                 TFieldType::WideString, 10}});
        for (int i = 0; i < Constituents; ++i) {
            QVector<QVariant> row;
            for (int f = 0; f < securities()->fieldCount(); ++f)
                row.append(securities()->valueAt(i * 10, f));
            row.append(QStringLiteral("调入"));
            pool->appendRow(row);
        }
        // In UTF-8, as the services answer.
        m_pool = AdoXml::write(*pool).toUtf8();
        m_none = AdoXml::write(*Recordset::create(securities()->fields())).toUtf8();
    }

    int Call(const QString &method, const QString &, QVariant &result, QString &) override
    {
        if (method == HostMethod::GetStockPool)
            result = m_pool;
        else if (method == HostMethod::GetStockinfo)
            result = m_none;
        else if (method == HostMethod::StockList)
            result = QVariant::fromValue(securities()->Clone());
        return 0;
    }

private:
    QByteArray m_pool;
    QByteArray m_none;
};

bool answerQuery(void *, QString &params)
{
    params = QStringLiteral(R"(<param FundID="1" FundName="基金" sclb="0" zqdm="" Grant="1" dTZRQ="45382"/>)");
    return true;
}

// A loaded page on the services, its dialogs answered by the scripted prompter.
struct Page {
    BenchServices services;
    ScriptedPrompter prompter;
    PrompterScope scope{&prompter};
    TFramXELBO_PLUS_List *page = nullptr;

    Page()
    {
        RegisterBusinessProvider(&services);
        page = TFramXELBO_PLUS_List::CreatePage(nullptr, 1, &answerQuery, nullptr);
        page->RefreshList();
    }
    ~Page()
    {
        delete page;
        RegisterBusinessProvider(nullptr);
    }
};

void exportPage(benchmark::State &state, const char *name)
{
    Page p;
    for (auto _ : state) {
        p.prompter.FileNames = {pathOf(name)};
        QFile::remove(pathOf(name));
        p.page->actExcelExecute();
    }
    if (p.page->Constituents()->RecordCount() != Constituents)
        state.SkipWithError("the pool did not load");
}

// What every export and import ends with: both lists reloaded from the services.
void BM_PageReload(benchmark::State &state)
{
    Page p;
    for (auto _ : state)
        p.page->RefreshList();
}

void BM_PageExportXls(benchmark::State &state) { exportPage(state, "pool.xls"); }
void BM_PageExportXlsx(benchmark::State &state) { exportPage(state, "pool.xlsx"); }

void BM_LibreOfficeCsvToXls(benchmark::State &state)
{
    const LibreOfficeConversion conversion(pathOf("pool.csv"), pathOf("profile"), pathOf("lo"));
    if (!conversion.Installed()) {
        state.SkipWithError("soffice not found");
        return;
    }
    QFile csv(pathOf("pool.csv"));
    csv.open(QIODevice::WriteOnly);
    csv.write("市场,证券代码,证券名称\n");
    for (int i = 0; i < Constituents; ++i) {
        const int row = i * 10;
        csv.write((marketName(securities()->valueAt(row, 3).toInt()) + QLatin1Char(',')
                   + securities()->valueAt(row, 1).toString() + QLatin1Char(',')
                   + securities()->valueAt(row, 2).toString() + QLatin1Char('\n'))
                      .toUtf8());
    }
    csv.close();
    conversion.Run();  // the first start creates the profile; not timed
    for (auto _ : state)
        conversion.Run();
}

// The workbook the import reads: every tenth security, by market name and code.
const QString &importBook()
{
    static const QString file = [] {
        const QString name = pathOf("import.xls");
        ExcelApplication excel;
        Workbook &book = excel.WorkBooks().Add();
        Worksheet &sheet = book.WorkSheets(1);
        sheet.Cells().SetNumberFormat(QStringLiteral("@"));
        sheet.Cells(1, 1).SetValue(QStringLiteral("市场"));
        sheet.Cells(1, 2).SetValue(QStringLiteral("证券代码"));
        for (int i = 0; i < Constituents; ++i) {
            sheet.Cells(i + 2, 1).SetValue(marketName(securities()->valueAt(i * 10, 3).toInt()));
            sheet.Cells(i + 2, 2).SetValue(securities()->valueAt(i * 10, 1).toString());
        }
        book.SaveAs(name);
        return name;
    }();
    return file;
}

void BM_ReadImportWorkbook(benchmark::State &state)
{
    for (auto _ : state) {
        ExcelApplication excel;
        Worksheet &sheet = excel.WorkBooks().Open(importBook()).WorkSheets(1);
        qint64 chars = 0;
        const int n = sheet.UsedRange().Rows().Count();
        for (int r = 1; r <= n; ++r)
            chars += sheet.Cells(r, 1).Text().size() + sheet.Cells(r, 2).Text().size();
        benchmark::DoNotOptimize(chars);
    }
}

void BM_PageImport(benchmark::State &state)
{
    Page p;
    for (auto _ : state) {
        p.prompter.FileNames = {importBook()};
        p.page->actImportExecute();
    }
    if (!p.prompter.Messages.isEmpty())
        state.SkipWithError(qPrintable(p.prompter.Messages.first().text));
}

BENCHMARK(BM_PageReload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageExportXls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageExportXlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibreOfficeCsvToXls)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadImportWorkbook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageImport)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_LibreOfficeCsvToXls/iterations:3", "BM_PageExportXls");
    reporter.PrintRatio("BM_LibreOfficeCsvToXls/iterations:3", "BM_PageExportXlsx");
    reporter.PrintRatio("BM_PageImport", "BM_ReadImportWorkbook");
    benchmark::Shutdown();
    return 0;
}
