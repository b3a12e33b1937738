#include "platform/data/AdoXml.h"

#include "platform/data/EDatabaseError.h"
#include "platform/data/FieldValue.h"

#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <variant>

namespace AdoXml {

namespace {

const QString SchemaNs = QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
const QString DataTypeNs = QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
const QString RowsetNs = QStringLiteral("urn:schemas-microsoft-com:rowset");
const QString DefaultSchemaId = QStringLiteral("RowsetSchema");

bool inNamespace(QStringView uri, const QString &ns)
{
    return uri.compare(ns, Qt::CaseInsensitive) == 0;
}

bool isTrue(QStringView value)
{
    return value.compare(u"true", Qt::CaseInsensitive) == 0 || value == u"1" || value == u"-1";
}

// One column as the schema declares it, before it becomes a FieldDef.
struct ColumnDecl {
    QString xmlName;  // the attribute name in the rows
    QString realName; // rs:name
    QString referenced;  // s:attribute type="..." not yet resolved
    int number = 0;   // rs:number, 0 when absent
    QString dtType;
    QString dbType;
    int maxLength = 0;
    int precision = 0;
    int scale = 0;
    bool hidden = false;
    bool autoIncrement = false;
    std::optional<bool> nullable;
    std::optional<bool> mayBeNull;

    // The same attributes may sit on s:AttributeType or on its s:datatype.
    void take(const QXmlStreamAttributes &attributes)
    {
        for (const QXmlStreamAttribute &a : attributes) {
            const QStringView ns = a.namespaceUri();
            const QStringView name = a.name();
            const QStringView value = a.value();
            if (ns.isEmpty()) {
                if (name == u"name")
                    xmlName = value.toString();
            } else if (inNamespace(ns, DataTypeNs)) {
                if (name == u"type")
                    dtType = value.toString();
                else if (name == u"maxLength")
                    maxLength = value.toInt();
            } else if (inNamespace(ns, RowsetNs)) {
                if (name == u"name")
                    realName = value.toString();
                else if (name == u"number")
                    number = value.toInt();
                else if (name == u"dbtype")
                    dbType = value.toString();
                else if (name == u"precision")
                    precision = value.toInt();
                else if (name == u"scale")
                    scale = value.toInt();
                else if (name == u"hidden")
                    hidden = isTrue(value);
                else if (name == u"autoincrement")
                    autoIncrement = isTrue(value);
                else if (name == u"nullable")
                    nullable = isTrue(value);
                else if (name == u"maybenull")
                    mayBeNull = isTrue(value);
            }
        }
    }

    FieldDef fieldDef() const
    {
        FieldDef def;
        def.name = realName.isEmpty() ? xmlName : realName;
        def.hidden = hidden;
        def.nullable = nullable.value_or(mayBeNull.value_or(true));
        const QString t = dtType.toLower();
        const QString db = dbType.toLower();
        static const struct {
            const char16_t *name;
            TFieldType type;
        } integers[] = {{u"i1", TFieldType::ShortInt}, {u"ui1", TFieldType::Byte}, {u"i2", TFieldType::SmallInt},
                        {u"ui2", TFieldType::Word}, {u"int", TFieldType::Integer}, {u"i4", TFieldType::Integer},
                        {u"ui4", TFieldType::LongWord}, {u"i8", TFieldType::LargeInt}, {u"ui8", TFieldType::LargeUInt}};
        const auto integer = std::find_if(std::begin(integers), std::end(integers),
                                          [&](const auto &i) { return t == QStringView(i.name); });
        if (integer != std::end(integers)) {
            // Only a 32-bit column counts up by itself in our recordsets.
            def.type = autoIncrement && integer->type == TFieldType::Integer ? TFieldType::AutoInc : integer->type;
        } else if (t == u"float" || t == u"r8" || t == u"r4") {
            def.type = TFieldType::Float;
        } else if ((t == u"number" && db == u"currency") || t == u"fixed.14.4") {
            def.type = TFieldType::Currency;
            def.precision = 19;
            def.numericScale = 4;
        } else if (t == u"number") {
            def.type = scale > 4 ? TFieldType::FMTBCD : TFieldType::BCD;
            def.precision = precision;
            def.numericScale = scale;
        } else if (t == u"boolean") {
            def.type = TFieldType::Boolean;
        } else if (t == u"date") {
            def.type = TFieldType::Date;
        } else if (t == u"time" || t == u"time.tz") {
            def.type = TFieldType::Time;
        } else if (t == u"datetime" || t == u"datetime.tz") {
            def.type = TFieldType::DateTime;
        } else {
            def.type = db == u"str" || db == u"char" || db == u"varchar" ? TFieldType::String : TFieldType::WideString;
            def.size = maxLength;
        }
        return def;
    }
};

// A text as the bytes of its UTF-16 behind a byte-order mark, for
// QXmlStreamReader: given the QString itself, it would first convert all of it
// into UTF-8 in a second buffer of up to three bytes a character, and decode
// that again. The text's XML declaration is left out: it names the encoding of
// bytes that the text no longer is.
class Utf16Bytes : public QIODevice {
public:
    explicit Utf16Bytes(QStringView text) : m_text(withoutDeclaration(text))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return total() - m_at + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 k = std::min(maxSize, total() - m_at);
        for (qint64 i = 0; i < k; ++i, ++m_at) {
            if (m_at >= 2) {
                // The rest goes at once: the mark is behind.
                std::memcpy(data + i, reinterpret_cast<const char *>(m_text.utf16()) + (m_at - 2), size_t(k - i));
                m_at += k - i;
                break;
            }
            data[i] = reinterpret_cast<const char *>(&ByteOrderMark)[m_at];
        }
        return k;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    static constexpr char16_t ByteOrderMark = 0xFEFF;

