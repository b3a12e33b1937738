/*
 * Keeps the grid's columns in order and calls the grid's columnsChanged after a change, so that
 * the model and the layout follow the list.
 */
#include "platform/grid/TDBGridColumnsEh.h"

#include "platform/grid/TColumnEh.h"
#include "platform/grid/TDBGridEh.h"

int TDBGridColumnsEh::IndexOf(const TColumnEh *column) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.at(i) == column)
            return i;
    return -1;
}

TColumnEh *TDBGridColumnsEh::Add()
{
    auto *column = new TColumnEh(m_grid);
    m_items.append(column);
    m_grid->columnsChanged();
    return column;
}

void TDBGridColumnsEh::Delete(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    // Taken out of the list before the grid is told and freed after, so columnsChanged does not
    // walk over a deleted column.
    TColumnEh *column = m_items.takeAt(index);
    m_grid->columnsChanged();
    delete column;
}

void TDBGridColumnsEh::Remove(TColumnEh *column)
{
    Delete(IndexOf(column));
}

void TDBGridColumnsEh::Clear()
{
    // Freed through a copy, as the list is emptied before the grid is told.
    const QList<TColumnEh *> items = m_items;
    m_items.clear();
    m_grid->columnsChanged();
    qDeleteAll(items);
}

void TDBGridColumnsEh::Move(int from, int to)
{
    if (from < 0 || from >= m_items.size() || to < 0 || to >= m_items.size() || from == to)
        return;
    m_items.move(from, to);
    m_grid->columnsChanged();
}
