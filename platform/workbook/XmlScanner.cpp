/*
 * Splits XML, pulled in pieces from a read callback, into start tags, end tags and text without
 * building a tree. The work centres on next, which passes over comments and processing
 * instructions, collects text, and leaves tags to readTag for the nesting check and the
 * attributes. Unread bytes lie between m_pos and m_end in m_buffer; fill moves them to the front,
 * so positions and pointers into the buffer do not survive it. Attributes and text stay as written
 * until they are asked for. The element functions go on from a start tag to its matching end.
 */
#include "platform/workbook/XmlScanner.h"

#include <algorithm>
#include <cstring>

namespace {

// The free room fill provides, and the most it asks of the callback at once: 65536 bytes.
constexpr qsizetype chunk = 1 << 16;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Both x:row and row give row, so callers need not know which prefix a part uses.
QByteArrayView localName(QByteArrayView qualified)
{
    const qsizetype colon = qualified.lastIndexOf(':');
    return colon < 0 ? qualified : qualified.sliced(colon + 1);
}

void appendCode(QString &out, char32_t code)
{
    // Zero, lone surrogates and values past 0x10FFFF are not characters. A valid code above 0xFFFF
    // is appended as two QChars.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        throw XmlScanner::Malformed(QStringLiteral("字符引用 %1 无效").arg(quint32(code)));
    out += QString::fromUcs4(&code, 1);
}

// Text as written to characters: entities and character references decoded,
// line ends made line feeds; in an attribute, white space made blanks.
QString decode(QByteArrayView raw, bool attribute)
{
    // With none of these present the bytes only need converting from UTF-8.
    if (!raw.contains('&') && !raw.contains('\r') && !(attribute && (raw.contains('\n') || raw.contains('\t'))))
        return QString::fromUtf8(raw);
    QString out;
    out.reserve(raw.size());
    qsizetype from = 0;
    // Appends the plain run that began at from. Runs are cut only at ASCII characters, so no
    // multi-byte UTF-8 sequence is split between two conversions.
    auto flush = [&](qsizetype to) {
        if (to > from)
            out += QString::fromUtf8(raw.sliced(from, to - from));
    };
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r' || (attribute && (c == '\n' || c == '\t'))) {
            flush(i);
            // A carriage return and line feed together are one line end and give one character.
            if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
            out += attribute ? QLatin1Char(' ') : QLatin1Char('\n');
            from = i + 1;
        } else if (c == '&') {
            flush(i);
            const qsizetype semi = raw.indexOf(';', i);
            // Leaves up to 11 characters between the ampersand and the semicolon. The longest
            // code, &#x10FFFF; needs 8.
            if (semi < 0 || semi - i > 12)
                throw XmlScanner::Malformed(QStringLiteral("“&”后没有实体名"));
            const QByteArrayView entity = raw.sliced(i + 1, semi - i - 1);
            if (entity == "lt")
                out += QLatin1Char('<');
            else if (entity == "gt")
                out += QLatin1Char('>');
            else if (entity == "amp")
                out += QLatin1Char('&');
            else if (entity == "quot")
                out += QLatin1Char('"');
            else if (entity == "apos")
                out += QLatin1Char('\'');
            else if (entity.startsWith('#')) {
                // In a&#x41;b the ampersand is at 1 and the semicolon at 6, so entity is #x41, the
                // code 0x41 appends A, and the next run starts at 7. A line feed written as a
                // reference stays one even in an attribute, as only literal white space is
                // replaced.
                bool ok = false;
                const uint code = entity.startsWith("#x") ? entity.sliced(2).toByteArray().toUInt(&ok, 16)
                                                          : entity.sliced(1).toByteArray().toUInt(&ok, 10);
                if (!ok)
                    throw XmlScanner::Malformed(QStringLiteral("字符引用 &%1; 无效").arg(QString::fromUtf8(entity)));
                appendCode(out, char32_t(code));
            } else {
                throw XmlScanner::Malformed(QStringLiteral("未知的实体 &%1;").arg(QString::fromUtf8(entity)));
            }
            i = semi;
            from = i + 1;
        }
    }
    flush(raw.size());
    return out;
}

}  // namespace

XmlScanner::XmlScanner(std::function<qint64(char *, qint64)> read) : m_read(std::move(read)) {}