    qint64 total() const { return 2 + 2 * qint64(m_text.size()); }

    static QStringView withoutDeclaration(QStringView text)
    {
        if (text.startsWith(u'\uFEFF'))
            text = text.mid(1);
        if (text.startsWith(u"<?xml") && text.size() > 5 && (text[5].isSpace() || text[5] == u'?')) {
            const qsizetype end = text.indexOf(u"?>");
            if (end >= 0)
                return text.mid(end + 2);
        }
        return text;
    }

    QStringView m_text;
    qint64 m_at = 0;  // bytes handed out, the mark's included
};

class Reader {
public:
    explicit Reader(const QString &text) : m_pieces(std::make_unique<Utf16Bytes>(text)), m_input(QStringView(text))
    {
        m_xml.setDevice(m_pieces.get());
    }
    explicit Reader(const QByteArray &utf8) : m_xml(utf8), m_input(QByteArrayView(utf8)) {}

    RecordsetPtr read()
    {
        if (!m_xml.readNextStartElement())
            fail(QStringLiteral("no root element"));
        while (m_xml.readNextStartElement()) {
            if (inNamespace(m_xml.namespaceUri(), SchemaNs) && m_xml.name() == u"Schema") {
                readSchema();
            } else if (inNamespace(m_xml.namespaceUri(), RowsetNs) && m_xml.name() == u"data") {
                if (!m_rs)
                    fail(QStringLiteral("rs:data before the schema"));
                readData();
            } else {
                m_xml.skipCurrentElement();
            }
        }
        if (m_xml.hasError())
            failNotWellFormed();
        if (!m_rs)
            fail(QStringLiteral("no s:Schema"));
        m_rs->MoveFirst();
        return m_rs;
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        throw EDatabaseError(QStringLiteral("ADO XML, line %1: %2").arg(QString::number(m_xml.lineNumber()), what));
    }

    bool at(const QString &ns, QStringView name) const
    {
        return m_xml.name() == name && inNamespace(m_xml.namespaceUri(), ns);
    }

    ColumnDecl readAttributeType()
    {
        ColumnDecl c;
        c.take(m_xml.attributes());
        while (m_xml.readNextStartElement()) {
            if (at(SchemaNs, u"datatype"))
                c.take(m_xml.attributes());
            m_xml.skipCurrentElement();
        }
        return c;
    }

