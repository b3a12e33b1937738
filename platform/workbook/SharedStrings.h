#pragma once

// The table of texts both kinds of file keep once, cells referring to them by
// position: when writing, the table of the file edited (every entry at its
// place, repeated texts included, since sheets left as they are refer to them
// by position) and then the new texts. Internal to platform/workbook.

#include "platform/workbook/BookData.h"

#include <QString>

#include <map>
#include <vector>

class SharedStrings {
public:
    SharedStrings() = default;
    // The table read from the file edited; uses is the number of references
    // to it that the file recorded.
    SharedStrings(std::vector<QString> original, quint32 uses);

    // Counts one more cell of text s, adding s when new; its position.
    quint32 add(const QString &s);
    // Adds the text of every text cell of sheet, which must stay as it is
    // until written.
    void addCells(const SheetData &sheet);
    // The positions of the texts of an added sheet's text cells, in the
    // sheet's order: what its cells refer to, without looking each text up again.
    const std::vector<quint32> &positionsOf(const SheetData &sheet) const { return m_positions.at(&sheet); }

    const std::vector<QString> &strings() const { return m_strings; }
    // How many of strings() came from the file edited.
    size_t originalCount() const { return m_originalCount; }
    bool grew() const { return m_strings.size() > m_originalCount; }
    quint32 uses() const { return m_uses; }

private:
    // The index of the texts: open addressing with each text's hash beside its
    // position, so that a probe reads a text only when the hashes agree, and
    // 8 bytes a text where a hash of strings would take a node each.
    struct Slot {
        quint32 hash;
        quint32 position;  // + 1; 0 = free
    };
    // The slot of s: the one holding it, or the free one where it goes.
    Slot &slotOf(const QString &s, quint32 hash);
    void growTo(size_t texts);
    static quint32 hashOf(const QString &s);

    std::vector<Slot> m_slots;  // a power of two of them, at most half in use
    std::map<const SheetData *, std::vector<quint32>> m_positions;
    std::vector<QString> m_strings;
    size_t m_originalCount = 0;
    quint32 m_uses = 0;
};
