#pragma once

// Mouse gestures on the cells of a grid with titles, as a user makes them: row 0
// is the title row, whose clicks go to the header; the data cells' go to the
// viewport.

#include "platform/grid/TDBGridEh.h"

#include <QHeaderView>
#include <QTest>

namespace GridGestures {

// In the viewport's coordinates, where the mouse events of data cells go.
inline QPoint CellCentre(TDBGridEh *grid, int col, int row)
{
    return grid->viewport()->mapFrom(grid, grid->CellRect(col, row).center());
}

// The widget a gesture on cell (col, row) goes to, and where in it.
struct CellTarget {
    QWidget *widget;
    QPoint at;
};

inline CellTarget TargetOf(TDBGridEh *grid, int col, int row)
{
    if (row == 0) {
        QHeaderView *header = grid->horizontalHeader();
        const int section = col - grid->IndicatorOffset();
        return {header->viewport(), QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                                           header->height() / 2)};
    }
    return {grid->viewport(), CellCentre(grid, col, row)};
}

inline void Click(TDBGridEh *grid, int col, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                  Qt::MouseButton button = Qt::LeftButton)
{
    const CellTarget target = TargetOf(grid, col, row);
    QTest::mouseClick(target.widget, button, modifiers, target.at);
}

inline void DoubleClick(TDBGridEh *grid, int col, int row)
{
    const CellTarget target = TargetOf(grid, col, row);
    QTest::mouseMove(target.widget, target.at);
    QTest::mouseDClick(target.widget, Qt::LeftButton, Qt::NoModifier, target.at);
}

}  // namespace GridGestures
