#pragma once

// The in-memory workbook behind the facade: what the readers fill, the facade
// edits and the writers store. Internal to platform/workbook.

#include "platform/workbook/CellStore.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

enum class FileKind { Xlsx, Xls };

// A run of columns sharing width and format, as the files store them.
struct ColumnRange {
    int first = 1, last = 1;  // counted from 1, inclusive
    int xf = -1;              // -1: no format of its own
    double width = 0;         // in characters; 0 = default
    bool hidden = false;
    QByteArray raw;           // the column record as read (.xls), to write it back
};

struct SheetData {
    QString name;
    CellStore cells;
    std::vector<ColumnRange> columns;  // sorted, not overlapping
    int originalIndex = -1;            // position in the file it was read from, -1 new
    bool cellsChanged = false;
    bool columnsChanged = false;
    // Every cell was deleted, so the merged areas of the file go as well
    // (they are not read, only kept or dropped when the sheet is rewritten).
    bool mergesCleared = false;

    bool changed() const { return cellsChanged || columnsChanged; }
    // The xf of column c, or -1.
    int columnXf(int column) const;
    // Gives columns first..last the format xf, splitting runs as needed.
    void setColumnsXf(int first, int last, int xf);
};

// A cell format. Only the number format matters here; the rest of a format
// read from a file is kept where the writers need it.
struct Xf {
    int numFmt = 0;
    int cloneOf = -1;  // for a format added here: the one whose font, fill and border it shares
    // .xlsx: the attributes fontId, fillId, borderId, xfId of <xf>.
    int fontId = 0, fillId = 0, borderId = 0, xfId = 0;
};

struct BookData {
    FileKind kind = FileKind::Xlsx;
    QString fileName;         // where it was read from; empty for a new workbook
    QByteArray original;      // the file's bytes as read; empty for a new workbook
    bool date1904 = false;
    std::vector<std::unique_ptr<SheetData>> sheets;  // owned here, stable addresses
    std::vector<Xf> xfs;
    int originalXfCount = 0;  // xfs beyond this were added here
    int defaultXf = 0;        // the format of a cell without one of its own
    std::map<int, QString> numFmts;  // custom number formats by id
    std::set<int> addedNumFmts;      // ids added here
    bool sheetsRemoved = false;
    // Cells a file may bring: far beyond any workbook this program handles, and
    // it keeps a small file full of formatted blanks from taking gigabytes.
    static constexpr std::size_t maxReadCells = 2000000;
    std::size_t readCells = 0;

    // Stores a cell read from the file, a number that is not finite as the
    // error #NUM!; throws EWorkbookError past maxReadCells.
    void storeRead(SheetData &sheet, int row, int column, Cell cell);

    // Number format text of a cell format.
    QString formatOf(int xf) const;
    // Whether that is the text format "@", without building the text.
    bool isTextFormat(int xf) const;
    // A cell format like base but with number format text code; reuses one
    // added earlier.
    int xfWithFormat(int base, const QString &code);
};

// The text of a built-in number format id, or an empty text.
QString builtinNumberFormat(int id);
// The id of a built-in number format text, or -1.
int builtinNumberFormatId(const QString &code);
