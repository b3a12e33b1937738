// Workbook files of the export's shape (three text columns) read and written
// through the facade, each beside the program a user would otherwise reach for,
// in one run: .xls read against xlrd, .xlsx read against openpyxl in read-only
// mode (time and peak memory), .xls written against LibreOffice converting the
// same rows from CSV, .xlsx written against openpyxl. Prints each pair's
// ratio, the growth of writing 65,535 rows of .xls against 10,000, and a
// scaling run of .xlsx at 10,000, 100,000 and 300,000 rows (time and peak
// memory per row). Ours is timed in process; the references, and the peak
// memory of both sides, as whole processes (GNU time measures the memory).
//
// bench_workbook [benchmark options]; bench_workbook --read FILE reads one file
// (the process whose peak memory is measured).

#include "bench/common/LibreOfficeConversion.h"
#include "bench/common/RatioReporter.h"
#include "platform/workbook/ExcelApplication.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

extern char **environ;

namespace {

// In /dev/shm where there is one: a save waits for the disk to hold the file,
// and on a busy disk that wait, not the work, would be measured (both sides
// write to the same folder).
QTemporaryDir &workDir()
{
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm/bench_workbook-XXXXXX")
                                                                                : QString());
    return dir;
}

QString pathOf(const QString &name) { return workDir().filePath(name); }

QString cellText(int r, int c)
{
    switch (c) {
    case 1: return r % 2 ? QStringLiteral("上海") : QStringLiteral("深圳");
    case 2: return QStringLiteral("%1").arg(r, 6, 10, QLatin1Char('0'));
    default: return QStringLiteral("证券名称%1").arg(r);
    }
}

// The texts of the rows, made once: the export has them at hand in its recordset.
const QString &cell(int r, int c)
{
    static std::vector<QString> texts;
    const size_t at = size_t(r - 1) * 3 + size_t(c - 1);
    while (texts.size() <= at) {
        const int k = int(texts.size());
        texts.push_back(cellText(k / 3 + 1, k % 3 + 1));
    }
    return texts[at];
}

// The export's way: the sheet formatted as text, then row by row.
void write(const QString &path, int rows, XlFileFormat format)
{
    ExcelApplication excel;
    Workbook &book = excel.WorkBooks().Add();
    Worksheet &sheet = book.WorkSheets(1);
    sheet.Cells().SetNumberFormat(QStringLiteral("@"));
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= 3; ++c)
            sheet.Cells(r, c).SetValue(cell(r, c));
    book.SaveAs(path, int(format));
}

// The import's way: every cell's displayed text.
qint64 read(const QString &path)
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

QString file(int rows, const char *suffix) { return pathOf(QStringLiteral("rows%1.%2").arg(rows).arg(QLatin1String(suffix))); }

// Written once, by us, for the readers of both sides.
QString fixture(int rows, XlFileFormat format)
{
    const QString path = file(rows, format == XlFileFormat::xlExcel8 ? "xls" : "xlsx");
    if (!QFile::exists(path))
        write(path, rows, format);
    return path;
}

struct ProcessRun {
    double seconds = -1;  // < 0: it could not be run or failed
    double peakMiB = 0;   // 0: not measured
};

// Runs a program to its end; its time. With measureMemory, through GNU time
// for its peak resident memory: a child started from this large process
// would report this process's peak as its own.
ProcessRun runProcess(QStringList args, bool measureMemory = false)
{
    const QString memoryFile = workDir().filePath(QStringLiteral("peak.txt"));
    if (measureMemory)
        args = QStringList{QStringLiteral("/usr/bin/time"), QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"),
                           memoryFile} + args;
    std::vector<QByteArray> bytes;
    for (const QString &a : args)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ProcessRun run;
    if (spawned != 0)
        return run;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    QFile peak(memoryFile);
    if (measureMemory && peak.open(QIODevice::ReadOnly))
        run.peakMiB = peak.readAll().trimmed().toDouble() / 1024.0;  // GNU time gives KiB
    return run;
}

QString python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                              : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

const char *const xlrdRead = R"PY(
import sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print(sum(len(str(s.cell_value(r, c))) for r in range(s.nrows) for c in range(s.ncols)))
)PY";

const char *const openpyxlRead = R"PY(
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1], read_only=True)
print(sum(len(str(v)) for row in book.worksheets[0].iter_rows(values_only=True) for v in row if v is not None))
)PY";

const char *const openpyxlWrite = R"PY(
import sys, openpyxl
rows = int(sys.argv[2])
book = openpyxl.Workbook()
sheet = book.active
for r in range(1, rows + 1):
    sheet.append(["上海" if r % 2 else "深圳", "%06d" % r, "证券名称%d" % r])
book.save(sys.argv[1])
)PY";

// A reference program timed as a whole process, from its start to its end.
void timeReference(benchmark::State &state, const QStringList &args)
{
    for (auto _ : state) {
        const ProcessRun run = runProcess(args);
        if (run.seconds < 0) {
            state.SkipWithError("the reference program failed or is not installed");
            return;
        }
        state.SetIterationTime(run.seconds);
    }
}

void BM_ReadXls(benchmark::State &state)
{
    const QString path = fixture(10000, XlFileFormat::xlExcel8);
    for (auto _ : state)
        benchmark::DoNotOptimize(read(path));
}

void BM_Xlrd_ReadXls(benchmark::State &state)
{
    timeReference(state, {python(), QStringLiteral("-c"), QString::fromLatin1(xlrdRead), fixture(10000, XlFileFormat::xlExcel8)});
}

void BM_ReadXlsx(benchmark::State &state)
{
    const QString path = fixture(100000, XlFileFormat::xlOpenXMLWorkbook);
    for (auto _ : state)
        benchmark::DoNotOptimize(read(path));
}

