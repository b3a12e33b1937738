/*
 * Turns the bytes of an .xls file into a BookData and back. read() takes the workbook stream out
 * of the compound file, readGlobals() collects formats, texts and sheet entries from its start,
 * and readSheet() then fills the worksheets, whose cells refer to those by index. write() goes one
 * of two ways: writeFresh() builds the stream from the book alone, while writeEdited() walks the
 * records of the original bytes and replaces what changed. Both ways write the globals first, with
 * provisional sheet offsets, and patch an offset once the place of its sheet is known.
 */
#include "platform/workbook/XlsFile.h"

#include "platform/workbook/CompoundFile.h"
#include "platform/workbook/EWorkbookError.h"
#include "platform/workbook/SharedStrings.h"

#include <QtEndian>

#include <cstring>
#include <functional>
#include <map>
#include <set>

namespace {

enum Rec : quint16 {
    rFormula = 0x0006, rEof = 0x000A, rFilePass = 0x002F, rDateMode = 0x0022, rContinue = 0x003C,
    rFont = 0x0031, rWindow1 = 0x003D, rCodePage = 0x0042, rColInfo = 0x007D, rBoundSheet = 0x0085,
    rMulRk = 0x00BD, rMulBlank = 0x00BE, rRString = 0x00D6, rDbCell = 0x00D7, rXf = 0x00E0, rSst = 0x00FC,
    rLabelSst = 0x00FD, rExtSst = 0x00FF, rBlank = 0x0201, rNumber = 0x0203, rLabel = 0x0204,
    rBoolErr = 0x0205, rString = 0x0207, rRow = 0x0208, rIndex = 0x020B, rArray = 0x0221,
    rDimensions = 0x0200, rWindow2 = 0x023E, rRk = 0x027E, rStyle = 0x0293, rFormat = 0x041E,
    rShrFmla = 0x04BC, rTable = 0x0236, rBof = 0x0809, rInterfaceHdr = 0x00E1, rInterfaceEnd = 0x00E2,
    rMms = 0x00C1, rMergedCells = 0x00E5,
};

// The most data one record may carry in this format; what is longer runs on in CONTINUE records,
// as sstRecords() splits it.
constexpr int maxRecordData = 8224;
constexpr int maxColumns = 256;

quint16 u16(const char *p) { return qFromLittleEndian<quint16>(p); }
quint32 u32(const char *p) { return qFromLittleEndian<quint32>(p); }
double f64(const char *p)
{
    // The value goes through an integer because the stream promises no alignment for a double and
    // its byte order is fixed as little-endian.
    double d;
    quint64 v = qFromLittleEndian<quint64>(p);
    std::memcpy(&d, &v, 8);
    return d;
}

struct Record {
    quint16 type;
    qsizetype offset;  // of the record header in the stream
    QByteArray data;   // raw data over the stream's bytes: valid while the stream is
};

EWorkbookError broken(const QString &name, const QString &why)
{
    return EWorkbookError(QStringLiteral("“%1”不是可读的 .xls 工作簿: %2").arg(name, why));
}

// The records from `from` on; with untilEof, up to the EOF that closes the
// substream starting there (charts embedded in a sheet nest their own BOF..EOF).
std::vector<Record> records(const QByteArray &stream, qsizetype from, const QString &name, bool untilEof)
{
    std::vector<Record> out;
    qsizetype pos = from;
    int depth = 0;
    // A header is 4 bytes, type and then length, and the length leaves the header out: a record at
    // offset 100 with length 14 is followed by one at 118.
    while (pos + 4 <= stream.size()) {
        const quint16 type = u16(stream.constData() + pos);
        const quint16 len = u16(stream.constData() + pos + 2);
        if (pos + 4 + len > stream.size())
            throw broken(name, QStringLiteral("记录被截断"));
        out.push_back({type, pos, QByteArray::fromRawData(stream.constData() + pos + 4, len)});
        pos += 4 + len;
        // The sheet's BOF makes the depth 1, an embedded chart's BOF 2 and its EOF 1 again, so the
        // loop ends at the sheet's own EOF. A stream that ends without that EOF gives the records
        // found so far.
        if (type == rBof)
            ++depth;
        if (untilEof && type == rEof && --depth <= 0)
            break;
    }
    return out;
}

// Reads strings whose characters may run on into CONTINUE records, where
// each continuation starts with a new one-byte encoding flag.
class Segments {
public:
    // parts holds the data of the first record and then that of its CONTINUE records, in file
    // order. They may be views, so the bytes they show must outlive this object.
    explicit Segments(std::vector<QByteArray> parts, const QString &name) : m_parts(std::move(parts)), m_name(name) {}
    bool atEnd() const
    {
        // Works on copies of the position, so that asking does not move the reader; empty parts at
        // the end count as the end.
        size_t s = m_seg;
        qsizetype p = m_pos;
        while (s < m_parts.size() && p >= m_parts[s].size()) {
            ++s;
            p = 0;
        }
        return s >= m_parts.size();
    }
    quint8 u8()
    {
        // The first byte of a new part is taken here as plain data. An encoding flag stands there
        // when the break falls among characters, and string() deals with that case itself.
        nextIfDone();
        return quint8(m_parts[m_seg][m_pos++]);
    }
    // little-endian, its bytes possibly in two records
    quint16 u16v()
    {
        const quint8 low = u8();
        return quint16(low | u8() << 8);
    }
    quint32 u32v()
    {
        const quint16 low = u16v();
        return low | quint32(u16v()) << 16;
    }
    void skip(qint64 n)
    {
        while (n > 0) {
            nextIfDone();
            const qsizetype take = qsizetype(std::min<qint64>(n, m_parts[m_seg].size() - m_pos));
            m_pos += take;
            n -= take;
        }
    }
    // An XLUnicodeString (16-bit count) or ShortXLUnicodeString (8-bit count);
    // rich text runs and phonetic data are skipped.
    QString string(bool shortCount, bool extended)
    {
        // The fields come in a fixed order: count, flags, number of formatting runs (flag 0x08),
        // size of the phonetic data (flag 0x04), the characters, then 4 bytes a run and the
        // phonetic data. The two optional fields are looked for when extended is set, as it is for
        // the string table.
        const int cch = shortCount ? u8() : u16v();
        quint8 flags = u8();
        int runs = 0;
        quint32 ext = 0;
        if (extended && (flags & 0x08))
            runs = u16v();
        if (extended && (flags & 0x04))
            ext = u32v();
        QString out;
        out.reserve(std::min(cch, 32768));
        int left = cch;
        while (left > 0) {
            // A used-up part with characters still to come means that the text goes on in a
            // continuation. This must be noticed before nextIfDone() moves on, or the flag byte
            // would be read as a character. The encoding can change here, for instance from one
            // byte a character to two.
            if (m_seg < m_parts.size() && m_pos >= m_parts[m_seg].size()) {
                nextIfDone();
                flags = quint8(m_parts[m_seg][m_pos++]);  // the continuation's own encoding
            }
            nextIfDone();
            const int width = (flags & 0x01) ? 2 : 1;
            // Counts whole characters. With 7 bytes left in two-byte encoding it takes 3; the odd
            // byte then gives 0 on the next turn, and the text is refused as incomplete, because a
            // character is not split between records.
            const int here = int(std::min<qsizetype>(left, (m_parts[m_seg].size() - m_pos) / width));
            if (here == 0)
                throw broken(m_name, QStringLiteral("字符串数据不完整"));
            const char *p = m_parts[m_seg].constData() + m_pos;
            if (width == 2)
                out.append(reinterpret_cast<const QChar *>(p), here);
            else
                out.append(QLatin1String(p, here));
            m_pos += here * width;
            left -= here;
        }
        skip(qint64(runs) * 4 + ext);
        return out;
    }

private:
    void nextIfDone()
    {
        // A loop and not a single step, since a CONTINUE record may be empty. On return at least
        // one byte can be read at m_pos; running out of data becomes an exception here, which is
        // why the readers above make no checks of their own.
        while (m_seg < m_parts.size() && m_pos >= m_parts[m_seg].size()) {
            ++m_seg;
            m_pos = 0;
        }
        if (m_seg >= m_parts.size())
            throw broken(m_name, QStringLiteral("记录数据不完整"));
    }
    std::vector<QByteArray> m_parts;
    size_t m_seg = 0;
    qsizetype m_pos = 0;
    QString m_name;
};

QString stringOf(const QByteArray &data, qsizetype at, bool shortCount, const QString &name)
{
    // For a string within one record. An `at` beyond the end gives an empty part, so the reader
    // throws for incomplete data.
    Segments s({QByteArray::fromRawData(data.constData() + at, std::max<qsizetype>(0, data.size() - at))}, name);
    return s.string(shortCount, false);
}

double rkValue(quint32 rk)
{
    double v;
    // Bit 1 tells a 30-bit signed integer from the upper 30 bits of a double whose other bits are
    // zero; bit 0 asks for a division by 100. So 0xC0E7 has both bits set, its integer is 12345
    // and the value 123.45, while 0x3FF00000 is the double 1.0. The signed shift keeps negative
    // integers negative.
    if (rk & 0x02) {
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 0x01) ? v / 100 : v;
}

QString errorText(int code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    default: return QStringLiteral("#N/A");
    }
}

