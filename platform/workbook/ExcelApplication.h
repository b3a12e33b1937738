#pragma once

// An Excel-like object model over workbook files that we read and write
// ourselves (.xlsx through libzip and Qt's XML streams, .xls as BIFF8 in a
// compound file). The member names are those of the automation interface,
// so the code that exports, imports and writes templates reads as if it
// drove a spreadsheet program; no such program is needed.
//
// Ownership: the ExcelApplication owns its workbooks (WorkBooks()), a workbook
// owns its worksheets. References and pointers returned by any member stay
// valid until the object is closed or deleted: Workbooks::Close() and Quit()
// end every workbook, Worksheet::Delete() ends that sheet. A Range is a small
// value naming cells of a sheet; it must not outlive its sheet.
//
// Errors: every failure (a file that does not exist, is encrypted, truncated,
// broken or of an unknown kind, a sheet index or name that is not there, an
// unknown file format number, deleting the last sheet) throws EWorkbookError,
// a std::runtime_error whose what() is a readable UTF-8 message. Nothing is
// changed on disk except by SaveAs. There are no prompts: DisplayAlerts and
// Visible are kept for the callers' sake and change nothing.
//
// WorkSheets counts worksheets only; chart and dialog sheets of a file are not
// among them and are kept as they are when it is saved. ActiveWorkBook()
// throws when no workbook is open: clean-up code asks WorkBooks().Count().
//
// Not thread-safe; use one application object per thread.

#include "platform_workbook_export.h"

#include "platform/workbook/EWorkbookError.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class ExcelApplication;
class Workbook;
class Worksheet;
struct BookData;
struct Cell;
struct SheetData;

// File format numbers that SaveAs accepts.
enum class XlFileFormat : int {
    xlOpenXMLWorkbook = 51,  // .xlsx
    xlExcel8 = 56,           // .xls, BIFF8 ("Excel 97-2003")
};

// Rows or columns of a range; Count() is their number (0 for an empty range).
class PLATFORM_WORKBOOK_EXPORT RangeItems {
public:
    explicit RangeItems(int count) : m_count(count) {}
    int Count() const { return m_count; }

private:
    int m_count;
};

// A rectangle of cells on one sheet, rows and columns counted from 1.
// Cells(row, column) is one cell; Cells() is the whole sheet; Columns(i) is
// column i; UsedRange() spans the cells that hold a value or a format of their
// own (empty when the sheet has none).
class PLATFORM_WORKBOOK_EXPORT Range {
public:
    Range(Worksheet *sheet, int top, int left, int bottom, int right);

    // The value of the range's first cell: a QString, a double, a bool, an
    // error text such as "#N/A" as QString, or an invalid QVariant when blank.
    QVariant Value() const;
    // Puts a value into every cell of the range. A text in a cell formatted "@"
    // stays text as typed; in other cells a text that reads as a number becomes
    // that number (as typing it would), otherwise it stays text. A number, a
    // bool or an invalid QVariant (blank) is stored as such; NaN and infinities
    // are refused.
    void SetValue(const QVariant &value);
    // What the first cell displays: its value through its number format, as
    // in a column of the standard width. General shows at most 11 characters
    // (plus a minus sign) of a number rounded to 15 significant digits; a date
    // or time that cannot be shown (negative, past 9999) is "###########";
    // in a workbook of the 1904 date system a negative duration ([h], [mm],
    // [ss] without a calendar part) shows its minus sign; other formats
    // show the whole number, however wide, where a narrow column would show
    // "#"s. A number that is not finite (only a damaged file holds one) shows
    // "#NUM!" whatever its format. Texts show as stored (through a format's text
    // section when it has one, where General stands for the text as @ does); booleans as TRUE or FALSE; errors as "#N/A"...
    // Formula cells show the result stored in the file.
    QString Text() const;

    QString NumberFormat() const;
    void SetNumberFormat(const QString &format);
    // There is one locale here, so the local form is the same format text.
    QString NumberFormatLocal() const { return NumberFormat(); }
    void SetNumberFormatLocal(const QString &format) { SetNumberFormat(format); }

    RangeItems Rows() const;
    RangeItems Columns() const;
    // Removes the range's cells. A whole-row range (UsedRange, Cells) shifts
    // nothing; cells below or right of a partial range are not moved either.
    // Once no cell is left, the sheet's merged areas go too.
    void Delete();

    int Row() const { return m_top; }
    int Column() const { return m_left; }

private:
    // Gives the stored cell at the range's top left; false when there is none.
    bool topLeft(Cell &cell) const;
    Worksheet *m_sheet;
    int m_top, m_left, m_bottom, m_right;  // empty when m_bottom < m_top
};

class PLATFORM_WORKBOOK_EXPORT Worksheet {
public:
    ~Worksheet();
    Worksheet(const Worksheet &) = delete;
    Worksheet &operator=(const Worksheet &) = delete;