// A caller that keeps a position across this call must hold it relative to m_pos and add the new
// m_pos afterwards. False means the input has ended; the bytes not yet consumed are still there.
bool XmlScanner::fill()
{
    if (m_eof)
        return false;
    if (m_pos > 0) {  // what is read goes; the rest moves to the front
        std::memmove(m_buffer.data(), m_buffer.constData() + m_pos, size_t(m_end - m_pos));
        m_end -= m_pos;
        m_pos = 0;
    }
    // A tag that does not fit makes the buffer grow, since unread bytes are never dropped to make
    // room.
    if (m_buffer.size() - m_end < chunk)
        m_buffer.resize(m_end + chunk);
    const qint64 n = m_read(m_buffer.data() + m_end, chunk);
    if (n <= 0) {
        m_eof = true;
        return false;
    }
    m_end += qsizetype(n);
    if (!m_utf16Checked && m_end >= 2) {
        m_utf16Checked = true;
        const uchar a = uchar(m_buffer[0]), b = uchar(m_buffer[1]);
        // Recognized by a byte-order mark or, without one, by a zero byte beside the opening angle
        // bracket.
        if ((a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF) || (a == '<' && b == 0) || (a == 0 && b == '<')) {
            // UTF-16: the whole part, converted once
            QByteArray all = m_buffer.left(m_end);
            for (qint64 k; (k = m_read(m_buffer.data(), chunk)) > 0;)
                all.append(m_buffer.constData(), qsizetype(k));
            const bool bigEndian = a == 0xFE || a == 0;
            QString text = bigEndian ? QString::fromUtf16(reinterpret_cast<const char16_t *>(all.constData()), all.size() / 2)
                                     : QString::fromUtf16(reinterpret_cast<const char16_t *>(all.constData()), all.size() / 2);
            if (bigEndian)
                for (QChar &ch : text)
                    ch = QChar(char16_t((ch.unicode() >> 8) | (ch.unicode() << 8)));
            if (text.startsWith(QChar(0xFEFF)))
                text.remove(0, 1);
            m_buffer = text.toUtf8();
            m_pos = 0;
            m_end = m_buffer.size();
            // The callback has been drained above, so later calls must not ask it again.
            m_eof = true;
        } else if (m_end >= 3 && a == 0xEF && b == 0xBB && uchar(m_buffer[2]) == 0xBF) {
            m_pos = 3;  // the UTF-8 byte-order mark
        }
    }
    return true;
}

bool XmlScanner::startsWith(qsizetype at, QByteArrayView what)
{
    // The bytes wanted may be split between two reads, so more are fetched until there are enough.
    // Input that ends first is no match, not an error.
    while (m_end - at < what.size()) {
        const qsizetype offset = at - m_pos;
        if (!fill())
            return false;
        at = m_pos + offset;
    }
    return QByteArrayView(m_buffer.constData() + at, what.size()) == what;
}

void XmlScanner::takeUntil(QByteArrayView terminator, QByteArray *into)
{
    for (;;) {
        const qsizetype hit = QByteArrayView(m_buffer.constData() + m_pos, m_end - m_pos).indexOf(terminator);
        if (hit >= 0) {
            if (into)
                into->append(m_buffer.constData() + m_pos, hit);
            m_pos += hit + terminator.size();
            return;
        }
        // keep what could be the start of the terminator
        const qsizetype keep = std::min(m_end - m_pos, terminator.size() - 1);
        // With ab]] in the buffer and ]]> wanted, keep is 2: ab is taken now, and ]] waits for the
        // next read to bring the closing bracket. Nothing is appended twice, as m_pos moves past
        // what was taken.
        if (into)
            into->append(m_buffer.constData() + m_pos, m_end - m_pos - keep);
        m_pos = m_end - keep;
        if (!fill())
            throw Malformed(QStringLiteral("部件意外结束"));
    }
}

