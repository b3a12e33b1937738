#pragma once

// Workbooks for the page's export and import tests, written and read through the
// workbook facade.

#include "platform/workbook/ExcelApplication.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace WorkbookTestSupport {

using Rows = QList<QStringList>;

// A new workbook at fileName whose first sheet holds rows from cell (1, 1) on,
// every cell formatted as text unless general, typed in as a user would (a
// text that reads as a number becomes one in a general cell).
inline void Write(const QString &fileName, const Rows &rows, bool general = false)
{
    ExcelApplication excel;
    Workbook &book = excel.WorkBooks().Add();
    Worksheet &sheet = book.WorkSheets(1);
    if (!general)
        sheet.Cells().SetNumberFormat(QStringLiteral("@"));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            sheet.Cells(r + 1, c + 1).SetValue(rows[r][c]);
    book.SaveAs(fileName);
}

// The displayed texts of the used range of a sheet, row by row.
inline Rows Read(const QString &fileName, int sheetIndex = 1)
{
    ExcelApplication excel;
    Worksheet &sheet = excel.WorkBooks().Open(fileName).WorkSheets(sheetIndex);
    const Range used = sheet.UsedRange();
    Rows rows;
    for (int r = 0; r < used.Rows().Count(); ++r) {
        QStringList row;
        for (int c = 0; c < used.Columns().Count(); ++c)
            row.append(sheet.Cells(used.Row() + r, used.Column() + c).Text());
        rows.append(row);
    }
    return rows;
}

}  // namespace WorkbookTestSupport