    QString Name() const;
    Workbook &Parent() const { return *m_book; }
    // Makes this the active sheet and its workbook the active workbook.
    void Activate();
    // Removes the sheet from its workbook and destroys this object.
    // Throws when it is the workbook's only sheet.
    void Delete();

    Range Cells(int row, int column);
    Range Cells();
    Range Columns(int column);
    Range UsedRange();
    // Beyond the automation interface, for walking a sparse sheet in the time
    // its cells take rather than its used range: moves (row, column) to the next
    // cell in row order that holds a value or a format of its own, after the one
    // named; (0, 0) starts before the first. False, and nothing moved, past the last.
    bool NextUsedCell(int &row, int &column) const;

private:
    friend class Workbook;
    friend class Range;
    Worksheet(Workbook *book, SheetData *data);
    Workbook *m_book;
    SheetData *m_data;
};

class PLATFORM_WORKBOOK_EXPORT Workbook {
public:
    ~Workbook();
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    // The file the workbook was opened from or last saved to; empty for a new one.
    QString FullName() const;
    QString Name() const;

    int SheetCount() const;
    // By position counted from 1, or by name (compared without regard to case).
    Worksheet &WorkSheets(int index);
    Worksheet &WorkSheets(const QString &name);
    Worksheet &ActiveSheet();
    void Activate();

    // Writes the workbook to fileName. Without a format an opened workbook keeps
    // the kind of file it was read from, and a new one takes the kind its
    // extension names (".xls" BIFF8, anything else .xlsx). A workbook saved over
    // the kind it was read from keeps every sheet and part it did not change.
    // Refused before the file is touched: more rows or columns than .xls
    // holds, or more cells than Open reads back (2,000,000).
    void SaveAs(const QString &fileName);
    void SaveAs(const QString &fileName, int fileFormat);

    // True while nothing changed since opening or saving; may be set.
    bool Saved() const;
    void SetSaved(bool saved);

private:
    friend class Workbooks;
    friend class Worksheet;
    friend class Range;
    Workbook(ExcelApplication *app, std::unique_ptr<BookData> data);
    void removeSheet(Worksheet *sheet);
    void changed() { m_saved = false; }
    ExcelApplication *m_app;
    std::unique_ptr<BookData> m_data;
    std::vector<std::unique_ptr<Worksheet>> m_sheets;
    int m_active = 0;
    bool m_saved = true;
    QString m_newName;  // "Book1"... until saved
};

class PLATFORM_WORKBOOK_EXPORT Workbooks {
public:
    ~Workbooks();
    // Reads fileName (its kind taken from its content, not its name) and makes
    // it the active workbook.
    Workbook &Open(const QString &fileName);
    // A new workbook with the sheets "Sheet1", "Sheet2" and "Sheet3", active.
    Workbook &Add();
    // Closes every workbook without saving.
    void Close();
    int Count() const { return int(m_books.size()); }
    // By position counted from 1.
    Workbook &Item(int index);
    Workbook &operator[](int index) { return Item(index); }

private:
    friend class ExcelApplication;
    friend class Workbook;
    explicit Workbooks(ExcelApplication *app) : m_app(app) {}
    Workbook &adopt(std::unique_ptr<BookData> data);
    ExcelApplication *m_app;
    std::vector<std::unique_ptr<Workbook>> m_books;
    int m_newBooks = 0;
};

class PLATFORM_WORKBOOK_EXPORT ExcelApplication {
public:
    ExcelApplication();
    ~ExcelApplication();
    ExcelApplication(const ExcelApplication &) = delete;
    ExcelApplication &operator=(const ExcelApplication &) = delete;

    Workbooks &WorkBooks() { return m_workbooks; }
    // The workbook last opened, added or activated; throws when there is none.
    Workbook &ActiveWorkBook();
    // Sheets and cells of the active workbook's active sheet.
    Worksheet &WorkSheets(int index) { return ActiveWorkBook().WorkSheets(index); }
    Worksheet &WorkSheets(const QString &name) { return ActiveWorkBook().WorkSheets(name); }
    Range Cells(int row, int column) { return ActiveWorkBook().ActiveSheet().Cells(row, column); }

    // The version text of the automation interface whose members these are.
    QString Version() const { return QStringLiteral("16.0"); }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    bool DisplayAlerts() const { return m_displayAlerts; }
    void SetDisplayAlerts(bool on) { m_displayAlerts = on; }
    // Closes every workbook without saving; the object can be used again.
    void Quit() { m_workbooks.Close(); }

private:
    friend class Workbooks;
    friend class Workbook;
    Workbooks m_workbooks{this};
    Workbook *m_activeBook = nullptr;
    bool m_visible = false;
    bool m_displayAlerts = true;
};
