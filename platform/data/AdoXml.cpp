/*
 * Reads and writes recordsets as ADO's XML rowset format. On the way in, Reader lets expat walk
 * the document: the schema part collects column declarations, its end tag creates the recordset,
 * and the row elements after it are appended, so a schema must come before its data. Input given
 * as bytes is first tried with the faster RowScanner from the first plain row on, and read again
 * by expat alone if the scanner gives up. On the way out, Writer puts down the head and schema in
 * its constructor, then takes rows one by one, and finishing closes the two elements left open and
 * hands the buffer over.
 */
#include "platform/data/AdoXml.h"

#include "platform/data/AdoXmlRows.h"

#include "platform/data/EDatabaseError.h"
#include "platform/data/FieldValue.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QByteArrayList>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QSysInfo>
#include <QVarLengthArray>
#include <QXmlStreamWriter>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <expat.h>

namespace AdoXml {

using namespace Qt::StringLiterals;

namespace {

// The three namespaces are shared by both directions: the writer declares them on the root, and
// the reader compares element and attribute names by URI, so the prefixes in a document do not
// matter.
const QString SchemaNs = QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
const QString DataTypeNs = QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
const QString RowsetNs = QStringLiteral("urn:schemas-microsoft-com:rowset");
// The schema id the writer gives, and the one the reader assumes when s:Schema has no id. With a
// "#" before it, it is also the namespace of the row elements.
const QString DefaultSchemaId = QStringLiteral("RowsetSchema");

// Accepts "true" in any case, "1" and "-1". Any other text, the empty one included, counts as
// false.
bool isTrue(QStringView value)
{
    return value.compare(u"true", Qt::CaseInsensitive) == 0 || value == u"1" || value == u"-1";
}

// An attribute as expat hands it over in namespace mode: "uri\x01local", or
// "local" alone when it has no namespace; the value in UTF-8.
struct Attribute {
    // Both views and the value point into memory owned by expat, so an Attribute must not be kept
    // beyond the handler call that built it.
    QByteArrayView uri;
    QByteArrayView local;
    const char *value;
};

// U+0001 is no character of XML 1.0, so it cannot occur inside a URI or a name, and the first one
// found is surely the separator.
constexpr char NamespaceSeparator = '\x01';

// Gives the URI and the local name as views into name, without copying. "urn:x\x01data" becomes
// {"urn:x", "data"}, and "data" alone becomes {empty, "data"}, which is how callers recognise an
// attribute without a namespace.
std::pair<QByteArrayView, QByteArrayView> splitName(const char *name)
{
    const QByteArrayView whole(name);
    const qsizetype at = whole.indexOf(NamespaceSeparator);
    if (at < 0)
        return {QByteArrayView(), whole};
    return {whole.first(at), whole.sliced(at + 1)};
}

// Compares without regard to ASCII case, as documents differ in how they write the letters of the
// UUIDs. The sizes are compared first because the view is a slice that does not end in a null, and
// equal sizes keep the comparison inside both.
bool sameUri(QByteArrayView uri, const QByteArray &ns)
{
    return uri.size() == ns.size() && qstrnicmp(uri.data(), ns.constData(), size_t(ns.size())) == 0;
}

// One column as the schema declares it, before it becomes a FieldDef.
struct ColumnDecl {
    QString xmlName;  // the attribute name in the rows
    QString realName; // rs:name
    // Set only in the placeholder that s:attribute leaves among the columns; createRecordset()
    // replaces the whole declaration by the one it names, and an empty value means there is
    // nothing to resolve.
    QString referenced;  // s:attribute type="..." not yet resolved
    int number = 0;   // rs:number, 0 when absent
    QString dtType;
    QString dbType;
    int maxLength = 0;
    int precision = 0;
    int scale = 0;
    bool hidden = false;
    bool autoIncrement = false;
    // Nullability can be stated by two attributes, so both remember whether they were given at
    // all; fieldDef() needs to tell "said false" from "not said".
    std::optional<bool> nullable;
    std::optional<bool> mayBeNull;

