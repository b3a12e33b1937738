// The workbook reader on arbitrary bytes: open, then every sheet's used range
// and every used cell's value, format and displayed text; what was read is
// written again as both kinds of file. Anything but a workbook or an
// EWorkbookError is a fault. An input that starts like XML is put, stored
// uncompressed, into a small .xlsx of ours as its sheet (or, after a first
// byte "s", as its shared strings), so that mutations reach the XML readers
// rather than the zip's checksums.

#include "tests/fuzz/FuzzTarget.h"

#include "platform/workbook/ExcelApplication.h"

#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

namespace {

const QTemporaryDir &dir()
{
    static const QTemporaryDir d;
    return d;
}

// A one-sheet workbook of ours with a shared string, to put parts into.
QString carrier()
{
    static const QString path = [] {
        const QString p = dir().filePath(QStringLiteral("carrier.xlsx"));
        ExcelApplication excel;
        Workbook &book = excel.WorkBooks().Add();
        book.WorkSheets(1).Cells(1, 1).SetValue(QStringLiteral("市场"));
        book.SaveAs(p, int(XlFileFormat::xlOpenXMLWorkbook));
        return p;
    }();
    return path;
}

bool writeInput(const QString &path, const std::uint8_t *data, std::size_t size)
{
    const bool xml = size > 0 && (data[0] == '<' || (size > 1 && data[0] == 's' && data[1] == '<'));
    if (!xml) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(reinterpret_cast<const char *>(data), qint64(size)) >= 0;
    }
    const bool strings = data[0] == 's';
    QFile::remove(path);
    if (!QFile::copy(carrier(), path))
        return false;
    int err = 0;
    zip_t *z = zip_open(path.toLocal8Bit().constData(), 0, &err);
    if (!z)
        return false;
    const std::size_t skip = strings ? 1 : 0;
    zip_source_t *src = zip_source_buffer(z, data + skip, size - skip, 0);
    const char *part = strings ? "xl/sharedStrings.xml" : "xl/worksheets/sheet1.xml";
    const zip_int64_t index = zip_file_add(z, part, src, ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(src);
        zip_discard(z);
        return false;
    }
    zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0);
    return zip_close(z) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString input = dir().filePath(QStringLiteral("input"));
    if (!writeInput(input, data, size))
        return 0;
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
        book.SaveAs(dir().filePath(QStringLiteral("again.xls")), int(XlFileFormat::xlExcel8));
        book.SaveAs(dir().filePath(QStringLiteral("again.xlsx")), int(XlFileFormat::xlOpenXMLWorkbook));
    } catch (const EWorkbookError &) {
    }
    return 0;
}