XmlScanner::Token XmlScanner::next()
{
    // An empty element is reported as a start and an end. The start was returned by the previous
    // call, and this is its end.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        return Token::EndElement;
    }
    for (;;) {
        if (m_pos >= m_end && !fill()) {
            // Running out of input is a proper end only when every element has been closed.
            if (!m_nameStarts.empty())
                throw Malformed(QStringLiteral("部件意外结束，元素未闭合"));
            return Token::End;
        }
        if (m_buffer[m_pos] != '<') {
            // characters up to the next tag
            m_text.clear();
            m_textIsCdata = false;
            // Text can span several reads. It is copied out piece by piece, because fill discards
            // what has been consumed.
            for (;;) {
                const void *lt = std::memchr(m_buffer.constData() + m_pos, '<', size_t(m_end - m_pos));
                const qsizetype stop = lt ? static_cast<const char *>(lt) - m_buffer.constData() : m_end;
                m_text.append(m_buffer.constData() + m_pos, stop - m_pos);
                m_pos = stop;
                if (lt || !fill())
                    break;
            }
            // White space outside the root gives no token; anything else there is an error.
            if (m_nameStarts.empty()) {
                for (char c : m_text)
                    if (!isSpace(c))
                        throw Malformed(QStringLiteral("元素之外有文字"));
                continue;
            }
            return Token::Text;
        }
        if (!startsWith(m_pos, "<?") && !startsWith(m_pos, "<!"))
            return readTag();
        // A comment ends the Text token before it, so the text of one element can arrive as
        // several tokens; elementBytes joins them.
        if (startsWith(m_pos, "<!--")) {
            m_pos += 4;
            takeUntil("-->", nullptr);
            continue;
        }
        if (startsWith(m_pos, "<![CDATA[")) {
            m_pos += 9;
            m_text.clear();
            takeUntil("]]>", &m_text);
            // Tells text and elementBytes to leave ampersands alone, which are plain characters in
            // CDATA.
            m_textIsCdata = true;
            if (m_nameStarts.empty())
                throw Malformed(QStringLiteral("元素之外有文字"));
            return Token::Text;
        }
        if (startsWith(m_pos, "<?")) {
            m_pos += 2;
            takeUntil("?>", nullptr);
            continue;
        }
        // With declarations refused, a part cannot define entities of its own, so decode needs
        // only the five predefined names and character references.
        if (startsWith(m_pos, "<!"))
            throw Malformed(QStringLiteral("工作簿部件不应有文档类型声明"));
        return readTag();
    }
}

XmlScanner::Token XmlScanner::readTag()
{
    // the whole tag into the buffer: up to the '>' outside quotes
    qsizetype i = m_pos + 1;
    char quote = 0;
    for (;;) {
        if (i >= m_end) {
            const qsizetype offset = i - m_pos;
            if (!fill())
                throw Malformed(QStringLiteral("部件意外结束，标签未完"));
            i = m_pos + offset;
            continue;
        }
        const char c = m_buffer[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            break;
        }
        ++i;
    }
    const qsizetype tagEnd = i;  // at '>'
    // Nothing from here to the return may call fill: b and the views made from it point into the
    // buffer.
    const char *b = m_buffer.constData();
    const bool closing = b[m_pos + 1] == '/';
    qsizetype nameStart = m_pos + (closing ? 2 : 1), nameEnd = nameStart;
    while (nameEnd < tagEnd && !isSpace(b[nameEnd]) && b[nameEnd] != '/')
        ++nameEnd;
    const QByteArrayView qualified(b + nameStart, nameEnd - nameStart);
    if (qualified.isEmpty())
        throw Malformed(QStringLiteral("标签没有名称"));
    m_name = localName(qualified);
    m_pos = tagEnd + 1;
    if (closing) {
        // Open names lie end to end in m_names, their starts in m_nameStarts. Inside worksheet and
        // then sheetData the starts are 0 and 9, so an end tag is compared with everything from 9
        // on. Prefixes count here, unlike in m_name.
        if (m_nameStarts.empty() || QByteArrayView(m_names).sliced(m_nameStarts.back()) != qualified)
            throw Malformed(QStringLiteral("结束标签 </%1> 与开始标签不匹配").arg(QString::fromUtf8(qualified)));
        m_names.truncate(m_nameStarts.back());
        m_nameStarts.pop_back();
        return Token::EndElement;
    }
    // For an empty c element with r="A1", counted from the opening bracket, the name ends at 2 and
    // the slash is at 9. Attributes are parsed from 2 up to 9, so the slash is not taken for a
    // name.
    const bool empty = b[tagEnd - 1] == '/' && tagEnd - 1 >= nameEnd;
    parseAttributes(nameEnd, empty ? tagEnd - 1 : tagEnd);
    // The name is not pushed, since the end that next makes up is not compared with anything.
    if (empty)
        m_pendingEnd = true;
    else
        pushName(qualified);
    return Token::StartElement;
}