int errorCode(const QString &text)
{
    // The inverse of errorText(), found by trying the known codes, so the texts stand in one
    // place. A text that none of them gives is written as #N/A.
    for (int c : {0x00, 0x07, 0x0F, 0x17, 0x1D, 0x24, 0x2A})
        if (errorText(c) == text)
            return c;
    return 0x2A;
}

bool isCellRecord(quint16 t)
{
    // What rewriteSheet() leaves out of a changed sheet. INDEX and DBCELL belong here although
    // they hold no cells: they point at the places of the old cell records, which are gone
    // afterwards.
    switch (t) {
    case rFormula: case rMulRk: case rMulBlank: case rRString: case rDbCell: case rLabelSst: case rBlank:
    case rNumber: case rLabel: case rBoolErr: case rString: case rRow: case rIndex: case rArray: case rRk:
    case rShrFmla: case rTable: case rDimensions:
        return true;
    default:
        return false;
    }
}

struct BoundSheet {
    quint32 offset;
    quint8 kind;  // 0 worksheet
    QString name;
    // Index in Globals::recs of the entry; editedGlobals() uses it to get from a record it copies
    // back to the sheet.
    size_t recordIndex;
};

struct Globals {
    // Views of the stream given to readGlobals(), which must therefore outlive them; the names and
    // texts below are copies.
    std::vector<Record> recs;
    std::vector<BoundSheet> sheets;
    std::vector<QString> sst;
    size_t sstIndex = size_t(-1);  // record index of SST
};