    // The same attributes may sit on s:AttributeType or on its s:datatype.
    void take(const std::vector<Attribute> &attributes)
    {
        // Only the attributes present are assigned, so calling this first for s:AttributeType and
        // then for its s:datatype merges the two, the later call winning where both give the same
        // attribute. Unknown attributes and namespaces are ignored, and a number that does not
        // parse becomes 0.
        const QByteArray dataTypeNs = DataTypeNs.toUtf8();
        const QByteArray rowsetNs = RowsetNs.toUtf8();
        for (const Attribute &a : attributes) {
            const QByteArrayView name = a.local;
            const QString value = QString::fromUtf8(a.value);
            // An unqualified "name" is the attribute name used in the rows, while rs:name below is
            // the real field name. They differ where the field's name could not serve as an XML
            // name.
            if (a.uri.isEmpty()) {
                if (name == "name")
                    xmlName = value;
            } else if (sameUri(a.uri, dataTypeNs)) {
                if (name == "type")
                    dtType = value;
                else if (name == "maxLength")
                    maxLength = value.toInt();
            } else if (sameUri(a.uri, rowsetNs)) {
                if (name == "name")
                    realName = value;
                else if (name == "number")
                    number = value.toInt();
                else if (name == "dbtype")
                    dbType = value;
                else if (name == "precision")
                    precision = value.toInt();
                else if (name == "scale")
                    scale = value.toInt();
                else if (name == "hidden")
                    hidden = isTrue(value);
                else if (name == "autoincrement")
                    autoIncrement = isTrue(value);
                else if (name == "nullable")
                    nullable = isTrue(value);
                else if (name == "maybenull")
                    mayBeNull = isTrue(value);
            }
        }
    }

    // Maps the declared pair of dt:type and rs:dbtype to a field type; typeName() does the reverse
    // for the writer, so a change to one usually needs the other changed too.
    FieldDef fieldDef() const
    {
        FieldDef def;
        def.name = realName.isEmpty() ? xmlName : realName;
        def.hidden = hidden;
        // rs:nullable decides if present, then rs:maybenull, and a column that says neither is
        // nullable. The writer marks a required column by maybenull="false" alone, which arrives
        // here as false.
        def.nullable = nullable.value_or(mayBeNull.value_or(true));
        // Both names are compared in lower case, so the "dateTime" the writer produces matches
        // "datetime" below.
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
            // Currency has a fixed shape, 19 digits with 4 of them decimals, so any precision or
            // scale in the document is disregarded.
            def.type = TFieldType::Currency;
            def.precision = 19;
            def.numericScale = 4;
        } else if (t == u"number") {
            // The scale alone chooses the type: a numeric with scale 2 becomes BCD, one with scale
            // 6 becomes FMTBCD. This has to come after the currency test, which also matches
            // "number".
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
            // Texts end up here, and so does any dt:type not recognised above, which is then read
            // as wide text. The size stays 0 when no maxLength was declared.
            def.type = db == u"str" || db == u"char" || db == u"varchar" ? TFieldType::String : TFieldType::WideString;
            def.size = maxLength;
        }
        return def;
    }
};

// Reads the document with expat, streaming: QXmlStreamReader spent three
// quarters of the load of a long answer in its own parsing, expat less than half
// of that. Handlers run inside expat's C frames, so a refusal is kept and the
// parser stopped, and thrown once expat has returned.
class Reader {
public:
    // Scanned: the rows of bytes are read by the RowScanner where it can, and
    // read() answers null where it gave up; the caller then reads them Parsed.
    enum class Rows { Parsed, Scanned };

    // The reader keeps only a view of its input, so the text or bytes must outlive it. From a text
    // the rows are never scanned, because the scanner works on UTF-8 bytes.
    explicit Reader(const QString &text) : m_input(QStringView(text)) {}
    explicit Reader(const QByteArray &utf8, Rows rows) : m_input(QByteArrayView(utf8)), m_scanRows(rows == Rows::Scanned) {}

    ~Reader()
    {
        if (m_parser)
            XML_ParserFree(m_parser);
    }

