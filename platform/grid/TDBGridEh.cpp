/*
 * A table view that shows dataset records as rows and keeps its current row and the dataset's
 * current record in step, both ways. Dataset signals reload the model or move the current index,
 * and currentChanged moves the dataset; m_syncing marks the grid's own changes so that they do not
 * echo back. When handlers need it, painting moves the dataset to the painted row under
 * m_painting, and paintRows puts the record back. Column and option changes meet in
 * applyColumnLayout, which ends in updateFrozen. Mouse input is mapped to grid cells by MouseCoord
 * before click handlers run.
 */
#include "platform/grid/TDBGridEh.h"

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/grid/TDBGridEhModel.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/TPopupMenu.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>

// Draws every data cell through the grid, so that the grid's and the columns'
// cell-parameter handlers and the after-drawing event see each cell.
class TDBGridEh::CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(TDBGridEh *grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        m_grid->paintCell(painter, option, index);
    }

private:
    TDBGridEh *m_grid;
};

namespace {

// The title row: shows each column's sort marker and keeps the title alignment.
class TitleHeader : public QHeaderView {
public:
    TitleHeader(TDBGridEh *grid, QWidget *parent) : QHeaderView(Qt::Horizontal, parent), m_grid(grid) {}

protected:
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        option->sortIndicator = QStyleOptionHeader::None;
        // The list changes before the model is told in columnsChanged, so for a moment the header
        // can have a section with no column behind it.
        if (logicalIndex < 0 || logicalIndex >= m_grid->Columns()->Count())
            return;
        switch (m_grid->Columns()->Items(logicalIndex)->Title.SortMarker()) {
        case TSortMarkerEh::smUpEh: option->sortIndicator = QStyleOptionHeader::SortUp; break;
        case TSortMarkerEh::smDownEh: option->sortIndicator = QStyleOptionHeader::SortDown; break;
        case TSortMarkerEh::smNoneEh: break;
        }
    }

private:
    TDBGridEh *m_grid;
};

}  // namespace

// Shows the frozen columns over the left of the grid. It shares the grid's model,
// selection and delegate and lets every mouse event through to the grid beneath,
// which maps positions in the frozen area to the frozen columns itself.
class TDBGridEh::FrozenView : public QTableView {
public:
    explicit FrozenView(TDBGridEh *grid) : QTableView(grid), m_grid(grid)
    {
        setFocusPolicy(Qt::NoFocus);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalHeader(new TitleHeader(grid, this));
        verticalHeader()->hide();
        setAutoScroll(false);
        setShowGrid(false);
        setModel(grid->model());
        // Must follow setModel, which gives a view a new selection model of its own; in the other
        // order the frozen part would show a separate selection.
        setSelectionModel(grid->selectionModel());
        setItemDelegate(grid->itemDelegate());
        setAttribute(Qt::WA_TransparentForMouseEvents);
        viewport()->setAttribute(Qt::WA_TransparentForMouseEvents);
        horizontalHeader()->setAttribute(Qt::WA_TransparentForMouseEvents);
        horizontalHeader()->viewport()->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The link runs one way: the grid scrolls and the frozen view follows.
        connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    }

protected:
    // Frozen cells are painted here and not in the grid's paintEvent, so this view needs paintRows
    // as well for handlers to find the dataset on the painted row.
    void paintEvent(QPaintEvent *event) override { m_grid->paintRows([&] { QTableView::paintEvent(event); }); }

private:
    TDBGridEh *m_grid;
};

TDBGridEh::TDBGridEh(QWidget *owner) : QTableView(owner), m_columns(this)
{
    m_model = new TDBGridEhModel(this);
    m_delegate = new CellDelegate(this);
    setHorizontalHeader(new TitleHeader(this, this));
    setModel(m_model);
    setItemDelegate(m_delegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setShowGrid(false);  // lines are drawn per cell, by the line options
    setWordWrap(false);
    setMouseTracking(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    // A column may be as narrow as 0. With the style's own minimum the header would hold narrow
    // sections wider than the width the column stores.
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    fitRowHeight();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setFixedWidth(14);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setSectionsClickable(true);
    for (QHeaderView *header : {horizontalHeader(), verticalHeader()}) {
        // The headers' viewports are widgets of their own, so their mouse events reach the grid
        // through eventFilter and not through its mouse overrides.
        header->viewport()->installEventFilter(this);
        header->viewport()->setMouseTracking(true);
    }
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TDBGridEh::headerClicked);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TDBGridEh::sectionResized);
    SetOptions(TDBGridEhOption::dgTitles | TDBGridEhOption::dgIndicator | TDBGridEhOption::dgColumnResize
               | TDBGridEhOption::dgColLines | TDBGridEhOption::dgRowLines);
}

TDBGridEh::~TDBGridEh()
{
    // The header goes with the QObject children; its last resizes must not reach
    // a grid whose columns are already gone.
    disconnect(horizontalHeader(), nullptr, this, nullptr);
}

// ---- data binding

