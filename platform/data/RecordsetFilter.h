#pragma once

#include "platform/data/Column.h"
#include "platform/data/EqualityIndex.h"
#include "platform/data/FieldDef.h"
#include "platform/data/FieldValue.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>
#include <vector>

// A compiled Filter text: an OR of AND groups of "field op literal" clauses, the
// literal already converted to the field's type. Rows are read from the
// recordset's columns by row id.
class RecordsetFilter {
public:
    using FieldLookup = std::function<int(const QString &name)>;

    RecordsetFilter() = default;  // lets every row through
    // Throws EDatabaseError with a message that quotes the text and names the fault.
    static RecordsetFilter parse(const QString &text, const QVector<FieldDef> &fields,
                                 const FieldLookup &lookup);

    bool isEmpty() const { return m_groups.empty(); }
    bool matches(const std::vector<Column> &columns, int row) const;

    // The rows that may match, ascending and each once, when every OR group holds
    // an equality an index answers; none when only a scan of every row tells.
    using IndexOf = std::function<const EqualityIndex &(int field)>;
    std::optional<std::vector<int>> candidates(const IndexOf &indexOf) const;

    enum class Op { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual, Like };
    enum class Wildcard { None, AtEnd, AtBothEnds };
    struct Clause {
        int field = -1;
        TFieldType type = TFieldType::WideString;
        FieldValue::Domain domain = FieldValue::Domain::Text;
        Op op = Op::Equal;
        QVariant literal;
        Wildcard wildcard = Wildcard::None;  // LIKE: the literal is the text between the wildcards
        bool matches(const Column &column, int row) const;
    };

private:
    std::vector<std::vector<Clause>> m_groups;
};