    // Runs the whole parse once; a Reader is not meant to be reused. It returns the filled
    // recordset, or null only when the scanner gave up, and reports everything else by throwing.
    RecordsetPtr read()
    {
        const bool text = std::holds_alternative<QStringView>(m_input);
        // A text has no encoding of its own: the one its declaration names is
        // that of bytes it no longer is.
        const char *encoding = !text ? "UTF-8"
            : QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
        m_parser = XML_ParserCreateNS(encoding, NamespaceSeparator);
        if (!m_parser)
            throw std::bad_alloc();
        XML_SetUserData(m_parser, this);
        // Both handlers are static functions that get this Reader back as their first argument, as
        // set by XML_SetUserData.
        XML_SetElementHandler(m_parser, &Reader::onStart, &Reader::onEnd);
        // A document type may give rows attributes by default, which only the parser knows of.
        XML_SetStartDoctypeDeclHandler(m_parser, [](void *self, const XML_Char *, const XML_Char *, const XML_Char *, int) {
            static_cast<Reader *>(self)->m_scanRows = false;
        });
        const char *data = text ? reinterpret_cast<const char *>(std::get<QStringView>(m_input).utf16())
                                : std::get<QByteArrayView>(m_input).data();
        // The size is in bytes, as expat wants it: a text of 10 UTF-16 units is 20 bytes.
        const qsizetype size = text ? 2 * std::get<QStringView>(m_input).size() : std::get<QByteArrayView>(m_input).size();
        // XML_Parse takes its length as an int, so a document of any size is fed in pieces of
        // 65,536 bytes. With 150,000 bytes the calls take 65,536, 65,536 and 18,928, and only the
        // third is marked as last.
        constexpr qsizetype Piece = 1 << 16;
        qsizetype at = 0;
        // The body runs at least once, so that an empty input also reaches expat as a final piece
        // and is refused for having no root element.
        do {
            const qsizetype n = std::min(Piece, size - at);
            const bool last = at + n == size;
            const XML_Status status = XML_Parse(m_parser, data + at, int(n), last);
            // start() suspends the parser at the first row it leaves to the scanner; the recordset
            // exists by then, since rs:data is refused without one. The parser is not resumed.
            if (status == XML_STATUS_SUSPENDED && m_rowsAt >= 0)
                return scanRows();
            if (status != XML_STATUS_OK) {
                // A refusal raised in a handler comes first: the parser was stopped on its
                // account, so expat's own error would only say that parsing was aborted.
                if (m_refusal)
                    std::rethrow_exception(m_refusal);
                if (!m_seenRoot && XML_GetErrorCode(m_parser) == XML_ERROR_NO_ELEMENTS)
                    fail(QStringLiteral("no root element"));
                failNotWellFormed();
            }
            at += n;
        } while (at < size);
        if (!m_seenRoot)
            fail(QStringLiteral("no root element"));
        if (!m_rs)
            fail(QStringLiteral("no s:Schema"));
        m_rs->MoveFirst();
        return m_rs;
    }

private:
    // What each open element means to the reader. A child is judged by the kind of its parent, and
    // under Skipped everything is Skipped again, so unknown elements are passed over together with
    // all they contain.
    enum class Kind { Root, Schema, RowType, Column, Data, Insert, Update, Original, Skipped };

    // The qualified name of the tag that the current event's bytes begin with.
    QByteArrayView rawName() const
    {
        // Callable only inside a handler and only for input given as bytes, because it indexes the
        // input by expat's byte position. For <z:row a="1"/> it gives "z:row", with the prefix
        // that expat has already replaced by the URI. The result is a view into the input.
        const QByteArrayView bytes = std::get<QByteArrayView>(m_input);
        const qsizetype begin = qsizetype(XML_GetCurrentByteIndex(m_parser)) + 1;  // after "<"
        qsizetype end = begin;
        while (end < bytes.size() && !QByteArrayView(" \t\r\n/>").contains(bytes[end]))
            ++end;
        return bytes.sliced(begin, end - begin);
    }

    // Hands the input from the first row on to the scanner, along with the tag names as they are
    // spelled in this document, since the scanner sees raw bytes and no namespaces. On a failure
    // the rows appended so far are lost with this Reader, and the caller starts afresh with a new
    // one.
    RecordsetPtr scanRows()
    {
        const QByteArrayView rows = std::get<QByteArrayView>(m_input).sliced(m_rowsAt);
        RowScanner scanner(m_rowRawName, m_dataRawName, m_rootRawName, m_xmlNames);
        const bool read = scanner.read(rows, [this](const QStringView *texts) {
            try {
                m_rs->appendTextRow(texts);
                return true;
            } catch (const EDatabaseError &) {
                // The exception is turned into a plain "could not read", so that the second pass
                // meets the same row through expat and can name its line.
                return false;  // the parser words it, with the line
            }
        });
        if (!read)
            return nullptr;
        m_rs->MoveFirst();
        return m_rs;
    }

    [[noreturn]] void fail(const QString &what) const
    {
        throw EDatabaseError(QStringLiteral("ADO XML, line %1: %2").arg(XML_GetCurrentLineNumber(m_parser)).arg(what));
    }