Globals readGlobals(const QByteArray &stream, const QString &name, BookData *book)
{
    // With a book, its formats and date system are filled in as well. writeEdited() passes null:
    // its book has them already, along with those added since, and reading them again would append
    // the formats twice.
    Globals g;
    g.recs = records(stream, 0, name, true);
    if (g.recs.empty() || g.recs[0].type != rBof || g.recs[0].data.size() < 4)
        throw broken(name, QStringLiteral("缺少文件开头记录"));
    const quint16 version = u16(g.recs[0].data.constData());
    if (version != 0x0600)
        throw EWorkbookError(QStringLiteral("“%1”是 Excel 95 或更早版本的格式，不能读取；请在 Excel 中另存为 97-2003 或更新的格式").arg(name));
    for (size_t i = 0; i < g.recs.size(); ++i) {
        const Record &r = g.recs[i];
        const char *d = r.data.constData();
        switch (r.type) {
        case rFilePass:
            throw EWorkbookError(QStringLiteral("“%1”已加密（设有打开密码），不能读取").arg(name));
        case rDateMode:
            if (book && r.data.size() >= 2)
                book->date1904 = u16(d) != 0;
            break;
        case rFormat:
            if (book && r.data.size() >= 5)
                book->numFmts[u16(d)] = stringOf(r.data, 2, false, name);
            break;
        // Cell records name a format by its place among the XF records, so they are appended in
        // file order, style formats included.
        case rXf:
            if (book && r.data.size() >= 4) {
                Xf x;
                x.numFmt = u16(d + 2);
                book->xfs.push_back(x);
            }
            break;
        case rBoundSheet:
            if (r.data.size() >= 8)
                g.sheets.push_back({u32(d), quint8(d[5]), stringOf(r.data, 6, true, name), i});
            break;
        case rSst: {
            // The table and its CONTINUE records are read as one, because a text may begin in one
            // record and end in the next.
            std::vector<QByteArray> parts{r.data};
            for (size_t k = i + 1; k < g.recs.size() && g.recs[k].type == rContinue; ++k)
                parts.push_back(g.recs[k].data);
            g.sstIndex = i;
            Segments s(parts, name);
            // The 4 bytes passed over count the cells that refer to the table; editedStrings()
            // takes them from the raw record.
            s.skip(4);
            const quint32 unique = s.u32v();
            // The count comes from the file and may be damaged, so the space reserved is bounded
            // by the size of the first record, and the loop also ends when the data does.
            g.sst.reserve(std::min<size_t>(unique, size_t(r.data.size())));
            for (quint32 k = 0; k < unique && !s.atEnd(); ++k)
                g.sst.push_back(s.string(false, true));
            break;
        }
        default:
            break;
        }
    }
    return g;
}

// A dialog sheet is a BOUNDSHEET of kind 0 too, told apart by its WSBOOL record.
// It comes before the cells, so the scan stops at the first of those.
bool isDialogSheet(const QByteArray &stream, const BoundSheet &bs)
{
    if (bs.kind != 0)
        return false;
    for (qsizetype pos = bs.offset; pos + 4 <= stream.size();) {
        const quint16 type = u16(stream.constData() + pos);
        const quint16 len = u16(stream.constData() + pos + 2);
        // The record's first data byte carries the dialog bit 0x10. A sheet without this record
        // counts as a worksheet.
        if (type == 0x0081)
            return len >= 1 && pos + 5 <= stream.size() && (quint8(stream[pos + 4]) & 0x10) != 0;
        // The BOF at the sheet's own offset is where the scan begins, so it is excepted; a later
        // one opens an embedded substream whose records say nothing about this sheet.
        if (type == rDimensions || type == rEof || (pos > qsizetype(bs.offset) && type == rBof))
            return false;
        pos += 4 + len;
    }
    return false;
}

