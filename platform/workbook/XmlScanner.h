#pragma once

// A pull scanner for the large XML parts of a workbook (sheet data, shared
// strings), reading UTF-8 straight from a source piece by piece: it keeps
// neither the whole part nor a UTF-16 copy of it, and it is several times
// faster than a general XML reader. It checks what matters for reading
// (tags nest and match, entities are known, the part does not end early);
// it does not validate, and refuses a document type declaration (workbook
// parts have none). Parts in UTF-16 are converted first. Internal to
// platform/workbook.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <stdexcept>
#include <vector>

class XmlScanner {
public:
    // A part that is not well-formed XML; what() is a readable UTF-8 reason.
    class Malformed : public std::runtime_error {
    public:
        explicit Malformed(const QString &why) : std::runtime_error(why.toStdString()) {}
    };

    enum class Token { StartElement, EndElement, Text, End };

    // read(to, max) puts up to max bytes at `to` and returns how many, 0 at
    // the end of the part; it may throw.
    explicit XmlScanner(std::function<qint64(char *, qint64)> read);

    // The next token; comments, processing instructions and declarations are
    // passed over, an empty element gives its start and its end.
    Token next();

    // Of a StartElement or EndElement: the name without its prefix.
    QByteArrayView name() const { return m_name; }
    // Of a StartElement: an attribute by its name without prefix, entities
    // decoded; null when absent.
    QString attribute(QByteArrayView localName) const;
    // The same as the bytes written, for numbers and codes; empty when absent.
    QByteArrayView rawAttribute(QByteArrayView localName) const;
    bool hasAttribute(QByteArrayView localName) const;
    // Of a Text token: the characters, entities decoded.
    QString text() const;

    // After a StartElement: the text of everything up to its end (which is
    // consumed), or the element passed over.
    QString elementText();
    // The same in UTF-8, without a copy where nothing needs decoding (numbers).
    QByteArray elementBytes();
    void skipElement();

private:
    struct Attribute {
        QByteArrayView name, value;  // local name, value as written
    };
    bool fill();  // reads more; false at the end of the source
    bool startsWith(qsizetype at, QByteArrayView what);
    // Consumes up to and past terminator, appending what lies before it to into.
    void takeUntil(QByteArrayView terminator, QByteArray *into);
    Token readTag();
    void parseAttributes(qsizetype from, qsizetype end);
    void pushName(QByteArrayView qualified);
    // Reads to the end of the element just started, calling onText at each Text token.
    template <typename OnText>
    void walkElement(OnText onText);

    std::function<qint64(char *, qint64)> m_read;
    QByteArray m_buffer;
    qsizetype m_pos = 0, m_end = 0;
    bool m_eof = false;
    bool m_utf16Checked = false;
    bool m_pendingEnd = false;  // an empty element's end comes next
    QByteArrayView m_name;
    std::vector<Attribute> m_attributes;
    QByteArray m_text;  // a Text token's bytes as written (or of a CDATA section, decoded)
    bool m_textIsCdata = false;
    QByteArray m_names;            // the open elements' qualified names, one after another
    std::vector<qsizetype> m_nameStarts;
};
