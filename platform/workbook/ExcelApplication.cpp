/*
 * Gives callers an object model of open workbooks on top of BookData: Workbooks owns the books, a
 * book its sheets, and a Range is just a sheet pointer with inclusive bounds counted from 1. Range
 * reads and writes the sheet's CellStore directly, and a range whose bottom lies above its top is
 * empty. Edits are reported through Workbook::changed(), while reading and writing files is left
 * to WorkbookFile. Workbook keeps m_sheets parallel to the sheets in BookData, so both must change
 * together. The active book is a plain pointer that must be cleared when the books go.
 */
#include "platform/workbook/ExcelApplication.h"

#include "platform/workbook/BookData.h"
#include "platform/workbook/NumberFormat.h"
#include "platform/workbook/WorkbookFile.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// The largest sheet a workbook can have (.xlsx); .xls files hold less and say
// so when saved.
constexpr int maxRows = 1048576;
constexpr int maxColumns = 16384;
// A value put into more cells than this is refused rather than taking minutes.
constexpr qint64 maxCellsPerPut = 1000000;
// The longest text a cell holds; an .xls string count has 16 bits, so a longer
// one would be cut short on saving without a word.
constexpr qsizetype maxCellText = 32767;

// What typing text into a cell of a non-text format stores.
Cell typedCell(const QString &text)
{
    Cell c;
    // Only the tests use the trimmed text: " 12 " becomes the number 12, while two blanks stay a
    // text, spaces included. The pattern has no grouping or hex, so "1,234" and "0x1F" remain
    // text.
    const QString t = text.trimmed();
    static const QRegularExpression numberText(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (text.isEmpty()) {
        c.kind = Cell::Kind::Blank;
    } else if (numberText.match(t).hasMatch()) {
        c.kind = Cell::Kind::Number;
        c.number = t.toDouble();
    } else if (t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0
               || t.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
        c.kind = Cell::Kind::Boolean;
        c.number = t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ? 1 : 0;
    } else {
        c.kind = Cell::Kind::Text;
        c.text = text;
    }
    return c;
}

void checkCell(int row, int column)
{
    if (row < 1 || row > maxRows || column < 1 || column > maxColumns)
        throw EWorkbookError(QStringLiteral("单元格 (%1, %2) 超出工作表范围").arg(row).arg(column));
}

}  // namespace

// ---- Range ----

Range::Range(Worksheet *sheet, int top, int left, int bottom, int right)
    : m_sheet(sheet), m_top(top), m_left(left), m_bottom(bottom), m_right(right)
{
}

// Leaves cell untouched and returns false when the range is empty or nothing is stored there;
// callers then fall back on their own default.
bool Range::topLeft(Cell &cell) const
{
    if (m_bottom < m_top)
        return false;
    const CellStore &cells = m_sheet->m_data->cells;
    const CellStore::Stored *s = cells.find(m_top, m_left);
    if (s)
        cell = cells.cell(*s);
    return s;
}

QVariant Range::Value() const
{
    Cell c;
    if (!topLeft(c))
        return {};
    switch (c.kind) {
    case Cell::Kind::Number: return c.number;
    case Cell::Kind::Boolean: return c.number != 0;
    case Cell::Kind::Text:
    case Cell::Kind::Error: return c.text;
    case Cell::Kind::Blank: break;
    }
    return {};
}

