/*
 * Keeps a sheet's cells as small records sorted by key, row by row, in a list of blocks. Lookups
 * search for the block by its last key and then within the block. Texts and error texts live in
 * m_texts, where the record holds only an index; assign takes a slot and release returns it for
 * reuse. No block may stay empty, since the searches read front() and back() without checking, and
 * m_count has to follow each insertion and removal.
 */
#include "platform/workbook/CellStore.h"

#include <algorithm>

namespace {

// Cells per block: an insertion moves at most this many 24-byte records, and
// blocks stay few enough to find by binary search.
constexpr std::size_t maxBlock = 2048;

bool isText(Cell::Kind k) { return k == Cell::Kind::Text || k == Cell::Kind::Error; }

// The first cell of a block at or after key k.
template <class Block> auto keyBound(Block &b, std::uint64_t k)
{
    return std::lower_bound(b.begin(), b.end(), k, [](const CellStore::Stored &s, std::uint64_t v) { return s.key < v; });
}

}  // namespace

std::pair<int, int> CellStore::columnSpan() const
{
    // Needs at least one cell. Cells are sorted by row first, so each one has to be visited.
    int left = m_blocks.front().front().column(), right = left;
    forEach([&](const Stored &s) {
        left = std::min(left, s.column());
        right = std::max(right, s.column());
    });
    return {left, right};
}

// Finds the first block whose last key is not below k: with blocks ending at keys 10 and 20, key
// 15 gives the second. A key past the end gives the last block. There must be at least one block,
// or size() - 1 would wrap around.
std::size_t CellStore::blockFor(std::uint64_t k) const
{
    const auto it = std::partition_point(m_blocks.begin(), m_blocks.end(), [k](const Block &b) { return b.back().key < k; });
    return it == m_blocks.end() ? m_blocks.size() - 1 : std::size_t(it - m_blocks.begin());
}

CellStore::Stored *CellStore::findMutable(std::uint64_t k)
{
    if (m_blocks.empty() || k > m_blocks.back().back().key)
        return nullptr;
    Block &b = m_blocks[blockFor(k)];
    const auto it = keyBound(b, k);
    return it != b.end() && it->key == k ? &*it : nullptr;
}

const CellStore::Stored *CellStore::find(int row, int column) const
{
    return const_cast<CellStore *>(this)->findMutable(key(row, column));
}

const CellStore::Stored *CellStore::after(int row, int column) const
{
    const std::uint64_t k = key(row, column);
    // Blocks ending at or before k are skipped, so the one found has a greater key and upper_bound
    // cannot return its end.
    const auto b = std::partition_point(m_blocks.begin(), m_blocks.end(), [k](const Block &x) { return x.back().key <= k; });
    if (b == m_blocks.end())
        return nullptr;
    return &*std::upper_bound(b->begin(), b->end(), k, [](std::uint64_t v, const Stored &s) { return v < s.key; });
}

Cell CellStore::cell(const Stored &s) const
{
    Cell c;
    c.kind = s.kind;
    c.xf = s.xf;
    if (isText(s.kind))
        c.text = m_texts[s.text];
    else
        c.number = s.number;
    return c;
}

// Leaves the key alone and does not free a text the record held before; the caller releases that
// first.
void CellStore::assign(Stored &s, Cell &&c)
{
    s.kind = c.kind;
    s.xf = c.xf;
    if (!isText(c.kind)) {
        s.number = c.number;
        return;
    }
    if (m_freeTexts.empty()) {
        s.text = std::uint32_t(m_texts.size());
        m_texts.push_back(std::move(c.text));
    } else {
        s.text = m_freeTexts.back();
        m_freeTexts.pop_back();
        m_texts[s.text] = std::move(c.text);
    }
}

void CellStore::release(const Stored &s)
{
    if (!isText(s.kind))
        return;
    // Drops the string but keeps the slot, as the indices in other records must not shift.
    // Releasing a record twice would give one slot to two cells.
    m_texts[s.text] = QString();
    m_freeTexts.push_back(s.text);
}

void CellStore::insert(std::size_t block, Block::iterator at, const Stored &s)
{
    Block &b = m_blocks[block];
    b.insert(at, s);
    ++m_count;
    if (b.size() > maxBlock) {
        // A block of 2049 records is split into 1024 and 1025. Inserting into m_blocks may
        // invalidate b, so that comes last.
        Block upper(b.begin() + qsizetype(b.size() / 2), b.end());
        b.resize(b.size() / 2);
        m_blocks.insert(m_blocks.begin() + qsizetype(block) + 1, std::move(upper));
    }
}

bool CellStore::put(int row, int column, Cell c)
{
    Stored s{};
    s.key = key(row, column);
    if (m_blocks.empty() || s.key > m_blocks.back().back().key) {
        // the usual case, row by row: appended
        if (m_blocks.empty() || m_blocks.back().size() >= maxBlock) {
            m_blocks.emplace_back();
            if (m_blocks.size() > 1)
                m_blocks.back().reserve(maxBlock);
        }
        assign(s, std::move(c));
        m_blocks.back().push_back(s);
        ++m_count;
        return true;
    }
    const std::size_t bi = blockFor(s.key);
    Block &b = m_blocks[bi];
    const auto it = keyBound(b, s.key);
    if (it != b.end() && it->key == s.key) {
        // Released first so that a new text can take over the slot just freed.
        release(*it);
        assign(*it, std::move(c));
        return false;
    }
    assign(s, std::move(c));
    insert(bi, it, s);
    return true;
}

// The reference points into a block and holds only until cells are next inserted or erased.
int &CellStore::xf(int row, int column, int whenNew)
{
    if (Stored *s = findMutable(key(row, column)))
        return s->xf;
    Cell c;
    c.xf = whenNew;
    put(row, column, std::move(c));
    // Looked up again because put may have moved records or split the block.
    return findMutable(key(row, column))->xf;
}

void CellStore::erase(int row, int column)
{
    const std::uint64_t k = key(row, column);
    if (m_blocks.empty())
        return;
    const std::size_t bi = blockFor(k);
    Block &b = m_blocks[bi];
    const auto it = keyBound(b, k);
    // Also covers a key beyond the last cell, where blockFor gives the last block and the search
    // ends at its end.
    if (it == b.end() || it->key != k)
        return;
    release(*it);
    b.erase(it);
    --m_count;
    if (b.empty())
        m_blocks.erase(m_blocks.begin() + qsizetype(bi));
}

void CellStore::eraseRect(int top, int left, int bottom, int right)
{
    if (m_blocks.empty())
        return;
    // Starts at the first block that can reach row top and stops at one beginning below bottom.
    // When a block is removed, bi already points to the next.
    for (std::size_t bi = blockFor(key(top, 0)); bi < m_blocks.size() && m_blocks[bi].front().row() <= bottom;) {
        Block &b = m_blocks[bi];
        const auto end = std::remove_if(b.begin(), b.end(), [&](const Stored &s) {
            const bool inside = s.row() >= top && s.row() <= bottom && s.column() >= left && s.column() <= right;
            if (inside)
                release(s);
            return inside;
        });
        m_count -= std::size_t(b.end() - end);
        b.erase(end, b.end());
        if (b.empty())
            m_blocks.erase(m_blocks.begin() + qsizetype(bi));
        else
            ++bi;
    }
}