void TDBGridEh::SetDataSource(TDataSource *source)
{
    if (m_dataSource == source)
        return;
    if (m_dataSource)
        disconnect(m_dataSource, nullptr, this, nullptr);
    m_dataSource = source;
    if (source) {
        connect(source, &TDataSource::dataSetChanged, this, &TDBGridEh::onDataSetChanged);
        connect(source, &TDataSource::dataSetScrolled, this, &TDBGridEh::onDataSetScrolled);
        connect(source, &QObject::destroyed, this, [this] { onDataSetChanged(); });
    }
    // Runs for a null source too: DataSet is then null, and syncCurrentFromDataSet clears the
    // selection.
    onDataSetChanged();
}

TDataSet *TDBGridEh::DataSet() const
{
    return m_dataSource ? m_dataSource->DataSet() : nullptr;
}

bool TDBGridEh::DataSetActive() const
{
    TDataSet *ds = DataSet();
    return ds && ds->Active();
}

TField *TDBGridEh::Fields(int columnIndex) const
{
    if (columnIndex < 0 || columnIndex >= m_columns.Count())
        return nullptr;
    return m_columns.Items(columnIndex)->Field();
}

void TDBGridEh::onDataSetChanged()
{
    if (m_painting)
        return;  // the painter's own record moves
    // Rows read again while a button is down (a double click that moved a row):
    // its release lands on whatever row came under the mouse and is no click.
    m_pressCell = {};
    // The model is reloaded first because the two calls after it check their columns and rows
    // against the model's counts.
    m_model->reload();
    applyColumnLayout();
    syncCurrentFromDataSet();
}

void TDBGridEh::onDataSetScrolled()
{
    if (m_painting)
        return;
    // While moveDataSetTo is at work, this signal is the echo of the grid's own move and the
    // current index is already right.
    if (!m_syncing)
        syncCurrentFromDataSet();
}

void TDBGridEh::syncCurrentFromDataSet()
{
    TDataSet *ds = DataSet();
    // Record numbers start at 1 and rows at 0, so record 5 is row 4. No dataset, a closed one or
    // an empty one gives -1, which clears the selection below.
    const int row = ds && ds->Active() && !ds->IsEmpty() ? ds->RecNo() - 1 : -1;
    const int old = currentIndex().row();
    // Keeps currentChanged from moving the dataset in answer to the index set here.
    m_syncing = true;
    if (row >= 0 && row < m_model->rowCount()) {
        // The focused column is kept, or the first one taken if there was none, and cut to the
        // last column. Without columns this comes to -1, the index is invalid and no row is made
        // current.
        const int col = qMax(currentIndex().column(), 0);
        const QModelIndex index = m_model->index(row, qMin(col, m_model->columnCount() - 1));
        if (index.isValid()) {
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            if (isVisible())  // before the first layout the view has no height to scroll in
                scrollTo(index);
        }
    } else {
        selectionModel()->clear();
    }
    m_syncing = false;
    m_model->currentRowChanged(old, row);
    viewport()->update();
}

void TDBGridEh::moveDataSetTo(int row)
{
    TDataSet *ds = DataSet();
    // The last test skips a move to the record the dataset is already on, row 4 being record 5. A
    // change of column within a row therefore runs no record move.
    if (!ds || !ds->Active() || row < 0 || row >= ds->RecordCount() || ds->RecNo() == row + 1)
        return;
    // The move runs the data source's handlers, whose error must not leave the grid deaf.
    const QScopedValueRollback syncing(m_syncing, true);
    ds->SetRecNo(row + 1);
}

// Called by the view whenever its current index changes, by keyboard, mouse or code. Exceptions
// must not travel through Qt's own event and signal code, so this override and the input handlers
// below catch them and report them.
void TDBGridEh::currentChanged(const QModelIndex &current, const QModelIndex &previous)
try {
    QTableView::currentChanged(current, previous);
    if (m_frozen)
        m_frozen->viewport()->update();
    // A change that came from the dataset ends here; syncCurrentFromDataSet tells the model about
    // the rows itself.
    if (m_syncing || !current.isValid())
        return;
    moveDataSetTo(current.row());
    m_model->currentRowChanged(previous.row(), current.row());
} catch (...) {
    ErrorBoundary::ReportCurrentException();
}

