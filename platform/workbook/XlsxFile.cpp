/*
 * Turns the bytes of an .xlsx package into a BookData and back. Reading follows the package
 * relationships to the workbook part, then loads styles and shared strings before the worksheets,
 * because each cell is checked against the loaded formats and may refer to a text by its number.
 * Writing takes one of two paths: a book that came from an .xlsx file is edited on top of its
 * original bytes, with parts replaced, added or removed as the changes require, while other books
 * are built from nothing. On both paths the string table is filled before a sheet is written,
 * since text cells hold just positions in it.
 */
#include "platform/workbook/XlsxFile.h"

#include "platform/workbook/EWorkbookError.h"
#include "platform/workbook/SharedStrings.h"
#include "platform/workbook/XlsxPackage.h"
#include "platform/workbook/XmlScanner.h"
#include "platform/workbook/XmlRewrite.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <charconv>

namespace {

using namespace XlsxPackage;

// XML readers compare namespace names as plain text, so these must stay exact to the character.
// The first one qualifies the id that ties a sheet entry to its part, the second the spreadsheet
// elements themselves.
const QString nsRel = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString nsMain = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
// These two content types are needed when an edited package gains a string table or a style part
// it did not have.
const QString stringsType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml");
const QString stylesType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");

// "_x000D_" and the like stand for characters XML cannot carry.
QString unescapeText(const QString &s)
{
    // Quick way out for texts that cannot hold an escape; the string is returned shared.
    if (!s.contains(QLatin1String("_x")))
        return s;
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        // An escape is seven characters long, so index i + 6 has to exist. For "_x000D_" at i = 0
        // the four digits "000D" give character 13, and i += 6 together with the loop's own step
        // passes all seven.
        if (s[i] == QLatin1Char('_') && i + 6 < s.size() && s[i + 1] == QLatin1Char('x') && s[i + 6] == QLatin1Char('_')) {
            bool ok = false;
            const uint code = s.mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        // An underscore that starts no valid escape is kept as it is, and the scan goes on with
        // the very next character.
        out += s[i];
    }
    return out;
}

// True for characters XML 1.0 cannot carry, and for an underscore that unescapeText could take as
// the start of an escape. The literal text "_x0041_" is therefore stored as "_x005F_x0041_":
// reading turns the first seven characters back into "_" and copies the rest, where without this
// it would come back as "A". The carriage return is left out here because appendText deals with
// it.
bool needsEscape(const QString &s, qsizetype i)
{
    const char16_t c = s[i].unicode();
    const bool looksEscaped = c == u'_' && i + 6 < s.size() && s[i + 1] == QLatin1Char('x') && s[i + 6] == QLatin1Char('_');
    return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF || looksEscaped;
}

// The counterpart of unescapeText. It looks for the first character that needs an escape and
// starts building a new string from there.
QString escapeText(const QString &s)
{
    qsizetype first = 0;
    while (first < s.size() && !needsEscape(s, first))
        ++first;
    if (first == s.size())
        return s;  // nearly every text: shared, not copied
    QString out = s.left(first);
    for (qsizetype i = first; i < s.size(); ++i) {
        // The test looks at the source text, not at the output, so escapes already written are not
        // escaped again. Upper-casing the digits also turns the x into X, and the replacement puts
        // back the lower-case x that unescapeText looks for: character 11 goes from "_x000b_" over
        // "_X000B_" to "_x000B_".
        if (needsEscape(s, i))
            out += QStringLiteral("_x%1_").arg(s[i].unicode(), 4, 16, QLatin1Char('0')).toUpper().replace(QLatin1String("_X"), QLatin1String("_x"));
        else
            out += s[i];
    }
    return out;
}

// Text of an <si> or <is> (its start just read): plain <t>, or the <t> of
// its runs; phonetic runs are not shown.
QString readRichText(XmlScanner &x)
{
    QString out;
    // Depth counts the open elements, beginning with the <si> or <is> itself. The <t> and <rPh>
    // elements are consumed together with their end tags, so just wrappers such as a run <r> raise
    // it, and the loop ends at the end tag of the starting element.
    for (int depth = 1; depth > 0;) {
        switch (x.next()) {
        case XmlScanner::Token::StartElement:
            if (x.name() == "rPh")
                x.skipElement();
            else if (x.name() == "t")
                out += x.elementText();
            else
                ++depth;
            break;
        case XmlScanner::Token::EndElement: --depth; break;
        case XmlScanner::Token::Text: break;
        // Without this throw a truncated part would keep the loop going, as no further end tag
        // could bring depth to zero.
        case XmlScanner::Token::End: throw XmlScanner::Malformed(QStringLiteral("部件意外结束"));
        }
    }
    return unescapeText(out);
}

// "B12": column 2, row 12; false for anything else.
bool parseRef(QByteArrayView ref, int &row, int &column)
{
    // The letters are read as a base 26 number whose digits run from 1 to 26: "AB7" gives 1, then
    // 1 * 26 + 2 = 28, and row 7. Letters or digits missing, or anything after the digits, make it
    // fail.
    qsizetype i = 0;
    int c = 0, r = 0;
    for (; i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z')); ++i) {
        // Clearing bit 0x20 maps lower-case ASCII letters to upper case, so "b12" and "B12" are
        // the same cell.
        c = c * 26 + ((ref[i] & ~0x20) - 'A' + 1);
        // Tested after each letter, so a long run of letters is refused before c can overflow. The
        // digits below are guarded the same way.
        if (c > 16384)
            return false;
    }
    if (i == 0 || i == ref.size())
        return false;
    for (; i < ref.size(); ++i) {
        if (ref[i] < '0' || ref[i] > '9')
            return false;
        r = r * 10 + (ref[i] - '0');
        if (r > 1048576)
            return false;
    }
    // Row 0, as in "A0", sets both outputs and still returns false; the earlier failures leave
    // them untouched. Use the outputs after a true result.
    row = r;
    column = c;
    return r >= 1;
}

// Number in bytes with surrounding blanks ignored, or otherwise if it is empty, not a number or
// too large for an int.
int toInt(QByteArrayView bytes, int otherwise = 0)
{
    bool ok = false;
    const int v = bytes.toByteArray().trimmed().toInt(&ok);
    return ok ? v : otherwise;
}

// A part of the zip scanned as it is inflated.
XmlScanner scannerOf(ZipReader::Stream &stream)
{
    // The scanner's callback holds a reference to stream, so the stream must outlive the scanner.
    // Callers declare the stream first for that reason.
    return XmlScanner([&stream](char *to, qint64 max) { return stream.read(to, max); });
}

// Days since the start of the workbook's date system, with the time of day as the fraction. Text
// that is no date gives 0.
double isoToSerial(const QString &text, bool date1904)
{
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
    if (!dt.isValid())
        return 0;
    // The clock reading is kept and declared to be UTC, so the local time zone and its daylight
    // saving changes cannot shift the difference to the base, which is UTC too.
    dt.setTimeSpec(Qt::UTC);
    // Counting from 30 December 1899 makes 1 March 1900 day 61, the number the 1900 system gives
    // it. 28 February 1900 comes out as 60 and is corrected to 59 below.
    const QDateTime base(date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    double serial = double(base.msecsTo(dt)) / 86400000.0;
    if (!date1904 && serial < 61)
        serial -= 1;  // before the 29 February 1900 that the 1900 system counts
    return serial;
}

// Collects the number formats by id and the cell formats in file order. The order matters: a cell
// names its format by its position in this list.
void readStyles(ZipReader &zip, const QString &part, BookData &book)
{
    QXmlStreamReader x(zip.read(part));
    bool inCellXfs = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            const auto a = x.attributes();
            if (x.name() == QLatin1String("numFmt")) {
                book.numFmts[a.value(QLatin1String("numFmtId")).toInt()] = a.value(QLatin1String("formatCode")).toString();
            } else if (x.name() == QLatin1String("cellXfs")) {
                // <xf> elements also occur in the list of named style formats. Cells number the
                // ones inside <cellXfs>, so the others must not enter book.xfs or the positions
                // would shift.
                inCellXfs = true;
            } else if (inCellXfs && x.name() == QLatin1String("xf")) {
                Xf f;
                f.numFmt = a.value(QLatin1String("numFmtId")).toInt();
                f.fontId = a.value(QLatin1String("fontId")).toInt();
                f.fillId = a.value(QLatin1String("fillId")).toInt();
                f.borderId = a.value(QLatin1String("borderId")).toInt();
                f.xfId = a.value(QLatin1String("xfId")).toInt();
                book.xfs.push_back(f);
            }
        } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    // atEnd() is also true after a parse error, so the loop ends on bad XML as well and the two
    // cases are told apart here.
    if (x.hasError())
        throw broken(book.fileName, QStringLiteral("样式部件 XML 错误: %1").arg(x.errorString()));
}

// Entry n of the result is the n-th <si>. Empty strings are kept too, because dropping one would
// move every later position that cells refer to. The part is scanned while it is inflated, and a
// scanner error is rethrown with the file's name.
std::vector<QString> readSharedStrings(ZipReader &zip, const QString &part, const QString &name)
{
    std::vector<QString> out;
    ZipReader::Stream stream = zip.stream(part);
    XmlScanner x = scannerOf(stream);
    try {
        for (XmlScanner::Token t; (t = x.next()) != XmlScanner::Token::End;)
            if (t == XmlScanner::Token::StartElement && x.name() == "si")
                out.push_back(readRichText(x));
    } catch (const XmlScanner::Malformed &e) {
        throw broken(name, QStringLiteral("共享字符串 XML 错误: %1").arg(QString::fromUtf8(e.what())));
    }
    return out;
}

// A <c> element, its start just read, into the sheet.
void readCell(XmlScanner &x, int &row, int &column, SheetData &sheet, const std::vector<QString> &strings, BookData &book)
{
    // A cell without a reference follows the previous one in its row. row and column belong to
    // readSheet, which sets column to 0 at each <row>, so the first such cell lands in column 1.
    int r = row, c = column + 1;
    if (x.hasAttribute("r") && !parseRef(x.rawAttribute("r"), r, c))
        throw broken(book.fileName, QStringLiteral("单元格引用 “%1” 无效").arg(x.attribute("r")));
    // parseRef already bounds written references; this catches an implied position that runs past
    // the last column.
    if (c > 16384)
        throw broken(book.fileName, QStringLiteral("第 %1 行的单元格超出 16384 列").arg(r));
    // A cell without a reference that comes before any <row> would otherwise be stored in row 0.
    row = std::max(r, 1);
    column = c;
    Cell cell;
    cell.xf = toInt(x.rawAttribute("s"));
    // An unknown format falls back to the first one, which exists because read() makes sure the
    // list is not empty before it loads sheets.
    if (cell.xf < 0 || cell.xf >= int(book.xfs.size()))
        cell.xf = 0;
    const QByteArray t = x.rawAttribute("t").toByteArray();
    QByteArray v;
    bool hasV = false, inlineText = false;
    QString inl;
    // Consumes everything up to the end tag of the cell, so readSheet continues right after it.
    // Children other than <v> and <is>, a formula <f> among them, are skipped whole, which leaves
    // the stored value as the cell's content.
    for (int depth = 1; depth > 0;) {
        switch (x.next()) {
        case XmlScanner::Token::StartElement:
            if (x.name() == "v") {
                v = x.elementBytes();
                hasV = true;
            } else if (x.name() == "is") {
                inl = readRichText(x);
                inlineText = true;
            } else {
                x.skipElement();
            }
            break;
        case XmlScanner::Token::EndElement: --depth; break;
        case XmlScanner::Token::Text: break;
        case XmlScanner::Token::End: throw XmlScanner::Malformed(QStringLiteral("部件意外结束"));
        }
    }
    // An inline text counts if the type says so, or if there is an <is> and no <v>, whatever the
    // type. This test has to come before the one for a missing <v>, or inline texts would be read
    // as blanks.
    if (t == "inlineStr" || (inlineText && !hasV)) {
        cell.kind = Cell::Kind::Text;
        cell.text = inl;
    } else if (!hasV) {
        // A cell without a value still goes to the sheet, as it can carry a format.
        cell.kind = Cell::Kind::Blank;
    } else if (t == "s") {
        // The value is a position in the shared string table. A bad or out of range number gives
        // an empty text and does not stop the reading.
        const int i = toInt(v, -1);
        cell.kind = Cell::Kind::Text;
        cell.text = i >= 0 && i < int(strings.size()) ? strings[size_t(i)] : QString();
    } else if (t == "str") {
        cell.kind = Cell::Kind::Text;
        cell.text = unescapeText(QString::fromUtf8(v));
    } else if (t == "b") {
        cell.kind = Cell::Kind::Boolean;
        const QByteArray b = v.trimmed();
        cell.number = b == "1" || b == "true";
    } else if (t == "e") {
        cell.kind = Cell::Kind::Error;
        cell.text = QString::fromUtf8(v);
    } else if (t == "d") {
        cell.kind = Cell::Kind::Number;
        cell.number = isoToSerial(QString::fromUtf8(v), book.date1904);
    } else {
        // Covers the type "n", a missing type and unknown ones. A value that does not parse as a
        // number leaves a blank cell.
        bool ok = false;
        cell.kind = Cell::Kind::Number;
        cell.number = v.trimmed().toDouble(&ok);
        if (!ok)
            cell.kind = Cell::Kind::Blank;
    }
    book.storeRead(sheet, row, c, std::move(cell));
}

// One pass over the start tags of a worksheet part. row and column remember the last position,
// which gives rows and cells that carry no reference their place.
void readSheet(XmlScanner &x, SheetData &sheet, const std::vector<QString> &strings, BookData &book)
{
    int row = 0, column = 0;
    for (XmlScanner::Token t; (t = x.next()) != XmlScanner::Token::End;) {
        if (t != XmlScanner::Token::StartElement)
            continue;
        const QByteArrayView name = x.name();
        if (name == "c") {
            readCell(x, row, column, sheet, strings, book);
        } else if (name == "row") {
            const qint64 r = x.rawAttribute("r").toByteArray().trimmed().toLongLong();
            // A row without a usable number follows the previous one. The sum is done in 64 bits
            // and checked before it is narrowed, so a huge number is reported and does not wrap
            // around.
            const qint64 next = r > 0 ? r : qint64(row) + 1;
            if (next > 1048576)
                throw broken(book.fileName, QStringLiteral("第 %1 行超出工作表的 1048576 行").arg(next));
            row = int(next);
            column = 0;
        } else if (name == "col") {
            ColumnRange r;
            // Columns are forced into 1 to 16384, and last is kept from falling below first: min 5
            // with max 3 becomes the range 5 to 5.
            r.first = std::clamp(toInt(x.rawAttribute("min")), 1, 16384);
            r.last = std::clamp(toInt(x.rawAttribute("max")), r.first, 16384);
            // -1 stands for no style and makes colsXml leave the attribute out; 0 is a real
            // format.
            r.xf = x.hasAttribute("style") ? toInt(x.rawAttribute("style")) : -1;
            r.width = x.rawAttribute("width").toByteArray().toDouble();
            const QByteArrayView hidden = x.rawAttribute("hidden");
            r.hidden = hidden == "1" || hidden == "true";
            // Keeps the ranges ascending and free of overlap. After 1 to 3, a range 4 to 5 is
            // added, but 3 to 5 is dropped.
            if (sheet.columns.empty() || sheet.columns.back().last < r.first)
                sheet.columns.push_back(r);
        }
    }
}

// What the workbook part and its relationships say about the package. An empty part name means
// that no such relationship exists. sheets holds every sheet entry in file order, charts included,
// because SheetData::originalIndex is a position in it.
struct Package {
    QString workbookPart;
    std::vector<Relationship> workbookRels;
    struct SheetRef { QString name, relId, part; bool worksheet = false; };  // charts and dialogs are no worksheets
    std::vector<SheetRef> sheets;
    QString stylesPart, stringsPart;
};

// Used for reading and for editing. book receives the date system and may be null, as it is in
// writeEdited, where the book already has it.
Package readPackage(ZipReader &zip, BookData *book, const QString &name)
{
    Package p;
    // The empty part name asks for the relationships of the package itself, which lead to the
    // workbook part. If they do not name one, the customary path is tried.
    p.workbookPart = relTarget(readRels(zip, QString()), QStringLiteral("officeDocument"));
    if (p.workbookPart.isEmpty())
        p.workbookPart = QStringLiteral("xl/workbook.xml");
    if (!zip.has(p.workbookPart))
        throw broken(name, QStringLiteral("缺少工作簿部件"));
    p.workbookRels = readRels(zip, p.workbookPart);
    p.stylesPart = relTarget(p.workbookRels, QStringLiteral("styles"));
    p.stringsPart = relTarget(p.workbookRels, QStringLiteral("sharedStrings"));
    QXmlStreamReader x(zip.read(p.workbookPart));
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        const auto a = x.attributes();
        if (x.name() == QLatin1String("workbookPr") && book) {
            const auto d = a.value(QLatin1String("date1904"));
            book->date1904 = d == QLatin1String("1") || d == QLatin1String("true");
        } else if (x.name() == QLatin1String("sheet")) {
            Package::SheetRef s;
            s.name = a.value(QLatin1String("name")).toString();
            // The relationship id is recognised by its local name and by having a namespace at
            // all, so the prefix used in the file does not matter.
            for (const auto &attr : a)
                if (attr.name() == QLatin1String("id") && !attr.namespaceUri().isEmpty())
                    s.relId = attr.value().toString();
            // An id that matches no relationship leaves part empty and worksheet false. The entry
            // is still kept, so the positions of the later sheets hold.
            for (const auto &r : p.workbookRels) {
                if (r.id == s.relId) {
                    s.part = r.target;
                    s.worksheet = r.type.endsWith(QLatin1String("/worksheet"));
                }
            }
            p.sheets.push_back(s);
        }
    }
    if (x.hasError())
        throw broken(name, QStringLiteral("工作簿 XML 错误: %1").arg(x.errorString()));
    if (p.sheets.empty())
        throw broken(name, QStringLiteral("没有工作表"));
    return p;
}

