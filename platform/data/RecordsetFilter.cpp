/*
 * Compiles a filter text into groups of clauses and decides which rows pass.
 * RecordsetFilter::parse hands the text to FilterParser, whose methods call one another from
 * disjunction() down to clause() and share one read position in the token list. A fault in the
 * text throws, so a filter with half of its clauses is never returned. Afterwards matches() tests
 * one row against the groups, while candidates() uses equality indexes to narrow the rows worth
 * testing. Both depend on the domain that literal() settles for a clause.
 */
#include "platform/data/RecordsetFilter.h"

#include "platform/data/EDatabaseError.h"
#include "platform/data/ExpressionLexer.h"

#include <algorithm>
#include <cmath>

using Token = ExpressionToken;
using Kind = ExpressionToken::Kind;
using Groups = std::vector<std::vector<RecordsetFilter::Clause>>;

// Recursive descent over the tokens. ADO gives AND and OR no precedence over each
// other and refuses an OR group in parentheses as an operand of AND, so every
// accepted text flattens to an OR of AND groups.
class FilterParser {
public:
    FilterParser(const QString &text, const QVector<FieldDef> &fields, const RecordsetFilter::FieldLookup &lookup)
        : m_context(QStringLiteral("Filter \"%1\"").arg(text)),
          m_tokens(ExpressionLexer::tokenize(text, m_context)), m_fields(fields), m_lookup(lookup)
    {
    }

    Groups parse()
    {
        Groups groups = disjunction();
        // A complete expression may still be followed by leftovers, such as the second bracket in
        // "(a = 1))", so the text is accepted only when the End token comes next.
        if (peek().kind != Kind::End)
            fail(QStringLiteral("unexpected \"%1\"").arg(peek().text), peek());
        return groups;
    }

private:
    [[noreturn]] void fail(const QString &what, const Token &at) const
    {
        // The three-argument arg replaces the markers in one pass. Chained calls would also
        // replace a "%1" inside the quoted filter text, as in LIKE '%1%'.
        throw EDatabaseError(QStringLiteral("%1: %2 at position %3").arg(m_context, what, QString::number(at.position)));
    }
    const Token &peek() const { return m_tokens[m_next]; }
    const Token &take() { return m_tokens[m_next++]; }

    // "a = 1 AND b = 2 OR c = 3" becomes the groups {a, b} and {c}, because conjunction() consumes
    // a whole AND chain before OR is looked for. Groups from an OR in parentheses are simply
    // appended, since an OR of ORs is flat.
    Groups disjunction()
    {
        Groups groups = conjunction();
        while (peek().isKeyword("or")) {
            take();
            Groups more = conjunction();
            groups.insert(groups.end(), more.begin(), more.end());
        }
        return groups;
    }

    // An operand with several groups is returned untouched when no AND follows, so "(a = 1 OR b =
    // 2) OR c = 3" passes, while the same parentheses next to AND are refused.
    Groups conjunction()
    {
        // Kept for the error below, which points at the start of the left operand although parsing
        // has moved on by then.
        const Token &first = peek();
        Groups groups = atom();
        if (!peek().isKeyword("and"))
            return groups;
        if (groups.size() > 1)
            fail(QStringLiteral("an OR group in parentheses cannot be joined with AND"), first);
        while (peek().isKeyword("and")) {
            take();
            const Token &at = peek();
            Groups next = atom();
            if (next.size() > 1)
                fail(QStringLiteral("an OR group in parentheses cannot be joined with AND"), at);
            // Both sides hold exactly one group here, so joining them with AND means appending the
            // clauses.
            groups[0].insert(groups[0].end(), next[0].begin(), next[0].end());
        }
        return groups;
    }

    Groups atom()
    {
        if (peek().kind == Kind::Open) {
            // Each level of parentheses is a level of recursion: bound it, so that
            // a hostile text gets an error instead of overflowing the stack.
            if (++m_depth > MaxDepth)
                fail(QStringLiteral("parentheses nested deeper than %1").arg(MaxDepth), peek());
            take();
            Groups groups = disjunction();
            // Going back down makes this a measure of nesting, not of the number of parentheses:
            // "(a = 1) AND (b = 2)" never exceeds 1.
            --m_depth;
            if (peek().kind != Kind::Close)
                fail(QStringLiteral("\")\" expected"), peek());
            take();
            return groups;
        }
        return Groups{{clause()}};
    }