QModelIndex TDBGridEh::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Ctrl+Home and Ctrl+End go to the first and last record in the focused column;
    // so do Home and End where whole rows are highlighted or there is one column.
    const bool byRecord = modifiers.testFlag(Qt::ControlModifier)
                          || m_optionsEh.testFlag(TDBGridEhOptionEh::dghRowHighlight)
                          || m_options.testFlag(TDBGridEhOption::dgRowSelect) || m_model->columnCount() == 1;
    const int rows = m_model->rowCount();
    if (byRecord && rows > 0 && (cursorAction == MoveHome || cursorAction == MoveEnd)) {
        // SelectedIndex stands in for the column while no cell is current. With 200 rows, End in
        // column 3 leads to row 199, still in column 3.
        const int col = qBound(0, currentIndex().isValid() ? currentIndex().column() : SelectedIndex(),
                               m_model->columnCount() - 1);
        return m_model->index(cursorAction == MoveHome ? 0 : rows - 1, col);
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

// ---- columns

void TDBGridEh::columnChanged(TColumnEh *column, bool layout)
{
    // A column outside the list has no section to lay out, so its changes are ignored.
    const int index = m_columns.IndexOf(column);
    if (index < 0)
        return;
    if (layout)
        applyColumnLayout();
    m_model->columnChanged(index);
}

void TDBGridEh::columnsChanged()
{
    // Compared before the model hears of the change. If the count differs, the current cell is set
    // again from the dataset; a plain reordering leaves it to the view.
    const bool countChanged = m_model->columnCount() != m_columns.Count();
    m_model->columnsChanged();
    applyColumnLayout();
    if (countChanged)
        syncCurrentFromDataSet();
}

void TDBGridEh::applyColumnLayout()
{
    QHeaderView *header = horizontalHeader();
    const int n = qMin(m_columns.Count(), m_model->columnCount());
    // resizeSection makes the header emit sectionResized. Without this flag the slot would store
    // the sizes back into the columns, and SetWidth would call for another layout in the middle of
    // this one.
    m_syncing = true;
    for (int i = 0; i < n; ++i) {
        TColumnEh *column = m_columns.Items(i);
        setColumnHidden(i, !column->Visible());
        if (column->AutoFitColWidth()) {
            // The header works out this width from the contents; the column's stored Width is
            // neither applied nor overwritten, and serves again once fitting is switched off.
            header->setSectionResizeMode(i, QHeaderView::ResizeToContents);
        } else {
            header->setSectionResizeMode(
                i, m_options.testFlag(TDBGridEhOption::dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
            header->resizeSection(i, column->Width());
        }
    }
    m_syncing = false;
    updateFrozen();
}

void TDBGridEh::sectionResized(int section, int, int newSize)
{
    // What gets past this is a resize that did not come from applyColumnLayout, such as the user
    // dragging a section edge.
    if (m_syncing || section < 0 || section >= m_columns.Count())
        return;
    TColumnEh *column = m_columns.Items(section);
    // The size of a hidden or self-fitting section is not a width chosen for the column, so it is
    // not stored.
    if (isColumnHidden(section) || column->AutoFitColWidth())
        return;
    column->SetWidth(newSize);  // clamps to the column's limits and re-applies
    // SetWidth returns early when the clamped width is the one already stored, and then no layout
    // is applied. With a maximum of 200 already reached, a drag to 260 leaves Width at 200, and
    // this line brings the section back from 260.
    if (column->Width() != newSize)
        horizontalHeader()->resizeSection(section, column->Width());
    updateFrozen();
}

// ---- options and look

void TDBGridEh::SetOptions(TDBGridEhOptions options)
{
    m_options = options;
    horizontalHeader()->setVisible(options.testFlag(TDBGridEhOption::dgTitles));
    verticalHeader()->setVisible(options.testFlag(TDBGridEhOption::dgIndicator));
    setTabKeyNavigation(options.testFlag(TDBGridEhOption::dgTabs));
    // The resize option decides whether sections can be dragged, and showing or hiding the titles
    // moves the top of the frozen view; both are settled here.
    applyColumnLayout();
    viewport()->update();
}

void TDBGridEh::SetOptionsEh(TDBGridEhOptionsEh options)
{
    m_optionsEh = options;
    viewport()->update();
}

void TDBGridEh::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
}

void TDBGridEh::SetFlat(bool flat)
{
    m_flat = flat;
    setFrameShape(flat ? QFrame::Box : QFrame::StyledPanel);
    setFrameShadow(flat ? QFrame::Plain : QFrame::Sunken);
    setLineWidth(1);
}

void TDBGridEh::SetTitleButtons(bool on)
{
    m_titleButtons = on;
    horizontalHeader()->viewport()->update();
}

void TDBGridEh::SetDefaultDrawing(bool on)
{
    m_defaultDrawing = on;
    viewport()->update();
}

void TDBGridEh::SetFrozenCols(int count)
{
    m_frozenCols = qMax(count, 0);
    updateFrozen();
}

// Shift between grid cells and data columns: with the indicator shown it is cell column 0, and
// data column 0 is cell column 1. TitleOffset does the same for rows.
int TDBGridEh::IndicatorOffset() const
{
    return m_options.testFlag(TDBGridEhOption::dgIndicator) ? 1 : 0;
}

int TDBGridEh::TitleOffset() const
{
    return m_options.testFlag(TDBGridEhOption::dgTitles) ? 1 : 0;
}

void TDBGridEh::BeginUpdate()
{
    // Calls nest. The first one switches the viewport's updates off, and the EndUpdate that brings
    // the count back to 0 switches them on and repaints.
    if (m_updateCount++ == 0)
        viewport()->setUpdatesEnabled(false);
}

void TDBGridEh::EndUpdate()
{
    // An EndUpdate without its BeginUpdate is ignored, so the count cannot go negative and upset a
    // later pair.
    if (m_updateCount == 0)
        return;
    if (--m_updateCount == 0) {
        viewport()->setUpdatesEnabled(true);
        Invalidate();
    }
}

void TDBGridEh::Invalidate()
{
    // The cells, titles, indicator and frozen columns lie on separate widgets, and an update of
    // one does not repaint the others.
    viewport()->update();
    horizontalHeader()->viewport()->update();
    verticalHeader()->viewport()->update();
    if (m_frozen)
        m_frozen->viewport()->update();
}

void TDBGridEh::SetPopupMenu(TPopupMenu *menu)
{
    m_popupMenu = menu;
}

// ---- frozen columns

int TDBGridEh::frozenWidth() const
{
    // Counts hidden columns towards the frozen ones but not towards the width: three frozen
    // columns of 50, hidden and 70 give 120.
    int width = 0;
    for (int i = 0; i < qMin(m_frozenCols, m_model->columnCount()); ++i)
        if (!isColumnHidden(i))
            width += columnWidth(i);
    return width;
}

void TDBGridEh::updateFrozen()
{
    const int count = qMin(m_frozenCols, m_model->columnCount());
    // With nothing to freeze, or with every frozen column hidden, an existing view is hidden and
    // kept for later use.
    if (count <= 0 || frozenWidth() == 0) {
        if (m_frozen)
            m_frozen->hide();
        return;
    }
    // Created on first need, which is after the constructor has set the model and delegate that
    // the view takes over from the grid.
    if (!m_frozen)
        m_frozen = new FrozenView(this);
    const int columns = m_model->columnCount();
    for (int i = 0; i < columns; ++i) {
        // The shared model gives this view the same columns as the grid, so those past the frozen
        // ones have to be hidden here one by one.
        m_frozen->setColumnHidden(i, i >= count || isColumnHidden(i));
        if (i < count)
            m_frozen->setColumnWidth(i, columnWidth(i));
    }
    // Row heights must agree with the grid's, or the frozen cells would drift away from the rest
    // of their rows.
    m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    // Explicit visibility: before the grid is first shown nothing of it is visible.
    const bool titles = !horizontalHeader()->isHidden();
    m_frozen->horizontalHeader()->setVisible(titles);
    m_frozen->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    const QRect vp = viewport()->geometry();
    const int top = titles ? horizontalHeader()->geometry().top() : vp.top();
    // Reaches from the top of the titles to the bottom of the viewport. QRect's bottom is the last
    // pixel inside, hence the + 1: titles at 1 and a viewport from 25 with height 300 have bottom
    // 324, which gives a height of 324, 24 for the titles and 300 for the rows.
    m_frozen->setGeometry(vp.left(), top, frozenWidth(), vp.bottom() - top + 1);
    // A view created just now has missed the earlier scroll signals, so it is given the position
    // directly.
    m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
    m_frozen->show();
    m_frozen->raise();
}

void TDBGridEh::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    // Once laid out, place the frozen columns and bring the current record into view.
    QMetaObject::invokeMethod(this, [this] {
        // The call is queued with the grid as its context, so Qt drops it if the grid is destroyed
        // first.
        updateFrozen();
        if (currentIndex().isValid())
            scrollTo(currentIndex());
    }, Qt::QueuedConnection);
}

void TDBGridEh::fitRowHeight()
{
    // A font 16 pixels high gives rows of 20. In paintCell the row line takes 1 and the margins
    // take 2, which leaves 17 for the text.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

void TDBGridEh::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    // The kept check box pixmaps were drawn with the old style or colours and would go on showing
    // them.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        m_checkBoxes.clear();
    // Rows take the height of the font they show, also one the frame sets later.
    if (event->type() == QEvent::FontChange) {
        fitRowHeight();
        updateFrozen();
    }
}

void TDBGridEh::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    updateFrozen();
}