void Range::SetValue(const QVariant &value)
{
    if (m_bottom < m_top)
        return;
    // Widened to 64 bits first, as a whole sheet has 1048576 * 16384 = 17179869184 cells. A single
    // whole column, 1048576 cells, is already over the limit.
    if (qint64(m_bottom - m_top + 1) * (m_right - m_left + 1) > maxCellsPerPut)
        throw EWorkbookError(QStringLiteral("一次写入的单元格过多"));
    SheetData &sheet = *m_sheet->m_data;
    BookData &book = *m_sheet->m_book->m_data;
    // The checks that throw inside depend on the value alone, so a refused value fails at the
    // first cell, before anything is stored.
    for (int r = m_top; r <= m_bottom; ++r) {
        for (int col = m_left; col <= m_right; ++col) {
            const CellStore::Stored *old = sheet.cells.find(r, col);
            // A present cell keeps its format, a new one takes the column's, and a negative index
            // means the column has none. old is read here because put() and erase() may move the
            // record.
            int xf = old ? old->xf : sheet.columnXf(col);
            if (xf < 0)
                xf = book.defaultXf;
            Cell c;
            if (!value.isValid() || value.isNull()) {
                c.kind = Cell::Kind::Blank;
            } else if (value.typeId() == QMetaType::Bool) {
                c.kind = Cell::Kind::Boolean;
                c.number = value.toBool() ? 1 : 0;
            } else if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
                const QString text = value.toString();
                if (text.size() > maxCellText)
                    throw EWorkbookError(QStringLiteral("单元格文本超过 %1 个字符").arg(maxCellText));
                // Under a text format "007" stays as typed; elsewhere typedCell() makes it the
                // number 7.
                if (book.isTextFormat(xf)) {
                    c.kind = text.isEmpty() ? Cell::Kind::Blank : Cell::Kind::Text;
                    c.text = text;
                } else {
                    c = typedCell(text);
                }
            } else {
                bool ok = false;
                c.number = value.toDouble(&ok);
                if (!ok)
                    throw EWorkbookError(QStringLiteral("不能写入单元格的值类型: %1").arg(QString::fromLatin1(value.typeName())));
                // a cell holds finite numbers only; neither kind of file could store another
                if (!std::isfinite(c.number))
                    throw EWorkbookError(QStringLiteral("单元格不能存放非有限的数值 (%1)").arg(c.number));
                c.kind = Cell::Kind::Number;
            }
            c.xf = xf;
            // A blank in the default format is not kept in the store; a blank in another format
            // is, since the cell record is what holds that format.
            if (c.kind == Cell::Kind::Blank && xf == book.defaultXf) {
                if (old)
                    sheet.cells.erase(r, col);
            } else {
                sheet.cells.put(r, col, std::move(c));
            }
        }
    }
    sheet.cellsChanged = true;
    m_sheet->m_book->changed();
}

QString Range::Text() const
{
    Cell c;
    if (!topLeft(c))
        return {};
    const BookData &book = *m_sheet->m_book->m_data;
    switch (c.kind) {
    case Cell::Kind::Number: return NumberFormat::number(c.number, book.formatOf(c.xf), book.date1904);
    case Cell::Kind::Text: return NumberFormat::text(c.text, book.formatOf(c.xf));
    case Cell::Kind::Boolean: return c.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Cell::Kind::Error: return c.text;
    case Cell::Kind::Blank: break;
    }
    return {};
}

QString Range::NumberFormat() const
{
    const BookData &book = *m_sheet->m_book->m_data;
    Cell c;
    // Judged by the top-left cell alone. Without one, the leftmost column's format counts, then
    // the book's default.
    const int xf = topLeft(c) ? c.xf : m_sheet->m_data->columnXf(m_left);
    return book.formatOf(xf < 0 ? book.defaultXf : xf);
}

void Range::SetNumberFormat(const QString &format)
{
    if (m_bottom < m_top)
        return;
    SheetData &sheet = *m_sheet->m_data;
    BookData &book = *m_sheet->m_book->m_data;
    // Whole columns change the column formats and the cells already stored, instead of creating a
    // cell in each of 1048576 rows.
    const bool wholeColumns = m_top == 1 && m_bottom == maxRows;
    if (wholeColumns) {
        // run by run, so that columns with other fonts or borders keep them
        int first = m_left;
        while (first <= m_right) {
            const int xf = sheet.columnXf(first);
            int last = first;
            while (last < m_right && sheet.columnXf(last + 1) == xf)
                ++last;
            sheet.setColumnsXf(first, last, book.xfWithFormat(xf < 0 ? book.defaultXf : xf, format));
            first = last + 1;
        }
        // A stored cell's own format takes precedence over its column's, so these need changing
        // too.
        sheet.cells.updateXfs([&](int, int col, int xf) {
            return col >= m_left && col <= m_right ? book.xfWithFormat(xf, format) : xf;
        });
    } else {
        if (qint64(m_bottom - m_top + 1) * (m_right - m_left + 1) > maxCellsPerPut)
            throw EWorkbookError(QStringLiteral("一次设置格式的单元格过多"));
        for (int r = m_top; r <= m_bottom; ++r)
            for (int col = m_left; col <= m_right; ++col) {
                const int columnXf = sheet.columnXf(col);
                // Makes a blank cell where there is none. The reference points into the store and
                // must not be kept past the next insertion.
                int &xf = sheet.cells.xf(r, col, columnXf < 0 ? book.defaultXf : columnXf);
                xf = book.xfWithFormat(xf, format);
            }
        sheet.cellsChanged = true;
    }
    m_sheet->m_book->changed();
}