    RecordsetFilter::Clause clause()
    {
        using Op = RecordsetFilter::Op;
        const Token &name = take();
        if ((name.kind != Kind::Word && name.kind != Kind::Name) || name.isKeyword("and")
            || name.isKeyword("or") || name.isKeyword("like"))
            fail(name.kind == Kind::End ? QStringLiteral("a field name expected at the end")
                                        : QStringLiteral("a field name expected instead of \"%1\"").arg(name.text),
                 name);
        RecordsetFilter::Clause c;
        c.field = m_lookup(name.text);
        // This check must come before the index is used on m_fields.
        if (c.field < 0)
            fail(QStringLiteral("unknown field \"%1\"").arg(name.text), name);
        c.type = m_fields[c.field].type;
        c.domain = FieldValue::domainOf(c.type);

        const Token &op = take();
        if (op.isKeyword("like")) {
            c.op = Op::Like;
        } else if (op.kind == Kind::Operator) {
            // Whole token texts are compared, so "<=" is not mistaken for "<" whatever the order
            // of this table.
            static const struct { const char *text; Op op; } ops[] = {
                {"=", Op::Equal}, {"<>", Op::NotEqual}, {"<", Op::Less}, {">", Op::Greater},
                {"<=", Op::LessEqual}, {">=", Op::GreaterEqual}};
            bool known = false;
            for (const auto &o : ops) {
                if (op.text == QLatin1String(o.text)) {
                    c.op = o.op;
                    known = true;
                }
            }
            if (!known)
                fail(QStringLiteral("unknown operator \"%1\"").arg(op.text), op);
        } else {
            fail(QStringLiteral("an operator expected after \"%1\"").arg(name.text), op);
        }

        const Token &value = take();
        if (c.op == Op::Like)
            likePattern(c, value);
        else
            literal(c, value);
        return c;
    }

    void likePattern(RecordsetFilter::Clause &c, const Token &value)
    {
        using Wildcard = RecordsetFilter::Wildcard;
        if (value.kind != Kind::Text)
            fail(QStringLiteral("LIKE needs a quoted text"), value);
        QString pattern = value.text;
        auto isWild = [](QChar ch) { return ch == u'%' || ch == u'*'; };
        const bool atStart = !pattern.isEmpty() && isWild(pattern.front());
        // One character must not count as both ends: "%" alone is a start only, because 1 > 1
        // fails. "%ab%" sets both flags and "ab%" only this one; "%ab" is refused below.
        const bool atEnd = pattern.size() > (atStart ? 1 : 0) && isWild(pattern.back());
        if (atStart && !atEnd && pattern.size() > 1)
            fail(QStringLiteral("LIKE allows the wildcard only at the end or at both ends"), value);
        if (atStart && pattern.size() == 1) {
            c.wildcard = Wildcard::AtEnd;  // a lone "%" lets every text through
            pattern.clear();
        } else {
            c.wildcard = atStart ? Wildcard::AtBothEnds : (atEnd ? Wildcard::AtEnd : Wildcard::None);
            // "%ab%" has 4 characters and keeps mid(1, 2), which is "ab"; "ab%" keeps mid(0, 2).
            pattern = pattern.mid(atStart ? 1 : 0, pattern.size() - (atStart ? 1 : 0) - (atEnd ? 1 : 0));
        }
        // What is left may hold no wildcard, so "a%b" is refused and a literal "%" or "*" cannot
        // be searched for.
        for (QChar ch : pattern) {
            if (isWild(ch))
                fail(QStringLiteral("LIKE allows the wildcard only at the end or at both ends"), value);
        }
        c.literal = pattern;
    }

    void literal(RecordsetFilter::Clause &c, const Token &value)
    {
        const QString &field = m_fields[c.field].name;
        // An unquoted word must read as a number, except for a Boolean field, where the conversion
        // below decides which words count. Quoted texts and dates go straight to that conversion,
        // whatever the field's type.
        if (value.kind == Kind::Word) {
            bool number = false;
            value.text.toDouble(&number);
            if (!number && c.domain != FieldValue::Domain::Boolean)
                fail(QStringLiteral("a value expected for field \"%1\" instead of \"%2\"").arg(field, value.text), value);
        } else if (value.kind != Kind::Text && value.kind != Kind::Date) {
            fail(value.kind == Kind::End ? QStringLiteral("a value expected for field \"%1\" at the end").arg(field)
                                         : QStringLiteral("a value expected for field \"%1\" instead of \"%2\"")
                                               .arg(field, value.text),
                 value);
        }
        bool ok = false;
        c.literal = FieldValue::fromText(value.text, c.type, &ok);
        if (!ok && c.domain == FieldValue::Domain::Integer) {
            // A fraction, or a number beyond the field's width, compared with a
            // whole-number field compares exactly as a decimal.
            c.literal = FieldValue::fromText(value.text, TFieldType::FMTBCD, &ok);
            // Only the domain changes; c.type stays that of the field. candidates() sees the two
            // disagree and uses no index for a clause such as "a = 2.5" on an integer field.
            c.domain = FieldValue::Domain::Decimal;
        }
        // "nan" and "inf" read as numbers, but compare equal to everything or to nothing.
        if (ok && c.domain == FieldValue::Domain::Real && !std::isfinite(c.literal.toDouble()))
            ok = false;
        if (!ok)
            fail(QStringLiteral("\"%1\" is not a value of field \"%2\"").arg(value.text, field), value);
    }