void TDBGridEh::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (m_frozen)
        m_frozen->viewport()->update();
}

int TDBGridEh::columnAtX(int viewportX) const
{
    // Inside the frozen area the column is found by adding up widths, since columnAt would name
    // the one scrolled beneath. With frozen widths of 50 and 70, x = 60 is past 50 but below 120
    // and gives the second column.
    const int frozen = frozenWidth();
    if (m_frozen && m_frozen->isVisible() && viewportX >= 0 && viewportX < frozen) {
        int left = 0;
        for (int i = 0; i < qMin(m_frozenCols, m_model->columnCount()); ++i) {
            if (isColumnHidden(i))
                continue;
            if (viewportX < left + columnWidth(i))
                return i;
            left += columnWidth(i);
        }
    }
    const int col = columnAt(viewportX);
    // A scrolled column passing beneath the frozen ones cannot be hit there.
    return col >= 0 && col < m_frozenCols && m_frozen && m_frozen->isVisible() ? -1 : col;
}

QModelIndex TDBGridEh::indexAt(const QPoint &point) const
{
    // QTableView's mouse handling asks this method which cell was hit, so a click on a frozen cell
    // picks the frozen column and not the one below it.
    const int row = rowAt(point.y());
    const int col = columnAtX(point.x());
    return row < 0 || col < 0 ? QModelIndex() : m_model->index(row, col);
}

// ---- coordinates

