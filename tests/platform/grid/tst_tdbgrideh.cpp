/*
 * Drives a grid widget with synthetic mouse and key events and compares the current record, the
 * selected column, the model's contents and painted pixels with what is expected. makeRows
 * supplies records with predictable values, Fixture connects them through a data source to a shown
 * grid, and the test functions then set options or install handlers on it. Three numberings meet
 * here: record numbers count from 1, model rows and columns from 0, and grid cells are shifted by
 * one more wherever a title row or an indicator column is present. A function ending in _data
 * fills the table for the test of the same name, which runs once per table row. Every test builds
 * its own data set and grid, so they share no state.
 */
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/grid/TDBGridEh.h"
#include "platform/grid/TDBGridEhModel.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// Rows ID = 1..n, CODE = "C<id>", FLAG alternating 1/0, MARKET cycling 1, 2, 44.
RecordsetPtr makeRows(int n)
{
    RecordsetPtr rs = Recordset::create({{QStringLiteral("ID"), TFieldType::Integer},
                                         {QStringLiteral("CODE"), TFieldType::WideString},
                                         {QStringLiteral("FLAG"), TFieldType::Integer},
                                         {QStringLiteral("MARKET"), TFieldType::Integer}});
    // 44 is in none of the key lists set below, so record 3 serves as the value without a key. The
    // index (i - 1) % 3 gives record 3 the 44 and record 4 the 1 again.
    const int markets[] = {1, 2, 44};
    // Counting from 1 makes ID equal to the record number as long as no filter is on; the painting
    // test compares the two.
    for (int i = 1; i <= n; ++i)
        rs->appendRow({i, QStringLiteral("C%1").arg(i), i % 2, markets[(i - 1) % 3]});
    return rs;
}

// A shown grid over n rows with one column per field.
struct Fixture {
    explicit Fixture(int n, TDBGridEhOptions options = TDBGridEhOption::dgTitles | TDBGridEhOption::dgIndicator)
    {
        ds.SetRecordset(makeRows(n));
        source.SetDataSet(&ds);
        grid.SetOptions(options);
        grid.SetDataSource(&source);
        // The order fixes the column indexes the tests use: 0 ID, 1 CODE, 2 FLAG, 3 MARKET.
        for (const char *name : {"ID", "CODE", "FLAG", "MARKET"}) {
            TColumnEh *c = grid.Columns()->Add();
            c->SetFieldName(QLatin1String(name));
            c->SetWidth(70);
        }
        // Four columns of 70 take 280 of the 400 pixels, and a few rows leave the lower part
        // empty, so tests can also aim beside and below the cells.
        grid.resize(400, 300);
        grid.show();
        // Tests read cell rectangles and header positions right after construction, so the window
        // has to be laid out and on screen by then.
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
    }
    // Counts from 1: the record shown in model row r is r + 1.
    int recNo() const { return ds.RecNo(); }
    // Centre of data cell (row, column), both 0-based, in viewport coordinates.
    QPoint cellCentre(int row, int col) const
    {
        return grid.visualRect(grid.model()->index(row, col)).center();
    }
    // The order matters on destruction, which runs backwards: the grid goes first, then the source
    // it is attached to, then the data set behind that.
    TADODataSet ds;
    TDataSource source;
    TDBGridEh grid;
};

}  // namespace

// Qt Test finds the tests through the meta-object, as private slots, and runs them in the order
// declared. A data function is matched by name alone, so renaming a test means renaming its _data
// slot too.
class tst_TDBGridEh : public QObject {
    Q_OBJECT

private slots:
    void modelPassesTester();
    void displayTextAndCheckState();
    void mouseCoord_data();
    void mouseCoord();
    void frozenColumnsStayUnderTheMouse();
    void clickMakesRowCurrentBeforeMouseDown();
    void cursorAndGridFollowEachOther();
    void paintingPutsDataSetOnPaintedRow();
    void titleClicks();
    void doubleClickBelowLastRow();
    void doubleClickIsTwoCellClicks_data();
    void doubleClickIsTwoCellClicks();
    void doubleClickStandsOnItsOwnRow_data();
    void doubleClickStandsOnItsOwnRow();
    void ownDrawing_data();
    void ownDrawing();
    void columnsMoveHideAndClamp();
    void keyDownCanConsumeKey();
    void keysMoveTheCursor_data();
    void keysMoveTheCursor();
    void rowsFollowTheFont();
};