void readSheet(const QByteArray &stream, const BoundSheet &bs, const Globals &g, SheetData &sheet, BookData &book,
               const QString &name)
{
    if (bs.offset + 4 > quint64(stream.size()))
        throw broken(name, QStringLiteral("工作表“%1”的位置超出文件").arg(bs.name));
    const std::vector<Record> recs = records(stream, bs.offset, name, true);
    if (recs.empty() || recs[0].type != rBof)
        throw broken(name, QStringLiteral("工作表“%1”的开头记录不对").arg(bs.name));
    // The formats must have been read by now, and defaultXf set, since both are used for the cells
    // below. Records too short for their layout are passed over without failing the file.
    const int xfCount = int(book.xfs.size());
    // Cells by 0-based row and column with their format index; put() reads the
    // three from the head that single-cell records start with.
    auto putAt = [&](int row, int col, int xf, Cell c) {
        // A sheet holds 256 columns; a damaged record naming more would make the
        // used range claim far more than the file holds. Rows fit in 16 bits.
        if (col >= maxColumns)
            return;
        // A format number beyond the list falls back to the default, so that the number kept with
        // a cell can be looked up in book.xfs.
        c.xf = xf < xfCount ? xf : book.defaultXf;
        book.storeRead(sheet, row + 1, col + 1, std::move(c));
    };
    auto put = [&](const char *d, Cell c) { putAt(u16(d), u16(d + 2), u16(d + 4), std::move(c)); };
    for (size_t i = 1; i < recs.size(); ++i) {
        const Record &r = recs[i];
        const char *d = r.data.constData();
        const qsizetype n = r.data.size();
        Cell c;
        switch (r.type) {
        case rNumber:
            if (n >= 14) {
                c.kind = Cell::Kind::Number;
                c.number = f64(d + 6);
                put(d, c);
            }
            break;
        case rRk:
            if (n >= 10) {
                c.kind = Cell::Kind::Number;
                c.number = rkValue(u32(d + 6));
                put(d, c);
            }
            break;
        case rMulRk:
            if (n >= 6) {
                const int row = u16(d), first = u16(d + 2);
                // After the row and first column come 6 bytes a cell, a format and a packed value,
                // and at the end the last column in 2 bytes. The final + 2 keeps that column from
                // being read as part of a cell: 18 bytes hold two cells, as k = 1 needs exactly 18
                // and k = 2 would need 24.
                for (qsizetype k = 0; 4 + 6 * (k + 1) + 2 <= n; ++k) {
                    Cell m;
                    m.kind = Cell::Kind::Number;
                    m.number = rkValue(u32(d + 4 + 6 * k + 2));
                    putAt(row, first + int(k), u16(d + 4 + 6 * k), m);
                }
            }
            break;
        case rLabelSst:
            if (n >= 10) {
                const quint32 k = u32(d + 6);
                c.kind = Cell::Kind::Text;
                // A position outside the table gives an empty text instead of failing the file.
                c.text = k < g.sst.size() ? g.sst[k] : QString();
                put(d, c);
            }
            break;
        case rLabel:
        case rRString:
            if (n >= 9) {
                c.kind = Cell::Kind::Text;
                c.text = stringOf(r.data, 6, false, name);
                put(d, c);
            }
            break;
        case rBoolErr:
            if (n >= 8) {
                // Byte 7 tells an error from a truth value, and byte 6 holds the error code or the
                // 0 or 1.
                if (d[7]) {
                    c.kind = Cell::Kind::Error;
                    c.text = errorText(quint8(d[6]));
                } else {
                    c.kind = Cell::Kind::Boolean;
                    c.number = d[6] ? 1 : 0;
                }
                put(d, c);
            }
            break;
        case rFormula:
            if (n >= 20) {
                // The formula itself is not kept, just its last result in the 8 bytes from 6 on.
                // They are a number unless the upper two are 0xFFFF, a pattern reserved for other
                // results; byte 6 then gives the kind and byte 8 the truth value or error code.
                if (u16(d + 12) == 0xFFFF) {
                    const quint8 kind = quint8(d[6]);
                    if (kind == 0) {  // the text follows in a STRING record
                        c.kind = Cell::Kind::Text;
                        size_t k = i + 1;
                        // A shared formula, array or table record may stand between the formula
                        // and its text. If no STRING record follows them, the cell stays an empty
                        // text.
                        while (k < recs.size() && recs[k].type != rString && (recs[k].type == rShrFmla || recs[k].type == rArray || recs[k].type == rTable))
                            ++k;
                        if (k < recs.size() && recs[k].type == rString) {
                            std::vector<QByteArray> parts{recs[k].data};
                            for (size_t j = k + 1; j < recs.size() && recs[j].type == rContinue; ++j)
                                parts.push_back(recs[j].data);
                            Segments s(parts, name);
                            c.text = s.string(false, false);
                        }
                    } else if (kind == 1) {
                        c.kind = Cell::Kind::Boolean;
                        c.number = d[8] ? 1 : 0;
                    } else if (kind == 2) {
                        c.kind = Cell::Kind::Error;
                        c.text = errorText(quint8(d[8]));
                    } else {
                        c.kind = Cell::Kind::Text;  // an empty text
                    }
                } else {
                    c.kind = Cell::Kind::Number;
                    c.number = f64(d + 6);
                }
                put(d, c);
            }
            break;
        case rBlank:
            if (n >= 6)
                put(d, c);
            break;
        case rMulBlank:
            if (n >= 6) {
                const int row = u16(d), first = u16(d + 2);
                // Like MULRK but with 2 bytes a cell, the format alone, and again the last column
                // at the end: three cells take 4 + 6 + 2 = 12 bytes.
                for (qsizetype k = 0; 4 + 2 * (k + 1) + 2 <= n; ++k)
                    putAt(row, first + int(k), u16(d + 4 + 2 * k), Cell{});
            }
            break;
        case rColInfo:
            if (n >= 10) {
                ColumnRange col;
                // Columns count from 0 in the file and from 1 here. Files may name column 256 as
                // the last, one past the end: 0 to 256 becomes 1 to 256. The first column is
                // limited before the last because clamp needs a lower bound that is not above the
                // upper one.
                col.first = std::min(u16(d) + 1, 256);
                col.last = std::clamp(u16(d + 2) + 1, col.first, 256);
                col.width = u16(d + 4) / 256.0;
                // -1 stands for a column without a usable format; colInfos() then writes the first
                // cell format.
                col.xf = u16(d + 6) < xfCount ? u16(d + 6) : -1;
                col.hidden = u16(d + 8) & 0x01;
                col.raw = QByteArray(r.data.constData(), r.data.size());  // kept past the stream
                // Keeps the ranges ascending and apart: one that overlaps the range before it is
                // left out. colInfos() relies on the order when it stops at the first range beyond
                // column 256.
                if (sheet.columns.empty() || sheet.columns.back().last < col.first)
                    sheet.columns.push_back(col);
            }
            break;
        default:
            break;
        }
    }
}

// ---- writing ----

void putRecord(QByteArray &out, quint16 type, const QByteArray &data)
{
    // The length field has 16 bits and the format allows 8224 bytes, so longer data must be split
    // before it comes here.
    char h[4];
    qToLittleEndian<quint16>(type, h);
    qToLittleEndian<quint16>(quint16(data.size()), h + 2);
    out.append(h, 4);
    out += data;
}

struct Bytes {
    // The methods append one field each and return the object, so that a record can be written as
    // a chain in the order of its layout. Integers are cut to the width of their field without a
    // check.
    QByteArray b;
    Bytes &u8(int v) { b.append(char(v)); return *this; }
    Bytes &u16(int v) { char x[2]; qToLittleEndian<quint16>(quint16(v), x); b.append(x, 2); return *this; }
    Bytes &u32(quint32 v) { char x[4]; qToLittleEndian<quint32>(v, x); b.append(x, 4); return *this; }
    Bytes &f64(double v) { quint64 q; std::memcpy(&q, &v, 8); char x[8]; qToLittleEndian<quint64>(q, x); b.append(x, 8); return *this; }
    Bytes &utf16(const QString &s) { b.append(reinterpret_cast<const char *>(s.utf16()), s.size() * 2); return *this; }
};

QByteArray xlString(const QString &s, bool shortCount)
{
    // The text goes out as two bytes a character, which the flag byte 1 announces. With shortCount
    // the length has one byte, so callers must pass at most 255 characters; sheet names are cut
    // beforehand.
    Bytes b;
    if (shortCount)
        b.u8(int(s.size()));
    else
        b.u16(int(s.size()));
    b.u8(1).utf16(s);
    return b.b;
}

