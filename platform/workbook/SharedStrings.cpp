/*
 * Gives each new text a position and counts the cells that use it, through a hash index that holds
 * positions into the vector of texts instead of the texts themselves. The constructor indexes the
 * texts it is given. After that, add() finds a text or appends it, and addCells() does so for a
 * sheet's text cells, keeping their positions in cell order.
 */
#include "platform/workbook/SharedStrings.h"

#include <QHash>

SharedStrings::SharedStrings(std::vector<QString> original, quint32 uses)
    : m_strings(std::move(original)), m_originalCount(m_strings.size()), m_uses(uses)
{
    growTo(m_strings.size());
    // a text the file holds twice is found at its first place
    for (size_t i = 0; i < m_strings.size(); ++i) {
        const quint32 h = hashOf(m_strings[i]);
        Slot &slot = slotOf(m_strings[i], h);
        if (slot.position == 0)
            slot = {h, quint32(i + 1)};
    }
}

quint32 SharedStrings::hashOf(const QString &s)
{
    const size_t h = qHash(s);
    return quint32(h ^ (quint64(h) >> 32));
}

SharedStrings::Slot &SharedStrings::slotOf(const QString &s, quint32 hash)
{
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot &slot = m_slots[i];
        if (slot.position == 0 || (slot.hash == hash && m_strings[slot.position - 1] == s))
            return slot;
    }
}

void SharedStrings::growTo(size_t texts)
{
    // 1024 slots serve up to 512 texts and the 513th doubles them, so a free slot remains and the
    // probe in slotOf() ends.
    size_t size = 1024;
    while (size < texts * 2)
        size *= 2;
    if (size <= m_slots.size())
        return;
    std::vector<Slot> old(size, Slot{0, 0});
    old.swap(m_slots);
    const size_t mask = size - 1;
    for (const Slot &o : old)
        if (o.position) {
            size_t i = o.hash & mask;
            while (m_slots[i].position)
                i = (i + 1) & mask;
            m_slots[i] = o;
        }
}

quint32 SharedStrings::add(const QString &s)
{
    // This comes before slotOf() because growing replaces the slot vector and would leave the
    // reference dangling.
    growTo(m_strings.size() + 1);
    const quint32 h = hashOf(s);
    Slot &slot = slotOf(s, h);
    if (slot.position == 0) {
        m_strings.push_back(s);
        slot = {h, quint32(m_strings.size())};
    }
    ++m_uses;
    return slot.position - 1;
}

void SharedStrings::addCells(const SheetData &sheet)
{
    std::vector<quint32> &positions = m_positions[&sheet];
    positions.clear();
    positions.reserve(sheet.cells.size());
    sheet.cells.forEach([&](const CellStore::Stored &c) {
        if (c.kind == Cell::Kind::Text)
            positions.push_back(add(sheet.cells.text(c)));
    });
}
