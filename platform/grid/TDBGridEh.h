#pragma once

#include "platform/data/DataSource.h"
#include "platform/grid/TColumnEh.h"
#include "platform/grid/TDBGridColumnsEh.h"
#include "platform/ui/TPopupMenu.h"
#include "platform/ui/TShiftState.h"
#include "platform_grid_export.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QTableView>
#include <functional>

class QPainter;
class TDataSet;
class TField;
class TDBGridEhModel;

enum class TDBGridEhOption {
    dgEditing = 0x0001,
    dgTitles = 0x0002,
    dgIndicator = 0x0004,
    dgColumnResize = 0x0008,
    dgColLines = 0x0010,
    dgRowLines = 0x0020,
    dgTabs = 0x0040,
    dgRowSelect = 0x0080,
    dgAlwaysShowSelection = 0x0100,
    dgConfirmDelete = 0x0200,
    dgCancelOnExit = 0x0400,
    dgMultiSelect = 0x0800
};
Q_DECLARE_FLAGS(TDBGridEhOptions, TDBGridEhOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDBGridEhOptions)

enum class TDBGridEhOptionEh {
    dghFixed3D = 0x01,
    dghHighlightFocus = 0x02,
    dghClearSelection = 0x04,
    dghRowHighlight = 0x08
};
Q_DECLARE_FLAGS(TDBGridEhOptionsEh, TDBGridEhOptionEh)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDBGridEhOptionsEh)

enum class TGridDrawStateFlag { gdSelected = 0x1, gdFocused = 0x2, gdFixed = 0x4 };
Q_DECLARE_FLAGS(TGridDrawState, TGridDrawStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridDrawState)

// A cell of the grid: X the cell column, Y the cell row; -1, -1 when not over a cell.
struct TGridCoord {
    int X = -1;
    int Y = -1;
    bool operator==(const TGridCoord &) const = default;
};

// A read-only data grid bound to a dataset through a data source, on QTableView.
//
// Cell coordinates: row 0 is the title row while titles show; data rows follow,
// so with titles the cell row of a record is its record number (without titles,
// record number - 1). Cell column 0 is the indicator column while it shows; the
// grid's columns follow in Index order, hidden ones included (a hidden column
// keeps its cell column but has no width). The title row is the view's horizontal
// header, the indicator column its vertical header.
//
// Events run with the dataset standing on the row concerned: the painted row for
// OnGetCellParams, OnDrawColumnCell and the columns' OnGetCellParams; the clicked
// row (already made current) for the mouse events. While painting, the dataset's
// controls are disabled and the cursor returns to the current record afterwards.
// The model reads the visible rows by position (TDataSet::valueAt) and copies
// nothing, so any number of rows scrolls smoothly.
class PLATFORM_GRID_EXPORT TDBGridEh : public QTableView {
    Q_OBJECT
    Q_PROPERTY(TDataSource *DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)
    Q_PROPERTY(bool TitleButtons READ TitleButtons WRITE SetTitleButtons)
    Q_PROPERTY(bool DefaultDrawing READ DefaultDrawing WRITE SetDefaultDrawing)
    Q_PROPERTY(int FrozenCols READ FrozenCols WRITE SetFrozenCols)
    Q_PROPERTY(int Options READ optionsValue WRITE setOptionsValue)
    Q_PROPERTY(int OptionsEh READ optionsEhValue WRITE setOptionsEhValue)
public:
    explicit TDBGridEh(QWidget *owner = nullptr);
    ~TDBGridEh() override;

