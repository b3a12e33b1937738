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
        for (int r = 1; r <= rows; ++r) {
            QStringList fields;
            for (int c = 1; c <= columns; ++c)
                fields << csvField(sheet.Cells(r, c).Text());
            const QByteArray line = fields.join(QLatin1Char(',')).toUtf8() + '\n';
            std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        }
        excel.Quit();
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "xlcat: %s\n", e.what());
        return 1;
    }
}