    // A raw control character is what ADO itself writes into values now and then;
    // the parser's own words for it do not show what is wrong.
    [[noreturn]] void failNotWellFormed() const
    {
        // Looks through the whole input for the first control character other than tab, line feed
        // and carriage return, counting line feeds on the way. The same loop serves UTF-16 units
        // and bytes, codeAt giving the code of either.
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
        // Without such a character the error is of another sort, and expat's description and line
        // are used.
        if (!control)
            fail(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(m_parser))));
        // The line is the one counted here, that of the character itself, rather than the parser's
        // position. The code is padded to four hex digits, so 0x0b shows as U+000b.
        throw EDatabaseError(QStringLiteral("ADO XML, line %1: the control character U+%2 cannot stand in XML")
                                 .arg(control->first)
                                 .arg(control->second, 4, 16, QLatin1Char('0')));
    }

    static void XMLCALL onStart(void *self, const XML_Char *name, const XML_Char **attributes)
    {
        static_cast<Reader *>(self)->guarded([&](Reader &r) { r.start(name, attributes); });
    }

    static void XMLCALL onEnd(void *self, const XML_Char *)
    {
        static_cast<Reader *>(self)->guarded([](Reader &r) { r.end(); });
    }

    // Every element event passes through here, so no C++ exception crosses expat's C frames. The
    // first one is kept and the parser stopped for good, which makes XML_Parse return an error and
    // read() throw it again.
    template <typename Handle>
    void guarded(Handle handle)
    {
        // Expat may still deliver an event after it was told to stop, such as the end of an empty
        // element; it must not act on a half-finished state or overwrite the first refusal.
        if (m_refusal)
            return;
        try {
            handle(*this);
        } catch (...) {
            m_refusal = std::current_exception();
            XML_StopParser(m_parser, XML_FALSE);
        }
    }

    static std::vector<Attribute> attributesOf(const XML_Char **attributes)
    {
        std::vector<Attribute> out;
        // Expat passes names and values alternately in one array that ends with a null name, hence
        // the steps of two.
        for (; *attributes; attributes += 2) {
            const auto [uri, local] = splitName(attributes[0]);
            out.push_back({uri, local, attributes[1]});
        }
        return out;
    }

    // Finds an attribute without a namespace. An absent one gives a null string, which callers
    // test with isEmpty() and so treat like an empty one.
    static QString valueOf(const std::vector<Attribute> &attributes, QByteArrayView local)
    {
        for (const Attribute &a : attributes)
            if (a.uri.isEmpty() && a.local == local)
                return QString::fromUtf8(a.value);
        return QString();
    }

    // Decides what the new element is from its parent's kind, does what is due at its start, and
    // pushes exactly one kind for end() to pop. No branch may return early without pushing, or the
    // stack would be out of step with the document; only a refusal leaves by exception, and no
    // event is handled after that.
    void start(const XML_Char *name, const XML_Char **attributes)
    {
        // not a structured binding: clang before 16 cannot capture one in a lambda
        const std::pair<QByteArrayView, QByteArrayView> split = splitName(name);
        const QByteArrayView uri = split.first, local = split.second;
        const auto is = [&](const QByteArray &ns, const char *wanted) { return local == wanted && sameUri(uri, ns); };
        const Kind parent = m_stack.empty() ? Kind::Skipped : m_stack.back();
        Kind kind = Kind::Skipped;
        if (!m_seenRoot) {
            m_seenRoot = true;
            // Any root element is accepted, whatever its name.
            kind = Kind::Root;
            if (m_scanRows)
                m_rootRawName = rawName();
        } else if (parent == Kind::Root) {
            if (is(m_schemaNs, "Schema")) {
                const QString id = valueOf(attributesOf(attributes), "id");
                // The rows live in the namespace "#" plus the schema's id: id="RowsetSchema" gives
                // "#RowsetSchema". isRow() compares it exactly, unlike the fixed namespaces.
                m_rowNamespace = '#' + (id.isEmpty() ? DefaultSchemaId : id).toUtf8();
                m_haveRowType = false;
                m_declared.clear();
                m_columns.clear();
                kind = Kind::Schema;
            } else if (is(m_rowsetNs, "data")) {
                if (!m_rs)
                    fail(QStringLiteral("rs:data before the schema"));
                kind = Kind::Data;
                if (m_scanRows)
                    m_dataRawName = rawName();
            }
        } else if (parent == Kind::Schema) {
            // Only the first s:ElementType describes the rows; a later one in the same schema is
            // skipped with its content.
            if (is(m_schemaNs, "ElementType") && !m_haveRowType) {
                m_haveRowType = true;
                const QString row = valueOf(attributesOf(attributes), "name");
                m_rowName = row.isEmpty() ? QByteArray("row") : row.toUtf8();
                kind = Kind::RowType;
            } else if (is(m_schemaNs, "AttributeType")) {
                // A declaration directly under s:Schema is not yet a column. end() files it under
                // its name, and it becomes one when an s:attribute in the row type refers to it.
                m_column = ColumnDecl();
                m_column.take(attributesOf(attributes));
                m_columnInRowType = false;
                kind = Kind::Column;
            }
        } else if (parent == Kind::RowType) {
            if (is(m_schemaNs, "AttributeType")) {
                m_column = ColumnDecl();
                m_column.take(attributesOf(attributes));
                m_columnInRowType = true;
                kind = Kind::Column;
            } else if (is(m_schemaNs, "attribute")) {
                // Only a placeholder goes into the list, holding the column's place, because the
                // type it names may be declared further down in the schema.
                ColumnDecl reference;
                reference.referenced = valueOf(attributesOf(attributes), "type");
                m_columns.push_back(reference);
            }
        } else if (parent == Kind::Column) {
            if (is(m_schemaNs, "datatype"))
                m_column.take(attributesOf(attributes));
        } else if (parent == Kind::Data || parent == Kind::Insert) {
            // Only a row directly under rs:data starts the scanner. Rows inside an rs:insert
            // before it are still read here, one by one.
            if (parent == Kind::Data && isRow(uri, local) && m_scanRows && m_rowsAt < 0) {
                // The rest is the scanner's, from this row on.
                m_rowsAt = qsizetype(XML_GetCurrentByteIndex(m_parser));
                m_rowRawName = rawName();
                // XML_TRUE makes the stop a suspension, which read() tells apart from an error.
                // The kind is still pushed below, since the end event of an empty row element can
                // follow even now.
                XML_StopParser(m_parser, XML_TRUE);
            } else if (isRow(uri, local)) {
                readRow(attributes);
            } else if (parent == Kind::Data && is(m_rowsetNs, "insert")) {
                kind = Kind::Insert;
            } else if (parent == Kind::Data && is(m_rowsetNs, "update")) {
                kind = Kind::Update;
            }
        } else if (parent == Kind::Update) {
            // Each rs:original row, with the attributes of the row after it laid
            // over it. An original that no changed row follows is a row as it
            // stands; so is a changed row without an original.
            if (is(m_rowsetNs, "original")) {
                // An original still waiting at this point had no changed row after it, so it is
                // appended before the next one takes its place. For original A, original B, row C,
                // the recordset gets A as it is and then B overlaid with C.
                appendOriginal();
                kind = Kind::Original;
            } else if (isRow(uri, local)) {
                m_rs->appendRow(readValues(attributes, m_original ? &*m_original : nullptr));
                m_original.reset();
            }
        } else if (parent == Kind::Original) {
            // Just the first row inside an rs:original counts; it is held back until the changed
            // row or the end of rs:update shows what becomes of it.
            if (isRow(uri, local) && !m_original)
                m_original = readValues(attributes, nullptr);
        }
        m_stack.push_back(kind);
    }

    void end()
    {
        // A column is filed at its end tag and not at its start, because a nested s:datatype may
        // still add to it. Likewise the recordset is created only once the schema is complete.
        const Kind kind = m_stack.back();
        m_stack.pop_back();
        if (kind == Kind::Column) {
            if (m_columnInRowType)
                m_columns.push_back(m_column);
            else
                m_declared.insert(m_column.xmlName, m_column);
        } else if (kind == Kind::Schema) {
            createRecordset();
        } else if (kind == Kind::Update) {
            appendOriginal();
        }
    }

    void appendOriginal()
    {
        if (m_original)
            m_rs->appendRow(*m_original);
        m_original.reset();
    }

    // Turns the collected declarations into the recordset in three steps whose order matters:
    // references are resolved first, since only then are the numbers known to sort by, and the
    // names are listed last, so that m_xmlNames has the order of the fields.
    void createRecordset()
    {
        if (!m_haveRowType)
            fail(QStringLiteral("the schema has no s:ElementType"));
        for (ColumnDecl &c : m_columns) {
            if (c.referenced.isEmpty())
                continue;
            const auto it = m_declared.constFind(c.referenced);
            if (it == m_declared.constEnd())
                fail(QStringLiteral("s:attribute refers to the undeclared type \"%1\"").arg(c.referenced));
            c = it.value();
        }
        // Columns with an rs:number come first in that order, those without one follow, and the
        // stable sort keeps the document's order among equals. Numbers 2, none, 1 give the columns
        // 1, 2, none.
        std::stable_sort(m_columns.begin(), m_columns.end(), [](const ColumnDecl &a, const ColumnDecl &b) {
            return (a.number > 0 ? a.number : INT_MAX) < (b.number > 0 ? b.number : INT_MAX);
        });
        QVector<FieldDef> defs;
        m_xmlNames.clear();
        for (const ColumnDecl &c : m_columns) {
            if (c.xmlName.isEmpty())
                fail(QStringLiteral("an s:AttributeType without a name"));
            const QByteArray xmlName = c.xmlName.toUtf8();
            // The rows could give a value to only one of them.
            if (m_xmlNames.contains(xmlName))
                fail(QStringLiteral("two columns named \"%1\"").arg(c.xmlName));
            defs.append(c.fieldDef());
            m_xmlNames.append(xmlName);
        }
        m_rs = Recordset::create(defs);
        // One slot per column, sized here once; readTexts() only refills them and indexes by
        // column without checking.
        m_texts.assign(size_t(defs.size()), QStringView());
        m_spans.assign(size_t(defs.size()), {-1, 0});
    }

    bool isRow(QByteArrayView uri, QByteArrayView local) const { return local == m_rowName && uri == m_rowNamespace; }

    // The texts of the row's attributes by column, null where absent: decoded
    // into one buffer, views into it valid until the next row.
    void readTexts(const XML_Char **attributes)
    {
        std::fill(m_spans.begin(), m_spans.end(), std::pair<qsizetype, qsizetype>(-1, 0));
        // Clearing keeps the capacity, so after the first few rows the buffer seldom allocates.
        m_buffer.clear();
        m_hint = 0;
        for (const XML_Char **a = attributes; *a; a += 2) {
            const auto [uri, local] = splitName(a[0]);
            // Attributes with a namespace, such as rs:forcenull, and names the schema does not
            // know are left out without complaint.
            const int c = uri.isEmpty() ? findColumn(m_xmlNames, local, m_hint) : -1;
            if (c < 0)
                continue;
            const QByteArrayView value(a[1]);
            const qsizetype begin = m_buffer.size();
            m_buffer.resize(begin + value.size());  // UTF-8 never takes fewer bytes than UTF-16 units
            const QChar *end = m_decoder.appendToBuffer(m_buffer.data() + begin, value);
            // Cuts the room back to what was decoded. "é" is two bytes but one unit, so two places
            // were reserved and one is kept.
            m_buffer.resize(end - m_buffer.data());
            // Spans are kept as offsets because the buffer may move as it grows; the views are
            // made only after the last attribute, when it has its final size.
            m_spans[size_t(c)] = {begin, m_buffer.size() - begin};
        }
        textsOf(m_buffer.data(), m_spans, m_texts);
    }

    // A row that stands alone goes from its texts straight into the columns.
    void readRow(const XML_Char **attributes)
    {
        readTexts(attributes);
        try {
            m_rs->appendTextRow(m_texts.data());
        } catch (const EDatabaseError &e) {
            // Worded again with the line, which the recordset cannot know.
            fail(e.message());
        }
    }

    // The values of the row over those of base (all Null without one);
    // rs:forcenull names the columns of base made Null, a value given beside it
    // still counts.
    QVector<QVariant> readValues(const XML_Char **attributes, const QVector<QVariant> *base)
    {
        // The order below matters: the base is copied, then the forcenull columns are emptied,
        // then the attributes given are laid over it. With base a=1, b=2 and a row of a="3"
        // rs:forcenull="b", the result is a=3 and b Null.
        QVector<QVariant> row = base ? *base : QVector<QVariant>(m_xmlNames.size());
        if (base) {
            for (const XML_Char **a = attributes; *a; a += 2) {
                const auto [uri, local] = splitName(a[0]);
                if (local != "forcenull" || !sameUri(uri, m_rowsetNs))
                    continue;
                for (const QByteArrayView name : QByteArrayView(a[1]).toByteArray().split(' ')) {
                    const int c = int(m_xmlNames.indexOf(name.toByteArray()));
                    if (c >= 0)
                        row[c] = QVariant();
                }
            }
        }
        readTexts(attributes);
        for (int c = 0; c < row.size(); ++c) {
            // An absent attribute leaves what is there: the base's value, or Null where there is
            // no base.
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

    std::variant<QStringView, QByteArrayView> m_input;
    bool m_scanRows = false;
    // Doubles as a flag: -1 until a row is left to the scanner, then the byte offset of that row's
    // "<" in the input.
    qsizetype m_rowsAt = -1;  // where the scanner takes over
    // The three raw names are views into the input and are set only while m_scanRows holds.
    QByteArrayView m_rootRawName;
    QByteArrayView m_dataRawName;
    QByteArrayView m_rowRawName;
    XML_Parser m_parser = nullptr;
    // The first exception raised in a handler, waiting for read() to throw it; once it is set,
    // later events are ignored.
    std::exception_ptr m_refusal;
    const QByteArray m_schemaNs = SchemaNs.toUtf8();
    const QByteArray m_rowsetNs = RowsetNs.toUtf8();
    // One entry per open element, the innermost last.
    std::vector<Kind> m_stack;
    bool m_seenRoot = false;
    // The schema as it is read
    bool m_haveRowType = false;
    QHash<QString, ColumnDecl> m_declared;
    std::vector<ColumnDecl> m_columns;
    ColumnDecl m_column;
    bool m_columnInRowType = false;
    // The rows
    RecordsetPtr m_rs;
    QByteArrayList m_xmlNames;
    QByteArray m_rowName;
    QByteArray m_rowNamespace;
    int m_hint = 0;
    // The pending row of an rs:original, empty when none is waiting.
    std::optional<QVector<QVariant>> m_original;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    std::vector<QChar> m_buffer;
    std::vector<std::pair<qsizetype, qsizetype>> m_spans;
    std::vector<QStringView> m_texts;
};

bool isXmlName(const QString &name)
{
    // Names beginning with "xml" are reserved; an attribute "xmlns" would even
    // declare a namespace instead of carrying a value.
    if (name.isEmpty() || name.startsWith(u"xml", Qt::CaseInsensitive))
        return false;
    // Judged by UTF-16 unit, so a name with a character beyond U+FFFF fails on its surrogates and
    // gets a generated name. A colon fails too, since it would be taken for a prefix.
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
    // All names that stay as they are get reserved before any is made up, so a made-up one cannot
    // clash with a field further on. Fields "Order No" and "c0" get the names "c0_" and "c0".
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

// Gives the dt:type and sets *dbType only where dt:type alone would not bring the same type back:
// "string" is read as WideString unless rs:dbtype says "str". The caller must pass an empty
// *dbType, as most cases leave it alone.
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
    // Dates with a time are written in local time without an offset, and milliseconds appear only
    // when they are not zero: 08:30:00.250 keeps them, 08:30:00 has no fraction. The other types
    // use FieldValue's text.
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
    // Null means only that the scanner gave up, so the bytes are read again from the start with a
    // new parser and a new recordset. An exception from the first pass is final and goes to the
    // caller.
    if (RecordsetPtr rs = Reader(utf8Xml, Reader::Rows::Scanned).read())
        return rs;
    return Reader(utf8Xml, Reader::Rows::Parsed).read();
}

namespace {

// Attribute values by hand: QXmlStreamWriter spent a fifth of a 100,000-row
// answer on them. What XML 1.0 cannot carry is left out; line breaks and tabs
// become references, so that attribute-value normalisation keeps them. Written
// through a pointer into room made for the row beforehand: ASCII as it is, other
// runs to UTF-8 by the encoder.
constexpr qsizetype MostBytesPerUnit = 6;  // "&quot;"; UTF-8 takes at most 3 a UTF-16 unit

// Writes value at out and returns the position after it. Nothing is checked here: the caller must
// have reserved MostBytesPerUnit bytes for each UTF-16 unit.
char *writeEscaped(char *out, QStringView value)
{
    const auto plain = [](char16_t c) {
        return c >= 0x20 && c != u'&' && c != u'<' && c != u'>' && c != u'"' && c != 0xFFFE && c != 0xFFFF;
    };
    const auto put = [&out](QLatin1StringView text) {
        memcpy(out, text.data(), size_t(text.size()));
        out += text.size();
    };
    // Characters beyond ASCII are gathered and encoded together, which also keeps the two halves
    // of a surrogate pair in one call. For "aéüb" the "a" goes out directly, "éü" is encoded as
    // one run when "b" is reached, and then "b" follows.
    qsizetype run = -1;  // where the run of characters beyond ASCII began
    const auto endRun = [&](qsizetype at) {
        if (run < 0)
            return;
        QStringEncoder encoder(QStringEncoder::Utf8);
        out = encoder.appendToBuffer(out, value.sliced(run, at - run));
        run = -1;
    };
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        if (c >= 0x80 && plain(c)) {
            if (run < 0)
                run = i;
            continue;
        }
        // The pending run must go out before the current ASCII character, or the order would be
        // lost; the call after the loop does the same for a run that reaches the end.
        endRun(i);
        if (plain(c)) {
            *out++ = char(c);
            continue;
        }
        switch (c) {
        case u'&': put("&amp;"_L1); break;
        case u'<': put("&lt;"_L1); break;
        case u'>': put("&gt;"_L1); break;
        case u'"': put("&quot;"_L1); break;
        case u'\t': put("&#9;"_L1); break;
        case u'\n': put("&#10;"_L1); break;
        case u'\r': put("&#13;"_L1); break;
        default: break;  // not an XML character
        }
    }
    endRun(value.size());
    return out;
}

}  // namespace

