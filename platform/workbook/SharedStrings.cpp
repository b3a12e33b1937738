#include "platform/workbook/SharedStrings.h"

SharedStrings::SharedStrings(std::vector<QString> original, quint32 uses)
    : m_strings(std::move(original)), m_originalCount(m_strings.size()), m_uses(uses)
{
    m_index.reserve(qsizetype(m_strings.size()));
    for (size_t i = m_strings.size(); i-- > 0;)
        m_index.insert(m_strings[i], int(i) + 1);
}

quint32 SharedStrings::add(const QString &s)
{
    // one lookup: a new entry reads as 0, so positions are kept plus one
    int &slot = m_index[s];
    if (slot == 0) {
        m_strings.push_back(s);
        slot = int(m_strings.size());
    }
    ++m_uses;
    return quint32(slot - 1);
}

void SharedStrings::addCells(const SheetData &sheet)
{
    m_index.reserve(m_index.size() + qsizetype(sheet.cells.size()));
    std::vector<quint32> &positions = m_positions[&sheet];
    positions.clear();
    positions.reserve(sheet.cells.size());
    sheet.cells.forEach([&](const CellStore::Stored &c) {
        if (c.kind == Cell::Kind::Text)
            positions.push_back(add(sheet.cells.text(c)));
    });
}