// Puts the model through filtering, column changes, closing and reopening while a model tester
// watches.
void tst_TDBGridEh::modelPassesTester()
{
    Fixture f(50);
    // The tester listens to the model's signals and rechecks its consistency on changes, so it
    // must be alive before the first change. In QtTest mode a broken rule fails this test.
    QAbstractItemModelTester tester(f.grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(f.grid.model()->rowCount(), 50);
    f.ds.SetFilter(QStringLiteral("FLAG = 1"));
    f.ds.SetFiltered(true);
    // FLAG is i % 2, so the odd IDs pass: 25 of 50.
    QCOMPARE(f.grid.model()->rowCount(), 25);
    f.grid.Columns()->Add()->SetFieldName(QStringLiteral("ID"));
    // Five columns now: ID, CODE, FLAG, MARKET, ID. The move makes them CODE, FLAG, MARKET, ID,
    // ID, and deleting index 1 takes out FLAG, which leaves four.
    f.grid.Columns()->Items(0)->SetIndex(3);
    f.grid.Columns()->Delete(1);
    QCOMPARE(f.grid.model()->columnCount(), 4);
    f.ds.Close();
    QCOMPARE(f.grid.model()->rowCount(), 0);
    f.ds.SetRecordset(makeRows(3));  // the filter stays in force
    // IDs 1 and 3 have FLAG 1. The filter works on the field, so it holds although the FLAG column
    // was deleted above.
    QCOMPARE(f.grid.model()->rowCount(), 2);
}

void tst_TDBGridEh::displayTextAndCheckState()
{
    Fixture f(4);
    TColumnEh *market = f.grid.Columns()->Items(3);
    // Keys and pick texts pair up by position: a stored 1 shows the first text, a stored 2 the
    // second.
    market->SetKeyList({QStringLiteral("1"), QStringLiteral("2")});
    market->SetPickList({QString::fromUtf8("上海"), QString::fromUtf8("深圳")});
    TColumnEh *flag = f.grid.Columns()->Items(2);
    flag->SetCheckboxes(true);
    // For check boxes the first key means checked and the second unchecked; record 1 has FLAG 1,
    // record 2 has FLAG 0.
    flag->SetKeyList({QStringLiteral("1"), QStringLiteral("0")});
    QAbstractItemModel *m = f.grid.model();
    QCOMPARE(m->index(0, 3).data().toString(), QString::fromUtf8("上海"));
    QCOMPARE(m->index(1, 3).data().toString(), QString::fromUtf8("深圳"));
    QCOMPARE(m->index(2, 3).data().toString(), QStringLiteral("44"));  // no key: shown as stored
    QCOMPARE(m->index(0, 2).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(m->index(1, 2).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // A check box column gives no display text, or the stored number would appear beside the box.
    QVERIFY(!m->index(0, 2).data().isValid());
    // Without a caption of its own a title shows the field name; the caption set next replaces it.
    QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("CODE"));
    f.grid.Columns()->Items(1)->Title.SetCaption(QString::fromUtf8("证券代码"));
    QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("证券代码"));
    QCOMPARE(market->DisplayText(), QString::fromUtf8("上海"));  // current record 1
    // A column without a field shows nothing and is unchecked.
    TColumnEh *none = f.grid.Columns()->Add();
    // The record set has no such field; a column may still carry the name and must cope with
    // finding no value.
    none->SetFieldName(QStringLiteral("_Select"));
    QCOMPARE(none->DisplayTextAt(0), QString());
    QCOMPARE(none->CheckStateAt(0), Qt::Unchecked);
}

void tst_TDBGridEh::mouseCoord_data()
{
    QTest::addColumn<bool>("titles");
    QTest::addColumn<bool>("indicator");
    QTest::newRow("titles and indicator") << true << true;
    QTest::newRow("titles only") << true << false;
    QTest::newRow("indicator only") << false << true;
    QTest::newRow("neither") << false << false;
}

void tst_TDBGridEh::mouseCoord()
{
    QFETCH(bool, titles);
    QFETCH(bool, indicator);
    TDBGridEhOptions options;
    options.setFlag(TDBGridEhOption::dgTitles, titles);
    options.setFlag(TDBGridEhOption::dgIndicator, indicator);
    Fixture f(5, options);
    TDBGridEh &g = f.grid;
    // Each option that is on shifts the cell coordinates by one. Data row 2, column 3 is cell (4,
    // 3) with both and cell (3, 2) with neither.
    const int t = titles ? 1 : 0;
    const int i = indicator ? 1 : 0;
    QCOMPARE(g.TitleOffset(), t);
    QCOMPARE(g.IndicatorOffset(), i);
    // MouseCoord and CellRect work in the grid's coordinates, visualRect in the viewport's, which
    // starts after the headers. Unmapped points would be off by the headers' size.
    auto toGrid = [&](QPoint vp) { return g.viewport()->mapTo(&g, vp); };
    for (int row : {0, 2, 4}) {
        for (int col : {0, 3}) {
            // Checked in both directions: the point leads to the cell, and the cell's rectangle
            // contains the point.
            const QPoint p = toGrid(f.cellCentre(row, col));
            QCOMPARE(g.MouseCoord(p), (TGridCoord{col + i, row + t}));
            QCOMPARE(g.CellRect(col + i, row + t).contains(p), true);
        }
    }
    if (titles) {
        // Titles are drawn by a header widget of its own, yet count as row 0 of the same
        // coordinates.
        QHeaderView *h = g.horizontalHeader();
        const QPoint p = h->mapTo(&g, QPoint(h->sectionViewportPosition(1) + 5, h->height() / 2));
        QCOMPARE(g.MouseCoord(p), (TGridCoord{1 + i, 0}));
    }
    if (indicator) {
        // The indicator is the vertical header and counts as column 0; its rows are still shifted
        // by the title row.
        QHeaderView *v = g.verticalHeader();
        const QPoint p = v->mapTo(&g, QPoint(v->width() / 2, v->sectionViewportPosition(2) + 3));
        QCOMPARE(g.MouseCoord(p), (TGridCoord{0, 2 + t}));
    }
    // Below the last row and right of the last column there is no cell.
    const QRect last = g.visualRect(g.model()->index(4, 0));
    // A default TGridCoord is the answer for "no cell"; doubleClickBelowLastRow relies on the same
    // value.
    QCOMPARE(g.MouseCoord(toGrid(QPoint(last.center().x(), last.bottom() + 20))), TGridCoord{});
    const QRect right = g.visualRect(g.model()->index(0, 3));
    QCOMPARE(g.MouseCoord(toGrid(QPoint(right.right() + 20, right.center().y()))), TGridCoord{});
}

void tst_TDBGridEh::frozenColumnsStayUnderTheMouse()
{
    Fixture f(5);
    TDBGridEh &g = f.grid;
    // Six more columns of 90 bring the total to 280 + 540 = 820 pixels, more than the 400 of the
    // grid, so there is something to scroll.
    for (int k = 0; k < 6; ++k)
        g.Columns()->Add()->SetWidth(90);
    g.SetFrozenCols(1);
    g.horizontalScrollBar()->setValue(g.horizontalScrollBar()->maximum());
    QVERIFY(g.horizontalScrollBar()->value() > 0);
    // The first column keeps its place at the left edge of the viewport.
    const QPoint inFrozen = g.viewport()->mapTo(&g, QPoint(10, f.cellCentre(1, 0).y()));
    // x = 10 lies within the frozen 70 pixels. Only y is taken from cellCentre, because its x has
    // scrolled away with the column's normal place. Data row 1 is cell row 2, below the titles.
    QCOMPARE(g.MouseCoord(inFrozen), (TGridCoord{1, 2}));
    // The click goes to the grid's own viewport, where another column has scrolled to x = 10; it
    // must still select the frozen column 0, on record 4.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, QPoint(10, f.cellCentre(3, 0).y()));
    QCOMPARE(f.recNo(), 4);
    QCOMPARE(g.SelectedIndex(), 0);
    // Past the frozen width the scrolled columns are hit.
    const QPoint past = g.viewport()->mapTo(&g, QPoint(75, f.cellCentre(1, 0).y()));
    // 75 is just past the frozen 70 pixels, so the hit must be a column further right than cell
    // column 1.
    QVERIFY(g.MouseCoord(past).X > 1);

    // Frozen before the grid is first shown: the overlay shows the first title unscrolled.
    TDBGridEh late;
    late.SetDataSource(&f.source);
    for (int k = 0; k < 8; ++k)
        late.Columns()->Add()->SetWidth(90);
    late.SetFrozenCols(1);
    late.resize(300, 200);
    late.show();
    QVERIFY(QTest::qWaitForWindowExposed(&late));
    late.horizontalScrollBar()->setValue(200);
    // The frozen columns are drawn by a second table view, a child of the grid, which is how it is
    // found here.
    auto *overlay = late.findChild<QTableView *>();
    QVERIFY(overlay);
    // Retries while events are processed, since the overlay need not be visible at once.
    QTRY_VERIFY(overlay->isVisible());
    QVERIFY(overlay->horizontalHeader()->isVisible());
    // The overlay's header must stay at 0 while the grid itself is scrolled, or the wrong title
    // would stand above the frozen column.
    QCOMPARE(overlay->horizontalHeader()->offset(), 0);
    QCOMPARE(overlay->geometry().top(), late.horizontalHeader()->geometry().top());
    // Exactly the one frozen column of 90; a wider overlay would cover scrolled columns.
    QCOMPARE(overlay->width(), 90);
}

void tst_TDBGridEh::clickMakesRowCurrentBeforeMouseDown()
{
    Fixture f(10);
    // Filled inside the handler, because a look at the record number after the click could not
    // tell whether the row changed before or after OnMouseDown.
    QList<int> recNoAtMouseDown;
    QList<TShiftState> shifts;
    TColumnEh *clicked = nullptr;
    int cellClicks = 0;
    f.grid.OnMouseDown = [&](TDBGridEh *, Qt::MouseButton button, TShiftState shift, int, int) {
        QCOMPARE(button, Qt::LeftButton);
        shifts.append(shift);
        recNoAtMouseDown.append(f.recNo());
    };
    f.grid.OnCellClick = [&](TColumnEh *column) {
        clicked = column;
        ++cellClicks;
    };
    // Model row 6 is record 7, while the cursor still stands on record 1.
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, Qt::ControlModifier, f.cellCentre(6, 1));
    QCOMPARE(recNoAtMouseDown, QList<int>{7});
    // The shift state carries the pressed button as well as the modifier keys.
    QCOMPARE(shifts, QList<TShiftState>{TShiftStateFlag::ssCtrl | TShiftStateFlag::ssLeft});
    QCOMPARE(cellClicks, 1);
    QCOMPARE(clicked, f.grid.Columns()->Items(1));
    QCOMPARE(f.grid.SelectedIndex(), 1);
    QCOMPARE(f.grid.SelectedField()->FieldName(), QStringLiteral("CODE"));
    // A press on the title row is no cell click.
    // A press on the title row is a mouse-down of the grid but no cell click.
    QTest::mouseClick(f.grid.horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
    QCOMPARE(cellClicks, 1);
    // The second 7 comes from the title press: it reaches OnMouseDown but leaves the current
    // record alone.
    QCOMPARE(recNoAtMouseDown, (QList<int>{7, 7}));
}

// Moves the cursor from both sides, by keys in the grid and by calls on the data set, and expects
// the other side to follow.
void tst_TDBGridEh::cursorAndGridFollowEachOther()
{
    Fixture f(100);
    f.grid.setFocus();
    QTest::keyClick(&f.grid, Qt::Key_Down);
    QTest::keyClick(&f.grid, Qt::Key_Down);
    QCOMPARE(f.recNo(), 3);
    f.ds.SetRecNo(80);
    QCOMPARE(f.grid.currentIndex().row(), 79);
    // Being current is not enough: row 79 starts far below the visible rows, so the grid has to
    // scroll to it.
    QVERIFY(f.grid.viewport()->rect().intersects(f.grid.visualRect(f.grid.currentIndex())));
    // The indicator marks the current record only; row 2, where the keys had left the cursor, must
    // have lost its mark.
    QCOMPARE(f.grid.model()->headerData(79, Qt::Vertical).toString(), QStringLiteral("\u25B6"));
    QCOMPARE(f.grid.model()->headerData(2, Qt::Vertical).toString(), QString());
    f.ds.Last();
    QCOMPARE(f.grid.currentIndex().row(), 99);
}

// While a row is painted the data set stands on that row's record, so handlers can read its
// fields. The test checks this from inside the handlers, and afterwards that painting left no
// trace.
void tst_TDBGridEh::paintingPutsDataSetOnPaintedRow()
{
    Fixture f(30);
    f.grid.SetOptionsEh(TDBGridEhOptionEh::dghRowHighlight);
    f.ds.SetRecNo(4);
    int calls = 0;
    int mismatches = 0;
    QSet<int> seen;
    f.grid.OnGetCellParams = [&](TDBGridEh *g, TColumnEh *, TFont &font, QColor &, TGridDrawState state) {
        ++calls;
        const int recNo = f.ds.RecNo();
        seen.insert(recNo);
        // The data set's position, the grid's painting record and the ID field read through the
        // data set must agree; ID equals the record number here.
        if (recNo != g->PaintingRecNo() || f.ds.FieldByName(QStringLiteral("ID"))->AsInteger() != recNo)
            ++mismatches;
        // Selection follows the real current record, 4, and not the record the painter has moved
        // to for the moment.
        QCOMPARE(state.testFlag(TGridDrawStateFlag::gdSelected), recNo == 4);
        // This colour has to reach the canvas: OnDrawColumnCell below looks for a red pen.
        font.Color = Qt::red;
    };
    QStringList texts;
    f.grid.Columns()->Items(1)->OnGetCellParams = [&](TColumnEh *, bool, TColCellParamsEh &params) {
        params.Text = QStringLiteral("row %1").arg(f.ds.RecNo());
    };
    bool canvasSeen = false;
    f.grid.OnDrawColumnCell = [&](TDBGridEh *g, const QRect &rect, int dataCol, TColumnEh *column, TGridDrawState) {
        canvasSeen = canvasSeen || (g->Canvas() && g->Canvas()->pen().color() == QColor(Qt::red));
        QCOMPARE(g->Columns()->Items(dataCol), column);
        QVERIFY(rect.isValid());
    };
    // Attached after the setup, so that only resets caused by the repaint are counted.
    QSignalSpy resets(f.grid.model(), &QAbstractItemModel::modelReset);
    // repaint() paints before it returns, unlike update(), so the results can be checked on the
    // next line.
    f.grid.viewport()->repaint();
    // Without this a paint that never called the handler would pass the check for zero mismatches.
    QVERIFY(calls > 0);
    QCOMPARE(mismatches, 0);
    // Records on both sides of the current one were visited.
    QVERIFY(seen.contains(1) && seen.contains(5));
    QVERIFY(canvasSeen);
    QCOMPARE(f.recNo(), 4);                 // back on the current record
    QVERIFY(!f.ds.ControlsDisabled());
    QCOMPARE(resets.count(), 0);            // the painter's moves are no data change
    // Outside painting there is no painting record and no canvas; handlers may use them only while
    // they are being called.
    QCOMPARE(f.grid.PaintingRecNo(), -1);
    QCOMPARE(f.grid.Canvas(), nullptr);
}

void tst_TDBGridEh::titleClicks()
{
    Fixture f(3);
    QList<TColumnEh *> titleClicks;
    QList<int> buttonCols;
    f.grid.OnTitleClick = [&](TColumnEh *c) { titleClicks.append(c); };
    f.grid.OnTitleBtnClick = [&](TDBGridEh *, int acol, TColumnEh *) { buttonCols.append(acol); };
    QHeaderView *h = f.grid.horizontalHeader();
    const QPoint second(h->sectionViewportPosition(1) + 10, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(titleClicks, QList<TColumnEh *>{f.grid.Columns()->Items(1)});
    QVERIFY(buttonCols.isEmpty());
    f.grid.SetTitleButtons(true);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, second);
    // The button event passes a cell column, so section 1 becomes 2 with the indicator on.
    QCOMPARE(buttonCols, QList<int>{2});  // cell column: indicator + 1
    // Title buttons add an event and replace none: the same click also fired OnTitleClick a second
    // time.
    QCOMPARE(titleClicks.size(), 2);
    f.grid.Columns()->Items(1)->Title.SetSortMarker(TSortMarkerEh::smUpEh);
    QCOMPARE(f.grid.Columns()->Items(1)->Title.SortMarker(), TSortMarkerEh::smUpEh);
}

void tst_TDBGridEh::doubleClickBelowLastRow()
{
    Fixture f(2);
    QList<TGridCoord> cells;
    f.grid.OnDblClick = [&](TDBGridEh *g) {
        // The handler receives only the grid, so it finds the cell from the cursor's screen
        // position, mapped into the grid's coordinates as MouseCoord expects.
        const QPoint p = g->mapFromGlobal(g->CursorPos());
        cells.append(g->MouseCoord(p));
    };
    const QRect last = f.grid.visualRect(f.grid.model()->index(1, 0));
    QTest::mouseDClick(f.grid.viewport(), Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 30));
    QTest::mouseDClick(f.grid.viewport(), Qt::LeftButton, {}, f.cellCentre(1, 2));
    QTest::mouseDClick(f.grid.horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
    // In order: below the rows, no cell; data row 1, column 2, cell (3, 2); the first title, cell
    // (1, 0). The double-click event therefore fires off the data cells too.
    QCOMPARE(cells, (QList<TGridCoord>{TGridCoord{}, TGridCoord{3, 2}, TGridCoord{1, 0}}));
}

void tst_TDBGridEh::doubleClickIsTwoCellClicks_data()
{
    QTest::addColumn<bool>("reloads");  // the double-click handler reads the rows again
    QTest::addColumn<QStringList>("events");
    // Two quick clicks on a check box must tick and untick it.
    QTest::newRow("rows stay") << false << QStringList{"click", "double", "click"};
    // A double click that moved a row away: its release lands on the row that took
    // the place, and must not act on it.
    QTest::newRow("rows reloaded") << true << QStringList{"click", "double"};
}

void tst_TDBGridEh::doubleClickIsTwoCellClicks()
{
    QFETCH(bool, reloads);
    Fixture f(3);
    QStringList events;
    f.grid.OnCellClick = [&](TColumnEh *) { events << QStringLiteral("click"); };
    f.grid.OnDblClick = [&](TDBGridEh *) {
        events << QStringLiteral("double");
        // Two rows remain, so model row 1 still exists and the release that follows does land on a
        // row.
        if (reloads)
            f.ds.SetRecordset(makeRows(2));
    };
    // What the window system delivers: press, release, double-click press, release.
    QWidget *viewport = f.grid.viewport();
    const QPoint p = f.cellCentre(1, 0);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, p);
    // Stands in for the second press, with the left button held; a second mouseClick would send an
    // ordinary press instead.
    QMouseEvent second(QEvent::MouseButtonDblClick, p, viewport->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, {});
    // Delivered synchronously: the handler, and with it the reload, has finished before the
    // release is sent.
    QApplication::sendEvent(viewport, &second);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, p);
    QTEST(events, "events");
    // The next click is a click again.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, p);
    // Ignoring a release must not outlast the double click. After a reload the last event was
    // "double", so a swallowed click would show here.
    QCOMPARE(events.last(), QStringLiteral("click"));
}

