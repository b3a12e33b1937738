#include "platform/workbook/XlsxFile.h"

#include "platform/workbook/EWorkbookError.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zip.h>

#include <charconv>
#include <list>
#include <QFile>
#include <QSet>
#include <functional>

namespace {

const QString nsRel = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString nsMain = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString nsPkgRel = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString relTypeBase = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");

EWorkbookError broken(const QString &name, const QString &why)
{
    return EWorkbookError(QStringLiteral("“%1”不是可读的 .xlsx 工作簿: %2").arg(name, why));
}

// Read access to the zip with a bound on what all parts together may expand
// to, so that a small file cannot make us inflate gigabytes.
class ZipReader {
public:
    ZipReader(const QByteArray &bytes, const QString &name) : m_name(name)
    {
        zip_error_t err;
        zip_error_init(&err);
        zip_source_t *src = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &err);
        if (src)
            m_zip = zip_open_from_source(src, ZIP_RDONLY, &err);
        if (!m_zip) {
            const QString why = QString::fromUtf8(zip_error_strerror(&err));
            if (src)
                zip_source_free(src);
            zip_error_fini(&err);
            throw broken(name, QStringLiteral("zip 结构损坏 (%1)").arg(why));
        }
        zip_error_fini(&err);
        // deflate reaches about 1:1000 at most; real workbooks stay far below 1:200
        m_budget = std::min<qint64>((qint64(64) << 20) + qint64(bytes.size()) * 200, qint64(1) << 30);
    }
    ~ZipReader()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    bool has(const QString &part) const { return locate(part) >= 0; }

    QByteArray read(const QString &part)
    {
        const zip_int64_t index = locate(part);
        if (index < 0)
            throw broken(m_name, QStringLiteral("缺少部件 %1").arg(part));
        zip_file_t *f = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        if (!f) {
            const int code = zip_error_code_zip(zip_get_error(m_zip));
            if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP)
                throw EWorkbookError(QStringLiteral("“%1”已加密，不能读取").arg(m_name));
            throw broken(m_name, QStringLiteral("部件 %1 无法解压").arg(part));
        }
        QByteArray out;
        char buf[65536];
        for (;;) {
            const zip_int64_t n = zip_fread(f, buf, sizeof buf);
            if (n < 0) {
                zip_fclose(f);
                throw broken(m_name, QStringLiteral("部件 %1 数据损坏").arg(part));
            }
            if (n == 0)
                break;
            m_budget -= n;
            if (m_budget < 0) {
                zip_fclose(f);
                throw broken(m_name, QStringLiteral("解压后的数据与文件大小不成比例（疑为压缩炸弹）"));
            }
            out.append(buf, qsizetype(n));
        }
        zip_fclose(f);
        return out;
    }

private:
    zip_int64_t locate(const QString &part) const
    {
        const QByteArray n = part.toUtf8();
        zip_int64_t i = zip_name_locate(m_zip, n.constData(), 0);
        return i >= 0 ? i : zip_name_locate(m_zip, n.constData(), ZIP_FL_NOCASE);
    }
    QString m_name;
    zip_t *m_zip = nullptr;
    qint64 m_budget = 0;
};

// Part names: "xl/workbook.xml"; a target is relative to its source's folder.
QString resolve(const QString &sourcePart, const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    const int slash = sourcePart.lastIndexOf(QLatin1Char('/'));
    const QString dir = slash < 0 ? QString() : sourcePart.left(slash + 1);
    return QDir::cleanPath(dir + target);
}

QString relsOf(const QString &part)
{
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

struct Relationship {
    QString id, type, target;  // target resolved to a part name
};

std::vector<Relationship> readRels(ZipReader &zip, const QString &part)
{
    std::vector<Relationship> out;
    const QString rels = relsOf(part);
    if (!zip.has(rels))
        return out;
    QXmlStreamReader x(zip.read(rels));
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("Relationship")) {
            const auto a = x.attributes();
            if (a.value(QLatin1String("TargetMode")) != QLatin1String("External"))
                out.push_back({a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Type")).toString(),
                               resolve(part, a.value(QLatin1String("Target")).toString())});
        }
    }
    return out;
}

QString relTarget(const std::vector<Relationship> &rels, const QString &typeSuffix)
{
    for (const auto &r : rels)
        if (r.type.endsWith(QLatin1Char('/') + typeSuffix))
            return r.target;
    return {};
}

