// The base list frame over 100,000 security rows with its check-box, serial-number
// and verify-state columns on: selecting all, a Shift range over all rows, a
// repaint of a page with every row selected, the selection kept through a reload,
// and sorting by a title click.
#include "base_list_frame/TBaseListFrame.h"
#include "bench/common/SecurityRows.h"
#include "common/HostSettingsBlock.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TDBGridEh.h"
#include "tests/constituents/PageTestSupport.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {

constexpr int Rows = 100000;

// The rows with a verify state, so the verify columns show something.
RecordsetPtr securitiesWithState()
{
    RecordsetPtr plain = makeSecurities(Rows);
    QVector<FieldDef> fields = plain->fields();
    fields.append(FieldDef{QStringLiteral("state"), TFieldType::Integer});
    RecordsetPtr rs = Recordset::create(fields);
    for (int i = 0; i < Rows; ++i) {
        QVector<QVariant> values;
        for (int f = 0; f < plain->fieldCount(); ++f)
            values.append(plain->valueAt(i, f));
        values.append(i % 6);
        rs->appendRow(values);
    }
    return rs;
}

// The frame with the selection's pruning in reach.
class ListFrame : public TBaseListFrame {
public:
    using TBaseListFrame::PruneSelection;
};

struct Frame {
    explicit Frame(bool allGroups)
    {
        HostSettingsBlock::Map(QStringLiteral("bench_grid_frame_%1").arg(QCoreApplication::applicationPid()));
        frame.OnRefresh = [this](TDataSet *&ds) {
            data.SetRecordset(rows->Clone());
            ds = &data;
        };
        for (const char *name : {"l_zqnm", "vc_zqdm", "vc_zqjc", "l_sclb"})
            frame.ApplyColumnSpec(frame.ColumnByFieldName(QLatin1String(name), true), QStringLiteral("Width=100"));
        frame.SetLookField(QStringLiteral("l_zqnm"));
        frame.RefreshList();
        if (allGroups) {
            frame.SetbShowSerialNO(true);
            frame.SetMultiSelect(true);
            frame.SetVerifyEnabled(true);
        } else {
            frame.SetMultiSelect(true);
            frame.SetSortEnabled(true);
        }
        frame.resize(900, 700);
        frame.show();
        (void)QTest::qWaitForWindowExposed(&frame);
    }
    TDBGridEh *grid() { return frame.DBGridEh1; }
    // The title of the check-box column, clicked.
    void clickSelectTitle() { GridGestures::Click(grid(), grid()->IndicatorOffset() + selectColumn(), 0); }
    int selectColumn() { return frame.ColumnByFieldName(QStringLiteral("_Select"), false)->Index(); }
    void selectAll()
    {
        clickSelectTitle();  // clears the selection (the current row is in it)
        clickSelectTitle();
    }
    void toLastPage()
    {
        grid()->verticalScrollBar()->setValue(grid()->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
    }

    RecordsetPtr rows = securitiesWithState();
    TADODataSet data;
    ListFrame frame;
};

// Never destroyed: widgets must not outlive the application object.
Frame &allGroups()
{
    static Frame *f = new Frame(true);
    return *f;
}

Frame &sortable()
{
    static Frame *f = new Frame(false);
    return *f;
}

void BM_FrameSelectAll(benchmark::State &state)
{
    Frame &f = allGroups();
    for (auto _ : state) {
        state.PauseTiming();
        f.clickSelectTitle();  // a selection: the click clears it
        state.ResumeTiming();
        f.clickSelectTitle();
    }
}
BENCHMARK(BM_FrameSelectAll)->Unit(benchmark::kMillisecond);

// Anchor on the first row, then Shift+click on the last.
void BM_FrameShiftRangeAll(benchmark::State &state)
{
    Frame &f = allGroups();
    f.grid()->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    const int dataCol = f.grid()->IndicatorOffset() + f.frame.ColumnByFieldName(QStringLiteral("vc_zqdm"), false)->Index();
    GridGestures::Click(f.grid(), dataCol, 1);
    f.toLastPage();
    for (auto _ : state)
        GridGestures::Click(f.grid(), dataCol, Rows, Qt::ShiftModifier);
}
BENCHMARK(BM_FrameShiftRangeAll)->Unit(benchmark::kMillisecond);

void BM_FrameRepaintPageAllSelected(benchmark::State &state)
{
    Frame &f = allGroups();
    f.selectAll();
    f.toLastPage();
    for (auto _ : state)
        f.grid()->viewport()->repaint();
}
BENCHMARK(BM_FrameRepaintPageAllSelected)->Unit(benchmark::kMillisecond);

// A reload keeps the 100,000 selected ids that are still there.
void BM_FrameReloadWithAllSelected(benchmark::State &state)
{
    Frame &f = allGroups();
    f.selectAll();
    for (auto _ : state)
        f.frame.RefreshList();
}
BENCHMARK(BM_FrameReloadWithAllSelected)->Unit(benchmark::kMillisecond);

// What a reload runs after the rows came: every selected id looked for among them.
void BM_FramePruneSelectionAllSelected(benchmark::State &state)
{
    Frame &f = allGroups();
    f.selectAll();
    f.frame.RefreshList();
    for (auto _ : state)
        f.frame.PruneSelection();
}
BENCHMARK(BM_FramePruneSelectionAllSelected)->Unit(benchmark::kMillisecond);

void BM_FrameSortByTitleClick(benchmark::State &state)
{
    Frame &f = sortable();
    const int codeCol = f.grid()->IndicatorOffset() + f.frame.ColumnByFieldName(QStringLiteral("vc_zqdm"), false)->Index();
    for (auto _ : state)
        GridGestures::Click(f.grid(), codeCol, 0);  // ascending and descending in turn
}
BENCHMARK(BM_FrameSortByTitleClick)->Unit(benchmark::kMillisecond);

}  // namespace
