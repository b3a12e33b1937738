/*
 * Both functions rest on one rule, isBlank, which counts a space and every lower code as blank.
 * SplitDelimitedText moves a single index forward through the text, and the skipBlanks lambda
 * shares that index, so blanks before each item and around each delimiter are dropped.
 */
#include "base_list_frame/DelimitedText.h"

namespace {

bool isBlank(QChar c)
{
    return c.unicode() <= ' ';
}

}  // namespace

QString TrimBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isBlank(text.at(first)))
        ++first;
    while (last > first && isBlank(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

QStringList SplitDelimitedText(const QString &text, QChar delimiter)
{
    constexpr QChar quote = u'"';
    QStringList items;
    const qsizetype n = text.size();
    qsizetype p = 0;
    auto skipBlanks = [&] {
        while (p < n && isBlank(text.at(p)))
            ++p;
    };
    skipBlanks();
    while (p < n) {
        QString item;
        if (text.at(p) == quote) {
            ++p;
            while (p < n) {
                if (text.at(p) == quote) {
                    // A doubled quote adds one quote and the item goes on; a single one closes it.
                    // An unclosed item runs to the end of the text.
                    if (p + 1 < n && text.at(p + 1) == quote) {
                        item += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text.at(p++);
            }
        } else {
            const qsizetype start = p;
            while (p < n && !isBlank(text.at(p)) && text.at(p) != delimiter)
                ++p;
            item = text.mid(start, p - start);
        }
        items.append(item);
        skipBlanks();
        if (p < n && text.at(p) == delimiter) {
            // "a;" gives "a" and an empty item.
            if (p + 1 == n)
                items.append(QString());
            ++p;
            skipBlanks();
        }
    }
    return items;
}