// ---- writing ----


// Cells and shared strings are the bulk of a file: they are written as bytes
// here, where a general XML writer takes most of the time of a save.

void appendNumber(QByteArray &out, double v)
{
    // to_chars gives the shortest digits that read back as the same double, regardless of the
    // locale, so 0.1 is written as "0.1". 32 characters are enough for any double in this form. No
    // terminating zero is written, so the length comes from r.ptr.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, qsizetype(r.ptr - buf));
}

void appendInteger(QByteArray &out, qint64 v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, qsizetype(r.ptr - buf));
}

// Text content in UTF-8; a carriage return as a reference, or reading would
// turn it into a line feed.
void appendText(QByteArray &out, const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    // Start of the bytes not yet copied. They are appended in one go when a character needs an
    // entity, and once more at the end. Looking at single bytes is enough, since the bytes of a
    // multi-byte UTF-8 character are never ASCII.
    qsizetype from = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char *entity = nullptr;
        switch (utf8[i]) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '\r': entity = "&#13;"; break;
        // Continues with the next byte of the loop, past the copying below.
        default: continue;
        }
        out.append(utf8.constData() + from, i - from);
        out += entity;
        from = i + 1;
    }
    out.append(utf8.constData() + from, utf8.size() - from);
}

void appendColumnName(QByteArray &out, int column)
{
    // Digits come out last letter first and are then reversed. Column 28 gives (28 - 1) % 26 = 1,
    // "B", then (28 - 1) / 26 = 1, "A", so "AB". The widest name, "XFD" for column 16384, takes
    // three characters.
    char buf[4];
    int n = 0;
    for (; column > 0; column = (column - 1) / 26)
        buf[n++] = char('A' + (column - 1) % 26);
    while (n > 0)
        out += buf[--n];
}