    // Must stay declared before m_tokens: members are initialised in this order, and tokenize is
    // given the context.
    QString m_context;
    std::vector<Token> m_tokens;
    // Never runs past the End token: wherever take() may return End, a check follows that throws
    // on it, so peek() stays in range.
    size_t m_next = 0;
    static constexpr int MaxDepth = 200;
    int m_depth = 0;
    // This and the lookup refer to the caller's objects, so a parser must not outlive them;
    // RecordsetFilter::parse uses it as a temporary.
    const QVector<FieldDef> &m_fields;
    const RecordsetFilter::FieldLookup &m_lookup;
};

RecordsetFilter RecordsetFilter::parse(const QString &text, const QVector<FieldDef> &fields, const FieldLookup &lookup)
{
    RecordsetFilter filter;
    if (!text.trimmed().isEmpty())
        filter.m_groups = FilterParser(text, fields, lookup).parse();
    return filter;
}

bool RecordsetFilter::Clause::matches(const Column &column, int row) const
{
    if (column.isNull(row))
        return false;  // Null matches no comparison, "<>" included
    if (op == Op::Like) {
        // The cast relies on likePattern() having stored a QString, and reads it in place without
        // a copy for each row.
        const QString &pattern = *static_cast<const QString *>(literal.constData());
        // On a field that is not text, LIKE looks at the value's text form. The string must live
        // as long as the view below that points into it.
        const QString shown = domain == FieldValue::Domain::Text ? QString() : FieldValue::text(column.value(row), type);
        const QStringView text = domain == FieldValue::Domain::Text ? column.text(row) : QStringView(shown);
        switch (wildcard) {
        case Wildcard::None: return text.compare(pattern, Qt::CaseInsensitive) == 0;
        case Wildcard::AtEnd: return text.startsWith(pattern, Qt::CaseInsensitive);
        case Wildcard::AtBothEnds: return text.contains(pattern, Qt::CaseInsensitive);
        }
        return false;
    }
    // Passing the clause's domain lets an integer 2 be compared with the literal 2.5 as decimals,
    // where it comes out lower.
    const int c = column.compare(row, literal, domain);
    switch (op) {
    case Op::Equal: return c == 0;
    case Op::NotEqual: return c != 0;
    case Op::Less: return c < 0;
    case Op::Greater: return c > 0;
    case Op::LessEqual: return c <= 0;
    case Op::GreaterEqual: return c >= 0;
    case Op::Like: break;
    }
    return false;
}

bool RecordsetFilter::matches(const std::vector<Column> &columns, int row) const
{
    // Needs a case of its own: the loop below would find no passing group and hide every row.
    if (m_groups.empty())
        return true;
    for (const auto &group : m_groups) {
        bool all = true;
        for (const Clause &clause : group) {
            if (!clause.matches(columns[size_t(clause.field)], row)) {
                all = false;
                break;
            }
        }
        if (all)
            return true;
    }
    return false;
}

// Looks up one clause per group and leaves the others unchecked, so the result must still go
// through matches(). For "a = 1 AND b > 5" with an index on a, it gives every row where a is 1.
std::optional<std::vector<int>> RecordsetFilter::candidates(const IndexOf &indexOf) const
{
    if (m_groups.empty())
        return std::nullopt;
    std::vector<int> rows;
    for (const auto &group : m_groups) {
        // The equality with the fewest rows. A fraction compared with an integer
        // field compares in another domain than the field's keys: such a clause
        // is no key.
        const Clause *key = nullptr;
        // Has no meaning until key is set, which is why the test below asks for !key first. With
        // counts of 40 and 3, the second clause becomes the key.
        int fewest = 0;
        for (const Clause &c : group) {
            if (c.op != Op::Equal || c.domain != FieldValue::domainOf(c.type) || !EqualityIndex::covers(c.domain))
                continue;
            const int n = indexOf(c.field).count(c.literal, c.type);
            if (!key || n < fewest) {
                key = &c;
                fewest = n;
            }
        }
        // Rows of such a group could be anywhere, so the keys of the other groups cannot spare the
        // full scan.
        if (!key)
            return std::nullopt;
        indexOf(key->field).forEach(key->literal, key->type, [&rows](int row) { rows.push_back(row); });
    }
    // A row can satisfy several groups: {2, 7} and {5, 7} are collected as 2, 7, 5, 7 and come out
    // as 2, 5, 7. unique drops only neighbours, so the sort must come first. A single group keeps
    // the order its index gives.
    if (m_groups.size() > 1) {
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    }
    return rows;
}