void XmlScanner::pushName(QByteArrayView qualified)
{
    // Bounds the memory that endless nesting could take. The test comes before the push, so 10001
    // elements can be open at once.
    if (m_nameStarts.size() > 10000)
        throw Malformed(QStringLiteral("元素嵌套过深"));
    m_nameStarts.push_back(m_names.size());
    m_names.append(qualified.data(), qualified.size());
}

void XmlScanner::parseAttributes(qsizetype from, qsizetype end)
{
    m_attributes.clear();
    const char *b = m_buffer.constData();
    qsizetype i = from;
    for (;;) {
        // Also passes the blanks before the end of the tag, so a tag without attributes returns
        // here on the first round.
        while (i < end && isSpace(b[i]))
            ++i;
        if (i >= end)
            return;
        const qsizetype nameStart = i;
        while (i < end && b[i] != '=' && !isSpace(b[i]))
            ++i;
        const QByteArrayView name(b + nameStart, i - nameStart);
        while (i < end && isSpace(b[i]))
            ++i;
        if (i >= end || b[i] != '=' || name.isEmpty())
            throw Malformed(QStringLiteral("属性格式错误"));
        ++i;
        while (i < end && isSpace(b[i]))
            ++i;
        if (i >= end || (b[i] != '"' && b[i] != '\''))
            throw Malformed(QStringLiteral("属性值缺少引号"));
        const char quote = b[i++];
        const qsizetype valueStart = i;
        // Only the kind of quote that opened the value ends it; the other kind may stand inside.
        while (i < end && b[i] != quote)
            ++i;
        if (i >= end)
            throw Malformed(QStringLiteral("属性值未结束"));
        // Kept undecoded, so that only values asked for through attribute cost a conversion.
        m_attributes.push_back({localName(name), QByteArrayView(b + valueStart, i - valueStart)});
        ++i;
    }
}

// Names were stored without prefix, so of two that differ only in prefix the first in the tag is
// returned. A missing attribute gives an empty string; hasAttribute tells it from an empty value.
QString XmlScanner::attribute(QByteArrayView localName) const
{
    for (const Attribute &a : m_attributes)
        if (a.name == localName)
            return decode(a.value, true);
    return {};
}

// Entities and line ends are left as written. Use the view before the next call of next, which may
// move the buffer or replace the attributes.
QByteArrayView XmlScanner::rawAttribute(QByteArrayView localName) const
{
    for (const Attribute &a : m_attributes)
        if (a.name == localName)
            return a.value;
    return {};
}

bool XmlScanner::hasAttribute(QByteArrayView localName) const
{
    for (const Attribute &a : m_attributes)
        if (a.name == localName)
            return true;
    return false;
}

QString XmlScanner::text() const
{
    return m_textIsCdata ? QString::fromUtf8(m_text) : decode(m_text, false);
}

// Must be called right after next returned a start tag, which is the depth of 1. It consumes the
// matching end tag as well; for an empty element that comes at once. Attributes have to be read
// before, since a child's start tag replaces them.
template <typename OnText>
void XmlScanner::walkElement(OnText onText)
{
    for (int depth = 1; depth > 0;) {
        switch (next()) {
        case Token::StartElement: ++depth; break;
        case Token::EndElement: --depth; break;
        case Token::Text: onText(); break;
        case Token::End: throw Malformed(QStringLiteral("部件意外结束"));
        }
    }
}

// Includes the text of nested elements, in document order.
QByteArray XmlScanner::elementBytes()
{
    QByteArray out;
    walkElement([&] {
        // Such text is already final UTF-8 and is spared the way through QString and back.
        if (m_textIsCdata || (!m_text.contains('&') && !m_text.contains('\r')))
            out += m_text;
        else
            out += text().toUtf8();
    });
    return out;
}

QString XmlScanner::elementText()
{
    return QString::fromUtf8(elementBytes());
}

void XmlScanner::skipElement()
{
    // Skipped content still goes through next, so bad nesting inside it throws as usual.
    walkElement([] {});
}
