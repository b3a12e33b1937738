#include "platform/data/EqualityIndex.h"

#include <QChar>

namespace {

// Folded code point by code point, as QString's comparison without regard to
// case folds: texts it finds equal get one key. (toCaseFolded() may fold some
// letters to two, which that comparison never does.)
QString foldedKey(QStringView text)
{
    QString key;
    key.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        const char32_t folded = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(folded)) {
            key.append(QChar(QChar::highSurrogate(folded)));
            key.append(QChar(QChar::lowSurrogate(folded)));
        } else {
            key.append(QChar(char16_t(folded)));
        }
    }
    return key;
}

}  // namespace

bool EqualityIndex::covers(FieldValue::Domain domain)
{
    switch (domain) {
    case FieldValue::Domain::Text: case FieldValue::Domain::Integer: case FieldValue::Domain::Real:
    case FieldValue::Domain::Decimal: case FieldValue::Domain::Boolean: case FieldValue::Domain::Date:
        return true;
    default:
        // Date-times compare as instants, which their texts need not show alike.
        return false;
    }
}

size_t EqualityIndex::keyOf(const QVariant &value, TFieldType type)
{
    // Other values by their text, which is one text for each value.
    return qHash(FieldValue::domainOf(type) == FieldValue::Domain::Text ? foldedKey(value.toString())
                                                                        : FieldValue::text(value, type));
}

void EqualityIndex::catchUp(const Column &column)
{
    const int rows = column.rowCount();
    for (int row = int(m_next.size()); row < rows; ++row) {
        m_next.push_back(-1);
        if (column.isNull(row))
            continue;
        const size_t key = column.domain() == FieldValue::Domain::Text ? qHash(foldedKey(column.text(row)))
                                                                        : keyOf(column.value(row), column.type());
        const auto found = m_chains.find(key);
        if (found == m_chains.end()) {
            m_chains.insert(key, {row, row, 1});
        } else {
            m_next[size_t(found->last)] = row;
            found->last = row;
            ++found->count;
        }
    }
}
