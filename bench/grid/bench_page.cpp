// The constituent page's securities grid with 100,000 rows, against QTableView
// doing the same on a model of the same rows: ticking every row and painting the
// last page, a Shift range over every row and its repaint.
#include "bench/grid/BenchReference.h"

#include "constituents/TFramXELBO_PLUS_List.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TDBGridEh.h"
#include "reference_host/runtime/ScriptedPrompter.h"
#include "tests/constituents/FakeStockPool.h"
#include "tests/constituents/PageTestSupport.h"

#include <QScrollBar>
#include <QTest>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int Rows = 100000;

// The page loaded with Rows securities through the fake services, shown.
struct Page {
    FakeStockPool pool;
    ScriptedPrompter prompter;
    FakeQuery query;
    ProviderScope providerScope{&pool};
    PrompterScope prompterScope{&prompter};
    QWidget container;
    TFramXELBO_PLUS_List *page = nullptr;

    Page()
    {
        pool.Stocks = FakeStockPool::MakeStocks(Rows);
        query.Xml = FakeQuery::Text(QStringLiteral("7"), QStringLiteral("0"), QString(), 1, 45352);
        page = TFramXELBO_PLUS_List::CreatePage(&container, 1, &FakeQuery::Proc, &query);
        container.resize(1100, 700);
        container.show();
        (void)QTest::qWaitForWindowExposed(&container);
        page->RefreshList();
        QCoreApplication::processEvents();
    }
    TDBGridEh *grid() const { return Part<TBaseListFrame>(page, "ListFrame_GPXX")->DBGridEh1; }
    void toLastPage() const
    {
        grid()->verticalScrollBar()->setValue(grid()->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
    }
};

// Made once and never destroyed: widgets must not outlive the application
// object, which main destroys before static objects go.
Page &page()
{
    static Page *p = new Page;
    return *p;
}

void tickAll(Page &p)
{
    if (p.page->GpxxKeys().size() != Rows)
        QTest::keyClick(p.grid(), Qt::Key_A, Qt::ControlModifier);
}

void BM_PageLastPageRepaintAllTicked(benchmark::State &state)
{
    Page &p = page();
    tickAll(p);
    p.toLastPage();
    for (auto _ : state)
        p.grid()->viewport()->repaint();
    state.counters["ticked"] = double(p.page->GpxxKeys().size());
}
BENCHMARK(BM_PageLastPageRepaintAllTicked)->Unit(benchmark::kMillisecond);

void BM_PageLastPageRepaintNoneTicked(benchmark::State &state)
{
    Page &p = page();
    if (!p.page->GpxxKeys().isEmpty())
        QTest::keyClick(p.grid(), Qt::Key_A, Qt::ControlModifier);
    p.toLastPage();
    for (auto _ : state)
        p.grid()->viewport()->repaint();
}
BENCHMARK(BM_PageLastPageRepaintNoneTicked)->Unit(benchmark::kMillisecond);

// Anchor on the first row, then Shift+click on the last row and the repaint.
void BM_PageShiftRangeAllAndRepaint(benchmark::State &state)
{
    Page &p = page();
    TDBGridEh *grid = p.grid();
    grid->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    GridGestures::Click(grid, 1, 1);
    p.toLastPage();
    for (auto _ : state) {
        GridGestures::Click(grid, 1, Rows, Qt::ShiftModifier);
        grid->viewport()->repaint();
    }
    state.counters["ticked"] = double(p.page->GpxxKeys().size());
}
BENCHMARK(BM_PageShiftRangeAllAndRepaint)->Unit(benchmark::kMillisecond);

void BM_QTableViewLastPageRepaintAllSelected(benchmark::State &state)
{
    ReferenceTable &t = referenceTable(Rows);
    t.view.selectAll();
    t.toLastPage();
    for (auto _ : state)
        t.view.viewport()->repaint();
}
BENCHMARK(BM_QTableViewLastPageRepaintAllSelected)->Unit(benchmark::kMillisecond);

void BM_QTableViewRangeSelectAllAndRepaint(benchmark::State &state)
{
    ReferenceTable &t = referenceTable(Rows);
    t.toLastPage();
    for (auto _ : state) {
        t.view.clearSelection();
        t.selectRange(0, Rows - 1);
        t.view.viewport()->repaint();
    }
}
BENCHMARK(BM_QTableViewRangeSelectAllAndRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
