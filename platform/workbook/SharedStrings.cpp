#include "platform/workbook/SharedStrings.h"

SharedStrings::SharedStrings(std::vector<QString> original, quint32 uses)
    : m_strings(std::move(original)), m_originalCount(m_strings.size()), m_uses(uses)
{
    m_index.reserve(qsizetype(m_strings.size()));
    for (size_t i = m_strings.size(); i-- > 0;)
        m_index.insert(m_strings[i], int(i));
}

void SharedStrings::add(const QString &s)
{
    if (!m_index.contains(s)) {
        m_index.insert(s, int(m_strings.size()));
        m_strings.push_back(s);
    }
    ++m_uses;
}

void SharedStrings::addCells(const SheetData &sheet)
{
    for (const auto &kv : sheet.cells)
        if (kv.second.kind == Cell::Kind::Text)
            add(kv.second.text);
}
