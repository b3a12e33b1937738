#include "platform/data/AdoXmlRows.h"

#include <algorithm>
#include <array>

namespace AdoXml {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// ASCII name characters only: a name with others is left to the parser.
bool isNameByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
}

bool isNameStart(char c)
{
    return isNameByte(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.';
}

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

RowScanner::RowScanner(QByteArrayView rowName, QByteArrayView dataName, QByteArrayView rootName,
                       const QByteArrayList &columns)
    : m_rowName(rowName), m_dataName(dataName), m_rootName(rootName), m_columns(columns),
      m_spans(size_t(columns.size())), m_texts(size_t(columns.size()))
{
}

bool RowScanner::read(QByteArrayView text, const RowSink &row)
{
    m_at = text.data();
    m_end = m_at + text.size();
    for (;;) {
        skipSpace();
        if (!take("<"))
            return false;
        if (take("/"))
            return readEnd();
        if (!take(m_rowName) || m_at == m_end || !(isSpace(*m_at) || *m_at == '/'))
            return false;
        if (!readRow() || !row(m_texts.data()))
            return false;
    }
}

bool RowScanner::skipSpace()
{
    const char *from = m_at;
    while (m_at < m_end && isSpace(*m_at))
        ++m_at;
    return m_at != from;
}

bool RowScanner::take(QByteArrayView word)
{
    if (m_end - m_at < word.size() || !sameBytes(QByteArrayView(m_at, word.size()), word))
        return false;
    m_at += word.size();
    return true;
}

bool RowScanner::readRow()
{
    std::fill(m_spans.begin(), m_spans.end(), std::pair<qsizetype, qsizetype>(-1, 0));
    m_used = 0;
    m_hint = 0;
    for (;;) {
        const bool spaced = skipSpace();
        if (take("/>")) {
            textsOf(m_buffer.data(), m_spans, m_texts);
            return true;
        }
        // A name begins with a letter or "_"; those beginning with "xml" may
        // declare namespaces.
        if (!spaced || m_at == m_end || !isNameStart(*m_at))
            return false;
        const char *name = m_at;
        while (m_at < m_end && isNameByte(*m_at))
            ++m_at;
        const QByteArrayView attribute(name, m_at - name);
        if (attribute.size() >= 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' && (name[2] | 0x20) == 'l')
            return false;
        const int column = findColumn(m_columns, attribute, m_hint);
        if (column < 0 || m_spans[size_t(column)].first >= 0)  // unknown or repeated
            return false;
        skipSpace();
        if (!take("="))
            return false;
        skipSpace();
        if (m_at == m_end || (*m_at != '"' && *m_at != '\''))
            return false;
        const char quote = *m_at++;
        if (!readValue(quote, column))
            return false;
    }
}

bool RowScanner::readValue(char quote, int column)
{
    // Bytes that end a plain run: the quotes, a reference, what cannot stand in
    // a value as it is (control characters, "<"), and the lead byte of U+FFFE
    // and U+FFFF, which are no XML characters.
    static const auto special = [] {
        std::array<bool, 256> table{};
        for (int b = 0; b < 0x20; ++b)
            table[size_t(b)] = true;
        for (const uchar b : {uchar('"'), uchar('\''), uchar('&'), uchar('<'), uchar(0xEF)})
            table[b] = true;
        return table;
    }();
    const qsizetype begin = m_used;
    const char *run = m_at;
    uchar seen = 0;  // every byte of the run or-ed: ASCII while below 0x80
    const auto endRun = [&] {
        if (seen < 0x80)
            widen(run, m_at);
        else
            decode(run, m_at);
        seen = 0;
    };
    while (m_at < m_end) {
        const uchar b = uchar(*m_at);
        if (!special[b]) {
            seen |= b;
            ++m_at;
            continue;
        }
        if (b == uchar(quote)) {
            endRun();
            ++m_at;
            m_spans[size_t(column)] = {begin, m_used - begin};
            return !m_decoder.hasError();
        }
        if (b == '&') {
            endRun();
            ++m_at;
            if (!readReference())
                return false;
            run = m_at;
            continue;
        }
        if (b == 0xEF && !(m_end - m_at >= 3 && uchar(m_at[1]) == 0xBF && (uchar(m_at[2]) == 0xBE || uchar(m_at[2]) == 0xBF))) {
            seen |= b;
            ++m_at;
            continue;
        }
        if (b == '"' || b == '\'') {  // the other quote
            seen |= b;
            ++m_at;
            continue;
        }
        // Tabs and line breaks in a value are normalised to blanks; other
        // control characters, "<" and U+FFFE and U+FFFF cannot stand there:
        // the parser's cases.
        return false;
    }
    return false;
}

QChar *RowScanner::room(qsizetype n)
{
    if (m_used + n > qsizetype(m_buffer.size()))
        m_buffer.resize(size_t(2 * (m_used + n)));
    return m_buffer.data() + m_used;
}

void RowScanner::decode(const char *from, const char *to)
{
    // UTF-8 never takes fewer bytes than UTF-16 units.
    QChar *at = room(to - from);
    m_used += m_decoder.appendToBuffer(at, QByteArrayView(from, to - from)) - at;
}

// Codes, numbers and most names of a list are ASCII: no decoder needed.
void RowScanner::widen(const char *from, const char *to)
{
    std::transform(from, to, room(to - from), [](char c) { return QChar(uchar(c)); });
    m_used += to - from;
}

bool RowScanner::readReference()
{
    static const struct {
        const char *name;
        char16_t character;
    } predefined[] = {{"amp;", u'&'}, {"lt;", u'<'}, {"gt;", u'>'}, {"quot;", u'"'}, {"apos;", u'\''}};
    for (const auto &entity : predefined) {
        if (take(entity.name)) {
            *room(1) = QChar(entity.character);
            ++m_used;
            return true;
        }
    }
    if (!take("#"))
        return false;
    const bool hex = take("x");
    char32_t code = 0;
    int digits = 0;
    for (; m_at < m_end && *m_at != ';'; ++m_at, ++digits) {
        const char c = *m_at;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        code = code * (hex ? 16 : 10) + char32_t(digit);
        if (code > 0x10FFFF)
            return false;
    }
    if (digits == 0 || !take(";") || !isXmlChar(code))
        return false;
    for (const char16_t c : QChar::fromUcs4(code)) {
        *room(1) = QChar(c);
        ++m_used;
    }
    return true;
}

// What follows the rows: rs:data's end tag and the root's, white space around.
bool RowScanner::readEnd()
{
    if (!take(m_dataName))
        return false;
    skipSpace();
    if (!take(">"))
        return false;
    skipSpace();
    if (!take("</") || !take(m_rootName))
        return false;
    skipSpace();
    if (!take(">"))
        return false;
    skipSpace();
    return m_at == m_end;
}

}  // namespace AdoXml