// The tags of a shared string in a part whose main namespace has prefix px
// ("x:", or empty where it is the default), made once for the whole table.
struct SharedStringTags {
    // open stops short of the closing bracket of <t>, so that appendSharedString can still add an
    // attribute to it.
    explicit SharedStringTags(const QByteArray &px)
        : open('<' + px + "si><" + px + 't'), close("</" + px + "t></" + px + "si>")
    {
    }
    QByteArray open, close;
};

void appendSharedString(QByteArray &out, const QString &s, const SharedStringTags &tags)
{
    out += tags.open;
    // XML consumers may strip blanks at the ends of a text unless it is marked to be preserved.
    if (!s.isEmpty() && (s.front().isSpace() || s.back().isSpace()))
        out += " xml:space=\"preserve\"";
    out += '>';
    // The order counts: escapeText first replaces characters XML cannot hold, then appendText
    // turns markup characters into entities.
    appendText(out, escapeText(s));
    out += tags.close;
}

// The cells of a sheet as a <sheetData> element. addCells must have run for this sheet on strings,
// as the texts are written as positions in that table. A cell's value is written, and no formula.
QByteArray sheetDataXml(const SheetData &sheet, const SharedStrings &strings, const QByteArray &px)
{
    QByteArray out;
    out.reserve(qsizetype(sheet.cells.size()) * 40 + 64);
    const std::vector<quint32> &positions = strings.positionsOf(sheet);
    // positions has one entry per text cell in the order forEach visits them. The index therefore
    // moves on text cells alone; moving it elsewhere would give the texts to the wrong cells.
    size_t textIndex = 0;
    // the tags, made once: this runs once per cell
    const QByteArray c = '<' + px + "c r=\"", vEnd = "</" + px + "v></" + px + "c>";
    const QByteArray number = "><" + px + "v>", text = " t=\"s\"><" + px + "v>", boolean = " t=\"b\"><" + px + "v>",
                     error = " t=\"e\"><" + px + "v>";
    const QByteArray rowStart = '<' + px + "row r=\"", rowEnd = "</" + px + "row>";
    out += '<' + px + "sheetData>";
    // 0 means that no row is open yet, as rows count from 1. A change of row closes the last one
    // and opens the next, which relies on forEach giving the cells row by row. Rows without cells
    // are not written.
    int openRow = 0;
    sheet.cells.forEach([&](const CellStore::Stored &cell) {
        const int r = cell.row();
        if (r != openRow) {
            if (openRow)
                out += rowEnd;
            out += rowStart;
            appendInteger(out, r);
            out += "\">";
            openRow = r;
        }
        out += c;
        appendColumnName(out, cell.column());
        appendInteger(out, r);
        out += '"';
        // Format 0 is what a missing attribute means, so it is left out to save space.
        if (cell.xf != 0) {
            out += " s=\"";
            appendInteger(out, cell.xf);
            out += '"';
        }
        switch (cell.kind) {
        case Cell::Kind::Number: out += number; appendNumber(out, cell.number); break;
        case Cell::Kind::Text: out += text; appendInteger(out, positions.at(textIndex++)); break;
        case Cell::Kind::Boolean: out += boolean; out += cell.number != 0 ? '1' : '0'; break;
        case Cell::Kind::Error: out += error; appendText(out, sheet.cells.text(cell)); break;
        // A blank cell closes its own tag and leaves the lambda here, so the closing tags for a
        // value are not added.
        case Cell::Kind::Blank: out += "/>"; return;
        }
        out += vEnd;
    });
    if (openRow)
        out += rowEnd;
    out += "</" + px + "sheetData>";
    return out;
}

