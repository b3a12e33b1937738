// The page load as a user meets it, paired with its reference in each run:
// qvhost from start to the painted screen (--screenshot) on a database of N
// stocks, and the sqlite3 command running the same two list queries and printing
// every row. Prints both times, their ratio, qvhost's peak memory, and time and
// memory per row, so that growth worse than linear shows across the sizes.
// N = 0 is the demo data alone. Run: build/bin/bench_page_load
// (--benchmark_filter=/100000 for one size).
#include "reference_host/services/ServiceDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <algorithm>
#include <map>
#include <memory>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

const char *const Book = "1";
const char *const Date = "2024-12-16";
const char *const PreviousDate = "2024-06-17";

// What one child process took: wall time and its peak resident memory.
struct Run {
    double seconds = 0;
    double peakMiB = 0;
};

// Runs a program with stdin from `input` (or /dev/null) and stdout to /dev/null.
Run run(const std::vector<std::string> &arguments, const std::string &input = "/dev/null")
{
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + arguments[0]);
    posix_spawn_file_actions_destroy(&files);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Run r{double(timer.nsecsElapsed()) / 1e9, double(usage.ru_maxrss) / 1024.0};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(arguments[0] + " failed");
    return r;
}

// A database of the demo data topped up with generated stocks to `stocks`, made
// once per size and kept for the whole program run.
class Databases {
public:
    QString file(int stocks)
    {
        auto found = m_files.find(stocks);
        if (found != m_files.end())
            return found->second;
        const QString name = m_dir.filePath(QStringLiteral("stocks%1.db").arg(stocks));
        {
            ServiceDatabase db(name, ServiceDatabase::Seed::Demo);
            QSqlQuery query(db.connection());
            query.prepare(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
                " WHERE i < ? - (SELECT COUNT(*) FROM securities WHERE l_zqlb = 1))"
                " INSERT INTO securities(vc_zqdm, vc_zqjc, l_sclb, l_zqlb)"
                " SELECT printf('%07d', i), '生成证券' || i,"
                " CASE i % 4 WHEN 0 THEN 1 WHEN 1 THEN 2 WHEN 2 THEN 44 ELSE 30 END, 1 FROM n"));
            query.addBindValue(stocks);
            if (stocks > 0 && !query.exec())
                throw std::runtime_error("cannot fill the database");
        }
        m_files[stocks] = name;
        return name;
    }

    // The two queries the page's lists run for the account set and date, as
    // the sqlite3 command reads them.
    std::string queries()
    {
        const QString name = m_dir.filePath(QStringLiteral("lists.sql"));
        QFile sql(name);
        if (!sql.exists()) {
            if (!sql.open(QIODevice::WriteOnly))
                throw std::runtime_error("cannot write the queries");
            sql.write(QStringLiteral(
                          "SELECT s.l_zqnm, s.vc_zqdm, s.vc_zqjc, s.l_sclb,"
                          " s.l_zqnm IN (SELECT l_zqnm FROM pool_members WHERE vc_bookid = '%1' AND d_tzrq = '%3')"
                          " FROM securities s JOIN markets k ON k.l_sclb = s.l_sclb WHERE s.l_zqlb = 1"
                          " AND s.l_zqnm NOT IN (SELECT l_zqnm FROM pool_members WHERE vc_bookid = '%1' AND d_tzrq = '%2')"
                          " ORDER BY k.l_order, s.vc_zqdm;\n"
                          "SELECT s.l_zqnm, s.vc_zqdm, s.vc_zqjc, s.l_sclb, p.l_zqnm IS NULL"
                          " FROM pool_members m JOIN securities s ON s.l_zqnm = m.l_zqnm"
                          " JOIN markets k ON k.l_sclb = s.l_sclb"
                          " LEFT JOIN pool_members p ON p.vc_bookid = m.vc_bookid AND p.d_tzrq = '%3' AND p.l_zqnm = m.l_zqnm"
                          " WHERE m.vc_bookid = '%1' AND m.d_tzrq = '%2' ORDER BY k.l_order, s.vc_zqdm;\n")
                          .arg(QLatin1String(Book), QLatin1String(Date), QLatin1String(PreviousDate))
                          .toUtf8());
        }
        return name.toStdString();
    }

    QString screenshot() const { return m_dir.filePath(QStringLiteral("page.png")); }

private:
    QTemporaryDir m_dir;
    std::map<int, QString> m_files;
};

Databases &databases()
{
    static Databases d;
    return d;
}

void BM_PageLoad(benchmark::State &state)
{
    const int stocks = int(state.range(0));
    const std::string db = databases().file(stocks).toStdString();
    const std::string qvhost = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("qvhost")).toStdString();
    const std::string screenshot = databases().screenshot().toStdString();
    double ourSeconds = 0, referenceSeconds = 0, ratios = 0, peakMiB = 0;
    for (auto _ : state) {
        const Run ours = run({qvhost, "--db", db, "--fund", Book, "--date", Date, "--screenshot", screenshot});
        const Run reference = run({"sqlite3", db}, databases().queries());
        state.SetIterationTime(ours.seconds);
        ourSeconds += ours.seconds;
        referenceSeconds += reference.seconds;
        ratios += ours.seconds / reference.seconds;
        peakMiB = std::max(peakMiB, ours.peakMiB);
    }
    const double rows = std::max(stocks, 1);
    const auto average = benchmark::Counter::kAvgIterations;
    state.counters["qvhost_s"] = benchmark::Counter(ourSeconds, average);
    state.counters["sqlite3_s"] = benchmark::Counter(referenceSeconds, average);
    state.counters["ratio"] = benchmark::Counter(ratios, average);
    state.counters["peak_MiB"] = peakMiB;
    state.counters["us_per_row"] = benchmark::Counter(ourSeconds * 1e6 / rows, average);
    state.counters["KiB_per_row"] = peakMiB * 1024.0 / rows;
}
BENCHMARK(BM_PageLoad)->Arg(0)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