// "_x000D_" and the like stand for characters XML cannot carry.
QString unescapeText(const QString &s)
{
    if (!s.contains(QLatin1String("_x")))
        return s;
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('_') && i + 6 < s.size() && s[i + 1] == QLatin1Char('x') && s[i + 6] == QLatin1Char('_')) {
            bool ok = false;
            const uint code = s.mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

QString escapeText(const QString &s)
{
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        const bool looksEscaped = c == QLatin1Char('_') && i + 6 < s.size() && s[i + 1] == QLatin1Char('x') && s[i + 6] == QLatin1Char('_');
        if ((c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r')) || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF || looksEscaped)
            out += QStringLiteral("_x%1_").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper().replace(QLatin1String("_X"), QLatin1String("_x"));
        else
            out += c;
    }
    return out;
}

// Text of an <si> or <is>: plain <t>, or the <t> of its runs; phonetic runs are not shown.
QString readRichText(QXmlStreamReader &x)
{
    QString out;
    const QString end = x.name().toString();
    int depthPh = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("rPh"))
                ++depthPh;
            else if (x.name() == QLatin1String("t") && depthPh == 0)
                out += x.readElementText();
        } else if (x.isEndElement()) {
            if (x.name() == QLatin1String("rPh"))
                --depthPh;
            else if (x.name() == end)
                break;
        }
    }
    return unescapeText(out);
}

bool parseRef(QStringView ref, int &row, int &column)
{
    int i = 0, c = 0, r = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (c > 16384)
            return false;
        ++i;
    }
    if (i == 0 || i == ref.size())
        return false;
    for (; i < ref.size(); ++i) {
        if (!ref[i].isDigit())
            return false;
        r = r * 10 + (ref[i].unicode() - '0');
        if (r > 1048576)
            return false;
    }
    row = r;
    column = c;
    return r >= 1;
}

QString columnName(int column)
{
    QString s;
    while (column > 0) {
        const int d = (column - 1) % 26;
        s.prepend(QChar('A' + d));
        column = (column - 1) / 26;
    }
    return s;
}

QString cellRef(int row, int column)
{
    return columnName(column) + QString::number(row);
}

double isoToSerial(const QString &text, bool date1904)
{
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
    if (!dt.isValid())
        return 0;
    dt.setTimeSpec(Qt::UTC);
    const QDateTime base(date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    double serial = double(base.msecsTo(dt)) / 86400000.0;
    if (!date1904 && serial < 61)
        serial -= 1;  // before the 29 February 1900 that the 1900 system counts
    return serial;
}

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
    if (x.hasError())
        throw broken(book.fileName, QStringLiteral("样式部件 XML 错误: %1").arg(x.errorString()));
}

std::vector<QString> readSharedStrings(ZipReader &zip, const QString &part, const QString &name)
{
    std::vector<QString> out;
    QXmlStreamReader x(zip.read(part));
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("si"))
            out.push_back(readRichText(x));
    }
    if (x.hasError())
        throw broken(name, QStringLiteral("共享字符串 XML 错误: %1").arg(x.errorString()));
    return out;
}