Writer::Writer(const QVector<FieldDef> &fields) : m_fields(fields)
{
    const QStringList names = xmlNames(fields);
    // Each column's " name=\"" is prepared once as UTF-8, so that writeRow() only copies it. The
    // names are valid XML names and need no escaping.
    for (const QString &name : names)
        m_attributes.append((QLatin1Char(' ') + name + QLatin1String("=\"")).toUtf8());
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
        // The real name is written only where a substitute had to be made up; the reader falls
        // back to the XML name without it.
        if (names[i] != f.name)
            w.writeAttribute(RowsetNs, QStringLiteral("name"), f.name);
        // Numbers start at 1, as the reader takes 0 for absent.
        w.writeAttribute(RowsetNs, QStringLiteral("number"), QString::number(i + 1));
        if (f.nullable)
            w.writeAttribute(RowsetNs, QStringLiteral("nullable"), QStringLiteral("true"));
        if (f.hidden)
            w.writeAttribute(RowsetNs, QStringLiteral("hidden"), QStringLiteral("true"));
        if (f.type == TFieldType::AutoInc)
            w.writeAttribute(RowsetNs, QStringLiteral("autoincrement"), QStringLiteral("true"));
        // The stream writer leaves the tag of an empty element open, so the attributes that
        // follow, down to maybenull, belong to s:datatype and not to s:AttributeType. The reader
        // accepts them on either.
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
    // xml and rs:data stay open when the stream writer goes out of scope; finishUtf8() writes
    // their end tags.
    w.writeStartElement(RowsetNs, QStringLiteral("data"));
    w.writeCharacters(QString());  // closes the start tag: the rows follow by hand
}