    TDataSource *DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSource *source);  // not owned
    TDataSet *DataSet() const;                // the source's dataset or nullptr
    bool DataSetActive() const;               // exists and is open

    TDBGridColumnsEh *Columns() { return &m_columns; }
    const TDBGridColumnsEh *Columns() const { return &m_columns; }
    // The field shown in column index, nullptr when none.
    TField *Fields(int columnIndex) const;

    TDBGridEhOptions Options() const { return m_options; }
    void SetOptions(TDBGridEhOptions options);
    TDBGridEhOptionsEh OptionsEh() const { return m_optionsEh; }
    void SetOptionsEh(TDBGridEhOptionsEh options);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    // Flat 2-D look (no 3-D border) when true.
    bool Flat() const { return m_flat; }
    void SetFlat(bool flat);
    // Titles look and act like buttons and a click raises OnTitleBtnClick.
    bool TitleButtons() const { return m_titleButtons; }
    void SetTitleButtons(bool on);
    // Off: while OnDrawColumnCell is assigned, the grid paints only the cells'
    // background, lines and focus frame and leaves their contents to the event.
    bool DefaultDrawing() const { return m_defaultDrawing; }
    void SetDefaultDrawing(bool on);
    // Columns 0..FrozenCols-1 do not scroll horizontally.
    int FrozenCols() const { return m_frozenCols; }
    void SetFrozenCols(int count);

    // Cell column of the first grid column (1 with the indicator), cell row of the
    // first record (1 with titles).
    int IndicatorOffset() const;
    int TitleOffset() const;
    // The cell under a point in the grid's own coordinates (as its mouse events
    // give them); -1, -1 when not over a cell (e.g. below the last row).
    TGridCoord MouseCoord(int x, int y) const;
    TGridCoord MouseCoord(const QPoint &p) const { return MouseCoord(p.x(), p.y()); }
    // The cell's rectangle in the grid's coordinates; empty when not shown.
    QRect CellRect(int col, int row) const;
    // Grid column at a cell column, nullptr for the indicator or outside.
    TColumnEh *ColumnAtCell(int cellCol) const;

    // The focused column (Index), its column and its field.
    int SelectedIndex() const;
    void SetSelectedIndex(int index);
    TColumnEh *FocusedColumn() const;
    TField *SelectedField() const;  // nullptr when the focused column shows no field

    // Record number of the row being painted, -1 outside painting.
    int PaintingRecNo() const { return m_paintingRow < 0 ? -1 : m_paintingRow + 1; }
    // The painter of the cell being painted (brush = background, font = cell font);
    // nullptr outside painting.
    QPainter *Canvas() const { return m_canvas; }

    // Paints a check box in box (in the grid's flat or 3-D style), e.g. on Canvas().
    void DrawCheckBox(QPainter *painter, const QRect &box, Qt::CheckState state, bool enabled) const;

    TPopupMenu *PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(TPopupMenu *menu);  // not owned

    // Suspends painting until the matching EndUpdate (nests).
    void BeginUpdate();
    void EndUpdate();
    // Repaints everything (after outside state that the painting reads changed).
    void Invalidate();

    std::function<void(TDBGridEh *sender, TColumnEh *column, TFont &font, QColor &background,
                       TGridDrawState state)> OnGetCellParams;
    // After the grid's own drawing of a data cell; paint on Canvas() within rect,
    // the cell inside its lines (the lines and the focus frame come after).
    std::function<void(TDBGridEh *sender, const QRect &rect, int dataCol, TColumnEh *column,
                       TGridDrawState state)> OnDrawColumnCell;
    // A click on a data cell (column nullptr for the indicator).
    std::function<void(TColumnEh *column)> OnCellClick;
    std::function<void(TColumnEh *column)> OnTitleClick;
    // A click on a title while TitleButtons is on; acol is the cell column.
    std::function<void(TDBGridEh *sender, int acol, TColumnEh *column)> OnTitleBtnClick;
    std::function<void(TDBGridEh *sender)> OnDblClick;
    // Key is a Qt key code (letters and digits equal the virtual-key codes); setting
    // it to 0 consumes the key.
    std::function<void(TDBGridEh *sender, int &key, TShiftState shift)> OnKeyDown;
    std::function<void(TDBGridEh *sender, TShiftState shift, int x, int y)> OnMouseMove;
    // After the grid made the clicked row current.
    std::function<void(TDBGridEh *sender, Qt::MouseButton button, TShiftState shift, int x, int y)> OnMouseDown;

    TDBGridEhModel *gridModel() const { return m_model; }

    // Screen position of the mouse at the grid's latest mouse event (the position a
    // double click happened at, while its handler runs).
    QPoint CursorPos() const { return m_lastMouse; }

    // QTableView: the frozen columns take their place before the scrolled ones.
    QModelIndex indexAt(const QPoint &point) const override;

protected:
    // The overrides that run handlers catch what those raise and report it
    // (platform/ui/ErrorBoundary.h), so no error unwinds through Qt's frames;
    // painting reports each error once.
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class CellDelegate;
    class FrozenView;
    friend class TColumnEh;
    friend class TDBGridColumnsEh;

    int optionsValue() const { return int(m_options); }
    void setOptionsValue(int v) { SetOptions(TDBGridEhOptions(v)); }
    int optionsEhValue() const { return int(m_optionsEh); }
    void setOptionsEhValue(int v) { SetOptionsEh(TDBGridEhOptionsEh(v)); }

    void columnChanged(TColumnEh *column, bool layout);
    void columnsChanged();
    void applyColumnLayout();
    void onDataSetChanged();
    void onDataSetScrolled();
    void syncCurrentFromDataSet();
    void moveDataSetTo(int row);
    void headerClicked(int section);
    void sectionResized(int section, int oldSize, int newSize);
    void updateFrozen();
    void fitRowHeight();
    int frozenWidth() const;
    int columnAtX(int viewportX) const;
    bool cursorFollowsPainting() const;
    void paintRows(const std::function<void()> &paint);
    void paintCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);
    QPoint mapFromViewport(const QPoint &viewportPoint) const;
    void raiseMouseDown(QMouseEvent *event, const QPoint &gridPoint);
    // The press's cell for the click test, the row current and the focus taken.
    void pressCell(QMouseEvent *event);

    TDBGridColumnsEh m_columns;
    TDBGridEhModel *m_model;
    CellDelegate *m_delegate;
    FrozenView *m_frozen = nullptr;
    QPointer<TDataSource> m_dataSource;
    QPointer<TPopupMenu> m_popupMenu;
    TDBGridEhOptions m_options;
    TDBGridEhOptionsEh m_optionsEh;
    bool m_readOnly = false;
    bool m_flat = false;
    bool m_titleButtons = false;
    bool m_defaultDrawing = true;
    int m_frozenCols = 0;
    int m_updateCount = 0;
    int m_paintingRow = -1;
    int m_selectedIndex = 0;
    QPainter *m_canvas = nullptr;
    bool m_painting = false;
    bool m_syncing = false;
    TGridCoord m_pressCell;
    QPoint m_titlePress;
    QPoint m_lastMouse;
    mutable QHash<quint64, QPixmap> m_checkBoxes;  // drawn check boxes by size, state and look
};