// The string table and its index, written from stream offset `at`.
QByteArray sstRecords(const SharedStrings &table, qsizetype at)
{
    const std::vector<QString> &strings = table.strings();
    QByteArray out;
    QByteArray cur = Bytes().u32(table.uses()).u32(quint32(strings.size())).b;
    quint16 curType = rSst;
    qsizetype curStart = at;  // stream offset of the current record's header
    // The index lists one text in perBucket, which keeps it to 128 entries or fewer: 1000 texts
    // give buckets of 8 and 125 entries, 2000 give buckets of 16 and again 125.
    const int perBucket = std::max<int>(8, int((strings.size() + 127) / 128));
    Bytes ext;
    ext.u16(perBucket);
    auto flush = [&] {
        // The record is written first, so that out.size() then gives the place of the next header.
        // What follows the first record is a CONTINUE.
        putRecord(out, curType, cur);
        curStart = at + out.size();
        cur.clear();
        curType = rContinue;
    };
    for (size_t i = 0; i < strings.size(); ++i) {
        const QString &s = strings[i];
        // The count and flag of a text, 3 bytes, must not be split between records, and 2 more
        // leave room for its first character.
        if (cur.size() + 3 + 2 > maxRecordData)
            flush();
        // An index entry holds the place of the text in the stream and within its record, both
        // counted with the 4-byte header. The first text follows 8 bytes of counts, so its entry
        // is at + 12 and 12. This is why `at` must be the final place of the table in the stream.
        if (i % size_t(perBucket) == 0)
            ext.u32(quint32(curStart + 4 + cur.size())).u16(int(4 + cur.size())).u16(0);
        cur += Bytes().u16(int(s.size())).u8(1).b;
        qsizetype done = 0;
        while (done < s.size()) {
            // Halving rounds down, so a character is not torn apart: one spare byte stays unused.
            // A full record is closed, and the next takes its flag byte and up to (8224 - 1) / 2 =
            // 4111 characters; a longer text goes round again.
            qsizetype room = (maxRecordData - cur.size()) / 2;
            if (room <= 0) {
                flush();
                cur.append(char(1));  // the continuation is in UTF-16 as well
                room = (maxRecordData - 1) / 2;
            }
            const qsizetype take = std::min(room, s.size() - done);
            cur.append(reinterpret_cast<const char *>(s.utf16() + done), take * 2);
            done += take;
        }
    }
    // Writes what is left, which for an empty table is the record with its two counts.
    flush();
    putRecord(out, rExtSst, ext.b);
    return out;
}

quint16 rowCol(int v) { return quint16(v - 1); }

void checkXlsRange(const SheetData &sheet)
{
    if (sheet.cells.empty())
        return;
    // Must be checked before the cells are written: rowCol() cuts to 16 bits, so row 65537 would
    // land in row 1.
    if (sheet.cells.lastRow() > 65536 || sheet.cells.columnSpan().second > 256)
        throw EWorkbookError(QStringLiteral("工作表“%1”超出 .xls 的范围（65536 行、256 列）").arg(sheet.name));
}

QByteArray dimensions(const SheetData &sheet)
{
    Bytes b;
    if (sheet.cells.empty())
        return b.u32(0).u32(0).u16(0).u16(0).u16(0).b;
    const auto [left, right] = sheet.cells.columnSpan();
    // The first row and column count from 0 and the last ones are one past the end, so B2:D10
    // gives rows 1 and 10, columns 1 and 4.
    return b.u32(quint32(sheet.cells.firstRow() - 1)).u32(quint32(sheet.cells.lastRow())).u16(left - 1).u16(right).u16(0).b;
}

QByteArray colInfos(const SheetData &sheet, const std::function<int(int)> &fileXf)
{
    QByteArray out;
    for (const ColumnRange &c : sheet.columns) {
        if (c.first > 256)
            break;
        // Widths are in 1/256 of a character; a column without one gets 2340, about 9.14
        // characters.
        const int width = c.width > 0 ? int(c.width * 256) : 2340;
        // Flags read from a file go back whole, since they hold more than the hidden bit that
        // ColumnRange has as a field.
        const int flags = c.raw.size() >= 10 ? u16(c.raw.constData() + 8) : (c.hidden ? 1 : 0);
        putRecord(out, rColInfo, Bytes().u16(c.first - 1).u16(std::min(c.last, 256) - 1).u16(width)
                                     .u16(c.xf >= 0 ? fileXf(c.xf) : XlsFile::styleXfs).u16(flags).u16(0).b);
    }
    return out;
}

// The cell records, built in place: this runs once per cell of the sheet.
QByteArray cellRecords(const SheetData &sheet, const SharedStrings &strings, const std::function<int(int)> &fileXf)
{
    QByteArray out;
    // 18 bytes is the longest record with its header, so the buffer does not have to grow while
    // cells are appended.
    out.reserve(qsizetype(sheet.cells.size()) * 18);
    const std::vector<quint32> &positions = strings.positionsOf(sheet);
    // Counts the text cells passed so far. The positions lie in the order in which addCells() met
    // those cells, so the sheet must not change between that call and this one, or cells would
    // show the texts of others.
    size_t text = 0;
    char r[18];  // header and the longest cell record (NUMBER)
    sheet.cells.forEach([&](const CellStore::Stored &c) {
        qToLittleEndian<quint16>(rowCol(c.row()), r + 4);
        qToLittleEndian<quint16>(rowCol(c.column()), r + 6);
        qToLittleEndian<quint16>(quint16(fileXf(c.xf)), r + 8);
        // A cell begins as BLANK, which is just the 6-byte head with its format; the cases below
        // put a value behind the head and lengthen the record.
        quint16 type = rBlank, length = 6;
        switch (c.kind) {
        case Cell::Kind::Number: {
            type = rNumber;
            length = 14;
            quint64 bits;
            std::memcpy(&bits, &c.number, 8);
            qToLittleEndian<quint64>(bits, r + 10);
            break;
        }
        case Cell::Kind::Text:
            type = rLabelSst;
            length = 10;
            qToLittleEndian<quint32>(positions.at(text++), r + 10);
            break;
        case Cell::Kind::Boolean:
        case Cell::Kind::Error:
            type = rBoolErr;
            length = 8;
            r[10] = char(c.kind == Cell::Kind::Error ? errorCode(sheet.cells.text(c)) : c.number != 0 ? 1 : 0);
            r[11] = char(c.kind == Cell::Kind::Error ? 1 : 0);
            break;
        case Cell::Kind::Blank: break;
        }
        qToLittleEndian<quint16>(type, r);
        qToLittleEndian<quint16>(length, r + 2);
        out.append(r, 4 + length);
    });
    return out;
}