// The <cols> element, or nothing when there are no ranges, since the format does not allow an
// empty one.
QByteArray colsXml(const SheetData &sheet, const QByteArray &px)
{
    QByteArray out;
    if (sheet.columns.empty())
        return out;
    out += '<' + px + "cols>";
    for (const ColumnRange &r : sheet.columns) {
        out += '<' + px + "col min=\"";
        appendInteger(out, r.first);
        out += "\" max=\"";
        appendInteger(out, r.last);
        out += "\" width=\"";
        // The width must be given even when none is known. In that case a default goes out without
        // the customWidth mark that a known width gets.
        appendNumber(out, r.width > 0 ? r.width : 9.140625);
        out += '"';
        if (r.xf >= 0) {
            out += " style=\"";
            appendInteger(out, r.xf);
            out += '"';
        }
        if (r.hidden)
            out += " hidden=\"1\"";
        if (r.width > 0)
            out += " customWidth=\"1\"";
        out += "/>";
    }
    out += "</" + px + "cols>";
    return out;
}

// The rectangle around all cells, as in "B2:D9". One cell at B2 gives "B2:B2", an empty sheet
// "A1".
QByteArray dimensionOf(const SheetData &sheet)
{
    if (sheet.cells.empty())
        return "A1";
    const auto [left, right] = sheet.cells.columnSpan();
    QByteArray out;
    appendColumnName(out, left);
    appendInteger(out, sheet.cells.firstRow());
    out += ':';
    appendColumnName(out, right);
    appendInteger(out, sheet.cells.lastRow());
    return out;
}