    void readSchema()
    {
        const QStringView id = m_xml.attributes().value(QString(), QStringLiteral("id"));
        m_rowNamespace = u'#' + (id.isEmpty() ? DefaultSchemaId : id.toString());
        QHash<QString, ColumnDecl> declared;
        std::vector<ColumnDecl> columns;
        bool haveRowType = false;
        while (m_xml.readNextStartElement()) {
            if (at(SchemaNs, u"ElementType") && !haveRowType) {
                haveRowType = true;
                const QStringView name = m_xml.attributes().value(QString(), QStringLiteral("name"));
                m_rowName = name.isEmpty() ? QStringLiteral("row") : name.toString();
                while (m_xml.readNextStartElement()) {
                    if (at(SchemaNs, u"AttributeType")) {
                        columns.push_back(readAttributeType());
                        continue;
                    }
                    if (at(SchemaNs, u"attribute")) {
                        ColumnDecl ref;
                        ref.referenced = m_xml.attributes().value(QString(), QStringLiteral("type")).toString();
                        columns.push_back(ref);
                    }
                    m_xml.skipCurrentElement();
                }
            } else if (at(SchemaNs, u"AttributeType")) {
                ColumnDecl c = readAttributeType();
                declared.insert(c.xmlName, c);
            } else {
                m_xml.skipCurrentElement();
            }
        }
        if (m_xml.hasError())
            failNotWellFormed();
        if (!haveRowType)
            fail(QStringLiteral("the schema has no s:ElementType"));
        for (ColumnDecl &c : columns) {
            if (c.referenced.isEmpty())
                continue;
            const auto it = declared.constFind(c.referenced);
            if (it == declared.constEnd())
                fail(QStringLiteral("s:attribute refers to the undeclared type \"%1\"").arg(c.referenced));
            c = it.value();
        }
        std::stable_sort(columns.begin(), columns.end(), [](const ColumnDecl &a, const ColumnDecl &b) {
            return (a.number > 0 ? a.number : INT_MAX) < (b.number > 0 ? b.number : INT_MAX);
        });
        QVector<FieldDef> defs;
        for (const ColumnDecl &c : columns) {
            if (c.xmlName.isEmpty())
                fail(QStringLiteral("an s:AttributeType without a name"));
            // The rows could give a value to only one of them.
            if (m_xmlNames.contains(c.xmlName))
                fail(QStringLiteral("two columns named \"%1\"").arg(c.xmlName));
            defs.append(c.fieldDef());
            m_xmlNames.append(c.xmlName);
        }
        m_rs = Recordset::create(defs);
        m_texts.resize(size_t(defs.size()));
    }

    // Rows stand alone, in rs:insert or, changed, in rs:update; those of rs:delete
    // are gone. All become rows in document order.
    void readData()
    {
        while (m_xml.readNextStartElement()) {
            if (isRow()) {
                readRow();
            } else if (at(RowsetNs, u"insert")) {
                while (m_xml.readNextStartElement()) {
                    if (isRow())
                        readRow();
                    else
                        m_xml.skipCurrentElement();
                }
            } else if (at(RowsetNs, u"update")) {
                readUpdate();
            } else {
                // rs:delete and anything unknown
                m_xml.skipCurrentElement();
            }
        }
    }

    // Each rs:original row, with the attributes of the row after it laid over it.
    // An original that no changed row follows is a row as it stands; so is a
    // changed row without an original.
    void readUpdate()
    {
        std::optional<QVector<QVariant>> original;
        while (m_xml.readNextStartElement()) {
            if (at(RowsetNs, u"original")) {
                if (original)
                    appendRow(*original);
                original.reset();
                while (m_xml.readNextStartElement()) {
                    if (isRow() && !original)
                        original = readValues(nullptr);
                    else
                        m_xml.skipCurrentElement();
                }
            } else if (isRow()) {
                appendRow(readValues(original ? &*original : nullptr));
                original.reset();
            } else {
                m_xml.skipCurrentElement();
            }
        }
        if (original)
            appendRow(*original);
    }

    bool isRow() const { return m_xml.name() == m_rowName && m_xml.namespaceUri() == m_rowNamespace; }

    int columnOf(QStringView name)
    {
        // Rows list their attributes in one order as a rule: try the next column first.
        const int n = int(m_xmlNames.size());
        for (int k = 0; k < n; ++k) {
            const int c = (m_hint + k) % n;
            if (m_xmlNames[c] == name) {
                m_hint = (c + 1) % n;
                return c;
            }
        }
        return -1;
    }

    // The texts of the row element's attributes by column, null where absent;
    // views into m_attributes, valid until the next row.
    void readTexts()
    {
        m_attributes = m_xml.attributes();
        std::fill(m_texts.begin(), m_texts.end(), QStringView());
        m_hint = 0;
        for (const QXmlStreamAttribute &a : std::as_const(m_attributes)) {
            if (!a.namespaceUri().isEmpty())
                continue;
            const int c = m_xmlNames.isEmpty() ? -1 : columnOf(a.name());
            if (c >= 0)
                m_texts[size_t(c)] = a.value();
        }
        m_xml.skipCurrentElement();
    }