QByteArray window2(bool selected)
{
    return Bytes().u16(selected ? 0x06B6 : 0x02B6).u16(0).u16(0).u32(64).u16(0).u16(0).u32(0).b;
}

QByteArray bof(int kind)
{
    // kind is 0x0005 for the globals and 0x0010 for a worksheet; 0x0600 is the version that
    // readGlobals() insists on.
    return Bytes().u16(0x0600).u16(kind).u16(0x0DBB).u16(0x07CC).u32(0x000100C1).u32(0x00000406).b;
}

QByteArray xfRecord(int font, int fmt, bool style)
{
    Bytes b;
    // Byte 9, the last one here, says which attributes are the format's own. A cell format sets
    // 0x04 there when it has a number format other than 0, so that this counts and not the one of
    // its parent style.
    b.u16(font).u16(fmt).u16(style ? 0xFFF5 : 0x0001).u8(0x20).u8(0).u8(0).u8(style ? 0xF4 : (fmt ? 0x04 : 0));
    b.u32(0).u32(0).u16(0x20C0);
    return b.b;
}

QByteArray writeFresh(const BookData &book)
{
    // the cell formats go after the style formats every .xls file starts with
    auto fileXf = [](int xf) { return XlsFile::styleXfs + xf; };
    // Texts are collected from the sheets before anything is written, because their table stands
    // in the globals, ahead of the cells that refer to it by position.
    SharedStrings strings;
    for (const auto &sheet : book.sheets) {
        checkXlsRange(*sheet);
        strings.addCells(*sheet);
    }
    QByteArray g;
    putRecord(g, rBof, bof(0x0005));
    putRecord(g, rInterfaceHdr, Bytes().u16(1200).b);
    putRecord(g, rMms, Bytes().u16(0).b);
    putRecord(g, rInterfaceEnd, QByteArray());
    putRecord(g, rCodePage, Bytes().u16(1200).b);
    putRecord(g, rWindow1, Bytes().u16(0).u16(0).u16(0x3A5C).u16(0x2328).u16(0x38).u16(0).u16(0).u16(1).u16(0x258).b);
    putRecord(g, rDateMode, Bytes().u16(book.date1904 ? 1 : 0).b);
    putRecord(g, 0x000E, Bytes().u16(1).b);  // PRECISION: as displayed is off
    putRecord(g, 0x00DA, Bytes().u16(0).b);  // BOOKBOOL
    for (int k = 0; k < 4; ++k)
        putRecord(g, rFont, Bytes().u16(200).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).b + xlString(QStringLiteral("Arial"), true));
    for (const auto &[id, code] : book.numFmts)
        putRecord(g, rFormat, Bytes().u16(id).b + xlString(code, false));
    // The order of these records numbers the formats: the style formats come first, so the book's
    // format 0 gets the number styleXfs, which is what fileXf computes.
    for (int k = 0; k < XlsFile::styleXfs; ++k)
        putRecord(g, rXf, xfRecord(0, 0, true));
    for (const Xf &x : book.xfs)
        putRecord(g, rXf, xfRecord(0, x.numFmt, false));
    putRecord(g, rStyle, Bytes().u16(0x8000).u8(0).u8(0xFF).b);
    std::vector<qsizetype> boundAt;
    for (const auto &sheet : book.sheets) {
        // Past the 4-byte header, this is the offset field, written as 0 for now and filled in
        // when the sheet is appended.
        boundAt.push_back(g.size() + 4);
        putRecord(g, rBoundSheet, Bytes().u32(0).u8(0).u8(0).b + xlString(sheet->name.left(XlsFile::maxSheetName), true));
    }
    putRecord(g, 0x008C, Bytes().u16(1).u16(86).b);  // COUNTRY: United States interface, China settings
    g += sstRecords(strings, g.size());
    putRecord(g, rEof, QByteArray());

    QByteArray stream = g;
    for (size_t i = 0; i < book.sheets.size(); ++i) {
        const SheetData &sheet = *book.sheets[i];
        // The size of the stream at this moment is where the sheet's BOF will stand.
        qToLittleEndian<quint32>(quint32(stream.size()), stream.data() + boundAt[i]);
        putRecord(stream, rBof, bof(0x0010));
        putRecord(stream, 0x0225, Bytes().u16(0).u16(0x00FF).b);  // DEFAULTROWHEIGHT 12.75 pt
        putRecord(stream, 0x0081, Bytes().u16(0x04C1).b);          // WSBOOL as usual
        putRecord(stream, 0x0055, Bytes().u16(8).b);               // DEFCOLWIDTH
        stream += colInfos(sheet, fileXf);
        putRecord(stream, rDimensions, dimensions(sheet));
        stream += cellRecords(sheet, strings, fileXf);
        putRecord(stream, rWindow2, window2(i == 0));
        putRecord(stream, rEof, QByteArray());
    }
    CompoundFile cf;
    cf.setStream(QStringLiteral("Workbook"), stream);
    return cf.write();
}

// ---- editing: a workbook saved over the .xls it was read from ----