// A changed sheet: its settings copied, its cells, dimension and columns written anew.
QByteArray rewriteSheet(const QByteArray &original, const SheetData &sheet, const SharedStrings &strings)
{
    // True from the start when the columns did not change, so an existing <cols> is copied.
    // Otherwise the new one takes the place of the old, or goes just before <sheetData> if the
    // sheet had none, which is where the schema wants it.
    bool colsDone = !sheet.columnsChanged;
    return rewriteXml(original, [&](QXmlStreamReader &r, QXmlStreamWriter &w) {
        const auto n = r.name();
        // New elements take the prefix of the element they replace, so they land in the same
        // namespace whether the file uses a prefix or a default namespace.
        const QString px = prefixOf(r);
        if (n == QLatin1String("dimension")) {
            w.writeEmptyElement(px + QStringLiteral("dimension"));
            w.writeAttribute(QStringLiteral("ref"), QString::fromLatin1(dimensionOf(sheet)));
            return Take::Drop;
        }
        if (n == QLatin1String("cols") && sheet.columnsChanged) {
            writeRaw(w, colsXml(sheet, px.toUtf8()));
            colsDone = true;
            return Take::Drop;
        }
        // Once the merges are cleared, copying the old list would bring them back.
        if (n == QLatin1String("mergeCells") && sheet.mergesCleared)
            return Take::Drop;
        if (n == QLatin1String("sheetData")) {
            if (!colsDone)
                writeRaw(w, colsXml(sheet, px.toUtf8()));
            colsDone = true;
            writeRaw(w, sheetDataXml(sheet, strings, px.toUtf8()));
            return Take::Drop;
        }
        return Take::Copy;
    });
}

// A minimal worksheet with no prefix on its elements. The schema fixes the order of dimension,
// views, format defaults, columns and cells.
QByteArray freshSheet(const SheetData &sheet, const SharedStrings &strings, bool selected)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\""
                     + nsMain.toUtf8() + "\" xmlns:r=\"" + nsRel.toUtf8() + "\"><dimension ref=\""
                     + dimensionOf(sheet) + "\"/><sheetViews><sheetView";
    if (selected)
        out += " tabSelected=\"1\"";
    out += " workbookViewId=\"0\"/></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
    out += colsXml(sheet, QByteArray());
    out += sheetDataXml(sheet, strings, QByteArray());
    out += "</worksheet>";
    return out;
}

// One cell format. With fresh set, the font, fill, border and style numbers are written as 0,
// because freshStyles writes a small set of its own and numbers from another file could point past
// it. When an original style part is extended, the numbers still hold and are kept.
void writeXf(QXmlStreamWriter &w, const Xf &f, bool fresh, const QString &px = QString())
{
    w.writeEmptyElement(px + QStringLiteral("xf"));
    w.writeAttribute(QStringLiteral("numFmtId"), QString::number(f.numFmt));
    w.writeAttribute(QStringLiteral("fontId"), QString::number(fresh ? 0 : f.fontId));
    w.writeAttribute(QStringLiteral("fillId"), QString::number(fresh ? 0 : f.fillId));
    w.writeAttribute(QStringLiteral("borderId"), QString::number(fresh ? 0 : f.borderId));
    w.writeAttribute(QStringLiteral("xfId"), QString::number(fresh ? 0 : f.xfId));
    if (f.numFmt != 0)
        w.writeAttribute(QStringLiteral("applyNumberFormat"), QStringLiteral("1"));
}

void writeNumFmt(QXmlStreamWriter &w, int id, const QString &code, const QString &px = QString())
{
    w.writeEmptyElement(px + QStringLiteral("numFmt"));
    w.writeAttribute(QStringLiteral("numFmtId"), QString::number(id));
    w.writeAttribute(QStringLiteral("formatCode"), code);
}