    // A row that stands alone goes from its texts straight into the columns.
    void readRow()
    {
        readTexts();
        try {
            m_rs->appendTextRow(m_texts.data());
        } catch (const EDatabaseError &e) {
            fail(e.message());
        }
    }

    // The values of the row element at the reader, over those of base (all Null
    // without one); rs:forcenull names the columns of base made Null.
    QVector<QVariant> readValues(const QVector<QVariant> *base)
    {
        readTexts();
        QVector<QVariant> row = base ? *base : QVector<QVariant>(m_xmlNames.size());
        if (base)
            forceNull(m_attributes, row);
        for (int c = 0; c < row.size(); ++c) {
            if (m_texts[size_t(c)].isNull())
                continue;
            bool ok = false;
            const FieldDef &def = m_rs->field(c);
            row[c] = FieldValue::fromText(m_texts[size_t(c)], def.type, &ok);
            if (!ok)
                fail(QStringLiteral("\"%1\" is not a value of field \"%2\"").arg(m_texts[size_t(c)].toString(), def.name));
        }
        return row;
    }

    // Only a changed row can make a value Null; one given beside it still counts.
    void forceNull(const QXmlStreamAttributes &attributes, QVector<QVariant> &row) const
    {
        for (const QXmlStreamAttribute &a : attributes) {
            if (a.name() != u"forcenull" || !inNamespace(a.namespaceUri(), RowsetNs))
                continue;
            for (const QStringView name : a.value().split(u' ', Qt::SkipEmptyParts)) {
                const int c = m_xmlNames.indexOf(name);
                if (c >= 0)
                    row[c] = QVariant();
            }
        }
    }

    void appendRow(const QVector<QVariant> &row) { m_rs->appendRow(row); }

    QXmlStreamAttributes m_attributes;
    std::vector<QStringView> m_texts;

    // A raw control character is what ADO itself writes into values now and then;
    // the parser's own words for it do not show what is wrong.
    [[noreturn]] void failNotWellFormed() const
    {
        const auto scan = [](const auto &text, auto codeAt) {
            qsizetype line = 1;
            for (qsizetype i = 0; i < text.size(); ++i) {
                const uint c = codeAt(text, i);
                if (c == '\n')
                    ++line;
                else if (c < 0x20 && c != '\t' && c != '\r')
                    return std::optional<std::pair<qsizetype, uint>>({line, c});
            }
            return std::optional<std::pair<qsizetype, uint>>();
        };
        const auto control = std::holds_alternative<QStringView>(m_input)
            ? scan(std::get<QStringView>(m_input), [](QStringView t, qsizetype i) { return uint(t[i].unicode()); })
            : scan(std::get<QByteArrayView>(m_input), [](QByteArrayView t, qsizetype i) { return uint(uchar(t[i])); });
        if (!control)
            fail(m_xml.errorString());
        throw EDatabaseError(QStringLiteral("ADO XML, line %1: the control character U+%2 cannot stand in XML")
                                 .arg(control->first)
                                 .arg(control->second, 4, 16, QLatin1Char('0')));
    }

    std::unique_ptr<Utf16Bytes> m_pieces;
    QXmlStreamReader m_xml;
    std::variant<QStringView, QByteArrayView> m_input;
    RecordsetPtr m_rs;
    QStringList m_xmlNames;
    QString m_rowName;
    QString m_rowNamespace;
    int m_hint = 0;
};

bool isXmlName(const QString &name)
{
    // Names beginning with "xml" are reserved; an attribute "xmlns" would even
    // declare a namespace instead of carrying a value.
    if (name.isEmpty() || name.startsWith(u"xml", Qt::CaseInsensitive))
        return false;
    const QChar first = name.front();
    if (!first.isLetter() && first != u'_')
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return c.isLetterOrNumber() || c.isMark() || c == u'_' || c == u'-' || c == u'.';
    });
}

// Attribute names of the rows: the field's own name where XML allows it,
// otherwise "c" and its column index, kept unique.
QStringList xmlNames(const QVector<FieldDef> &fields)
{
    QStringList names;
    QSet<QString> used;
    for (const FieldDef &f : fields) {
        if (isXmlName(f.name))
            used.insert(f.name);
    }
    for (int i = 0; i < fields.size(); ++i) {
        if (isXmlName(fields[i].name)) {
            names.append(fields[i].name);
            continue;
        }
        QString name = QStringLiteral("c%1").arg(i);
        while (used.contains(name))
            name += u'_';
        used.insert(name);
        names.append(name);
    }
    return names;
}

