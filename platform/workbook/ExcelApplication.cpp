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

const Cell *Range::topLeft() const
{
    if (m_bottom < m_top)
        return nullptr;
    const auto &cells = m_sheet->m_data->cells;
    const auto it = cells.find(SheetData::key(m_top, m_left));
    return it == cells.end() ? nullptr : &it->second;
}

QVariant Range::Value() const
{
    const Cell *cell = topLeft();
    if (!cell)
        return {};
    const Cell &c = *cell;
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
    if (qint64(m_bottom - m_top + 1) * (m_right - m_left + 1) > maxCellsPerPut)
        throw EWorkbookError(QStringLiteral("一次写入的单元格过多"));
    SheetData &sheet = *m_sheet->m_data;
    BookData &book = *m_sheet->m_book->m_data;
    for (int r = m_top; r <= m_bottom; ++r) {
        for (int col = m_left; col <= m_right; ++col) {
            const auto key = SheetData::key(r, col);
            const bool afterLast = sheet.isAfterLast(key);
            const auto it = afterLast ? sheet.cells.end() : sheet.cells.find(key);
            int xf = it != sheet.cells.end() ? it->second.xf : sheet.columnXf(col);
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
            if (c.kind == Cell::Kind::Blank && xf == book.defaultXf) {
                if (it != sheet.cells.end())
                    sheet.cells.erase(it);
            } else if (it != sheet.cells.end()) {
                it->second = std::move(c);
            } else {
                sheet.cells.emplace_hint(afterLast ? sheet.cells.end() : sheet.cells.upper_bound(key), key, std::move(c));
            }
        }
    }
    sheet.cellsChanged = true;
    m_sheet->m_book->changed();
}

QString Range::Text() const
{
    const Cell *cell = topLeft();
    if (!cell)
        return {};
    const Cell &c = *cell;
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
    const Cell *cell = topLeft();
    const int xf = cell ? cell->xf : m_sheet->m_data->columnXf(m_left);
    return book.formatOf(xf < 0 ? book.defaultXf : xf);
}

void Range::SetNumberFormat(const QString &format)
{
    if (m_bottom < m_top)
        return;
    SheetData &sheet = *m_sheet->m_data;
    BookData &book = *m_sheet->m_book->m_data;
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
        for (auto &[key, cell] : sheet.cells) {
            const int col = SheetData::columnOf(key);
            if (col >= m_left && col <= m_right)
                cell.xf = book.xfWithFormat(cell.xf, format);
        }
    } else {
        if (qint64(m_bottom - m_top + 1) * (m_right - m_left + 1) > maxCellsPerPut)
            throw EWorkbookError(QStringLiteral("一次设置格式的单元格过多"));
        for (int r = m_top; r <= m_bottom; ++r)
            for (int col = m_left; col <= m_right; ++col) {
                auto [it, added] = sheet.cells.try_emplace(SheetData::key(r, col));
                if (added) {
                    const int xf = sheet.columnXf(col);
                    it->second.xf = xf < 0 ? book.defaultXf : xf;
                }
                it->second.xf = book.xfWithFormat(it->second.xf, format);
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
    for (auto it = sheet.cells.lower_bound(SheetData::key(m_top, 0)); it != sheet.cells.end();) {
        const int r = SheetData::rowOf(it->first), col = SheetData::columnOf(it->first);
        if (r > m_bottom)
            break;
        if (col >= m_left && col <= m_right)
            it = sheet.cells.erase(it);
        else
            ++it;
    }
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
    const int top = SheetData::rowOf(m_data->cells.begin()->first);
    const int bottom = SheetData::rowOf(m_data->cells.rbegin()->first);
    int left = maxColumns, right = 1;
    for (const auto &kv : m_data->cells) {
        left = std::min(left, SheetData::columnOf(kv.first));
        right = std::max(right, SheetData::columnOf(kv.first));
    }
    return Range(this, top, left, bottom, right);
}

bool Worksheet::NextUsedCell(int &row, int &column) const
{
    const auto it = m_data->cells.upper_bound(SheetData::key(row, column));
    if (it == m_data->cells.end())
        return false;
    row = SheetData::rowOf(it->first);
    column = SheetData::columnOf(it->first);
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
        if (m_active >= int(i) && m_active > 0)
            --m_active;
        changed();
        m_sheets.erase(m_sheets.begin() + long(i));  // destroys sheet
        return;
    }
}

void Workbook::SaveAs(const QString &fileName)
{
    FileKind kind;
    if (!m_data->original.isEmpty())
        kind = m_data->kind;
    else
        kind = QFileInfo(fileName).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0 ? FileKind::Xls : FileKind::Xlsx;
    WorkbookFile::write(*m_data, fileName, kind);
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
    return adopt(WorkbookFile::read(fileName));
}

Workbook &Workbooks::Add()
{
    Workbook &book = adopt(WorkbookFile::create());
    book.m_newName = QStringLiteral("Book%1").arg(++m_newBooks);
    return book;
}

void Workbooks::Close()
{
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
    if (!m_activeBook)
        throw EWorkbookError(QStringLiteral("没有打开的工作簿"));
    return *m_activeBook;
}
