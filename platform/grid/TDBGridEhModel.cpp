/*
 * Answers the view's questions about cells, titles and the indicator column by asking the grid's
 * columns and dataset at the moment of the call. Only the row and column counts are cached. Bounds
 * checks and change signals rest on these counts, so when either changes, reload() must take both
 * anew inside a model reset.
 */
#include "platform/grid/TDBGridEhModel.h"

#include "platform/data/DataSet.h"
#include "platform/grid/TDBGridEh.h"

TDBGridEhModel::TDBGridEhModel(TDBGridEh *grid) : QAbstractTableModel(grid), m_grid(grid) {}

int TDBGridEhModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TDBGridEhModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant TDBGridEhModel::data(const QModelIndex &index, int role) const
{
    // Compares the index with the cached counts, so the row and column used below lie within them.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    TColumnEh *column = m_grid->Columns()->Items(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return column->Checkboxes() ? QVariant() : QVariant(column->DisplayTextAt(index.row()));
    case Qt::CheckStateRole:
        return column->Checkboxes() ? QVariant(int(column->CheckStateAt(index.row()))) : QVariant();
    case Qt::TextAlignmentRole:
        return int(column->Alignment() | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        // The grid's hint shows over every cell, as it does over the rest of it.
        return m_grid->toolTip().isEmpty() ? QVariant() : QVariant(m_grid->toolTip());
    default:
        return {};
    }
}

QVariant TDBGridEhModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // The indicator column marks the current record.
        if (role != Qt::DisplayRole || section < 0 || section >= m_rows)
            return {};
        TDataSet *ds = m_grid->DataSet();
        // Sections count from 0 and record numbers from 1: record 3 is marked in section 2.
        return ds && ds->Active() && ds->RecNo() == section + 1 ? QStringLiteral("\u25B6") : QString();
    }
    if (section < 0 || section >= m_columns)
        return {};
    TColumnEh *column = m_grid->Columns()->Items(section);
    switch (role) {
    case Qt::DisplayRole:
        return column->Title.Caption().isEmpty() ? column->FieldName() : column->Title.Caption();
    case Qt::TextAlignmentRole:
        return int(column->Title.Alignment() | Qt::AlignVCenter);
    default:
        return {};
    }
}

Qt::ItemFlags TDBGridEhModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without Qt::ItemIsEditable the view opens no editor on a cell.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void TDBGridEhModel::reload()
{
    beginResetModel();
    TDataSet *ds = m_grid->DataSet();
    // With no open dataset the rows drop to 0 but the columns stay, so titles can still be
    // answered.
    m_rows = ds && ds->Active() ? ds->RecordCount() : 0;
    m_columns = m_grid->Columns()->Count();
    endResetModel();
}

void TDBGridEhModel::columnsChanged()
{
    // dataChanged cannot announce a different number of columns; that takes a reset.
    if (m_columns != m_grid->Columns()->Count()) {
        reload();
        return;
    }
    if (m_columns == 0)
        return;
    emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
    // The row test above keeps an empty grid from asking for row -1.
    if (m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1));
}

void TDBGridEhModel::columnChanged(int column)
{
    if (column < 0 || column >= m_columns)
        return;
    emit headerDataChanged(Qt::Horizontal, column, column);
    if (m_rows > 0)
        emit dataChanged(index(0, column), index(m_rows - 1, column));
}

void TDBGridEhModel::currentRowChanged(int oldRow, int newRow)
{
    // The old row loses the mark and the new one gains it; a row outside the count, such as -1, is
    // skipped.
    for (int row : {oldRow, newRow})
        if (row >= 0 && row < m_rows)
            emit headerDataChanged(Qt::Vertical, row, row);
}