QString typeName(const FieldDef &f, QString *dbType)
{
    switch (f.type) {
    case TFieldType::String: *dbType = QStringLiteral("str"); return QStringLiteral("string");
    case TFieldType::WideString: return QStringLiteral("string");
    case TFieldType::ShortInt: return QStringLiteral("i1");
    case TFieldType::Byte: return QStringLiteral("ui1");
    case TFieldType::SmallInt: return QStringLiteral("i2");
    case TFieldType::Word: return QStringLiteral("ui2");
    case TFieldType::Integer: case TFieldType::AutoInc: return QStringLiteral("int");
    case TFieldType::LongWord: return QStringLiteral("ui4");
    case TFieldType::LargeInt: return QStringLiteral("i8");
    case TFieldType::LargeUInt: return QStringLiteral("ui8");
    case TFieldType::Float: return QStringLiteral("float");
    case TFieldType::Currency: *dbType = QStringLiteral("currency"); return QStringLiteral("number");
    case TFieldType::BCD: case TFieldType::FMTBCD: *dbType = QStringLiteral("numeric"); return QStringLiteral("number");
    case TFieldType::Date: return QStringLiteral("date");
    case TFieldType::Time: return QStringLiteral("time");
    case TFieldType::DateTime: return QStringLiteral("dateTime");
    case TFieldType::Boolean: return QStringLiteral("boolean");
    }
    return QStringLiteral("string");
}

QString valueText(const QVariant &value, TFieldType type)
{
    switch (type) {
    case TFieldType::DateTime: {
        bool ok = false;
        const QDateTime dt = FieldValue::convert(value, type, &ok).toDateTime().toLocalTime();
        return dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd'T'hh:mm:ss.zzz")
                                            : QStringLiteral("yyyy-MM-dd'T'hh:mm:ss"));
    }
    case TFieldType::Time: {
        bool ok = false;
        const QTime t = FieldValue::convert(value, type, &ok).toTime();
        return t.toString(t.msec() ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss"));
    }
    default:
        return FieldValue::text(value, type);
    }
}

}  // namespace

RecordsetPtr read(const QString &xml)
{
    return Reader(xml).read();
}

RecordsetPtr read(const QByteArray &utf8Xml)
{
    return Reader(utf8Xml).read();
}

namespace {

// Attribute values by hand: QXmlStreamWriter spent a fifth of a 100,000-row
// answer on them. What XML 1.0 cannot carry is left out; line breaks and tabs
// become references, so that attribute-value normalisation keeps them.
void appendEscaped(QString &out, QStringView value)
{
    const auto plain = [](char16_t c) {
        return c >= 0x20 && c != u'&' && c != u'<' && c != u'>' && c != u'"' && c != 0xFFFE && c != 0xFFFF;
    };
    qsizetype run = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        if (plain(c))
            continue;
        out.append(value.mid(run, i - run));
        run = i + 1;
        switch (c) {
        case u'&': out.append(u"&amp;"); break;
        case u'<': out.append(u"&lt;"); break;
        case u'>': out.append(u"&gt;"); break;
        case u'"': out.append(u"&quot;"); break;
        case u'\t': out.append(u"&#9;"); break;
        case u'\n': out.append(u"&#10;"); break;
        case u'\r': out.append(u"&#13;"); break;
        default: break;  // not an XML character
        }
    }
    out.append(value.mid(run));
}

void appendInteger(QString &out, qlonglong value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(QLatin1StringView(digits, end - digits));
}

}  // namespace