void tst_TDBGridEh::doubleClickStandsOnItsOwnRow_data()
{
    QTest::addColumn<int>("secondRow");  // data row of the second click, -1 below the last
    QTest::addColumn<QStringList>("events");
    QTest::newRow("both clicks on one row") << 1 << QStringList{"click 2", "double 2", "click 2"};
    // Near the rows' border the second click of a double click lands on the next row.
    QTest::newRow("second click on the next row") << 2 << QStringList{"click 2", "double 3", "click 3"};
    // There is no row to move to, so the double click still reports record 2, and its release is
    // no cell click.
    QTest::newRow("second click below the last row") << -1 << QStringList{"click 2", "double 2"};
}

void tst_TDBGridEh::doubleClickStandsOnItsOwnRow()
{
    QFETCH(int, secondRow);
    Fixture f(3);
    QStringList events;
    // Both handlers note the record number at the moment they run, which shows whether the cursor
    // had moved before the event.
    f.grid.OnCellClick = [&](TColumnEh *) { events << QStringLiteral("click %1").arg(f.recNo()); };
    f.grid.OnDblClick = [&](TDBGridEh *) { events << QStringLiteral("double %1").arg(f.recNo()); };
    QWidget *viewport = f.grid.viewport();
    const QPoint first = f.cellCentre(1, 1);
    const QRect last = f.grid.visualRect(f.grid.model()->index(2, 1));
    // Three rows leave empty viewport below, so 30 pixels under the last row hits no cell.
    const QPoint second = secondRow < 0 ? QPoint(last.center().x(), last.bottom() + 30) : f.cellCentre(secondRow, 1);
    // The window system's order: press, release, the double click in place of the
    // second press, release (QTest's double click is that event alone).
    QTest::mouseClick(viewport, Qt::LeftButton, {}, first);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, second);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, second);
    QTEST(events, "events");
}