// A complete style part with one font, one border and the book's number formats. The formats in
// book.xfs are written in order, so the format numbers stored in cells stay right.
QByteArray freshStyles(const BookData &book)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeDefaultNamespace(nsMain);
    w.writeStartElement(nsMain, QStringLiteral("styleSheet"));
    if (!book.numFmts.empty()) {
        w.writeStartElement(QStringLiteral("numFmts"));
        w.writeAttribute(QStringLiteral("count"), QString::number(book.numFmts.size()));
        for (const auto &[id, code] : book.numFmts)
            writeNumFmt(w, id, code);
        w.writeEndElement();
    }
    w.writeStartElement(QStringLiteral("fonts"));
    w.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
    w.writeStartElement(QStringLiteral("font"));
    // Attributes written after writeEmptyElement belong to that empty element until the next
    // element begins, so each of these pairs has to stay together.
    w.writeEmptyElement(QStringLiteral("sz"));
    w.writeAttribute(QStringLiteral("val"), QStringLiteral("11"));
    w.writeEmptyElement(QStringLiteral("name"));
    w.writeAttribute(QStringLiteral("val"), QStringLiteral("Calibri"));
    w.writeEndElement();
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("fills"));
    w.writeAttribute(QStringLiteral("count"), QStringLiteral("2"));
    // Excel reserves the first two fills for these patterns, so both are present though the
    // formats use just fill 0.
    for (const char *pattern : {"none", "gray125"}) {
        w.writeStartElement(QStringLiteral("fill"));
        w.writeEmptyElement(QStringLiteral("patternFill"));
        w.writeAttribute(QStringLiteral("patternType"), QString::fromLatin1(pattern));
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("borders"));
    w.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
    w.writeStartElement(QStringLiteral("border"));
    for (const char *side : {"left", "right", "top", "bottom", "diagonal"})
        w.writeEmptyElement(QString::fromLatin1(side));
    w.writeEndElement();
    w.writeEndElement();
    // The cell formats and the "Normal" style below refer to this single entry by xfId 0.
    w.writeStartElement(QStringLiteral("cellStyleXfs"));
    w.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
    w.writeEmptyElement(QStringLiteral("xf"));
    w.writeAttribute(QStringLiteral("numFmtId"), QStringLiteral("0"));
    w.writeAttribute(QStringLiteral("fontId"), QStringLiteral("0"));
    w.writeAttribute(QStringLiteral("fillId"), QStringLiteral("0"));
    w.writeAttribute(QStringLiteral("borderId"), QStringLiteral("0"));
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("cellXfs"));
    w.writeAttribute(QStringLiteral("count"), QString::number(book.xfs.size()));
    for (const Xf &f : book.xfs)
        writeXf(w, f, true);
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("cellStyles"));
    w.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
    w.writeEmptyElement(QStringLiteral("cellStyle"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("Normal"));
    w.writeAttribute(QStringLiteral("xfId"), QStringLiteral("0"));
    w.writeAttribute(QStringLiteral("builtinId"), QStringLiteral("0"));
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// The original styles with the formats added here appended.
QByteArray appendStyles(const QByteArray &original, const BookData &book)
{
    bool numFmtsSeen = false;
    // book.numFmts holds the added formats too, so they are taken off to get the number the file
    // had.
    const int originalNumFmts = int(book.numFmts.size() - book.addedNumFmts.size());
    // Writes the start tag with its old attributes but a new count. The callers then return
    // StartWritten, so that the tag is not written a second time while the children are still
    // copied.
    auto startWithCount = [](QXmlStreamReader &r, QXmlStreamWriter &w, int count) {
        w.writeStartElement(r.qualifiedName().toString());
        for (const auto &a : r.attributes())
            if (a.name() != QLatin1String("count"))
                w.writeAttribute(a);
        w.writeAttribute(QStringLiteral("count"), QString::number(count));
    };
    return rewriteXml(original, [&](QXmlStreamReader &r, QXmlStreamWriter &w) {
        const auto n = r.name();
        if (n == QLatin1String("numFmts") && !book.addedNumFmts.empty()) {
            numFmtsSeen = true;
            startWithCount(r, w, originalNumFmts + int(book.addedNumFmts.size()));
            return Take::StartWritten;
        }
        // The file has no <numFmts>, so one is made in front of <fonts>, which it must precede.
        // Its entries are written right here, because the end handler below sees just the elements
        // of the original part.
        if (n == QLatin1String("fonts") && !numFmtsSeen && !book.addedNumFmts.empty()) {
            w.writeStartElement(prefixOf(r) + QStringLiteral("numFmts"));
            w.writeAttribute(QStringLiteral("count"), QString::number(book.addedNumFmts.size()));
            for (int id : book.addedNumFmts)
                writeNumFmt(w, id, book.numFmts.at(id), prefixOf(r));
            w.writeEndElement();
            numFmtsSeen = true;
        }
        if (n == QLatin1String("cellXfs")) {
            startWithCount(r, w, int(book.xfs.size()));
            return Take::StartWritten;
        }
        return Take::Copy;
    }, [&](QXmlStreamReader &r, QXmlStreamWriter &w) {
        // Runs at the end of the original list. Added formats go behind the old ones, so the
        // numbers used by sheets that are copied unchanged still mean the same format.
        if (r.name() == QLatin1String("cellXfs"))
            for (size_t i = size_t(book.originalXfCount); i < book.xfs.size(); ++i)
                writeXf(w, book.xfs[i], false, prefixOf(r));
        if (r.name() == QLatin1String("numFmts"))
            for (int id : book.addedNumFmts)
                writeNumFmt(w, id, book.numFmts.at(id), prefixOf(r));
    });
}

// With an empty original the whole table is written. Otherwise the old entries are copied as they
// are, rich text included, and the new ones follow, so positions in unchanged sheets stay valid.
QByteArray writeStrings(const SharedStrings &strings, const QByteArray &original)
{
    if (original.isEmpty()) {
        QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst xmlns=\"" + nsMain.toUtf8()
                         + "\" count=\"";
        // count is the number of uses in cells, uniqueCount the number of entries in the table.
        appendInteger(out, strings.uses());
        out += "\" uniqueCount=\"";
        appendInteger(out, qint64(strings.strings().size()));
        out += "\">";
        const SharedStringTags tags{QByteArray()};
        for (const QString &s : strings.strings())
            appendSharedString(out, s, tags);
        out += "</sst>";
        return out;
    }
    return rewriteXml(original, [&](QXmlStreamReader &r, QXmlStreamWriter &xw) {
        if (r.name() != QLatin1String("sst"))
            return Take::Copy;
        xw.writeStartElement(r.qualifiedName().toString());
        for (const auto &a : r.attributes())
            if (a.name() != QLatin1String("count") && a.name() != QLatin1String("uniqueCount"))
                xw.writeAttribute(a);
        xw.writeAttribute(QStringLiteral("count"), QString::number(strings.uses()));
        xw.writeAttribute(QStringLiteral("uniqueCount"), QString::number(strings.strings().size()));
        return Take::StartWritten;
    }, [&](QXmlStreamReader &r, QXmlStreamWriter &xw) {
        if (r.name() != QLatin1String("sst"))
            return;
        QByteArray added;
        const SharedStringTags tags(prefixOf(r).toUtf8());
        // Entries below originalCount() have already been copied from the original part.
        for (size_t i = strings.originalCount(); i < strings.strings().size(); ++i)
            appendSharedString(added, strings.strings()[i], tags);
        writeRaw(xw, added);
    });
}

QByteArray writeFresh(const BookData &book)
{
    // All sheets are entered before the first is written, as freshSheet needs their positions. The
    // table itself is written last.
    SharedStrings strings;
    for (const auto &sheet : book.sheets)
        strings.addCells(*sheet);
    ZipWriter zip{QByteArray()};
    std::vector<QString> sheetParts;
    std::vector<std::pair<QString, QString>> wbRels;
    QByteArray wb;
    QXmlStreamWriter w(&wb);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeDefaultNamespace(nsMain);
    w.writeNamespace(nsRel, QStringLiteral("r"));
    w.writeStartElement(nsMain, QStringLiteral("workbook"));
    w.writeEmptyElement(nsMain, QStringLiteral("workbookPr"));
    if (book.date1904)
        w.writeAttribute(QStringLiteral("date1904"), QStringLiteral("1"));
    w.writeStartElement(nsMain, QStringLiteral("bookViews"));
    w.writeEmptyElement(nsMain, QStringLiteral("workbookView"));
    w.writeEndElement();
    w.writeStartElement(nsMain, QStringLiteral("sheets"));
    for (size_t i = 0; i < book.sheets.size(); ++i) {
        const QString part = QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1);
        sheetParts.push_back(part);
        zip.put(part, freshSheet(*book.sheets[i], strings, i == 0));
        // These pairs carry no id, so the sheets must come first and in order to agree with the
        // "rId" numbers written into the workbook part: sheet 1 is rId1, and styles follow after
        // the last sheet.
        wbRels.emplace_back(QStringLiteral("worksheet"), QStringLiteral("worksheets/sheet%1.xml").arg(i + 1));
        w.writeEmptyElement(nsMain, QStringLiteral("sheet"));
        w.writeAttribute(QStringLiteral("name"), book.sheets[i]->name);
        w.writeAttribute(QStringLiteral("sheetId"), QString::number(i + 1));
        w.writeAttribute(nsRel, QStringLiteral("id"), QStringLiteral("rId%1").arg(i + 1));
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    wbRels.emplace_back(QStringLiteral("styles"), QStringLiteral("styles.xml"));
    wbRels.emplace_back(QStringLiteral("sharedStrings"), QStringLiteral("sharedStrings.xml"));
    zip.put(QStringLiteral("[Content_Types].xml"), contentTypes(sheetParts));
    zip.put(QStringLiteral("_rels/.rels"), relsXml({{QStringLiteral("officeDocument"), QStringLiteral("xl/workbook.xml")}}));
    zip.put(QStringLiteral("xl/workbook.xml"), wb);
    zip.put(QStringLiteral("xl/_rels/workbook.xml.rels"), relsXml(wbRels));
    zip.put(QStringLiteral("xl/styles.xml"), freshStyles(book));
    zip.put(QStringLiteral("xl/sharedStrings.xml"), writeStrings(strings, QByteArray()));
    return zip.finish();
}

// ---- editing: a workbook saved over the .xlsx it was read from ----

// The file's string table with the texts of the sheets written anew.
SharedStrings editedStrings(ZipReader &src, const Package &pkg, const BookData &book)
{
    // A package without a string table starts with an empty one, and the changed sheets' texts are
    // then all new.
    std::vector<QString> original;
    if (!pkg.stringsPart.isEmpty() && src.has(pkg.stringsPart))
        original = readSharedStrings(src, pkg.stringsPart, book.fileName);
    // Taken before the move in the next line, which leaves original without its contents.
    const quint32 uses = quint32(original.size());
    SharedStrings strings(std::move(original), uses);
    // every sheet written anew: cells kept as read may hold texts of their own (inline)
    for (const auto &sheet : book.sheets)
        if (sheet->changed())
            strings.addCells(*sheet);
    return strings;
}

// A part the workbook gains: written and made known to the package.
void addPart(ZipWriter &zip, PackageEdits &edits, const QString &target, const QString &type, const QString &relType,
             const QByteArray &content)
{
    // The package and the content types want the full part name, the relationship the name
    // relative to "xl/".
    const QString part = QStringLiteral("xl/") + target;
    zip.put(part, content);
    edits.addTypes.emplace_back(part, type);
    edits.addRels.emplace_back(relType, target);
}

void writeEditedStrings(ZipReader &src, ZipWriter &zip, PackageEdits &edits, const Package &pkg, const SharedStrings &strings)
{
    // If no text was added, the original part stays in place with its bytes untouched.
    if (!strings.grew())
        return;
    if (pkg.stringsPart.isEmpty() || !src.has(pkg.stringsPart))
        addPart(zip, edits, QStringLiteral("sharedStrings.xml"), stringsType, QStringLiteral("sharedStrings"),
                writeStrings(strings, QByteArray()));
    else
        zip.put(pkg.stringsPart, writeStrings(strings, src.read(pkg.stringsPart)));
}

void writeEditedStyles(ZipReader &src, ZipWriter &zip, PackageEdits &edits, const Package &pkg, const BookData &book)
{
    // Nothing was added to the formats, so the original style part can stay as it is.
    if (int(book.xfs.size()) <= book.originalXfCount && book.addedNumFmts.empty())
        return;
    if (pkg.stylesPart.isEmpty() || !src.has(pkg.stylesPart))
        addPart(zip, edits, QStringLiteral("styles.xml"), stylesType, QStringLiteral("styles"), freshStyles(book));
    else
        zip.put(pkg.stylesPart, appendStyles(src.read(pkg.stylesPart), book));
}

// calcChain lists formula cells by position; after any change it may name cells that are gone.
void dropCalcChain(ZipWriter &zip, PackageEdits &edits, const Package &pkg)
{
    const QString calcChain = relTarget(pkg.workbookRels, QStringLiteral("calcChain"));
    if (calcChain.isEmpty())
        return;
    // The part, its content type and its relationship have to go together, or the package would
    // refer to something that is not there. Spreadsheet programs can build the chain again. The
    // type entry is matched by the lower-case name, as part names ignore case.
    zip.remove(calcChain);
    edits.dropTypes.insert(calcChain.toLower());
    for (const auto &r : pkg.workbookRels)
        if (r.target == calcChain)
            edits.dropRelIds.insert(r.id);
}

// The parts of the worksheets deleted here, and their entries in the workbook part.
void dropRemovedSheets(ZipReader &src, ZipWriter &zip, PackageEdits &edits, const Package &pkg, const BookData &book)
{
    // Positions in pkg.sheets that the book still holds. A worksheet whose position is missing
    // here was deleted.
    QSet<int> kept;
    for (const auto &sheet : book.sheets)
        kept.insert(sheet->originalIndex);
    QSet<QString> removedIds;
    // Charts and dialogs are not loaded into the book, so their positions are missing from kept
    // too. Without the worksheet test they would be deleted along with the sheets.
    for (size_t i = 0; i < pkg.sheets.size(); ++i)
        if (pkg.sheets[i].worksheet && !kept.contains(int(i))) {
            removedIds.insert(pkg.sheets[i].relId);
            edits.dropRelIds.insert(pkg.sheets[i].relId);
            edits.dropTypes.insert(pkg.sheets[i].part.toLower());
            zip.remove(pkg.sheets[i].part);
            zip.remove(relsOf(pkg.sheets[i].part));
        }
    // The ids collected above also take the <sheet> entries out of the workbook part; an entry
    // left behind would name a relationship that is gone.
    zip.put(pkg.workbookPart, rewriteXml(src.read(pkg.workbookPart), [&](QXmlStreamReader &r, QXmlStreamWriter &w) {
        if (r.name() == QLatin1String("sheet")) {
            for (const auto &a : r.attributes())
                if (a.name() == QLatin1String("id") && removedIds.contains(a.value().toString()))
                    return Take::Drop;
        } else if (r.name() == QLatin1String("definedName")) {
            // names local to a sheet count sheets by position, which changed
            return r.attributes().hasAttribute(QLatin1String("localSheetId")) ? Take::Drop : Take::Copy;
        } else if (r.name() == QLatin1String("workbookView")) {
            // activeTab and firstSheet count sheets by position and could now point past the end.
            // The element is written again without them, which means the first sheet, and the
            // original is dropped.
            w.writeEmptyElement(r.qualifiedName().toString());
            for (const auto &a : r.attributes())
                if (a.name() != QLatin1String("activeTab") && a.name() != QLatin1String("firstSheet"))
                    w.writeAttribute(a);
            return Take::Drop;
        }
        return Take::Copy;
    }));
}

// Saves onto the original package: parts that are not put, removed or edited are carried over from
// its bytes. The package is read again here, which gives the same sheet positions that read()
// stored in originalIndex.
QByteArray writeEdited(const BookData &book)
{
    ZipReader src(book.original, book.fileName);
    const Package pkg = readPackage(src, nullptr, book.fileName);
    // Must come before the sheets are written, because their text cells take their positions from
    // this table.
    const SharedStrings strings = editedStrings(src, pkg, book);
    ZipWriter zip(book.original);
    PackageEdits edits;
    bool anyChanged = false;
    for (const auto &sheet : book.sheets) {
        if (!sheet->changed())
            continue;
        anyChanged = true;
        const QString part = pkg.sheets.at(size_t(sheet->originalIndex)).part;
        zip.put(part, rewriteSheet(src.read(part), *sheet, strings));
    }
    writeEditedStrings(src, zip, edits, pkg, strings);
    writeEditedStyles(src, zip, edits, pkg, book);
    if (anyChanged)
        dropCalcChain(zip, edits, pkg);
    if (book.sheetsRemoved)
        dropRemovedSheets(src, zip, edits, pkg, book);
    // Comes last, since the steps above have been collecting the content types and relationships
    // to add and to drop.
    edits.apply(src, zip, pkg.workbookPart);
    return zip.finish();
}

}  // namespace