TGridCoord TDBGridEh::MouseCoord(int x, int y) const
{
    // Takes a point of the whole grid widget and counts the titles as row 0 and the indicator as
    // column 0 where they are shown. With both, data column 2 in data row 3 gives X 3 and Y 4. Row
    // and column are found separately, and if either is missing, as past the last row, the result
    // is an empty coordinate.
    const QPoint p(x, y);
    int cellCol = -1;
    int cellRow = -1;
    const QWidget *vp = viewport();
    const QPoint inViewport = vp->mapFrom(this, p);
    const QHeaderView *titles = horizontalHeader();
    const QHeaderView *indicator = verticalHeader();

    if (titles->isVisible() && titles->rect().contains(titles->mapFrom(this, p)))
        cellRow = 0;
    else if (inViewport.y() >= 0 && inViewport.y() < vp->height()) {
        const int row = rowAt(inViewport.y());
        if (row >= 0)
            cellRow = row + TitleOffset();
    }
    if (indicator->isVisible() && x < vp->geometry().left() && x >= indicator->geometry().left()) {
        cellCol = 0;
    } else if (inViewport.x() >= 0 && inViewport.x() < vp->width()) {
        const int col = columnAtX(inViewport.x());
        if (col >= 0)
            cellCol = col + IndicatorOffset();
    }
    if (cellCol < 0 || cellRow < 0)
        return {};
    return {cellCol, cellRow};
}

QRect TDBGridEh::CellRect(int col, int row) const
{
    // The reverse of MouseCoord, for data cells: a title or indicator cell comes out negative and
    // gets an empty rectangle.
    const int dataCol = col - IndicatorOffset();
    const int dataRow = row - TitleOffset();
    if (dataCol < 0 || dataCol >= m_model->columnCount() || dataRow < 0 || dataRow >= m_model->rowCount())
        return {};
    QRect r = visualRect(m_model->index(dataRow, dataCol));
    // A frozen column stays in place while the grid's own section of it may have scrolled away, so
    // the frozen view is asked.
    if (dataCol < m_frozenCols && m_frozen && m_frozen->isVisible())
        r = m_frozen->visualRect(m_model->index(dataRow, dataCol));
    if (!r.isValid() || !viewport()->rect().intersects(r))
        return {};
    return r.translated(viewport()->geometry().topLeft());
}

TColumnEh *TDBGridEh::ColumnAtCell(int cellCol) const
{
    const int i = cellCol - IndicatorOffset();
    return i >= 0 && i < m_columns.Count() ? m_columns.Items(i) : nullptr;
}

int TDBGridEh::SelectedIndex() const
{
    const int col = currentIndex().column();
    // With no current cell, as in an empty dataset, the last column given to SetSelectedIndex
    // counts as selected.
    return col >= 0 ? col : m_selectedIndex;
}

void TDBGridEh::SetSelectedIndex(int index)
{
    if (index < 0 || index >= m_columns.Count())
        return;
    m_selectedIndex = index;
    const int row = currentIndex().row();
    // NoUpdate moves the current cell and leaves the row selection as it is. The row is unchanged,
    // so the dataset normally stays on its record.
    if (row >= 0)
        selectionModel()->setCurrentIndex(m_model->index(row, index), QItemSelectionModel::NoUpdate);
}

TColumnEh *TDBGridEh::FocusedColumn() const
{
    const int i = SelectedIndex();
    return i >= 0 && i < m_columns.Count() ? m_columns.Items(i) : nullptr;
}

TField *TDBGridEh::SelectedField() const
{
    TColumnEh *column = FocusedColumn();
    return column ? column->Field() : nullptr;
}

// ---- painting

bool TDBGridEh::cursorFollowsPainting() const
{
    // Moving the dataset from row to row is needed only for handlers that read the current record.
    // With no such handler on the grid or on a column, the rows are painted without touching it.
    if (!OnGetCellParams && !OnDrawColumnCell) {
        bool any = false;
        for (TColumnEh *column : m_columns)
            any = any || bool(column->OnGetCellParams);
        if (!any)
            return false;
    }
    TDataSet *ds = DataSet();
    return ds && ds->Active() && !ds->IsEmpty();
}

// Runs paint with the dataset free to move. While m_painting is set, paintCell puts the dataset on
// the row of each cell, and onDataSetChanged and onDataSetScrolled ignore the moves.
void TDBGridEh::paintRows(const std::function<void()> &paint)
{
    if (m_painting || !cursorFollowsPainting()) {
        paint();
        return;
    }
    TDataSet *ds = DataSet();
    const int recNo = ds->RecNo();
    m_painting = true;
    ds->DisableControls();
    // A destructor does the restoring so that it also happens when paint throws.
    struct Restore {
        TDBGridEh *grid;
        TDataSet *ds;
        int recNo;
        ~Restore()
        {
            // A handler may have closed the dataset or left fewer records, so the old number is
            // checked again before going back to it.
            if (ds->Active() && ds->RecNo() != recNo && recNo >= 1 && recNo <= ds->RecordCount())
                ds->SetRecNo(recNo);
            ds->EnableControls();
            // Cleared after the record is back and the controls are enabled, so that signals from
            // those two steps are still taken as the painter's own.
            grid->m_painting = false;
            grid->m_paintingRow = -1;
        }
    } restore{this, ds, recNo};
    paint();
}

