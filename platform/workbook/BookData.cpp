/*
 * Resolves number formats, edits column runs and takes in cells read from a file. A cell format
 * index leads to a number format id, and the id to its text, first through the workbook's own
 * numFmts and then through the built-in table. xfWithFormat goes the other way, from a text to an
 * index, and adds an id or a format when none fits. New formats are appended to xfs, so the
 * indices that cells already hold stay valid.
 */
#include "platform/workbook/BookData.h"

#include "platform/workbook/EWorkbookError.h"

#include <QHash>

#include <cmath>

namespace {

constexpr int textFormatId = 49;  // the built-in "@"

const QHash<int, QString> &builtins()
{
    // Ids with no entry, such as 23, yield an empty text. The literal for 13 is split so that the
    // source does not contain the trigraph for a backslash; the pieces join to one text.
    static const QHash<int, QString> table = {
        {0, QStringLiteral("General")},
        {1, QStringLiteral("0")},
        {2, QStringLiteral("0.00")},
        {3, QStringLiteral("#,##0")},
        {4, QStringLiteral("#,##0.00")},
        {5, QStringLiteral("\"$\"#,##0_);\\(\"$\"#,##0\\)")},
        {6, QStringLiteral("\"$\"#,##0_);[Red]\\(\"$\"#,##0\\)")},
        {7, QStringLiteral("\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)")},
        {8, QStringLiteral("\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)")},
        {9, QStringLiteral("0%")},
        {10, QStringLiteral("0.00%")},
        {11, QStringLiteral("0.00E+00")},
        {12, QStringLiteral("# ?/?")},
        {13, QStringLiteral("# ?" "?/?" "?")},
        {14, QStringLiteral("m/d/yy")},
        {15, QStringLiteral("d-mmm-yy")},
        {16, QStringLiteral("d-mmm")},
        {17, QStringLiteral("mmm-yy")},
        {18, QStringLiteral("h:mm AM/PM")},
        {19, QStringLiteral("h:mm:ss AM/PM")},
        {20, QStringLiteral("h:mm")},
        {21, QStringLiteral("h:mm:ss")},
        {22, QStringLiteral("m/d/yy h:mm")},
        {27, QStringLiteral("yyyy\"年\"m\"月\"")},
        {28, QStringLiteral("m\"月\"d\"日\"")},
        {29, QStringLiteral("m\"月\"d\"日\"")},
        {30, QStringLiteral("m-d-yy")},
        {31, QStringLiteral("yyyy\"年\"m\"月\"d\"日\"")},
        {32, QStringLiteral("h\"时\"mm\"分\"")},
        {33, QStringLiteral("h\"时\"mm\"分\"ss\"秒\"")},
        {36, QStringLiteral("yyyy\"年\"m\"月\"")},
        {37, QStringLiteral("#,##0 ;(#,##0)")},
        {38, QStringLiteral("#,##0 ;[Red](#,##0)")},
        {39, QStringLiteral("#,##0.00;(#,##0.00)")},
        {40, QStringLiteral("#,##0.00;[Red](#,##0.00)")},
        {41, QStringLiteral("_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)")},
        {42, QStringLiteral("_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)")},
        {43, QStringLiteral("_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)")},
        {44, QStringLiteral("_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)")},
        {45, QStringLiteral("mm:ss")},
        {46, QStringLiteral("[h]:mm:ss")},
        {47, QStringLiteral("mmss.0")},
        {48, QStringLiteral("##0.0E+0")},
        {textFormatId, QStringLiteral("@")},
        {50, QStringLiteral("yyyy\"年\"m\"月\"")},
        {57, QStringLiteral("yyyy\"年\"m\"月\"")},
        {58, QStringLiteral("m\"月\"d\"日\"")},
    };
    return table;
}

}  // namespace

QString builtinNumberFormat(int id)
{
    return builtins().value(id);
}

int builtinNumberFormatId(const QString &code)
{
    for (auto it = builtins().cbegin(); it != builtins().cend(); ++it)
        if (it.value() == code)
            return it.key();
    // Texts must match exactly, except that General is accepted in any case.
    return code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0 ? 0 : -1;
}

int SheetData::columnXf(int column) const
{
    // Runs do not overlap, so the first one containing the column is the only one.
    for (const ColumnRange &r : columns)
        if (column >= r.first && column <= r.last)
            return r.xf;
    return -1;
}