// The file's string table with the texts of the sheets written anew.
SharedStrings editedStrings(const BookData &book, const Globals &g)
{
    // The table's count of uses, to which the cells added below are added; 0 for a file without a
    // table.
    const quint32 uses = g.sstIndex != size_t(-1) ? u32(g.recs[g.sstIndex].data.constData()) : 0;
    SharedStrings strings(g.sst, uses);
    // every sheet written anew: cells kept as read may hold texts of their own (LABEL)
    for (const auto &sheet : book.sheets)
        if (sheet->changed()) {
            checkXlsRange(*sheet);
            strings.addCells(*sheet);
        }
    return strings;
}

// The file's sheets that stay (indexes into g.sheets): the worksheets not
// deleted, and every chart, macro and dialog sheet.
std::vector<size_t> keptSheets(const Globals &g, const QByteArray &stream, const std::map<int, const SheetData *> &byOriginal)
{
    std::vector<size_t> keep;
    // A worksheet entry that the book no longer holds was either deleted or is a dialog sheet,
    // which read() left out of the book; isDialogSheet() tells the two apart, so that a dialog
    // sheet is not lost on saving.
    for (size_t i = 0; i < g.sheets.size(); ++i)
        if (g.sheets[i].kind != 0 || byOriginal.count(int(i)) || isDialogSheet(stream, g.sheets[i]))
            keep.push_back(i);
    return keep;
}

void putAddedFormats(QByteArray &out, const BookData &book)
{
    // An added number must have its code in numFmts; at() throws otherwise.
    for (int id : book.addedNumFmts)
        putRecord(out, rFormat, Bytes().u16(id).b + xlString(book.numFmts.at(id), false));
}

// The globals substream as it was, but with the string table written anew,
// the number and cell formats added here appended to theirs, and the sheet
// entries of deleted sheets left out. boundAt receives, for each kept sheet,
// where the offset of its substream is to be written.
QByteArray editedGlobals(const BookData &book, const Globals &g, const SharedStrings &strings, const std::vector<size_t> &keep,
                         std::map<size_t, qsizetype> &boundAt)
{
    // 0 can stand for "none" because record 0 is the BOF.
    size_t lastXf = 0, lastFormat = 0, firstXf = 0;
    std::vector<size_t> xfRecords;
    for (size_t i = 0; i < g.recs.size(); ++i) {
        if (g.recs[i].type == rXf) {
            lastXf = i;
            if (!firstXf)
                firstXf = i;
            xfRecords.push_back(i);
        }
        if (g.recs[i].type == rFormat)
            lastFormat = i;
    }
    const bool needSst = strings.grew() || g.sstIndex != size_t(-1);
    QByteArray out;
    bool sstWritten = false;
    for (size_t i = 0; i < g.recs.size(); ++i) {
        const Record &r = g.recs[i];
        // A file that had no string table gets one ahead of the closing EOF once texts were added.
        if (r.type == rEof && needSst && !sstWritten) {
            out += sstRecords(strings, out.size());
            sstWritten = true;
        }
        // Without FORMAT records to append to, the added ones go in front of the first XF, the
        // place the format gives them.
        if (r.type == rXf && i == firstXf && !lastFormat)
            putAddedFormats(out, book);
        if (r.type == rBoundSheet) {
            // The old offset is copied along and overwritten later by writeEdited(). The entry of
            // a sheet outside keep is left out.
            for (size_t k = 0; k < g.sheets.size(); ++k)
                if (g.sheets[k].recordIndex == i && std::find(keep.begin(), keep.end(), k) != keep.end()) {
                    boundAt[k] = out.size() + 4;
                    putRecord(out, r.type, r.data);
                }
            continue;
        }
        if (r.type == rSst) {
            out += sstRecords(strings, out.size());
            sstWritten = true;
            // The old table's continuations go with it; copied, they would be taken as continuing
            // the new one.
            while (i + 1 < g.recs.size() && g.recs[i + 1].type == rContinue)
                ++i;
            continue;
        }
        if (r.type == rExtSst)
            continue;  // written with the new table
        putRecord(out, r.type, r.data);
        if (i == lastFormat && lastFormat)
            putAddedFormats(out, book);
        // Added formats follow the last existing one, so the numbers already used by sheets that
        // are copied as they are keep their meaning.
        if (i == lastXf)
            for (size_t k = size_t(book.originalXfCount); k < book.xfs.size(); ++k) {
                // a copy of the format it was made from, with the new number format
                QByteArray x = g.recs[xfRecords.at(size_t(book.xfs[k].cloneOf))].data;
                // data() makes a copy of the bytes before they are changed, as x is still a view
                // of the original stream.
                qToLittleEndian<quint16>(quint16(book.xfs[k].numFmt), x.data() + 2);
                x[9] = char(quint8(x[9]) | 0x04);
                putRecord(out, rXf, x);
            }
        if (r.type == rEof)
            break;
    }
    return out;
}

// A sheet left as it was, moved by delta bytes: the absolute offsets of its row index move along.
void copySheet(QByteArray &out, const std::vector<Record> &recs, qint64 delta)
{
    for (const Record &r : recs) {
        QByteArray data = r.data;
        // From byte 12 on, INDEX holds places in the whole stream. If a sheet moves from 5000 to
        // 5200, delta is 200 and an entry 6100 becomes 6300; delta is negative when the sheet
        // moves forward. The distances in DBCELL are relative and need no change.
        if (r.type == rIndex && data.size() >= 16)
            for (qsizetype p = 12; p + 4 <= data.size(); p += 4)
                qToLittleEndian<quint32>(quint32(qint64(u32(data.constData() + p)) + delta), data.data() + p);
        putRecord(out, r.type, data);
    }
}