void readSheet(const QByteArray &xml, SheetData &sheet, const std::vector<QString> &strings, BookData &book)
{
    QXmlStreamReader x(xml);
    int row = 0, column = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        const auto name = x.name();
        if (name == QLatin1String("col")) {
            const auto a = x.attributes();
            ColumnRange r;
            r.first = std::clamp(a.value(QLatin1String("min")).toInt(), 1, 16384);
            r.last = std::clamp(a.value(QLatin1String("max")).toInt(), r.first, 16384);
            r.xf = a.hasAttribute(QLatin1String("style")) ? a.value(QLatin1String("style")).toInt() : -1;
            r.width = a.value(QLatin1String("width")).toDouble();
            r.hidden = a.value(QLatin1String("hidden")) == QLatin1String("1") || a.value(QLatin1String("hidden")) == QLatin1String("true");
            if (sheet.columns.empty() || sheet.columns.back().last < r.first)
                sheet.columns.push_back(r);
        } else if (name == QLatin1String("row")) {
            const qint64 r = x.attributes().value(QLatin1String("r")).toLongLong();
            const qint64 next = r > 0 ? r : qint64(row) + 1;
            if (next > 1048576)
                throw broken(book.fileName, QStringLiteral("第 %1 行超出工作表的 1048576 行").arg(next));
            row = int(next);
            column = 0;
        } else if (name == QLatin1String("c")) {
            const auto a = x.attributes();
            int r = row, c = column + 1;
            if (a.hasAttribute(QLatin1String("r")) && !parseRef(a.value(QLatin1String("r")), r, c))
                throw broken(book.fileName, QStringLiteral("单元格引用 “%1” 无效").arg(a.value(QLatin1String("r"))));
            if (r < 1)
                r = 1;
            if (c > 16384)
                throw broken(book.fileName, QStringLiteral("第 %1 行的单元格超出 16384 列").arg(r));
            row = r;
            column = c;
            Cell cell;
            cell.xf = a.value(QLatin1String("s")).toInt();
            if (cell.xf < 0 || cell.xf >= int(book.xfs.size()))
                cell.xf = 0;
            const QString t = a.value(QLatin1String("t")).toString();
            QString v;
            bool hasV = false, inlineText = false;
            QString inl;
            while (!x.atEnd()) {
                x.readNext();
                if (x.isStartElement()) {
                    if (x.name() == QLatin1String("v")) {
                        v = x.readElementText();
                        hasV = true;
                    } else if (x.name() == QLatin1String("is")) {
                        inl = readRichText(x);
                        inlineText = true;
                    } else {
                        x.skipCurrentElement();
                    }
                } else if (x.isEndElement() && x.name() == QLatin1String("c")) {
                    break;
                }
            }
            if (t == QLatin1String("inlineStr") || (inlineText && !hasV)) {
                cell.kind = Cell::Kind::Text;
                cell.text = inl;
            } else if (!hasV) {
                cell.kind = Cell::Kind::Blank;
            } else if (t == QLatin1String("s")) {
                const int i = v.toInt();
                cell.kind = Cell::Kind::Text;
                cell.text = i >= 0 && i < int(strings.size()) ? strings[size_t(i)] : QString();
            } else if (t == QLatin1String("str")) {
                cell.kind = Cell::Kind::Text;
                cell.text = unescapeText(v);
            } else if (t == QLatin1String("b")) {
                cell.kind = Cell::Kind::Boolean;
                cell.number = v.trimmed() == QLatin1String("1") || v.trimmed() == QLatin1String("true");
            } else if (t == QLatin1String("e")) {
                cell.kind = Cell::Kind::Error;
                cell.text = v;
            } else if (t == QLatin1String("d")) {
                cell.kind = Cell::Kind::Number;
                cell.number = isoToSerial(v, book.date1904);
            } else {
                cell.kind = Cell::Kind::Number;
                bool ok = false;
                cell.number = v.trimmed().toDouble(&ok);
                if (!ok)
                    cell.kind = Cell::Kind::Blank;
            }
            book.storeRead(sheet, r, c, std::move(cell));
        }
    }
    if (x.hasError())
        throw broken(book.fileName, QStringLiteral("工作表“%1”XML 错误: %2").arg(sheet.name, x.errorString()));
}

struct Package {
    QString workbookPart;
    std::vector<Relationship> workbookRels;
    struct SheetRef { QString name, relId, part; bool worksheet = false; };  // charts and dialogs are no worksheets
    std::vector<SheetRef> sheets;
    QString stylesPart, stringsPart;
};