RangeItems Range::Rows() const
{
    return RangeItems(m_bottom < m_top ? 0 : m_bottom - m_top + 1);
}

RangeItems Range::Columns() const
{
    return RangeItems(m_bottom < m_top ? 0 : m_right - m_left + 1);
}

void Range::Delete()
{
    if (m_bottom < m_top)
        return;
    SheetData &sheet = *m_sheet->m_data;
    sheet.cells.eraseRect(m_top, m_left, m_bottom, m_right);
    // Merges are flagged as cleared only when the sheet has no cell left at all.
    if (sheet.cells.empty())
        sheet.mergesCleared = true;
    sheet.cellsChanged = true;
    m_sheet->m_book->changed();
}

// ---- Worksheet ----

Worksheet::Worksheet(Workbook *book, SheetData *data) : m_book(book), m_data(data) {}
Worksheet::~Worksheet() = default;

QString Worksheet::Name() const
{
    return m_data->name;
}

void Worksheet::Activate()
{
    for (size_t i = 0; i < m_book->m_sheets.size(); ++i)
        if (m_book->m_sheets[i].get() == this)
            m_book->m_active = int(i);
    m_book->Activate();
}

void Worksheet::Delete()
{
    // Destroys this object: neither the sheet nor a Range on it may be used afterwards.
    m_book->removeSheet(this);
}

Range Worksheet::Cells(int row, int column)
{
    checkCell(row, column);
    return Range(this, row, column, row, column);
}

Range Worksheet::Cells()
{
    return Range(this, 1, 1, maxRows, maxColumns);
}

Range Worksheet::Columns(int column)
{
    checkCell(1, column);
    return Range(this, 1, column, maxRows, column);
}

Range Worksheet::UsedRange()
{
    if (m_data->cells.empty())
        return Range(this, 1, 1, 0, 0);
    const auto [left, right] = m_data->cells.columnSpan();
    // The smallest rectangle around the cells: with cells at (2, 5) and (9, 3) it is rows 2 to 9,
    // columns 3 to 5. Stored blanks count as well.
    return Range(this, m_data->cells.firstRow(), left, m_data->cells.lastRow(), right);
}

bool Worksheet::NextUsedCell(int &row, int &column) const
{
    // Goes on from the given position, so a walk starts at (1, 0) and repeats until false, which
    // leaves row and column unchanged. Stored blanks are visited too.
    const CellStore::Stored *s = m_data->cells.after(row, column);
    if (!s)
        return false;
    row = s->row();
    column = s->column();
    return true;
}

// ---- Workbook ----

Workbook::Workbook(ExcelApplication *app, std::unique_ptr<BookData> data) : m_app(app), m_data(std::move(data))
{
    for (auto &sheet : m_data->sheets)
        m_sheets.push_back(std::unique_ptr<Worksheet>(new Worksheet(this, sheet.get())));
}

Workbook::~Workbook() = default;

QString Workbook::FullName() const
{
    return m_data->fileName;
}

QString Workbook::Name() const
{
    return m_data->fileName.isEmpty() ? m_newName : QFileInfo(m_data->fileName).fileName();
}

int Workbook::SheetCount() const
{
    return int(m_sheets.size());
}

Worksheet &Workbook::WorkSheets(int index)
{
    if (index < 1 || index > int(m_sheets.size()))
        throw EWorkbookError(QStringLiteral("工作簿“%1”没有第 %2 个工作表").arg(Name()).arg(index));
    return *m_sheets[size_t(index - 1)];
}