void tst_TDBGridEh::ownDrawing_data()
{
    QTest::addColumn<bool>("defaultDrawing");
    QTest::newRow("the grid draws first") << true;
    QTest::newRow("the event draws alone") << false;
}

void tst_TDBGridEh::ownDrawing()
{
    // The after-drawing event gets the cell inside its lines; with DefaultDrawing off
    // the grid leaves the cell's contents to it.
    QFETCH(bool, defaultDrawing);
    Fixture f(3, TDBGridEhOption::dgTitles | TDBGridEhOption::dgColLines | TDBGridEhOption::dgRowLines);
    f.grid.SetDefaultDrawing(defaultDrawing);
    QHash<int, QRect> rects;  // by cell column, for record 2
    f.grid.OnDrawColumnCell = [&](TDBGridEh *grid, const QRect &rect, int dataCol, TColumnEh *, TGridDrawState) {
        if (grid->PaintingRecNo() == 2)
            rects[dataCol] = rect;
    };
    // grab() paints the grid before it returns, so the handler has filled rects by the time it is
    // read.
    const QImage image = f.grid.grab().toImage();
    const QRect cell = f.grid.CellRect(2, 2);  // CODE of record 2
    // One pixel less each way: the rectangle passed to the event leaves out the cell's column line
    // and row line.
    QCOMPARE(rects.value(1).size(), cell.size() - QSize(1, 1));
    int ink = 0;
    // Keeps two pixels away from the edges so that grid lines are not counted as ink; a gray value
    // below 128 counts as dark.
    for (int y = cell.top() + 2; y < cell.bottom() - 1; ++y)
        for (int x = cell.left() + 2; x < cell.right() - 1; ++x)
            ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    QCOMPARE(ink > 0, defaultDrawing);  // the text "C2"
    // The lines stay whatever the event paints.
    QCOMPARE(image.pixel(cell.right(), cell.center().y()), f.grid.palette().color(QPalette::Mid).rgb());
}