void TDBGridEh::paintEvent(QPaintEvent *event)
{
    paintRows([&] { QTableView::paintEvent(event); });
}

void TDBGridEh::paintCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
try {
    const int row = index.row();
    const int col = index.column();
    if (col < 0 || col >= m_columns.Count())
        return;
    TColumnEh *column = m_columns.Items(col);
    if (m_painting) {
        TDataSet *ds = DataSet();
        // The first painted cell of a row moves the dataset; the cells that follow in the same row
        // find it already there.
        if (ds->RecNo() != row + 1)
            ds->SetRecNo(row + 1);
    }
    m_paintingRow = row;

    const bool current = currentIndex().row() == row;
    const bool rowHighlight = m_optionsEh.testFlag(TDBGridEhOptionEh::dghRowHighlight)
                              || m_options.testFlag(TDBGridEhOption::dgRowSelect);
    const bool focusedCell = current && currentIndex().column() == col;
    // With row highlighting, all cells of the current row are selected, otherwise just the focused
    // one. Focus is asked of the grid, because the frozen view has a policy of taking none.
    TGridDrawState state;
    if (current && (rowHighlight || focusedCell))
        state |= TGridDrawStateFlag::gdSelected;
    if (focusedCell && hasFocus())
        state |= TGridDrawStateFlag::gdFocused;

    const QPalette &pal = option.palette;
    // Selection and highlight colours are separate matters: without row highlighting, a grid that
    // has lost the focus paints its selected cell plain unless one of the two options asks
    // otherwise, yet handlers still get gdSelected.
    const bool highlighted = state.testFlag(TGridDrawStateFlag::gdSelected)
                             && (hasFocus() || m_options.testFlag(TDBGridEhOption::dgAlwaysShowSelection)
                                 || m_optionsEh.testFlag(TDBGridEhOptionEh::dghHighlightFocus) || rowHighlight);
    TColCellParamsEh params;
    params.Background = highlighted ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
    params.Font = TFont(option.font, highlighted ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
    params.Alignment = column->Alignment();
    // The order decides who wins. The defaults come first, then the grid's handler changes font
    // and background, then GetColCellParams fills in text and check state and lets the column's
    // handler change any of it.
    if (OnGetCellParams)
        OnGetCellParams(this, column, params.Font, params.Background, state);
    column->GetColCellParams(row, false, params);

    // The cell's own area lies inside the lines drawn on its right and bottom
    // edges; the after-drawing event paints there and the lines stay.
    const bool colLines = m_options.testFlag(TDBGridEhOption::dgColLines);
    const bool rowLines = m_options.testFlag(TDBGridEhOption::dgRowLines);
    // With both kinds of line, a cell of 100 by 20 keeps 99 by 19 for its contents.
    const QRect rect = option.rect.adjusted(0, 0, colLines ? -1 : 0, rowLines ? -1 : 0);
    painter->save();
    painter->fillRect(option.rect, params.Background);
    const QRect inner = rect.adjusted(2, 1, -2, -1);
    // Default drawing is left out only if a handler is there to replace it; without one the
    // contents are drawn even when it is switched off.
    if (!m_defaultDrawing && OnDrawColumnCell) {
        // The after-drawing event paints the contents.
    } else if (column->Checkboxes()) {
        // At most 13 pixels, and less where the cell is smaller: an area of 99 by 19 gets a box of
        // 13, one of 99 by 9 a box of 9.
        const int side = qMin(13, qMin(rect.width(), rect.height()));
        QRect box(0, 0, side, side);
        box.moveCenter(rect.center());
        DrawCheckBox(painter, box, params.CheckboxState, true);
    } else {
        painter->setFont(params.Font);
        painter->setPen(params.Font.Color);
        const int flags = int(params.Alignment & Qt::AlignHorizontal_Mask)
                          | (column->WordWrap() ? int(Qt::AlignTop | Qt::TextWordWrap) : int(Qt::AlignVCenter | Qt::TextSingleLine));
        painter->drawText(inner, flags, params.Text);
    }
    painter->restore();

    if (OnDrawColumnCell) {
        painter->save();
        painter->setBrush(params.Background);
        painter->setFont(params.Font);
        painter->setPen(params.Font.Color);
        // The painter belongs to this paint call, so m_canvas points to it just while the handler
        // runs.
        m_canvas = painter;
        OnDrawColumnCell(this, rect, col, column, state);
        m_canvas = nullptr;
        painter->restore();
    }

    painter->save();
    painter->setPen(QPen(pal.color(QPalette::Mid)));
    if (colLines)
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    if (rowLines)
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    if (state.testFlag(TGridDrawStateFlag::gdFocused) && m_optionsEh.testFlag(TDBGridEhOptionEh::dghHighlightFocus)) {
        QStyleOptionFocusRect focus;
        focus.rect = rect;
        focus.state = QStyle::State_HasFocus;
        focus.backgroundColor = params.Background;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
    }
    painter->restore();
} catch (...) {
    // A handler that throws skips the reset above, and the pointer must not outlast the painter.
    m_canvas = nullptr;
    ErrorBoundary::ReportCurrentExceptionOnce(this);
}

void TDBGridEh::DrawCheckBox(QPainter *painter, const QRect &box, Qt::CheckState state, bool enabled) const
{
    // The style's drawing of a box, kept per size and state: a page of rows shows
    // the same few boxes over and over, and the style draws them slowly.
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Each input that changes the picture has its own bits: width 0 to 15, height 16 to 31, the
    // state (0 to 2) 32 and 33, enabled 34, flat 35 and the pixel ratio times 100 from 36 on, so a
    // ratio of 1.5 is stored as 150. Style and palette are not in the key; changeEvent empties the
    // store for them.
    const quint64 key = quint64(quint16(box.width())) | quint64(quint16(box.height())) << 16
                        | quint64(state) << 32 | quint64(enabled) << 34 | quint64(m_flat) << 35
                        | quint64(quint16(qRound(dpr * 100))) << 36;
    QPixmap pixmap = m_checkBoxes.value(key);
    if (pixmap.isNull()) {
        // Sized in device pixels to stay sharp: a box of 13 at a ratio of 2 is 26 pixels wide and
        // is still drawn over 13 logical ones.
        pixmap = QPixmap(box.size() * dpr);
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        QStyleOptionButton option;
        option.rect = QRect(QPoint(0, 0), box.size());
        option.palette = palette();
        option.state = enabled ? QStyle::State_Enabled : QStyle::State_None;
        option.state |= state == Qt::Checked     ? QStyle::State_On
                        : state == Qt::Unchecked ? QStyle::State_Off
                                                 : QStyle::State_NoChange;
        if (m_flat)
            option.features |= QStyleOptionButton::Flat;
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &p, this);
        p.end();
        m_checkBoxes.insert(key, pixmap);
    }
    painter->drawPixmap(box.topLeft(), pixmap);
}