Worksheet &Workbook::WorkSheets(const QString &name)
{
    for (auto &s : m_sheets)
        if (s->Name().compare(name, Qt::CaseInsensitive) == 0)
            return *s;
    throw EWorkbookError(QStringLiteral("工作簿“%1”没有名为“%2”的工作表").arg(Name(), name));
}

Worksheet &Workbook::ActiveSheet()
{
    return *m_sheets[size_t(m_active)];
}

void Workbook::Activate()
{
    m_app->m_activeBook = this;
}

void Workbook::removeSheet(Worksheet *sheet)
{
    if (m_sheets.size() <= 1)
        throw EWorkbookError(QStringLiteral("工作簿至少要保留一个工作表"));
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        if (m_sheets[i].get() != sheet)
            continue;
        m_data->sheets.erase(m_data->sheets.begin() + long(i));
        m_data->sheetsRemoved = true;
        // With sheet 2 active (from 0), removing sheet 1 makes it 1, still the same sheet;
        // removing sheet 2 itself activates the one before. Removing an active sheet 0 leaves 0,
        // now the next sheet.
        if (m_active >= int(i) && m_active > 0)
            --m_active;
        changed();
        m_sheets.erase(m_sheets.begin() + long(i));  // destroys sheet
        // sheet is gone and the indices have shifted, so the loop must not go on.
        return;
    }
}

void Workbook::SaveAs(const QString &fileName)
{
    FileKind kind;
    // A book with original content keeps its kind whatever the new name ends in; otherwise the
    // suffix xls, in any letter case, picks Xls and anything else Xlsx.
    if (!m_data->original.isEmpty())
        kind = m_data->kind;
    else
        kind = QFileInfo(fileName).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0 ? FileKind::Xls : FileKind::Xlsx;
    WorkbookFile::write(*m_data, fileName, kind);
    // Reached only when write() has not thrown, so a failed save leaves the mark as it was.
    m_saved = true;
}

void Workbook::SaveAs(const QString &fileName, int fileFormat)
{
    switch (XlFileFormat(fileFormat)) {
    case XlFileFormat::xlExcel8: WorkbookFile::write(*m_data, fileName, FileKind::Xls); break;
    case XlFileFormat::xlOpenXMLWorkbook: WorkbookFile::write(*m_data, fileName, FileKind::Xlsx); break;
    default: throw EWorkbookError(QStringLiteral("不支持的文件格式编号 %1").arg(fileFormat));
    }
    m_saved = true;
}

bool Workbook::Saved() const
{
    return m_saved;
}

void Workbook::SetSaved(bool saved)
{
    m_saved = saved;
}

// ---- Workbooks ----

Workbooks::~Workbooks() = default;

Workbook &Workbooks::adopt(std::unique_ptr<BookData> data)
{
    m_books.push_back(std::unique_ptr<Workbook>(new Workbook(m_app, std::move(data))));
    Workbook &book = *m_books.back();
    book.Activate();
    return book;
}

Workbook &Workbooks::Open(const QString &fileName)
{
    // If reading throws, no book is added and the active one stays.
    return adopt(WorkbookFile::read(fileName));
}

Workbook &Workbooks::Add()
{
    Workbook &book = adopt(WorkbookFile::create());
    // Close() leaves the counter alone, so a number is not given out twice.
    book.m_newName = QStringLiteral("Book%1").arg(++m_newBooks);
    return book;
}

void Workbooks::Close()
{
    // Cleared before the books are destroyed, so it never points to a dead one. Unsaved changes
    // are dropped without a question.
    m_app->m_activeBook = nullptr;
    m_books.clear();
}

Workbook &Workbooks::Item(int index)
{
    if (index < 1 || index > int(m_books.size()))
        throw EWorkbookError(QStringLiteral("没有第 %1 个工作簿").arg(index));
    return *m_books[size_t(index - 1)];
}

// ---- ExcelApplication ----

ExcelApplication::ExcelApplication() = default;
ExcelApplication::~ExcelApplication() = default;

Workbook &ExcelApplication::ActiveWorkBook()
{
    // Close() leaves the pointer null until the next Open() or Add().
    if (!m_activeBook)
        throw EWorkbookError(QStringLiteral("没有打开的工作簿"));
    return *m_activeBook;
}