Package readPackage(ZipReader &zip, BookData *book, const QString &name)
{
    Package p;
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
            for (const auto &attr : a)
                if (attr.name() == QLatin1String("id") && !attr.namespaceUri().isEmpty())
                    s.relId = attr.value().toString();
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

QString numberText(double v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

// Shared strings of the written file: those of the original, then new ones.
class StringTable {
public:
    StringTable() = default;
    // The original table keeps every entry at its place, repeated texts
    // included, since the sheets left as they are refer to them by position.
    explicit StringTable(const std::vector<QString> &original) : m_strings(original), m_uses(int(original.size()))
    {
        for (size_t i = m_strings.size(); i-- > 0;)
            m_index.insert(m_strings[i], int(i));
    }
    void add(const QString &s)
    {
        if (!m_index.contains(s)) {
            m_index.insert(s, int(m_strings.size()));
            m_strings.push_back(s);
        }
        ++m_uses;
    }
    int indexOf(const QString &s) const { return m_index.value(s, -1); }
    const std::vector<QString> &strings() const { return m_strings; }
    int uses() const { return m_uses; }

private:
    QHash<QString, int> m_index;
    std::vector<QString> m_strings;
    int m_uses = 0;
};

// px: the prefix the part gives the main namespace ("x:"), empty where it is the default.
void writeCellXml(QXmlStreamWriter &w, int row, int col, const Cell &c, const StringTable &strings, const QString &px)
{
    w.writeStartElement(px + QStringLiteral("c"));
    w.writeAttribute(QStringLiteral("r"), cellRef(row, col));
    if (c.xf != 0)
        w.writeAttribute(QStringLiteral("s"), QString::number(c.xf));
    switch (c.kind) {
    case Cell::Kind::Number: w.writeTextElement(px + QStringLiteral("v"), numberText(c.number)); break;
    case Cell::Kind::Text:
        w.writeAttribute(QStringLiteral("t"), QStringLiteral("s"));
        w.writeTextElement(px + QStringLiteral("v"), QString::number(strings.indexOf(c.text)));
        break;
    case Cell::Kind::Boolean:
        w.writeAttribute(QStringLiteral("t"), QStringLiteral("b"));
        w.writeTextElement(px + QStringLiteral("v"), c.number != 0 ? QStringLiteral("1") : QStringLiteral("0"));
        break;
    case Cell::Kind::Error:
        w.writeAttribute(QStringLiteral("t"), QStringLiteral("e"));
        w.writeTextElement(px + QStringLiteral("v"), c.text);
        break;
    case Cell::Kind::Blank: break;
    }
    w.writeEndElement();
}

void writeSheetData(QXmlStreamWriter &w, const SheetData &sheet, const StringTable &strings, const QString &px = QString())
{
    w.writeStartElement(px + QStringLiteral("sheetData"));
    int openRow = 0;
    for (const auto &[key, cell] : sheet.cells) {
        const int r = SheetData::rowOf(key);
        if (r != openRow) {
            if (openRow)
                w.writeEndElement();
            w.writeStartElement(px + QStringLiteral("row"));
            w.writeAttribute(QStringLiteral("r"), QString::number(r));
            openRow = r;
        }
        writeCellXml(w, r, SheetData::columnOf(key), cell, strings, px);
    }
    if (openRow)
        w.writeEndElement();
    w.writeEndElement();
}

void writeCols(QXmlStreamWriter &w, const SheetData &sheet, const QString &px = QString())
{
    if (sheet.columns.empty())
        return;
    w.writeStartElement(px + QStringLiteral("cols"));
    for (const ColumnRange &r : sheet.columns) {
        w.writeEmptyElement(px + QStringLiteral("col"));
        w.writeAttribute(QStringLiteral("min"), QString::number(r.first));
        w.writeAttribute(QStringLiteral("max"), QString::number(r.last));
        w.writeAttribute(QStringLiteral("width"), numberText(r.width > 0 ? r.width : 9.140625));
        if (r.xf >= 0)
            w.writeAttribute(QStringLiteral("style"), QString::number(r.xf));
        if (r.hidden)
            w.writeAttribute(QStringLiteral("hidden"), QStringLiteral("1"));
        if (r.width > 0)
            w.writeAttribute(QStringLiteral("customWidth"), QStringLiteral("1"));
    }
    w.writeEndElement();
}

QString dimensionOf(const SheetData &sheet)
{
    if (sheet.cells.empty())
        return QStringLiteral("A1");
    int left = 16384, right = 1;
    for (const auto &kv : sheet.cells) {
        left = std::min(left, SheetData::columnOf(kv.first));
        right = std::max(right, SheetData::columnOf(kv.first));
    }
    return cellRef(SheetData::rowOf(sheet.cells.begin()->first), left) + QLatin1Char(':')
         + cellRef(SheetData::rowOf(sheet.cells.rbegin()->first), right);
}

// What to do with an element met while copying a part.
enum class Take {
    Copy,          // as it is
    Drop,          // leave it and its children out (replacements may have been written)
    StartWritten,  // its start tag was written anew; children and end are copied
};

// Copies an XML part token by token; `element` is called at every start
// element; `closing` is called before each end element is written.
QString prefixOf(const QXmlStreamReader &r)
{
    return r.prefix().isEmpty() ? QString() : r.prefix().toString() + QLatin1Char(':');
}

QByteArray rewriteXml(const QByteArray &xml, const std::function<Take(QXmlStreamReader &, QXmlStreamWriter &)> &element,
                      const std::function<void(QXmlStreamReader &, QXmlStreamWriter &)> &closing = {})
{
    QByteArray out;
    QXmlStreamReader r(xml);
    // names and namespace declarations are copied as written, prefixes included
    r.setNamespaceProcessing(false);
    QXmlStreamWriter w(&out);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const Take take = element(r, w);
            if (take == Take::Drop)
                r.skipCurrentElement();
            if (take != Take::Copy)
                continue;
        }
        if (r.isEndElement() && closing)
            closing(r, w);
        if (r.isStartDocument()) {
            w.writeStartDocument(QStringLiteral("1.0"), true);
            continue;
        }
        if (r.isStartElement()) {
            w.writeStartElement(r.qualifiedName().toString());
            w.writeAttributes(r.attributes());
        } else if (!r.isDTD() && !r.hasError()) {
            w.writeCurrentToken(r);
        }
    }
    if (r.hasError())
        throw EWorkbookError(QStringLiteral("无法改写工作簿部件: %1").arg(r.errorString()));
    return out;
}