// ---- input

void TDBGridEh::mousePressEvent(QMouseEvent *event)
try {
    // Comes first, so that the clicked row is current and the dataset moved to it before
    // OnMouseDown runs.
    pressCell(event);
    raiseMouseDown(event, mapFromViewport(event->position().toPoint()));
} catch (...) {
    ErrorBoundary::ReportCurrentException();
}

void TDBGridEh::pressCell(QMouseEvent *event)
{
    // Recorded before the view handles the press. That can move the dataset, and if the move makes
    // the rows reload, onDataSetChanged clears the cell and the release is no click; recorded
    // afterwards, it would outlive the reload.
    m_pressCell = MouseCoord(mapFromViewport(event->position().toPoint()));
    if (indexAt(event->position().toPoint()).isValid()) {
        QTableView::mousePressEvent(event);  // makes the clicked row current
    } else {
        // A press beside the cells takes the focus but leaves the current row and the selection
        // alone.
        event->accept();
        setFocus(Qt::MouseFocusReason);
    }
}

void TDBGridEh::mouseReleaseEvent(QMouseEvent *event)
try {
    QTableView::mouseReleaseEvent(event);
    const TGridCoord cell = MouseCoord(mapFromViewport(event->position().toPoint()));
    // A click needs press and release on the same cell. Two points off the cells compare equal as
    // well, which is why the bounds are tested too.
    if (event->button() == Qt::LeftButton && cell == m_pressCell && cell.X >= 0 && cell.Y >= TitleOffset()
        && OnCellClick)
        OnCellClick(ColumnAtCell(cell.X));
    m_pressCell = {};
} catch (...) {
    ErrorBoundary::ReportCurrentException();
}

void TDBGridEh::mouseMoveEvent(QMouseEvent *event)
try {
    if (event->buttons() == Qt::NoButton)
        event->accept();  // no hover selection
    else
        QTableView::mouseMoveEvent(event);
    const QPoint p = mapFromViewport(event->position().toPoint());
    m_lastMouse = mapToGlobal(p);
    if (OnMouseMove)
        OnMouseMove(this, ShiftStateOf(event->modifiers(), event->buttons()), p.x(), p.y());
} catch (...) {
    ErrorBoundary::ReportCurrentException();
}

void TDBGridEh::mouseDoubleClickEvent(QMouseEvent *event)
try {
    // Qt's widgets get a double click as press, release, double click, release:
    // this event stands for the second press. As a press it makes its row current
    // before the handler reads the current record (the second click may land on
    // the next row), and it is a click when released on its cell: two quick clicks
    // on a check box tick and untick it.
    QMouseEvent second(QEvent::MouseButtonPress, event->position(), event->scenePosition(), event->globalPosition(),
                       event->button(), event->buttons(), event->modifiers(), event->pointingDevice());
    second.setTimestamp(event->timestamp());
    // Repeats the press without raiseMouseDown, so a double click runs OnMouseDown for its first
    // press and OnDblClick for the second.
    pressCell(&second);
    m_lastMouse = mapToGlobal(mapFromViewport(event->position().toPoint()));
    event->accept();
    if (OnDblClick)
        OnDblClick(this);
} catch (...) {
    ErrorBoundary::ReportCurrentException();
}

