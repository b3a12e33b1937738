// What we write is read the same by independent readers (xlrd for .xls,
// openpyxl for .xlsx, LibreOffice converting to CSV), and rewriting the first
// sheet of a workbook another program wrote leaves every other sheet, part and
// stream as it was.

#include "WorkbookChecks.h"
#include "WorkbookSamples.h"

#include "platform/workbook/ExcelApplication.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace WorkbookChecks;

// Each piece is five characters, the digits of i and a semicolon, so i from 0 to 1010 gives
// exactly 9000 characters: 70 + 720 + 8100 + 110. As UTF-16 that is 18000 bytes, more than double
// the 8224 a BIFF8 record can carry.
QString longText()
{
    QString s;
    for (int i = 0; s.size() < 9000; ++i)
        s += QStringLiteral("指数成份股%1;").arg(i);
    return s;  // longer than one record: the string table continues
}

// The workbook both kinds of file are written from, and what a reader must find.
void fill(Workbook &book)
{
    // Sheet 1 carries the awkward cases and sheet 2 a single cell. Row 4, rows 8 and 9, and B6
    // stay empty, so a reader has to place cells by address, not by counting them.
    Worksheet &a = book.WorkSheets(1);
    // The text format goes on before the values. In a General cell Excel itself would turn 000001
    // into the number 1.
    a.Columns(2).SetNumberFormatLocal(QStringLiteral("@"));
    a.Cells(1, 1).SetValue(QStringLiteral("市场"));
    a.Cells(1, 2).SetValue(QStringLiteral("证券代码"));
    a.Cells(2, 1).SetValue(QStringLiteral("上海"));
    a.Cells(2, 2).SetValue(QStringLiteral("000001"));
    a.Cells(3, 1).SetValue(QStringLiteral("a \"quoted\", text\nwith a line break"));
    a.Cells(3, 2).SetValue(QStringLiteral("O'Neil"));
    a.Cells(5, 1).SetValue(-12.5);
    a.Cells(5, 2).SetValue(QStringLiteral(" 00700 "));
    // Fifteen digits stay below 2^53, so a double holds this value exactly and it can be compared
    // without rounding.
    a.Cells(6, 1).SetValue(123456789012345.0);
    a.Cells(6, 3).SetValue(true);
    a.Cells(7, 1).SetValue(longText());
    // 300 rows, 10 to 309. Row 10 becomes 12.5, 000010 and 第10行, so number, zero-padded text and
    // mixed text alternate along each row.
    for (int r = 10; r < 310; ++r) {
        a.Cells(r, 1).SetValue(r * 1.25);
        a.Cells(r, 2).SetValue(QStringLiteral("%1").arg(r, 6, 10, QLatin1Char('0')));
        a.Cells(r, 3).SetValue(QStringLiteral("第%1行").arg(r));
    }
    book.WorkSheets(2).Cells(1, 1).SetValue(QStringLiteral("second"));
    book.WorkSheets(3).Delete();
}

// Gives one [name, cells] pair for each sheet, with cells as [row, column, value] in row order.
// The values come from the workbook in memory, so a change to fill() needs no second list here.
// The layout must stay the one readWith() returns, because the two are compared as text.
QJsonArray expectedCells(Workbook &book)
{
    QJsonArray out;
    for (int s = 1; s <= book.SheetCount(); ++s) {
        Worksheet &ws = book.WorkSheets(s);
        QJsonArray cells;
        Range used = ws.UsedRange();
        // The used range need not begin at A1, so both loops start at its own first row and column
        // and stop before start plus count.
        for (int r = used.Row(); r < used.Row() + used.Rows().Count(); ++r)
            for (int c = used.Column(); c < used.Column() + used.Columns().Count(); ++c) {
                const QVariant v = ws.Cells(r, c).Value();
                // Cells without a value inside the used range, such as A4 or B6 from fill(), are
                // left out.
                if (v.isValid())
                    cells.append(QJsonArray{r, c, QJsonValue::fromVariant(v)});
            }
        out.append(QJsonArray{ws.Name(), cells});
    }
    return out;
}

// A file that cannot be opened reads as empty, so a CSV that was not produced fails the comparison
// with its expected text.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// The foreign workbooks are written once and shared. The tests that write files do so in a
// temporary folder of their own, so they do not depend on each other's order.
class tst_WorkbookInterop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void independentReadersSeeWhatWeWrote_data();
    void independentReadersSeeWhatWeWrote();
    void rewritingSheetOneKeepsTheRest_data();
    void rewritingSheetOneKeepsTheRest();
    void libreOfficeConvertsOurFiles();

private:
    // Holds the foreign files, and deletes them when the test object goes, so the paths in
    // m_foreign are good only as long as this member.
    QTemporaryDir m_dir;
    WorkbookSamples::Foreign m_foreign;
};

void tst_WorkbookInterop::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Qt Test runs this before any _data function, which is why rewritingSheetOneKeepsTheRest_data
    // can already put these paths in its rows.
    m_foreign = WorkbookSamples::writeForeign(m_dir.filePath(QStringLiteral("foreign")));
}

void tst_WorkbookInterop::independentReadersSeeWhatWeWrote_data()
{
    // The numbers are Excel's own file format values: 56 is xlExcel8 and 51 is xlOpenXMLWorkbook.
    QTest::addColumn<int>("format");
    QTest::newRow("xls read by xlrd") << 56;
    QTest::newRow("xlsx read by openpyxl") << 51;
}

