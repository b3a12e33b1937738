#pragma once

// The cells of one sheet, kept row by row and column by column in blocks of
// plain records (no heap node per cell), their texts in slots of their own.
// Files and the export go row by row, so a cell after the last is appended;
// a cell elsewhere is inserted into its block, which splits when full, so a
// sheet filled in any order still costs a short move per cell.
// Internal to platform/workbook.

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

struct Cell {
    enum class Kind : std::uint8_t { Blank, Number, Text, Boolean, Error };
    Kind kind = Kind::Blank;
    double number = 0;  // the number, or 0/1 for a Boolean
    QString text;       // the text, or the error text ("#N/A")
    int xf = 0;         // index into BookData::xfs
};

class CellStore {
public:
    // One cell as stored: 24 bytes.
    struct Stored {
        std::uint64_t key;  // row << 32 | column, both from 1
        union {
            double number;       // Number; 0/1 for a Boolean
            std::uint32_t text;  // Text, Error: its slot
        };
        int xf;  // index into BookData::xfs
        Cell::Kind kind;
        int row() const { return int(key >> 32); }
        int column() const { return int(key & 0xffffffffu); }
    };

    static std::uint64_t key(int row, int column) { return std::uint64_t(row) << 32 | std::uint32_t(column); }

    bool empty() const { return m_count == 0; }
    std::size_t size() const { return m_count; }
    // Rows of the first and last cells; the store must not be empty.
    int firstRow() const { return m_blocks.front().front().row(); }
    int lastRow() const { return m_blocks.back().back().row(); }
    // The leftmost and rightmost columns holding a cell; the store must not be empty.
    std::pair<int, int> columnSpan() const;

    const Stored *find(int row, int column) const;
    // The first cell after (row, column) in row order, or nullptr.
    const Stored *after(int row, int column) const;
    // The cell as a value.
    Cell cell(const Stored &s) const;
    const QString &text(const Stored &s) const { return m_texts[s.text]; }

    // Stores c at (row, column), replacing a cell there; whether it is new.
    bool put(int row, int column, Cell c);
    // The format of the cell at (row, column), to change in place; a blank
    // cell of format whenNew is made when there is none.
    int &xf(int row, int column, int whenNew);
    void erase(int row, int column);
    // Removes the cells of rows top..bottom in columns left..right.
    void eraseRect(int top, int left, int bottom, int right);

    // Every cell in row order: f(const Stored &).
    template <class F> void forEach(F f) const
    {
        for (const auto &block : m_blocks)
            for (const Stored &s : block)
                f(s);
    }
    // Every cell's format, in row order: f(int row, int column, int xf) gives the new one.
    template <class F> void updateXfs(F f)
    {
        for (auto &block : m_blocks)
            for (Stored &s : block)
                s.xf = f(s.row(), s.column(), s.xf);
    }

private:
    using Block = std::vector<Stored>;
    // the block that holds key or would receive it
    std::size_t blockFor(std::uint64_t k) const;
    Stored *findMutable(std::uint64_t k);
    void assign(Stored &s, Cell &&c);
    void release(const Stored &s);
    void insert(std::size_t block, Block::iterator at, const Stored &s);

    std::vector<Block> m_blocks;  // none empty; each in key order, one after another
    std::size_t m_count = 0;
    std::vector<QString> m_texts;
    std::vector<std::uint32_t> m_freeTexts;  // slots given back, for reuse
};