QPoint TDBGridEh::mapFromViewport(const QPoint &viewportPoint) const
{
    return viewport()->mapTo(this, viewportPoint);
}

// The point is in the grid widget's coordinates, titles and indicator included, so a handler can
// give it to MouseCoord as it is.
void TDBGridEh::raiseMouseDown(QMouseEvent *event, const QPoint &gridPoint)
{
    m_lastMouse = mapToGlobal(gridPoint);
    if (OnMouseDown)
        OnMouseDown(this, event->button(), ShiftStateOf(event->modifiers(), event->buttons()), gridPoint.x(),
                    gridPoint.y());
}

bool TDBGridEh::eventFilter(QObject *watched, QEvent *event)
try {
    // Mouse events on the title row and the indicator column are the grid's as well.
    auto *header = watched == horizontalHeader()->viewport() ? horizontalHeader()
                   : watched == verticalHeader()->viewport() ? verticalHeader()
                                                             : nullptr;
    if (!header)
        return QTableView::eventFilter(watched, event);
    // Returning false lets the header go on with the event, for instance to resize a section or
    // report a click; true ends it here.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        const QPoint p = header->viewport()->mapTo(this, me->position().toPoint());
        m_pressCell = MouseCoord(p);
        // sectionClicked carries a section number but no position, so the point of the press is
        // kept for headerClicked.
        if (header == horizontalHeader())
            m_titlePress = p;
        else if (me->button() == Qt::LeftButton) {
            // The indicator makes its row current, as a click on a cell does.
            const int row = rowAt(header->viewport()->mapTo(viewport(), me->position().toPoint()).y());
            if (row >= 0 && m_model->columnCount() > 0) {
                setFocus(Qt::MouseFocusReason);
                // Moves the dataset through currentChanged and keeps the focused column, all
                // before OnMouseDown runs below.
                selectionModel()->setCurrentIndex(m_model->index(row, qMax(SelectedIndex(), 0)),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            }
            raiseMouseDown(me, p);
            return true;
        }
        raiseMouseDown(me, p);
        return false;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        const QPoint p = header->viewport()->mapTo(this, me->position().toPoint());
        m_lastMouse = mapToGlobal(p);
        if (OnMouseMove)
            OnMouseMove(this, ShiftStateOf(me->modifiers(), me->buttons()), p.x(), p.y());
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        const QPoint p = header->viewport()->mapTo(this, me->position().toPoint());
        const TGridCoord cell = MouseCoord(p);
        // The indicator belongs to no column, so the handler gets a null one and has to allow for
        // it.
        if (header == verticalHeader() && me->button() == Qt::LeftButton && cell == m_pressCell && OnCellClick)
            OnCellClick(nullptr);
        return false;
    }
    case QEvent::MouseButtonDblClick: {
        auto *me = static_cast<QMouseEvent *>(event);
        m_lastMouse = mapToGlobal(header->viewport()->mapTo(this, me->position().toPoint()));
        if (OnDblClick)
            OnDblClick(this);
        // Consumed even without a handler, so the header does nothing of its own on a double
        // click.
        return true;
    }
    default:
        return false;
    }
} catch (...) {
    ErrorBoundary::ReportCurrentException();
    return true;
}

void TDBGridEh::headerClicked(int)
try {
    // The section under the press, mapped by the grid (the frozen columns lie over
    // other sections of the header).
    TColumnEh *column = ColumnAtCell(MouseCoord(m_titlePress.x(), m_titlePress.y()).X);
    if (!column)
        return;
    // The button handler gets the cell column, not the column's index: with the indicator shown,
    // the column at index 2 is passed as 3. OnTitleClick follows in either case.
    if (m_titleButtons && OnTitleBtnClick)
        OnTitleBtnClick(this, column->Index() + IndicatorOffset(), column);
    if (OnTitleClick)
        OnTitleClick(column);
} catch (...) {
    ErrorBoundary::ReportCurrentException();
}

void TDBGridEh::keyPressEvent(QKeyEvent *event)
try {
    // The popup menu's shortcuts come before OnKeyDown and before the view's own keys, and a key
    // the menu takes goes no further.
    if (m_popupMenu && m_popupMenu->IsShortCut(*event))
        return;
    int key = event->key();
    if (OnKeyDown) {
        OnKeyDown(this, key, ShiftStateOf(event->modifiers()));
        // A handler swallows the key by setting it to 0. Another value has no effect, since the
        // view is given the original event.
        if (key == 0) {
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
} catch (...) {
    ErrorBoundary::ReportCurrentException();
}

void TDBGridEh::contextMenuEvent(QContextMenuEvent *event)
try {
    if (!m_popupMenu) {
        QTableView::contextMenuEvent(event);
        return;
    }
    m_popupMenu->Popup(event->globalPos(), this);
    event->accept();
} catch (...) {
    ErrorBoundary::ReportCurrentException();
}