void tst_WorkbookInterop::independentReadersSeeWhatWeWrote()
{
    QFETCH(int, format);
    const bool xls = format == 56;
    if (!WorkbookSamples::havePythonModule(xls ? "xlrd" : "openpyxl"))
        QSKIP("the Python reader is not installed (scripts/debian-packages.txt lists it)");
    QTemporaryDir dir;
    const QString path = dir.filePath(xls ? QStringLiteral("ours.xls") : QStringLiteral("ours.xlsx"));
    ExcelApplication excel;
    Workbook &book = excel.WorkBooks().Add();
    fill(book);
    book.SaveAs(path, format);
    const QJsonArray theirs = readWith(path);
    // fill() leaves two sheets after deleting the third. Checking the count first gives a short
    // message before the long comparison below.
    QCOMPARE(theirs.size(), 2);
    // Comparing the JSON text covers sheet names, order, positions and types at once: the string
    // "000001" is quoted, the number 1 is not.
    QCOMPARE(QJsonDocument(theirs).toJson(), QJsonDocument(expectedCells(book)).toJson());
}

void tst_WorkbookInterop::rewritingSheetOneKeepsTheRest_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xls by LibreOffice, merged cells, strings across CONTINUE") << m_foreign.libreOfficeXls;
    QTest::newRow("xlsx by openpyxl, merged cells") << m_foreign.openpyxlXlsx;
    QTest::newRow("xlsx by LibreOffice") << m_foreign.libreOfficeXlsx;
    QTest::newRow("xlsx with a calculation chain") << m_foreign.withCalcChain;
}

void tst_WorkbookInterop::rewritingSheetOneKeepsTheRest()
{
    QFETCH(QString, file);
    if (!m_foreign.missing.isEmpty())
        QSKIP(qPrintable(m_foreign.missing));
    // The qualifier is needed: inside this class the bare name finds the test method, which takes
    // no argument.
    WorkbookChecks::rewritingSheetOneKeepsTheRest(file);
}

void tst_WorkbookInterop::libreOfficeConvertsOurFiles()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("LibreOffice is not installed (scripts/debian-packages.txt lists libreoffice-calc-nogui)");
    if (!m_foreign.missing.isEmpty())
        QSKIP(qPrintable(m_foreign.missing));
    QTemporaryDir dir;
    // The first three are written below, the last two are copies of foreign files, which
    // names.mid(3) picks out. The base names must differ, because the converter replaces the
    // extension: ours.xls and ours.xlsx would both become ours.csv.
    const QStringList names{QStringLiteral("ours-xls.xls"), QStringLiteral("ours-xlsx.xlsx"), QStringLiteral("template.xls"),
                            QStringLiteral("libreoffice.xls"), QStringLiteral("openpyxl.xlsx")};
    // files of other programs with their first sheet rewritten
    QVERIFY(QFile::copy(m_foreign.libreOfficeXls, dir.filePath(names[3])));
    QVERIFY(QFile::copy(m_foreign.openpyxlXlsx, dir.filePath(names[4])));
    for (const QString &n : names.mid(3)) {
        // QFile::copy carries over the permissions of the source, so a read-only original would
        // give a copy that cannot be rewritten.
        QFile::setPermissions(dir.filePath(n), QFile::ReadOwner | QFile::WriteOwner);
        rewriteFirstSheet(dir.filePath(n));
    }
    {
        ExcelApplication excel;
        Workbook &book = excel.WorkBooks().Add();
        WorkbookSamples::fillImportSample(book);
        book.SaveAs(dir.filePath(names[0]), int(XlFileFormat::xlExcel8));
        book.SaveAs(dir.filePath(names[1]), int(XlFileFormat::xlOpenXMLWorkbook));
        Workbook &t = excel.WorkBooks().Add();
        t.WorkSheets(1).Columns(2).SetNumberFormatLocal(QStringLiteral("@"));
        t.WorkSheets(1).Cells(1, 1).SetValue(QStringLiteral("市场"));
        t.WorkSheets(1).Cells(1, 2).SetValue(QStringLiteral("证券代码"));
        // A2 stays empty and C2 is filled, so the sheet is three columns wide: the CSV has a
        // trailing comma in row 1 and a leading one in row 2.
        t.WorkSheets(1).Cells(2, 2).SetValue(QStringLiteral("000002"));
        t.WorkSheets(1).Cells(2, 3).SetValue(2.5);
        t.SaveAs(dir.filePath(names[2]), int(XlFileFormat::xlExcel8));
    }
    // one conversion run for all files; a profile of its own so a running office does not interfere
    QProcess p;
    p.setWorkingDirectory(dir.path());
    QStringList args{QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                     QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                     QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"),
                     dir.filePath(QStringLiteral("csv"))};
    for (const QString &n : names)
        args << dir.filePath(n);
    p.start(soffice, args);
    // Three minutes cover the whole run over five files. The wait also fails when the program
    // could not be started.
    QVERIFY(p.waitForFinished(180000));
    QCOMPARE(p.exitCode(), 0);
    // Both rewritten files must end as just these two rows, so any old cell that outlived the
    // rewrite would show up.
    const QByteArray rewritten = "市场,证券代码\n深圳,000001\n";
    QCOMPARE(readAll(dir.filePath(QStringLiteral("csv/ours-xls.csv"))), WorkbookSamples::importSampleCsv());
    QCOMPARE(readAll(dir.filePath(QStringLiteral("csv/ours-xlsx.csv"))), WorkbookSamples::importSampleCsv());
    QCOMPARE(readAll(dir.filePath(QStringLiteral("csv/template.csv"))), QByteArray("市场,证券代码,\n,000002,2.5\n"));
    QCOMPARE(readAll(dir.filePath(QStringLiteral("csv/libreoffice.csv"))), rewritten);
    QCOMPARE(readAll(dir.filePath(QStringLiteral("csv/openpyxl.csv"))), rewritten);
}

QTEST_GUILESS_MAIN(tst_WorkbookInterop)
#include "tst_workbookinterop.moc"
