#pragma once

#include <QString>
#include <vector>

// Splits a Filter or Sort text into tokens. Anything that is not a blank, a
// parenthesis, a comma, a quote, a bracket, "#" or a comparison sign belongs to a
// word (field names, keywords, numbers), so names in any script need no quoting.
struct ExpressionToken {
    enum class Kind { Word, Name, Text, Date, Operator, Open, Close, Comma, End };
    Kind kind = Kind::End;
    QString text;      // the word, the bracketed name, the unquoted text, the date, the operator
    int position = 0;  // 1-based character position, for messages

    bool isKeyword(const char *keyword) const;  // a word, without regard to case
};

class ExpressionLexer {
public:
    // Throws EDatabaseError (prefixed with context) on an unterminated text, date or name.
    static std::vector<ExpressionToken> tokenize(const QString &text, const QString &context);
};