namespace XlsxFile {

// Loads a workbook, or throws if the package, its XML or a cell reference is broken. Formats and
// strings come before the sheets because readCell uses both.
std::unique_ptr<BookData> read(const QByteArray &bytes, const QString &name)
{
    auto book = std::make_unique<BookData>();
    book->kind = FileKind::Xlsx;
    book->fileName = name;
    ZipReader zip(bytes, name);
    const Package pkg = readPackage(zip, book.get(), name);
    if (!pkg.stylesPart.isEmpty() && zip.has(pkg.stylesPart))
        readStyles(zip, pkg.stylesPart, *book);
    // Cells with a missing or unknown format use number 0, so at least one format has to exist. It
    // is added before originalXfCount is taken; formats past that count are the ones appendStyles
    // writes.
    if (book->xfs.empty())
        book->xfs.push_back(Xf{});
    book->originalXfCount = int(book->xfs.size());
    std::vector<QString> strings;
    if (!pkg.stringsPart.isEmpty() && zip.has(pkg.stringsPart))
        strings = readSharedStrings(zip, pkg.stringsPart, name);
    for (size_t i = 0; i < pkg.sheets.size(); ++i) {
        if (!pkg.sheets[i].worksheet)
            continue;
        auto sheet = std::make_unique<SheetData>();
        sheet->name = pkg.sheets[i].name;
        // The position among all sheets of the file, not among the loaded ones. With a chart as
        // the second of three sheets, the third is at index 1 in book->sheets but has
        // originalIndex 2.
        sheet->originalIndex = int(i);
        // A worksheet whose part is absent is kept as an empty sheet under its name.
        if (!pkg.sheets[i].part.isEmpty() && zip.has(pkg.sheets[i].part)) {
            ZipReader::Stream stream = zip.stream(pkg.sheets[i].part);
            XmlScanner x = scannerOf(stream);
            try {
                readSheet(x, *sheet, strings, *book);
            } catch (const XmlScanner::Malformed &e) {
                throw broken(name, QStringLiteral("工作表“%1”XML 错误: %2").arg(sheet->name, QString::fromUtf8(e.what())));
            }
        }
        book->sheets.push_back(std::move(sheet));
    }
    // readPackage refuses a workbook with no sheet entries at all; this refuses one that has
    // entries but no worksheet among them, such as charts alone.
    if (book->sheets.empty())
        throw broken(name, QStringLiteral("没有工作表"));
    // Set once reading has succeeded. write() chooses between editing and a fresh file by it, and
    // writeEdited takes the unchanged parts from it.
    book->original = bytes;
    return book;
}

QByteArray write(const BookData &book)
{
    // Both conditions are needed: a book from another kind of file also may have original bytes,
    // but they are no .xlsx package to edit.
    if (book.kind == FileKind::Xlsx && !book.original.isEmpty())
        return writeEdited(book);
    return writeFresh(book);
}

}  // namespace XlsxFile