// A changed sheet: its settings copied, its cells, dimension and columns written anew.
QByteArray rewriteSheet(const QByteArray &original, const SheetData &sheet, const StringTable &strings)
{
    bool colsDone = !sheet.columnsChanged;
    return rewriteXml(original, [&](QXmlStreamReader &r, QXmlStreamWriter &w) {
        const auto n = r.name();
        const QString px = prefixOf(r);
        if (n == QLatin1String("dimension")) {
            w.writeEmptyElement(px + QStringLiteral("dimension"));
            w.writeAttribute(QStringLiteral("ref"), dimensionOf(sheet));
            return Take::Drop;
        }
        if (n == QLatin1String("cols") && sheet.columnsChanged) {
            writeCols(w, sheet, px);
            colsDone = true;
            return Take::Drop;
        }
        if (n == QLatin1String("mergeCells") && sheet.mergesCleared)
            return Take::Drop;
        if (n == QLatin1String("sheetData")) {
            if (!colsDone)
                writeCols(w, sheet, px);
            colsDone = true;
            writeSheetData(w, sheet, strings, px);
            return Take::Drop;
        }
        return Take::Copy;
    });
}

QByteArray freshSheet(const SheetData &sheet, const StringTable &strings, bool selected)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeDefaultNamespace(nsMain);
    w.writeNamespace(nsRel, QStringLiteral("r"));
    w.writeStartElement(nsMain, QStringLiteral("worksheet"));
    w.writeEmptyElement(nsMain, QStringLiteral("dimension"));
    w.writeAttribute(QStringLiteral("ref"), dimensionOf(sheet));
    w.writeStartElement(nsMain, QStringLiteral("sheetViews"));
    w.writeEmptyElement(nsMain, QStringLiteral("sheetView"));
    if (selected)
        w.writeAttribute(QStringLiteral("tabSelected"), QStringLiteral("1"));
    w.writeAttribute(QStringLiteral("workbookViewId"), QStringLiteral("0"));
    w.writeEndElement();
    w.writeEmptyElement(nsMain, QStringLiteral("sheetFormatPr"));
    w.writeAttribute(QStringLiteral("defaultRowHeight"), QStringLiteral("15"));
    writeCols(w, sheet);
    writeSheetData(w, sheet, strings);
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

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
    w.writeEmptyElement(QStringLiteral("sz"));
    w.writeAttribute(QStringLiteral("val"), QStringLiteral("11"));
    w.writeEmptyElement(QStringLiteral("name"));
    w.writeAttribute(QStringLiteral("val"), QStringLiteral("Calibri"));
    w.writeEndElement();
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("fills"));
    w.writeAttribute(QStringLiteral("count"), QStringLiteral("2"));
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
    const int originalNumFmts = int(book.numFmts.size() - book.addedNumFmts.size());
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
        if (r.name() == QLatin1String("cellXfs"))
            for (size_t i = size_t(book.originalXfCount); i < book.xfs.size(); ++i)
                writeXf(w, book.xfs[i], false, prefixOf(r));
        if (r.name() == QLatin1String("numFmts"))
            for (int id : book.addedNumFmts)
                writeNumFmt(w, id, book.numFmts.at(id), prefixOf(r));
    });
}