void tst_TDBGridEh::columnsMoveHideAndClamp()
{
    Fixture f(3);
    TDBGridColumnsEh *cols = f.grid.Columns();
    TColumnEh *code = cols->Items(1);
    code->SetIndex(3);
    QCOMPARE(code->Index(), 3);
    // The move reorders the model's columns themselves, so titles and Fields() follow the new
    // index.
    QCOMPARE(f.grid.model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("CODE"));
    QCOMPARE(f.grid.Fields(3)->FieldName(), QStringLiteral("CODE"));
    // Hiding affects the view only: the column keeps index 3 and still counts in the model, as the
    // final count shows.
    code->SetVisible(false);
    QVERIFY(f.grid.isColumnHidden(3));
    code->SetMinWidth(30);
    code->SetMaxWidth(40);
    // Widths are clamped to the range 30 to 40 set above: 100 becomes 40, and 5 becomes 30.
    code->SetWidth(100);
    QCOMPARE(code->Width(), 40);
    code->SetWidth(5);
    QCOMPARE(code->Width(), 30);
    TColumnEh *id = cols->Items(0);
    id->SetWidth(55);
    QCOMPARE(f.grid.columnWidth(0), 55);
    // Width passes both ways: SetWidth sizes the header section, and resizing the section writes
    // back to the column.
    f.grid.horizontalHeader()->resizeSection(0, 120);  // the user drags the border
    QCOMPARE(id->Width(), 120);
    cols->Remove(id);
    QCOMPARE(cols->Count(), 3);
    // Four columns less ID; the hidden CODE is one of the three left.
    QCOMPARE(f.grid.model()->columnCount(), 3);
}

