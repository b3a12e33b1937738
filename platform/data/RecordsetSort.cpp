/*
 * Compiles a sort text into a list of keys and orders row ids by them. parse() stores with each
 * key the domain of its field, which later decides how sort() compares it: text through a
 * case-folded table built beforehand, other domains through the column itself. Only the ids move;
 * the columns are just read.
 */
#include "platform/data/RecordsetSort.h"

#include "platform/data/EDatabaseError.h"
#include "platform/data/ExpressionLexer.h"

#include <algorithm>

RecordsetSort RecordsetSort::parse(const QString &text, const QVector<FieldDef> &fields, const FieldLookup &lookup)
{
    using Kind = ExpressionToken::Kind;
    RecordsetSort sort;
    if (text.trimmed().isEmpty())
        return sort;
    const QString context = QStringLiteral("Sort \"%1\"").arg(text);
    const auto tokens = ExpressionLexer::tokenize(text, context);
    auto fail = [&](const QString &what, const ExpressionToken &at) {
        throw EDatabaseError(QStringLiteral("%1: %2 at position %3").arg(context, what, QString::number(at.position)));
    };
    size_t i = 0;
    for (;;) {
        // The index cannot pass the End token: End is no name, so it throws here, as after the
        // comma in "a,", and after a complete key it ends the loop.
        const ExpressionToken &name = tokens[i++];
        if (name.kind != Kind::Word && name.kind != Kind::Name)
            fail(QStringLiteral("a field name expected"), name);
        const int field = lookup(name.text);
        if (field < 0)
            fail(QStringLiteral("unknown field \"%1\"").arg(name.text), name);
        Key key{field, FieldValue::domainOf(fields[field].type), false};
        if (tokens[i].isKeyword("asc")) {
            ++i;
        } else if (tokens[i].isKeyword("desc")) {
            key.descending = true;
            ++i;
        }
        sort.m_keys.push_back(key);
        if (tokens[i].kind == Kind::End)
            break;
        if (tokens[i].kind != Kind::Comma)
            fail(QStringLiteral("\",\" expected instead of \"%1\"").arg(tokens[i].text), tokens[i]);
        ++i;
    }
    return sort;
}

void RecordsetSort::sort(std::vector<int> &rows, const std::vector<Column> &columns, int rowCount) const
{
    // Text keys are case-folded once per row into a table of their own, so that
    // comparisons do not fold again and again: that dominates a sort otherwise.
    struct TextKey {
        // Indexed by row id, not by position in rows: ids 5 and 9 need 10 slots even when they are
        // the only rows to sort.
        std::vector<QString> folded;
        // Tells Null from an empty text, since both leave an empty folded string.
        std::vector<char> present;
    };
    std::vector<TextKey> text(m_keys.size());
    for (size_t k = 0; k < m_keys.size(); ++k) {
        if (m_keys[k].domain != FieldValue::Domain::Text)
            continue;
        const Column &column = columns[size_t(m_keys[k].field)];
        text[k].folded.resize(size_t(rowCount));
        text[k].present.resize(size_t(rowCount));
        for (int row : rows) {
            if (!column.isNull(row)) {
                text[k].folded[size_t(row)] = column.text(row).toString().toCaseFolded();
                text[k].present[size_t(row)] = 1;
            }
        }
    }
    std::sort(rows.begin(), rows.end(), [&](int a, int b) {
        for (size_t k = 0; k < m_keys.size(); ++k) {
            const Key &key = m_keys[k];
            int c;
            if (key.domain == FieldValue::Domain::Text) {
                const TextKey &t = text[k];
                const bool x = t.present[size_t(a)], y = t.present[size_t(b)];
                // When only a is Null, 0 - 1 gives -1 and a ranks lower; two Nulls give 0 and
                // leave the choice to the next key.
                c = x && y ? t.folded[size_t(a)].compare(t.folded[size_t(b)]) : int(x) - int(y);
            } else {
                const Column &column = columns[size_t(key.field)];
                const bool x = !column.isNull(a), y = !column.isNull(b);
                c = x && y ? column.compare(a, b) : int(x) - int(y);  // Null lowest
            }
            if (c != 0)
                return key.descending ? c > 0 : c < 0;
        }
        // Distinct ids never tie, so std::sort gives one definite order without being stable
        // itself. This stays ascending under DESC too, and with no keys it restores load order.
        return a < b;
    });
}