QByteArray writeStrings(const StringTable &strings, const QByteArray &original, int originalCount)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    if (original.isEmpty()) {
        w.writeStartDocument(QStringLiteral("1.0"), true);
        w.writeDefaultNamespace(nsMain);
        w.writeStartElement(nsMain, QStringLiteral("sst"));
        w.writeAttribute(QStringLiteral("count"), QString::number(strings.uses()));
        w.writeAttribute(QStringLiteral("uniqueCount"), QString::number(strings.strings().size()));
        for (const QString &s : strings.strings()) {
            w.writeStartElement(QStringLiteral("si"));
            w.writeStartElement(QStringLiteral("t"));
            if (s != s.trimmed())
                w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            w.writeCharacters(escapeText(s));
            w.writeEndElement();
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndDocument();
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
        for (size_t i = size_t(originalCount); i < strings.strings().size(); ++i) {
            const QString &s = strings.strings()[i];
            xw.writeStartElement(prefixOf(r) + QStringLiteral("si"));
            xw.writeStartElement(prefixOf(r) + QStringLiteral("t"));
            if (s != s.trimmed())
                xw.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            xw.writeCharacters(escapeText(s));
            xw.writeEndElement();
            xw.writeEndElement();
        }
    });
}

class ZipWriter {
public:
    // Starts from the original archive (entries not touched are copied as
    // they are, compressed data included) or from nothing.
    explicit ZipWriter(const QByteArray &original)
    {
        if (!m_dir.isValid())
            throw EWorkbookError(QStringLiteral("无法创建临时文件夹"));
        m_path = m_dir.filePath(QStringLiteral("book.zip"));
        int flags = ZIP_CREATE | ZIP_TRUNCATE;
        if (!original.isEmpty()) {
            QFile f(m_path);
            if (!f.open(QIODevice::WriteOnly) || f.write(original) != original.size())
                throw EWorkbookError(QStringLiteral("无法写入临时文件"));
            flags = 0;
        }
        int err = 0;
        m_zip = zip_open(m_path.toLocal8Bit().constData(), flags, &err);
        if (!m_zip)
            throw EWorkbookError(QStringLiteral("无法创建 zip 文件 (错误 %1)").arg(err));
    }
    ~ZipWriter()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    void put(const QString &part, const QByteArray &data)
    {
        m_data.push_back(data);  // libzip reads the buffer when closing
        const QByteArray &kept = m_data.back();
        zip_source_t *src = zip_source_buffer(m_zip, kept.constData(), zip_uint64_t(kept.size()), 0);
        const zip_int64_t index = src ? zip_file_add(m_zip, part.toUtf8().constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (src)
                zip_source_free(src);
            throw EWorkbookError(QStringLiteral("无法写入部件 %1").arg(part));
        }
        // the fastest deflate: sheet XML shrinks nearly as well, in a fraction of the time
        zip_set_file_compression(m_zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    }
    void remove(const QString &part)
    {
        const zip_int64_t i = zip_name_locate(m_zip, part.toUtf8().constData(), ZIP_FL_NOCASE);
        if (i >= 0)
            zip_delete(m_zip, zip_uint64_t(i));
    }
    QByteArray finish()
    {
        if (zip_close(m_zip) < 0)
            throw EWorkbookError(QStringLiteral("无法完成 zip 文件: %1").arg(QString::fromUtf8(zip_strerror(m_zip))));
        m_zip = nullptr;
        QFile f(m_path);
        if (!f.open(QIODevice::ReadOnly))
            throw EWorkbookError(QStringLiteral("无法读取临时文件"));
        return f.readAll();
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    zip_t *m_zip = nullptr;
    std::list<QByteArray> m_data;
};

QByteArray contentTypes(const std::vector<QString> &sheetParts)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    const QString ns = QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");
    w.writeDefaultNamespace(ns);
    w.writeStartElement(ns, QStringLiteral("Types"));
    auto def = [&](const char *ext, const char *type) {
        w.writeEmptyElement(ns, QStringLiteral("Default"));
        w.writeAttribute(QStringLiteral("Extension"), QString::fromLatin1(ext));
        w.writeAttribute(QStringLiteral("ContentType"), QString::fromLatin1(type));
    };
    def("rels", "application/vnd.openxmlformats-package.relationships+xml");
    def("xml", "application/xml");
    auto over = [&](const QString &part, const char *type) {
        w.writeEmptyElement(ns, QStringLiteral("Override"));
        w.writeAttribute(QStringLiteral("PartName"), QLatin1Char('/') + part);
        w.writeAttribute(QStringLiteral("ContentType"), QString::fromLatin1(type));
    };
    over(QStringLiteral("xl/workbook.xml"), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
    for (const QString &p : sheetParts)
        over(p, "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
    over(QStringLiteral("xl/styles.xml"), "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
    over(QStringLiteral("xl/sharedStrings.xml"), "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml");
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

QByteArray relsXml(const std::vector<std::pair<QString, QString>> &typeAndTarget)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeDefaultNamespace(nsPkgRel);
    w.writeStartElement(nsPkgRel, QStringLiteral("Relationships"));
    int id = 0;
    for (const auto &[type, target] : typeAndTarget) {
        w.writeEmptyElement(nsPkgRel, QStringLiteral("Relationship"));
        w.writeAttribute(QStringLiteral("Id"), QStringLiteral("rId%1").arg(++id));
        w.writeAttribute(QStringLiteral("Type"), type.startsWith(QLatin1String("http")) ? type : relTypeBase + type);
        w.writeAttribute(QStringLiteral("Target"), target);
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

QByteArray writeFresh(const BookData &book)
{
    StringTable strings;
    for (const auto &sheet : book.sheets)
        for (const auto &kv : sheet->cells)
            if (kv.second.kind == Cell::Kind::Text)
                strings.add(kv.second.text);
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
    zip.put(QStringLiteral("xl/sharedStrings.xml"), writeStrings(strings, QByteArray(), 0));
    return zip.finish();
}

// Adds an Override to [Content_Types].xml or drops the ones for `dropParts`.
QByteArray editContentTypes(const QByteArray &xml, const QSet<QString> &dropParts,
                            const std::vector<std::pair<QString, QString>> &addParts)
{
    return rewriteXml(xml, [&](QXmlStreamReader &r, QXmlStreamWriter &) {
        return r.name() == QLatin1String("Override")
                && dropParts.contains(r.attributes().value(QLatin1String("PartName")).toString().mid(1).toLower())
            ? Take::Drop : Take::Copy;
    }, [&](QXmlStreamReader &r, QXmlStreamWriter &w) {
        if (r.name() == QLatin1String("Types"))
            for (const auto &[part, type] : addParts) {
                w.writeEmptyElement(prefixOf(r) + QStringLiteral("Override"));
                w.writeAttribute(QStringLiteral("PartName"), QLatin1Char('/') + part);
                w.writeAttribute(QStringLiteral("ContentType"), type);
            }
    });
}

QByteArray writeEdited(const BookData &book)
{
    ZipReader src(book.original, book.fileName);
    const Package pkg = readPackage(src, nullptr, book.fileName);
    std::vector<QString> originalStrings;
    if (!pkg.stringsPart.isEmpty() && src.has(pkg.stringsPart))
        originalStrings = readSharedStrings(src, pkg.stringsPart, book.fileName);
    StringTable strings(originalStrings);
    const size_t originalCount = strings.strings().size();
    bool anyChanged = false;
    for (const auto &sheet : book.sheets) {
        anyChanged |= sheet->changed();
        if (sheet->cellsChanged)
            for (const auto &kv : sheet->cells)
                if (kv.second.kind == Cell::Kind::Text)
                    strings.add(kv.second.text);
    }
    ZipWriter zip(book.original);
    QSet<QString> dropTypes;  // part names, lower case
    std::vector<std::pair<QString, QString>> addTypes;
    QSet<QString> dropRelIds;
    std::vector<std::pair<QString, QString>> addRels;

    for (const auto &sheet : book.sheets) {
        if (!sheet->changed())
            continue;
        const QString part = pkg.sheets.at(size_t(sheet->originalIndex)).part;
        zip.put(part, rewriteSheet(src.read(part), *sheet, strings));
    }
    if (strings.strings().size() > originalCount) {
        if (pkg.stringsPart.isEmpty() || !src.has(pkg.stringsPart)) {
            zip.put(QStringLiteral("xl/sharedStrings.xml"), writeStrings(strings, QByteArray(), 0));
            addTypes.emplace_back(QStringLiteral("xl/sharedStrings.xml"),
                                  QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"));
            addRels.emplace_back(QStringLiteral("sharedStrings"), QStringLiteral("sharedStrings.xml"));
        } else {
            zip.put(pkg.stringsPart, writeStrings(strings, src.read(pkg.stringsPart), int(originalCount)));
        }
    }
    if (int(book.xfs.size()) > book.originalXfCount || !book.addedNumFmts.empty()) {
        if (pkg.stylesPart.isEmpty() || !src.has(pkg.stylesPart)) {
            zip.put(QStringLiteral("xl/styles.xml"), freshStyles(book));
            addTypes.emplace_back(QStringLiteral("xl/styles.xml"),
                                  QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"));
            addRels.emplace_back(QStringLiteral("styles"), QStringLiteral("styles.xml"));
        } else {
            zip.put(pkg.stylesPart, appendStyles(src.read(pkg.stylesPart), book));
        }
    }
    // calcChain lists formula cells by position; after any change it may name cells that are gone
    const QString calcChain = relTarget(pkg.workbookRels, QStringLiteral("calcChain"));
    if (anyChanged && !calcChain.isEmpty()) {
        zip.remove(calcChain);
        dropTypes.insert(calcChain.toLower());
        for (const auto &r : pkg.workbookRels)
            if (r.target == calcChain)
                dropRelIds.insert(r.id);
    }
    if (book.sheetsRemoved) {
        QSet<int> kept;
        for (const auto &sheet : book.sheets)
            kept.insert(sheet->originalIndex);
        QSet<QString> removedIds;
        for (size_t i = 0; i < pkg.sheets.size(); ++i)
            if (pkg.sheets[i].worksheet && !kept.contains(int(i))) {
                removedIds.insert(pkg.sheets[i].relId);
                dropRelIds.insert(pkg.sheets[i].relId);
                dropTypes.insert(pkg.sheets[i].part.toLower());
                zip.remove(pkg.sheets[i].part);
                zip.remove(relsOf(pkg.sheets[i].part));
            }
        zip.put(pkg.workbookPart, rewriteXml(src.read(pkg.workbookPart), [&](QXmlStreamReader &r, QXmlStreamWriter &w) {
            if (r.name() == QLatin1String("sheet")) {
                for (const auto &a : r.attributes())
                    if (a.name() == QLatin1String("id") && removedIds.contains(a.value().toString()))
                        return Take::Drop;
            } else if (r.name() == QLatin1String("definedName")) {
                // names local to a sheet count sheets by position, which changed
                return r.attributes().hasAttribute(QLatin1String("localSheetId")) ? Take::Drop : Take::Copy;
            } else if (r.name() == QLatin1String("workbookView")) {
                w.writeEmptyElement(r.qualifiedName().toString());
                for (const auto &a : r.attributes())
                    if (a.name() != QLatin1String("activeTab") && a.name() != QLatin1String("firstSheet"))
                        w.writeAttribute(a);
                return Take::Drop;
            }
            return Take::Copy;
        }));
    }
    if (!dropTypes.isEmpty() || !addTypes.empty())
        zip.put(QStringLiteral("[Content_Types].xml"), editContentTypes(src.read(QStringLiteral("[Content_Types].xml")), dropTypes, addTypes));
    if (!dropRelIds.isEmpty() || !addRels.empty()) {
        const QString rels = relsOf(pkg.workbookPart);
        int next = 1000;
        zip.put(rels, rewriteXml(src.read(rels), [&](QXmlStreamReader &r, QXmlStreamWriter &) {
            return r.name() == QLatin1String("Relationship") && dropRelIds.contains(r.attributes().value(QLatin1String("Id")).toString())
                ? Take::Drop : Take::Copy;
        }, [&](QXmlStreamReader &r, QXmlStreamWriter &w) {
            if (r.name() == QLatin1String("Relationships"))
                for (const auto &[type, target] : addRels) {
                    w.writeEmptyElement(prefixOf(r) + QStringLiteral("Relationship"));
                    w.writeAttribute(QStringLiteral("Id"), QStringLiteral("rIdQv%1").arg(++next));
                    w.writeAttribute(QStringLiteral("Type"), relTypeBase + type);
                    w.writeAttribute(QStringLiteral("Target"), target);
                }
        }));
    }
    return zip.finish();
}

}  // namespace

namespace XlsxFile {

std::unique_ptr<BookData> read(const QByteArray &bytes, const QString &name)
{
    auto book = std::make_unique<BookData>();
    book->kind = FileKind::Xlsx;
    book->fileName = name;
    ZipReader zip(bytes, name);
    const Package pkg = readPackage(zip, book.get(), name);
    if (!pkg.stylesPart.isEmpty() && zip.has(pkg.stylesPart))
        readStyles(zip, pkg.stylesPart, *book);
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
        sheet->originalIndex = int(i);
        if (!pkg.sheets[i].part.isEmpty() && zip.has(pkg.sheets[i].part))
            readSheet(zip.read(pkg.sheets[i].part), *sheet, strings, *book);
        book->sheets.push_back(std::move(sheet));
    }
    if (book->sheets.empty())
        throw broken(name, QStringLiteral("没有工作表"));
    book->original = bytes;
    return book;
}

QByteArray write(const BookData &book)
{
    if (book.kind == FileKind::Xlsx && !book.original.isEmpty())
        return writeEdited(book);
    return writeFresh(book);
}

}  // namespace XlsxFile
