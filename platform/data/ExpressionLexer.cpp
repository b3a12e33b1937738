/*
 * Cuts a filter or sort text into tokens in one pass from left to right. Each turn of the loop
 * skips one blank or builds one token, chosen by its first character, and leaves i just behind it.
 * The list ends with a token of kind End, so a reader can stop there without checking the length.
 * Broken quoting or a stray "]" throws, naming the context and a 1-based position.
 */
#include "platform/data/ExpressionLexer.h"

#include "platform/data/EDatabaseError.h"

bool ExpressionToken::isKeyword(const char *keyword) const
{
    return kind == Kind::Word && text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

namespace {

// The characters refused here are those with a case of their own in tokenize(), and the two lists
// must agree. One refused here without a case there would reach the word branch, add nothing and
// leave i where it is, so the loop would not end.
bool isWordChar(QChar c)
{
    switch (c.unicode()) {
    case '(': case ')': case ',': case '\'': case '[': case ']': case '#':
    case '=': case '<': case '>':
        return false;
    default:
        return !c.isSpace();
    }
}

}  // namespace

std::vector<ExpressionToken> ExpressionLexer::tokenize(const QString &text, const QString &context)
{
    using Kind = ExpressionToken::Kind;
    std::vector<ExpressionToken> tokens;
    const int n = int(text.size());
    int i = 0;
    auto fail = [&](const QString &what, int at) {
        throw EDatabaseError(QStringLiteral("%1: %2 at position %3").arg(context, what, QString::number(at + 1)));
    };
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        ExpressionToken t;
        t.position = i + 1;
        switch (c.unicode()) {
        case '(': t.kind = Kind::Open; t.text = c; ++i; break;
        case ')': t.kind = Kind::Close; t.text = c; ++i; break;
        case ',': t.kind = Kind::Comma; t.text = c; ++i; break;
        case '\'': {
            // A quote inside the text is written twice.
            t.kind = Kind::Text;
            // 'it''s' gives it's: j steps over both quotes of a pair, while a single quote ends
            // the text.
            int j = i + 1;
            for (;;) {
                if (j >= n)
                    fail(QStringLiteral("unterminated text"), i);
                if (text.at(j) == u'\'') {
                    if (j + 1 < n && text.at(j + 1) == u'\'') {
                        t.text += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                t.text += text.at(j++);
            }
            i = j + 1;
            break;
        }
        case '#':
        case '[': {
            const QChar close = c == u'#' ? u'#' : u']';
            t.kind = c == u'#' ? Kind::Date : Kind::Name;
            const int end = int(text.indexOf(close, i + 1));
            if (end < 0)
                fail(c == u'#' ? QStringLiteral("unterminated date") : QStringLiteral("unterminated [name]"), i);
            t.text = text.mid(i + 1, end - i - 1);
            i = end + 1;
            break;
        }
        case ']':
            fail(QStringLiteral("unexpected \"]\""), i);
            break;
        case '=': case '<': case '>': {
            t.kind = Kind::Operator;
            t.text = c;
            ++i;
            // Joins a second sign for <=, >= and <>. "=" stands alone, so "==" gives two tokens.
            if (i < n && c != u'=' && (text.at(i) == u'=' || (c == u'<' && text.at(i) == u'>')))
                t.text += text.at(i++);
            break;
        }
        default: {
            t.kind = Kind::Word;
            const int start = i;
            while (i < n && isWordChar(text.at(i)))
                ++i;
            t.text = text.mid(start, i - start);
            break;
        }
        }
        tokens.push_back(std::move(t));
    }
    ExpressionToken end;
    end.position = n + 1;
    tokens.push_back(end);
    return tokens;
}
