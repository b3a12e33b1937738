// The workbook reader on arbitrary bytes: open, then every sheet's used range
// and every used cell's value, format and displayed text; what was read is
// written again as both kinds of file. Anything but a workbook or an
// EWorkbookError is a fault.

#include "tests/fuzz/FuzzTarget.h"

#include "platform/workbook/ExcelApplication.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("input"));
    {
        QFile f(input);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    try {
        ExcelApplication excel;
        Workbook &book = excel.WorkBooks().Open(input);
        for (int s = 1; s <= book.SheetCount(); ++s) {
            Worksheet &sheet = book.WorkSheets(s);
            sheet.UsedRange().Rows().Count();
            int row = 0, column = 0;
            while (sheet.NextUsedCell(row, column)) {
                Range cell = sheet.Cells(row, column);
                cell.Value();
                cell.NumberFormat();
                cell.Text();
            }
        }
        book.WorkSheets(1).Cells(1, 1).SetValue(QStringLiteral("x"));
        book.SaveAs(dir.filePath(QStringLiteral("again.xls")), int(XlFileFormat::xlExcel8));
        book.SaveAs(dir.filePath(QStringLiteral("again.xlsx")), int(XlFileFormat::xlOpenXMLWorkbook));
    } catch (const EWorkbookError &) {
    }
    return 0;
}