void BM_Openpyxl_ReadXlsx(benchmark::State &state)
{
    timeReference(state, {python(), QStringLiteral("-c"), QString::fromLatin1(openpyxlRead),
                                           fixture(100000, XlFileFormat::xlOpenXMLWorkbook)});
}

void BM_WriteXls(benchmark::State &state)
{
    for (auto _ : state)
        write(pathOf(QStringLiteral("w.xls")), int(state.range(0)), XlFileFormat::xlExcel8);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LibreOffice_CsvToXls(benchmark::State &state)
{
    const LibreOfficeConversion conversion(pathOf(QStringLiteral("rows.csv")), pathOf(QStringLiteral("profile")),
                                           pathOf(QStringLiteral("lo")));
    if (!conversion.Installed()) {
        state.SkipWithError("soffice not found");
        return;
    }
    QFile csv(pathOf(QStringLiteral("rows.csv")));
    if (!csv.exists() && csv.open(QIODevice::WriteOnly)) {
        for (int r = 1; r <= 10000; ++r)
            csv.write((cell(r, 1) + QLatin1Char(',') + cell(r, 2) + QLatin1Char(',') + cell(r, 3) + QLatin1Char('\n')).toUtf8());
        csv.close();
    }
    conversion.Run();  // the first start creates the profile; not timed
    for (auto _ : state)
        conversion.Run();
}

void BM_WriteXlsx(benchmark::State &state)
{
    for (auto _ : state)
        write(pathOf(QStringLiteral("w.xlsx")), 10000, XlFileFormat::xlOpenXMLWorkbook);
}

void BM_Openpyxl_WriteXlsx(benchmark::State &state)
{
    timeReference(state, {python(), QStringLiteral("-c"), QString::fromLatin1(openpyxlWrite),
                                            pathOf(QStringLiteral("openpyxl.xlsx")), QStringLiteral("10000")});
}

// writing first: after the reads of large files the heap is no longer as a fresh process has it
BENCHMARK(BM_WriteXls)->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(65535);
BENCHMARK(BM_LibreOffice_CsvToXls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WriteXlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Openpyxl_WriteXlsx)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ReadXls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Xlrd_ReadXls)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ReadXlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Openpyxl_ReadXlsx)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// ours and reference: benchmark names as reported; times in milliseconds.
void ratio(const RatioReporter &times, const char *work, const std::string &ours, const std::string &reference, double goal)
{
    const auto o = times.times.find(ours), r = times.times.find(reference);
    if (o == times.times.end() || r == times.times.end()) {
        std::printf("%-28s not measured (reference missing)\n", work);
        return;
    }
    const std::string name = reference.substr(3, reference.find('/') - 3);
    std::printf("%-28s ours %8.1f ms  %-22s %8.1f ms  %6.1fx faster (goal %gx)\n", work, o->second,
                name.c_str(), r->second, r->second / o->second, goal);
}

// One read of an .xlsx of `rows` rows in a process of its own: time and peak memory.
void scaling(const QString &self)
{
    std::printf("\nscaling, .xlsx read in a process of its own:\n");
    for (int rows : {10000, 100000, 300000}) {
        const ProcessRun run = runProcess({self, QStringLiteral("--read"), fixture(rows, XlFileFormat::xlOpenXMLWorkbook)}, true);
        std::printf("  %7d rows: %8.1f ms, peak %6.1f MiB; per row %6.2f us, %6.0f bytes\n", rows, run.seconds * 1e3,
                    run.peakMiB, run.seconds * 1e6 / rows, run.peakMiB * 1048576.0 / rows);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "--read")
        return read(QString::fromLocal8Bit(argv[2])) > 0 ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n");
    ratio(reporter, "read 10,000 x 3 .xls", "BM_ReadXls", "BM_Xlrd_ReadXls/iterations:5/manual_time", 5);
    ratio(reporter, "read 100,000 x 3 .xlsx", "BM_ReadXlsx", "BM_Openpyxl_ReadXlsx/iterations:3/manual_time", 5);
    ratio(reporter, "write 10,000 x 3 .xls", "BM_WriteXls/10000", "BM_LibreOffice_CsvToXls/iterations:3/real_time", 100);
    ratio(reporter, "write 10,000 x 3 .xlsx", "BM_WriteXlsx", "BM_Openpyxl_WriteXlsx/iterations:3/manual_time", 10);
    const QString largeXlsx = fixture(100000, XlFileFormat::xlOpenXMLWorkbook);
    const ProcessRun ours = runProcess({QCoreApplication::applicationFilePath(), QStringLiteral("--read"), largeXlsx}, true);
    const ProcessRun theirs = runProcess({python(), QStringLiteral("-c"), QString::fromLatin1(openpyxlRead), largeXlsx}, true);
    if (ours.peakMiB > 0 && theirs.peakMiB > 0)
        std::printf("%-28s ours peak %6.1f MiB, openpyxl read-only %6.1f MiB (goal: not above it)\n",
                    "memory, 100,000 x 3 .xlsx", ours.peakMiB, theirs.peakMiB);
    else
        std::printf("%-28s not measured (GNU time, package \"time\", is missing)\n", "memory, 100,000 x 3 .xlsx");
    const auto small = reporter.times.find("BM_WriteXls/10000"), large = reporter.times.find("BM_WriteXls/65535");
    if (small != reporter.times.end() && large != reporter.times.end())
        std::printf("%-28s %.1fx the 10,000-row time for 6.55x the rows (goal: linear)\n", "write 65,535 x 3 .xls",
                    large->second / small->second);
    scaling(QCoreApplication::applicationFilePath());
    benchmark::Shutdown();
    return 0;
}