// Rebuilds the runs in order, cutting those that cross the edges and filling the gaps between
// them. With runs 1-3 and 6-8, setting columns 2 to 7 gives 1-1 (old format), 2-3, 4-5 (new run),
// 6-7 and 8-8 (old format).
void SheetData::setColumnsXf(int first, int last, int xf)
{
    std::vector<ColumnRange> out;
    int next = first;  // first column of [first, last] not yet covered
    // Covers the gap from next to upTo with a run of default width; does nothing when there is no
    // gap.
    auto fill = [&](int upTo) {
        if (next <= upTo) {
            ColumnRange r;
            r.first = next;
            r.last = upTo;
            r.xf = xf;
            out.push_back(r);
            next = upTo + 1;
        }
    };
    for (const ColumnRange &r : columns) {
        if (r.last < first || r.first > last) {
            // The rest of the range has to go in before the first run beyond it, or the result
            // would not be sorted. Later calls add nothing, as next is then past last.
            if (r.first > last)
                fill(last);
            out.push_back(r);
            continue;
        }
        if (r.first < first) {
            ColumnRange left = r;
            left.last = first - 1;
            out.push_back(left);
        }
        fill(std::max(first, r.first) - 1);
        // Copied from the old run so that width, hidden state and raw record are kept; only the
        // bounds and the format change.
        ColumnRange mid = r;
        mid.first = std::max(first, r.first);
        mid.last = std::min(last, r.last);
        mid.xf = xf;
        out.push_back(mid);
        next = mid.last + 1;
        if (r.last > last) {
            ColumnRange right = r;
            right.first = last + 1;
            out.push_back(right);
        }
    }
    // Covers what remains when no run lies beyond last, including the case of a sheet without any
    // runs.
    fill(last);
    columns = out;
    columnsChanged = true;
}

QString BookData::formatOf(int xf) const
{
    if (xf < 0 || xf >= int(xfs.size()))
        return QStringLiteral("General");
    const int id = xfs[size_t(xf)].numFmt;
    // The workbook's own formats come first, so a file may give a built-in id another text.
    const auto it = numFmts.find(id);
    if (it != numFmts.end())
        return it->second;
    const QString b = builtinNumberFormat(id);
    return b.isEmpty() ? QStringLiteral("General") : b;
}

bool BookData::isTextFormat(int xf) const
{
    if (xf < 0 || xf >= int(xfs.size()))
        return false;
    const int id = xfs[size_t(xf)].numFmt;
    const auto it = numFmts.find(id);
    // Follows the same precedence as formatOf: id 49 counts as text only if numFmts does not
    // redefine it.
    return it != numFmts.end() ? it->second == QLatin1String("@") : id == textFormatId;
}

// Tries the cheapest answer first: base itself, then a known format id, then a clone added
// earlier, and only then a new entry. An invalid base is replaced by defaultXf, which must be a
// valid index.
int BookData::xfWithFormat(int base, const QString &code)
{
    if (base < 0 || base >= int(xfs.size()))
        base = defaultXf;
    if (formatOf(base) == code)
        return base;
    int id = -1;
    for (const auto &[k, v] : numFmts)
        if (v == code)
            id = k;
    if (id < 0)
        id = builtinNumberFormatId(code);
    if (id < 0) {
        // A new id is at least 164 and one above the highest in use: with custom ids 164 and 170
        // it becomes 171.
        id = 164;
        for (const auto &kv : numFmts)
            id = std::max(id, kv.first + 1);
        numFmts[id] = code;
        addedNumFmts.insert(id);
    }
    const Xf &b = xfs[size_t(base)];
    // Clones refer to the original and not to another clone, so changing a cell's format
    // repeatedly builds no chain and finds the same clones again.
    const int root = b.cloneOf >= 0 ? b.cloneOf : base;
    for (int i = originalXfCount; i < int(xfs.size()); ++i)
        if (xfs[size_t(i)].cloneOf == root && xfs[size_t(i)].numFmt == id)
            return i;
    // A copy, not a reference, because push_back may move the elements of xfs.
    Xf x = xfs[size_t(root)];
    x.numFmt = id;
    x.cloneOf = root;
    xfs.push_back(x);
    return int(xfs.size()) - 1;
}

void BookData::storeRead(SheetData &sheet, int row, int column, Cell cell)
{
    // Only damage puts NaN or an infinity into a number: what a calculation
    // giving one shows, and what is written back, is the error.
    if (cell.kind == Cell::Kind::Number && !std::isfinite(cell.number)) {
        cell.kind = Cell::Kind::Error;
        cell.text = QStringLiteral("#NUM!");
    }
    // put returns true only for a new position, so a cell read twice counts once. The limit itself
    // is allowed; the next new cell throws, after it has been stored.
    if (sheet.cells.put(row, column, std::move(cell)) && ++readCells > maxReadCells)
        throw EWorkbookError(QStringLiteral("“%1”的单元格超过 %2 个，不能读取").arg(fileName).arg(maxReadCells));
}