Writer::~Writer() = default;

// Expects as many values as there are fields and does not check it. It goes over the row twice,
// converting and measuring first and writing second, so a value that is refused throws before the
// output is touched and leaves no partial row behind.
void Writer::writeRow(const QVariant *values)
{
    static constexpr QLatin1StringView rowStart("\n  <z:row");
    static constexpr QLatin1StringView rowEnd("/>");
    // The longest is -9223372036854775808, 19 digits and a sign.
    static constexpr qsizetype MostIntegerDigits = 20;
    // The values as the columns store them, and room for the row at its longest.
    QVarLengthArray<QVariant, 16> converted(m_fields.size());
    qsizetype room = rowStart.size() + rowEnd.size();
    for (int i = 0; i < m_fields.size(); ++i) {
        const QVariant &value = values[i];
        // A Null has no attribute at all, which the reader takes as Null again.
        if (!value.isValid())
            continue;
        const TFieldType type = m_fields[i].type;
        const int id = value.typeId();
        // Texts and 32-bit integers, most of every list, are stored as they come.
        if ((id == QMetaType::QString && m_fields[i].isText())
            || (id == QMetaType::Int && (type == TFieldType::Integer || type == TFieldType::AutoInc))) {
            converted[i] = value;
        } else {
            bool ok = false;
            converted[i] = FieldValue::convert(value, type, &ok);
            if (!ok)
                throw EDatabaseError(QStringLiteral("\"%1\" is not a value of field \"%2\"").arg(value.toString(), m_fields[i].name));
            // After this each value present is a QString, an int or a qlonglong, the three the
            // writing loop can tell apart; its default case relies on it.
            if (converted[i].typeId() != QMetaType::QString && converted[i].typeId() != QMetaType::Int
                && converted[i].typeId() != QMetaType::LongLong)
                converted[i] = valueText(converted[i], type);
        }
        const QVariant &v = converted[i];
        room += m_attributes[i].size() + 1
            + (v.typeId() == QMetaType::QString ? MostBytesPerUnit * static_cast<const QString *>(v.constData())->size()
                                                : MostIntegerDigits);
    }
    // Grows by the upper bound, writes through the pointer and cuts back at the end. One integer
    // column "id" with the value 42 reserves 11 + 5 + 1 + 20 = 37 bytes and uses 19 of them.
    const qsizetype start = m_out.size();
    m_out.resize(start + room);
    char *out = m_out.data() + start;
    const auto put = [&out](QByteArrayView bytes) {
        memcpy(out, bytes.data(), size_t(bytes.size()));
        out += bytes.size();
    };
    put(QByteArrayView(rowStart.data(), rowStart.size()));
    for (int i = 0; i < m_fields.size(); ++i) {
        const QVariant &v = converted[i];
        if (!v.isValid())
            continue;
        put(m_attributes[i]);
        switch (v.typeId()) {
        case QMetaType::QString: out = writeEscaped(out, *static_cast<const QString *>(v.constData())); break;
        case QMetaType::Int: out = std::to_chars(out, out + MostIntegerDigits, *static_cast<const int *>(v.constData())).ptr; break;
        default: out = std::to_chars(out, out + MostIntegerDigits, *static_cast<const qlonglong *>(v.constData())).ptr; break;
        }
        *out++ = '"';
    }
    put(QByteArrayView(rowEnd.data(), rowEnd.size()));
    m_out.truncate(out - m_out.constData());
}

void Writer::writeRow(std::initializer_list<QVariant> values)
{
    // The pointer version cannot know how many values it was given, so the count is checked here,
    // where it is known.
    if (qsizetype(values.size()) != m_fields.size())
        throw EDatabaseError(QStringLiteral("A row of %1 values for %2 fields").arg(values.size()).arg(m_fields.size()));
    writeRow(values.begin());
}

// Must be the last call on the writer, as the buffer is moved out to the caller; finish() ends the
// same way.
QByteArray Writer::finishUtf8()
{
    m_out.append("\n </rs:data>\n</xml>\n");
    return std::move(m_out);
}

QString Writer::finish()
{
    return QString::fromUtf8(finishUtf8());
}

QString write(const Recordset &rs)
{
    Writer writer(rs.fields());
    QVector<QVariant> row(rs.fieldCount());
    const int count = rs.RecordCount();
    // Rows are fetched by position from a const recordset. One row buffer serves them all, since
    // writeRow() has put its bytes into the output before it returns.
    for (int position = 0; position < count; ++position) {
        for (int i = 0; i < row.size(); ++i)
            row[i] = rs.valueAt(position, i);
        writer.writeRow(row.constData());
    }
    return writer.finish();
}

}  // namespace AdoXml
