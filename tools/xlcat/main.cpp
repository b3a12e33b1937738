// xlcat FILE [SHEET]: prints what a sheet displays as CSV, so support staff
// can see what the import will read from a workbook. SHEET is a number
// counted from 1 or a sheet name (a number that is no sheet's position is
// taken as a name); the first sheet when omitted.

#include "platform/workbook/ExcelApplication.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The most fields printed: the cells of the largest .xls sheet. A larger used
// range is a stray cell far out rather than anything to read as CSV.
constexpr qint64 maxPrinted = qint64(65536) * 256;

// The CSV of a rows x columns rectangle, fields given in row order, the rest empty.
class CsvOut {
public:
    explicit CsvOut(int columns) : m_columns(columns) {}
    void field(int row, int column, const QString &text)
    {
        moveTo(row, column);
        m_buffer += text.toUtf8();
    }
    void finish(int rows)
    {
        if (rows > 0)
            moveTo(rows + 1, 1);
        flush();
    }

private:
    // Ends the rows before `row` and pads up to `column`.
    void moveTo(int row, int column)
    {
        for (; m_row < row; ++m_row) {
            if (m_row > 0)
                m_buffer += QByteArray(m_columns - m_column, ',') + '\n';
            m_column = 1;
            if (m_buffer.size() > (1 << 20))
                flush();
        }
        m_buffer += QByteArray(column - m_column, ',');
        m_column = column;
    }
    void flush()
    {
        std::fwrite(m_buffer.constData(), 1, size_t(m_buffer.size()), stdout);
        m_buffer.clear();
    }
    int m_columns;
    int m_row = 0, m_column = 1;  // where the next field goes
    QByteArray m_buffer;
};

// A number that is no sheet's position may still be a sheet's name, such as "2011".
Worksheet &chosenSheet(Workbook &book, const QString &arg)
{
    bool isNumber = false;
    const int index = arg.toInt(&isNumber);
    if (!isNumber)
        return book.WorkSheets(arg);
    if (index < 1 || index > book.SheetCount()) {
        for (int s = 1; s <= book.SheetCount(); ++s)
            if (book.WorkSheets(s).Name() == arg)
                return book.WorkSheets(s);
    }
    return book.WorkSheets(index);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: xlcat FILE [SHEET]\n");
        return 2;
    }
    try {
        ExcelApplication excel;
        Workbook &book = excel.WorkBooks().Open(args[1]);
        Worksheet &sheet = args.size() == 3 ? chosenSheet(book, args[2]) : book.WorkSheets(1);
        Range used = sheet.UsedRange();
        const int rows = used.Rows().Count() ? used.Row() + used.Rows().Count() - 1 : 0;
        const int columns = used.Columns().Count() ? used.Column() + used.Columns().Count() - 1 : 0;
        if (qint64(rows) * columns > maxPrinted)
            throw EWorkbookError(QStringLiteral("工作表“%1”的已用区域有 %2 行 %3 列，超出 xlcat 能打印的 %4 个单元格")
                                     .arg(sheet.Name()).arg(rows).arg(columns).arg(maxPrinted));
        // cell by cell only where there are cells; the gaps are runs of separators
        CsvOut out(columns);
        int r = 0, c = 0;
        while (sheet.NextUsedCell(r, c))
            out.field(r, c, csvField(sheet.Cells(r, c).Text()));
        out.finish(rows);
        excel.Quit();
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "xlcat: %s\n", e.what());
        return 1;
    }
}
