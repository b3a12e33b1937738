#pragma once

#include "platform_grid_export.h"

#include <QAbstractTableModel>

class TDBGridEh;

// The grid's model: one row per visible record of the grid's dataset, one column
// per grid column. Values are read by position from the dataset when asked, never
// copied. Display text follows the column's key and pick lists; check-box columns
// answer Qt::CheckStateRole; every cell's tool tip is the grid's. The vertical
// header marks the current record.
class PLATFORM_GRID_EXPORT TDBGridEhModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDBGridEhModel(TDBGridEh *grid);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The dataset's rows or fields changed: everything is read again.
    void reload();
    // Only titles, lists or visibility changed.
    void columnsChanged();
    void columnChanged(int column);
    void currentRowChanged(int oldRow, int newRow);

private:
    TDBGridEh *m_grid;
    int m_rows = 0;
    int m_columns = 0;
};