void tst_TDBGridEh::keyDownCanConsumeKey()
{
    Fixture f(5);
    f.grid.setFocus();
    QList<int> keys;
    f.grid.OnKeyDown = [&](TDBGridEh *, int &key, TShiftState shift) {
        if (key != Qt::Key_Control)  // the test presses the modifier key first
            keys.append(key);
        // The key comes by reference, and setting it to 0 consumes it: the grid then skips its own
        // handling and the record stays at 1.
        if (key == Qt::Key_Down && shift.testFlag(TShiftStateFlag::ssCtrl))
            key = 0;
    };
    QTest::keyClick(&f.grid, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(f.recNo(), 1);
    QTest::keyClick(&f.grid, Qt::Key_Down);
    QCOMPARE(f.recNo(), 2);
    // Both presses were reported, so the handler sees a key before the grid acts on it.
    QCOMPARE(keys, (QList<int>{Qt::Key_Down, Qt::Key_Down}));
}

void tst_TDBGridEh::keysMoveTheCursor_data()
{
    // Decides what plain Home and End do: with rows highlighted they go to the first or last
    // record, otherwise to the first or last column of the same record.
    QTest::addColumn<bool>("rowHighlight");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<int>("recNo");  // expected; 0: a page further, in view
    QTest::addColumn<int>("column");
    // Start: record 50 of 100, second column.
    QTest::newRow("down") << true << int(Qt::Key_Down) << false << 51 << 1;
    QTest::newRow("up") << true << int(Qt::Key_Up) << false << 49 << 1;
    // How far a page goes depends on the row height, so no exact record is given; the test asks
    // for more than 51, further than a single Down.
    QTest::newRow("page down") << true << int(Qt::Key_PageDown) << false << 0 << 1;
    QTest::newRow("ctrl+home") << false << int(Qt::Key_Home) << true << 1 << 1;
    QTest::newRow("ctrl+end") << false << int(Qt::Key_End) << true << 100 << 1;
    QTest::newRow("home, rows highlighted") << true << int(Qt::Key_Home) << false << 1 << 1;
    QTest::newRow("end, rows highlighted") << true << int(Qt::Key_End) << false << 100 << 1;
    QTest::newRow("home, cell focus: first column") << false << int(Qt::Key_Home) << false << 50 << 0;
    QTest::newRow("end, cell focus: last column") << false << int(Qt::Key_End) << false << 50 << 3;
}

void tst_TDBGridEh::keysMoveTheCursor()
{
    QFETCH(bool, rowHighlight);
    QFETCH(int, key);
    QFETCH(bool, ctrl);
    QFETCH(int, recNo);
    Fixture f(100);
    if (rowHighlight)
        f.grid.SetOptionsEh(TDBGridEhOptionEh::dghRowHighlight);
    f.ds.SetRecNo(50);
    f.grid.SetSelectedIndex(1);
    f.grid.setFocus();
    QTest::keyClick(&f.grid, Qt::Key(key), ctrl ? Qt::ControlModifier : Qt::NoModifier);
    if (recNo > 0)
        QCOMPARE(f.recNo(), recNo);
    else
        QVERIFY2(f.recNo() > 51, qPrintable(QString::number(f.recNo())));
    // The view's current row must agree with the data set however the key moved it, and the check
    // after this one requires it to be in view.
    QCOMPARE(f.grid.currentIndex().row(), f.recNo() - 1);
    QVERIFY(f.grid.viewport()->rect().intersects(f.grid.visualRect(f.grid.currentIndex())));
    QTEST(f.grid.SelectedIndex(), "column");
}

void tst_TDBGridEh::rowsFollowTheFont()
{
    // Wired by hand instead of with Fixture, because the grid needs a parent whose font changes
    // later. The parent is declared last, so it is destroyed, and the grid with it, before the
    // source and the data set.
    TADODataSet ds;
    ds.SetRecordset(makeRows(5));
    TDataSource source;
    source.SetDataSet(&ds);
    // The font arrives from the parent after the grid was built, as a frame's does.
    QWidget parent;
    auto *grid = new TDBGridEh(&parent);
    grid->SetDataSource(&source);
    for (int k = 0; k < 2; ++k)
        grid->Columns()->Add()->SetFieldName(QStringLiteral("CODE"));
    // Creates the overlay before the font changes, so it too has to adopt the new row height.
    grid->SetFrozenCols(1);
    QFont big = parent.font();
    big.setPixelSize(30);
    // Qt passes the font on to child widgets that have set none; the grid has to recompute its row
    // height when it arrives.
    parent.setFont(big);
    grid->resize(400, 300);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    const int text = QFontMetrics(big).height();
    QVERIFY2(grid->rowHeight(0) > text, qPrintable(QStringLiteral("%1 <= %2").arg(grid->rowHeight(0)).arg(text)));
    auto *overlay = grid->findChild<QTableView *>();
    QVERIFY(overlay);
    // The frozen column is drawn by the overlay next to the grid's own rows, so unequal heights
    // would put its cells beside the wrong records.
    QCOMPARE(overlay->rowHeight(0), grid->rowHeight(0));
}

// Supplies main() with the application object that widgets need. The .moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_TDBGridEh)
#include "tst_tdbgrideh.moc"
