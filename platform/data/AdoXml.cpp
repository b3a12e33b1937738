#include "platform/data/AdoXml.h"

#include "platform/data/EDatabaseError.h"
#include "platform/data/FieldValue.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <climits>
#include <optional>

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
        auto integer = [&](TFieldType type) { return autoIncrement ? TFieldType::AutoInc : type; };
        if (t == u"i1" || t == u"ui1" || t == u"i2") {
            def.type = integer(TFieldType::SmallInt);
        } else if (t == u"int" || t == u"i4" || t == u"ui2") {
            def.type = integer(TFieldType::Integer);
        } else if (t == u"i8" || t == u"ui4" || t == u"ui8") {
            def.type = integer(TFieldType::LargeInt);
        } else if (t == u"float" || t == u"r8" || t == u"r4") {
            def.type = TFieldType::Float;
        } else if ((t == u"number" && db == u"currency") || t == u"fixed.14.4") {
            def.type = TFieldType::BCD;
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

class Reader {
public:
    template <typename Input>
    explicit Reader(const Input &input) : m_xml(input) {}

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
            fail(m_xml.errorString());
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
            fail(m_xml.errorString());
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
        m_row.resize(defs.size());
    }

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
            } else {
                // rs:update, rs:delete and anything unknown
                m_xml.skipCurrentElement();
            }
        }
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

    void readRow()
    {
        std::fill(m_row.begin(), m_row.end(), QVariant());
        if (!m_xmlNames.isEmpty()) {
            m_hint = 0;
            const QXmlStreamAttributes attributes = m_xml.attributes();
            for (const QXmlStreamAttribute &a : attributes) {
                if (!a.namespaceUri().isEmpty())
                    continue;
                const int c = columnOf(a.name());
                if (c < 0)
                    continue;
                bool ok = false;
                const FieldDef &def = m_rs->field(c);
                m_row[c] = FieldValue::fromText(a.value(), def.type, &ok);
                if (!ok)
                    fail(QStringLiteral("\"%1\" is not a value of field \"%2\"").arg(a.value().toString(), def.name));
            }
        }
        m_rs->appendRow(m_row);
        m_xml.skipCurrentElement();
    }

    QXmlStreamReader m_xml;
    RecordsetPtr m_rs;
    QStringList m_xmlNames;
    QString m_rowName;
    QString m_rowNamespace;
    QVector<QVariant> m_row;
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
    case TFieldType::SmallInt: return QStringLiteral("i2");
    case TFieldType::Integer: case TFieldType::AutoInc: return QStringLiteral("int");
    case TFieldType::LargeInt: return QStringLiteral("i8");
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

QString write(const Recordset &rs)
{
    const QVector<FieldDef> &fields = rs.fields();
    const QStringList names = xmlNames(fields);
    QString out;
    QXmlStreamWriter w(&out);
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
    const int count = rs.RecordCount();
    for (int position = 0; position < count; ++position) {
        w.writeEmptyElement(u'#' + DefaultSchemaId, QStringLiteral("row"));
        for (int i = 0; i < fields.size(); ++i) {
            const QVariant v = rs.valueAt(position, i);
            if (v.isValid())
                w.writeAttribute(names[i], valueText(v, fields[i].type));
        }
    }
    w.writeEndElement();  // data
    w.writeEndElement();  // xml
    return out;
}

}  // namespace AdoXml
