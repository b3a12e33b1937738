#pragma once

#include "platform_grid_export.h"

#include <QList>

class TColumnEh;
class TDBGridEh;

// The ordered columns of a grid; the grid owns them.
class PLATFORM_GRID_EXPORT TDBGridColumnsEh {
public:
    explicit TDBGridColumnsEh(TDBGridEh *grid) : m_grid(grid) {}
    TDBGridColumnsEh(const TDBGridColumnsEh &) = delete;
    TDBGridColumnsEh &operator=(const TDBGridColumnsEh &) = delete;

    int Count() const { return int(m_items.size()); }
    TColumnEh *Items(int index) const { return m_items.at(index); }
    TColumnEh *operator[](int index) const { return m_items.at(index); }
    int IndexOf(const TColumnEh *column) const;

    TColumnEh *Add();             // appended, owned by the grid
    void Delete(int index);       // frees the column
    void Remove(TColumnEh *column);  // frees the column; nothing when not here
    void Clear();
    void Move(int from, int to);

    QList<TColumnEh *>::const_iterator begin() const { return m_items.cbegin(); }
    QList<TColumnEh *>::const_iterator end() const { return m_items.cend(); }

private:
    TDBGridEh *m_grid;
    QList<TColumnEh *> m_items;
};