Writer::Writer(const QVector<FieldDef> &fields) : m_fields(fields)
{
    const QStringList names = xmlNames(fields);
    for (const QString &name : names)
        m_attributes.append(QLatin1Char(' ') + name + QLatin1String("=\""));
    QXmlStreamWriter w(&m_out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartElement(QStringLiteral("xml"));
    w.writeNamespace(SchemaNs, QStringLiteral("s"));
    w.writeNamespace(DataTypeNs, QStringLiteral("dt"));
    w.writeNamespace(RowsetNs, QStringLiteral("rs"));
    w.writeNamespace(u'#' + DefaultSchemaId, QStringLiteral("z"));

    w.writeStartElement(SchemaNs, QStringLiteral("Schema"));
    w.writeAttribute(QStringLiteral("id"), DefaultSchemaId);
    w.writeStartElement(SchemaNs, QStringLiteral("ElementType"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("row"));
    w.writeAttribute(QStringLiteral("content"), QStringLiteral("eltOnly"));
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef &f = fields[i];
        w.writeStartElement(SchemaNs, QStringLiteral("AttributeType"));
        w.writeAttribute(QStringLiteral("name"), names[i]);
        if (names[i] != f.name)
            w.writeAttribute(RowsetNs, QStringLiteral("name"), f.name);
        w.writeAttribute(RowsetNs, QStringLiteral("number"), QString::number(i + 1));
        if (f.nullable)
            w.writeAttribute(RowsetNs, QStringLiteral("nullable"), QStringLiteral("true"));
        if (f.hidden)
            w.writeAttribute(RowsetNs, QStringLiteral("hidden"), QStringLiteral("true"));
        if (f.type == TFieldType::AutoInc)
            w.writeAttribute(RowsetNs, QStringLiteral("autoincrement"), QStringLiteral("true"));
        w.writeEmptyElement(SchemaNs, QStringLiteral("datatype"));
        QString dbType;
        w.writeAttribute(DataTypeNs, QStringLiteral("type"), typeName(f, &dbType));
        if (!dbType.isEmpty())
            w.writeAttribute(RowsetNs, QStringLiteral("dbtype"), dbType);
        if (f.isText() && f.size > 0)
            w.writeAttribute(DataTypeNs, QStringLiteral("maxLength"), QString::number(f.size));
        if (f.type == TFieldType::BCD || f.type == TFieldType::FMTBCD) {
            w.writeAttribute(RowsetNs, QStringLiteral("precision"), QString::number(f.precision));
            w.writeAttribute(RowsetNs, QStringLiteral("scale"), QString::number(f.numericScale));
        }
        if (!f.nullable)
            w.writeAttribute(RowsetNs, QStringLiteral("maybenull"), QStringLiteral("false"));
        w.writeEndElement();  // AttributeType
    }
    w.writeEmptyElement(SchemaNs, QStringLiteral("extends"));
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("rs:rowbase"));
    w.writeEndElement();  // ElementType
    w.writeEndElement();  // Schema
    w.writeStartElement(RowsetNs, QStringLiteral("data"));
    w.writeCharacters(QString());  // closes the start tag: the rows follow by hand
}

Writer::~Writer() = default;

void Writer::writeRow(const QVariant *values)
{
    const qsizetype start = m_out.size();
    m_out.append(u"\n  <z:row");
    for (int i = 0; i < m_fields.size(); ++i) {
        const QVariant &value = values[i];
        if (!value.isValid())
            continue;
        const TFieldType type = m_fields[i].type;
        bool ok = false;
        const QVariant v = FieldValue::convert(value, type, &ok);
        if (!ok) {
            m_out.truncate(start);  // a refused row leaves nothing behind
            throw EDatabaseError(QStringLiteral("\"%1\" is not a value of field \"%2\"").arg(value.toString(), m_fields[i].name));
        }
        m_out.append(m_attributes[i]);
        switch (v.typeId()) {
        case QMetaType::QString: appendEscaped(m_out, *static_cast<const QString *>(v.constData())); break;
        case QMetaType::Int: appendInteger(m_out, *static_cast<const int *>(v.constData())); break;
        case QMetaType::LongLong: appendInteger(m_out, *static_cast<const qlonglong *>(v.constData())); break;
        default: appendEscaped(m_out, valueText(v, type)); break;
        }
        m_out.append(u'"');
    }
    m_out.append(u"/>");
}

void Writer::writeRow(std::initializer_list<QVariant> values)
{
    if (qsizetype(values.size()) != m_fields.size())
        throw EDatabaseError(QStringLiteral("A row of %1 values for %2 fields").arg(values.size()).arg(m_fields.size()));
    writeRow(values.begin());
}

QString Writer::finish()
{
    m_out.append(u"\n </rs:data>\n</xml>\n");
    return std::move(m_out);
}

QString write(const Recordset &rs)
{
    Writer writer(rs.fields());
    QVector<QVariant> row(rs.fieldCount());
    const int count = rs.RecordCount();
    for (int position = 0; position < count; ++position) {
        for (int i = 0; i < row.size(); ++i)
            row[i] = rs.valueAt(position, i);
        writer.writeRow(row.constData());
    }
    return writer.finish();
}

}  // namespace AdoXml