// A changed sheet: its settings copied, its cells (with the columns when they
// changed, without merged areas once cleared) written anew where the old ones stood.
void rewriteSheet(QByteArray &out, const std::vector<Record> &recs, const SheetData &sheet, const SharedStrings &strings)
{
    // The formats of an edited book have kept their places from the file, style formats included,
    // so the numbers go out without the shift of writeFresh().
    auto fileXf = [](int xf) { return xf; };
    bool cellsWritten = false, dropped = false;
    for (const Record &r : recs) {
        if (r.type == rContinue && dropped)
            continue;  // the rest of a record left out
        dropped = false;
        // The cells belong after DIMENSIONS, so that record is where the new ones go in. A sheet
        // without it gets them before WINDOW2, which has to follow the cells and is itself still
        // copied. Columns are written first because they stand ahead of DIMENSIONS.
        if (r.type == rDimensions || (!cellsWritten && r.type == rWindow2)) {
            if (!cellsWritten) {
                if (sheet.columnsChanged)
                    out += colInfos(sheet, fileXf);
                putRecord(out, rDimensions, dimensions(sheet));
                out += cellRecords(sheet, strings, fileXf);
                cellsWritten = true;
            }
            if (r.type == rDimensions)
                continue;
        }
        if (isCellRecord(r.type) || (r.type == rColInfo && sheet.columnsChanged)
            || (r.type == rMergedCells && sheet.mergesCleared)) {
            dropped = true;
            continue;
        }
        putRecord(out, r.type, r.data);
    }
}

QByteArray writeEdited(const BookData &book)
{
    // Starting from the original container keeps its other streams, since just the entry of the
    // workbook stream is replaced at the end.
    CompoundFile cf = CompoundFile::read(book.original, book.fileName);
    int wbIndex = cf.child(0, QStringLiteral("Workbook"));
    if (wbIndex < 0)
        wbIndex = cf.child(0, QStringLiteral("Book"));
    // Holds on to the old bytes for the whole method: the records in g and recs are views of them.
    const QByteArray old = cf.entries[size_t(wbIndex)].data;
    const Globals g = readGlobals(old, book.fileName, nullptr);
    const SharedStrings strings = editedStrings(book, g);
    std::map<int, const SheetData *> byOriginal;
    for (const auto &sheet : book.sheets)
        byOriginal[sheet->originalIndex] = sheet.get();
    const std::vector<size_t> keep = keptSheets(g, old, byOriginal);

    std::map<size_t, qsizetype> boundAt;
    QByteArray out = editedGlobals(book, g, strings, keep, boundAt);
    for (size_t k : keep) {
        const BoundSheet &bs = g.sheets[k];
        // Patched before the sheet is appended, while the size of out is still the place where it
        // will begin.
        qToLittleEndian<quint32>(quint32(out.size()), out.data() + boundAt[k]);
        const std::vector<Record> recs = records(old, bs.offset, book.fileName, true);
        const auto it = byOriginal.find(int(k));
        // Sheets that the book does not hold, such as charts, are copied like unchanged ones.
        if (it == byOriginal.end() || !it->second->changed())
            copySheet(out, recs, qint64(out.size()) - qint64(bs.offset));
        else
            rewriteSheet(out, recs, *it->second, strings);
    }
    cf.entries[size_t(wbIndex)].data = out;
    return cf.write();
}

}  // namespace

namespace XlsFile {

std::unique_ptr<BookData> read(const QByteArray &bytes, const QString &name)
{
    const CompoundFile cf = CompoundFile::read(bytes, name);
    // An .xlsx with a password is wrapped in a compound file, so it comes here by its first bytes
    // and is recognized by these streams.
    if (cf.child(0, QStringLiteral("EncryptedPackage")) >= 0 || cf.child(0, QStringLiteral("EncryptionInfo")) >= 0)
        throw EWorkbookError(QStringLiteral("“%1”已加密（设有打开密码），不能读取").arg(name));
    int wb = cf.child(0, QStringLiteral("Workbook"));
    if (wb < 0)
        wb = cf.child(0, QStringLiteral("Book"));  // older programs; the version in it decides
    if (wb < 0)
        throw EWorkbookError(QStringLiteral("“%1”不是 Excel 工作簿（复合文档中没有工作簿数据）").arg(name));
    const QByteArray &stream = cf.entries[size_t(wb)].data;
    auto book = std::make_unique<BookData>();
    book->kind = FileKind::Xls;
    book->fileName = name;
    const Globals g = readGlobals(stream, name, book.get());
    // At least one format must exist, so that the default format 0 refers to something. This and
    // the default have to be settled before readSheet() checks cells against them.
    if (book->xfs.empty())
        book->xfs.push_back(Xf{});
    book->defaultXf = book->xfs.size() > size_t(XlsFile::styleXfs) ? XlsFile::styleXfs : 0;
    book->originalXfCount = int(book->xfs.size());
    std::set<quint32> offsets;
    // Entries sharing an offset would have the same substream read once for each of them, so a
    // small damaged file could grow into a huge workbook.
    for (const BoundSheet &bs : g.sheets)
        if (!offsets.insert(bs.offset).second)
            throw broken(name, QStringLiteral("两个工作表指向同一位置"));
    for (size_t i = 0; i < g.sheets.size(); ++i) {
        if (g.sheets[i].kind != 0 || isDialogSheet(stream, g.sheets[i]))
            continue;  // charts, macro and dialog sheets are not worksheets
        auto sheet = std::make_unique<SheetData>();
        sheet->name = g.sheets[i].name;
        // Counts the entries of the file, charts included: a worksheet behind one chart gets 1
        // although it is the book's first. keptSheets() and writeEdited() find it again by this
        // number.
        sheet->originalIndex = int(i);
        readSheet(stream, g.sheets[i], g, *sheet, *book, name);
        book->sheets.push_back(std::move(sheet));
    }
    if (book->sheets.empty())
        throw broken(name, QStringLiteral("没有工作表"));
    book->original = bytes;
    return book;
}

QByteArray write(const BookData &book)
{
    // Editing needs the bytes of an .xls to start from. A new workbook, or one converted from
    // another kind, has none and is built from the fields of BookData.
    if (book.kind == FileKind::Xls && !book.original.isEmpty())
        return writeEdited(book);
    return writeFresh(book);
}

}  // namespace XlsFile
