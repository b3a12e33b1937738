#include "platform/data/RecordsetSort.h"

#include "platform/data/EDatabaseError.h"
#include "platform/data/ExpressionLexer.h"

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

bool RecordsetSort::less(const QVariant *a, int rowA, const QVariant *b, int rowB) const
{
    for (const Key &key : m_keys) {
        const QVariant &x = a[key.field];
        const QVariant &y = b[key.field];
        int c;
        if (!x.isValid() || !y.isValid())
            c = int(x.isValid()) - int(y.isValid());  // Null lowest
        else
            c = FieldValue::compare(x, y, key.domain);
        if (c != 0)
            return key.descending ? c > 0 : c < 0;
    }
    return rowA < rowB;
}
