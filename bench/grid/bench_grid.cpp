// Scrolling and painting the data grid over 100,000 security rows.
// Run: build/bin/bench_grid (uses the offscreen platform unless QT_QPA_PLATFORM is set;
// taskset -c 2 for one core). Prints our time over Qt's QTableView for each pair.
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/grid/TDBGridEh.h"
#include "bench/common/SecurityRows.h"
#include "bench/common/WidgetBenchMain.h"
#include "bench/grid/BenchReference.h"

#include <QScrollBar>
#include <QWindow>

#include <benchmark/benchmark.h>

namespace {

constexpr int Rows = 100000;


struct Screen {
    Screen()
    {
        ds.SetRecordset(makeSecurities(Rows));
        source.SetDataSet(&ds);
        grid.SetDataSource(&source);
        grid.SetOptionsEh(TDBGridEhOptionEh::dghRowHighlight);
        for (const char *name : {"xz", "vc_zqdm", "vc_zqjc", "l_sclb"}) {
            TColumnEh *c = grid.Columns()->Add();
            c->SetFieldName(QLatin1String(name));
            c->SetWidth(110);
        }
        grid.Columns()->Items(0)->SetCheckboxes(true);
        grid.Columns()->Items(0)->SetKeyList({QStringLiteral("1"), QStringLiteral("0")});
        grid.Columns()->Items(3)->SetKeyList({QStringLiteral("1"), QStringLiteral("2")});
        grid.Columns()->Items(3)->SetPickList({QStringLiteral("上海"), QStringLiteral("深圳")});
        grid.resize(800, 600);
        grid.show();
        // Painting happens only once the window is exposed.
        while (!grid.windowHandle() || !grid.windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    TADODataSet ds;
    TDataSource source;
    TDBGridEh grid;
};

Screen &screen()
{
    static Screen s;
    return s;
}

// One page down and the repaint that follows, as the scroll bar or PageDown cause.
void scrollAndPaint(benchmark::State &state, bool handlers)
{
    Screen &s = screen();
    s.grid.OnGetCellParams = nullptr;
    s.grid.Columns()->Items(0)->OnGetCellParams = nullptr;
    if (handlers) {
        // Handlers that read the painted record, as the list frames' handlers do.
        s.grid.OnGetCellParams = [&s](TDBGridEh *, TColumnEh *, TFont &font, QColor &, TGridDrawState) {
            font.setBold(s.ds.RecNo() % 2 == 0);
        };
        s.grid.Columns()->Items(0)->OnGetCellParams = [&s](TColumnEh *, bool, TColCellParamsEh &p) {
            p.CheckboxState = s.ds.FieldByName(QStringLiteral("l_zqnm"))->AsInteger() % 5 == 0 ? Qt::Checked
                                                                                                : Qt::Unchecked;
        };
    }
    QScrollBar *bar = s.grid.verticalScrollBar();
    for (auto _ : state) {
        int next = bar->value() + bar->pageStep();
        if (next > bar->maximum())
            next = 0;
        bar->setValue(next);
        s.grid.viewport()->repaint();
    }
    state.counters["rowsPerPage"] = bar->pageStep();
}

void BM_ScrollAndPaint(benchmark::State &state)
{
    scrollAndPaint(state, false);
}
BENCHMARK(BM_ScrollAndPaint)->Unit(benchmark::kMillisecond);

void BM_ScrollAndPaintWithCellHandlers(benchmark::State &state)
{
    scrollAndPaint(state, true);
}
BENCHMARK(BM_ScrollAndPaintWithCellHandlers)->Unit(benchmark::kMillisecond);

// The cursor jumps across the list (Locate, Last, First); the grid follows and repaints.
void BM_CursorJumpAndPaint(benchmark::State &state)
{
    Screen &s = screen();
    int recNo = 1;
    for (auto _ : state) {
        recNo = (recNo + 37813) % Rows + 1;
        s.ds.SetRecNo(recNo);
        s.grid.viewport()->repaint();
    }
}
BENCHMARK(BM_CursorJumpAndPaint)->Unit(benchmark::kMillisecond);

// A reload: the dataset reopens on 100,000 rows and the grid resets.
void BM_Reload(benchmark::State &state)
{
    Screen &s = screen();
    const RecordsetPtr rs = makeSecurities(Rows);
    for (auto _ : state) {
        s.ds.SetRecordset(rs->Clone());
        s.grid.viewport()->repaint();
    }
}
BENCHMARK(BM_Reload)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    RatioReporter reporter({
        {"BM_PageLastPageRepaintAllTicked", "BM_QTableViewLastPageRepaintAllSelected"},
        {"BM_PageShiftRangeAllAndRepaint", "BM_QTableViewRangeSelectAllAndRepaint"},
    });
    const int code = RunWidgetBenchmarks(argc, argv, &reporter);
    reporter.PrintRatios();
    return code;
}
