// The workbook facade driven the way the export, the import and the template
// writer drive it, and the displayed text of values through number formats.

#include "WorkbookChecks.h"
#include "WorkbookSamples.h"

#include "platform/workbook/ExcelApplication.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds workbooks through the facade, saves them as format 56 (.xls) or 51 (.xlsx) and mostly
// reads them back through a second ExcelApplication, so that the text compared comes from the file
// and not from cells still in memory. Two checks on a file's first bytes tell the kinds apart by
// content, whatever the name says. initTestCase writes the foreign files once, before the data
// functions take their paths from m_foreign; the tests that need them skip when they could not be
// made. The export, import and template steps themselves are shared helpers from WorkbookChecks.
QByteArray head(const QString &path, int n)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

// Only the leading signature counts. A file that cannot be opened gives an empty array from head()
// and so is neither kind.
bool isBiff8(const QString &path) { return head(path, 8) == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8); }
bool isZip(const QString &path) { return head(path, 4) == QByteArray("PK\x03\x04", 4); }

}  // namespace

using namespace WorkbookChecks;

class tst_ExcelApplication : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void newWorkbook();
    void errors();
    void displayedText_data();
    void displayedText();
    void exportLayout_data();
    void exportLayout();
    void exportIntoExistingWorkbookKeepsOtherSheets_data();
    void exportIntoExistingWorkbookKeepsOtherSheets();
    void templateIsBiff8WithTwoTextColumns();
    void importReadsUsedRangeAsDisplayed_data();
    void importReadsUsedRangeAsDisplayed();
    void savedFlag();
    void deletingSheetsOfAnOpenedFile_data();
    void deletingSheetsOfAnOpenedFile();

private:
    // Keeps the foreign files for the whole run, since several tests open them; the folder is
    // removed with the test object.
    QTemporaryDir m_dir;
    WorkbookSamples::Foreign m_foreign;
};

// A failure to make the foreign files is not checked here, so that only the tests needing them are
// skipped and the rest still run.
void tst_ExcelApplication::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_foreign = WorkbookSamples::writeForeign(m_dir.filePath(QStringLiteral("foreign")));
}

void tst_ExcelApplication::newWorkbook()
{
    ExcelApplication excel;
    QCOMPARE(excel.Version(), QStringLiteral("16.0"));
    Workbook &book = excel.WorkBooks().Add();
    QCOMPARE(excel.WorkBooks().Count(), 1);
    // Addresses are compared, so a copy with equal contents would not pass. Workbooks, like
    // sheets, are numbered from 1.
    QCOMPARE(&excel.ActiveWorkBook(), &book);
    QCOMPARE(&excel.WorkBooks()[1], &book);
    QCOMPARE(book.SheetCount(), 3);
    QCOMPARE(book.WorkSheets(1).Name(), QStringLiteral("Sheet1"));
    QCOMPARE(book.WorkSheets(3).Name(), QStringLiteral("Sheet3"));
    // Sheet names are looked up without regard to case.
    QCOMPARE(&book.WorkSheets(QStringLiteral("sheet2")), &book.WorkSheets(2));
    QCOMPARE(book.WorkSheets(1).UsedRange().Rows().Count(), 0);
    // a second workbook becomes the active one; Cells goes to its active sheet
    Workbook &second = excel.WorkBooks().Add();
    excel.Cells(2, 3).SetValue(5);
    QCOMPARE(second.WorkSheets(1).Cells(2, 3).Text(), QStringLiteral("5"));
    QCOMPARE(book.WorkSheets(1).Cells(2, 3).Text(), QString());
    // Activating a sheet of the first workbook also makes that workbook the active one, so the
    // next excel.Cells call leaves the second workbook alone.
    book.WorkSheets(2).Activate();
    excel.Cells(1, 1).SetValue(QStringLiteral("x"));
    QCOMPARE(book.WorkSheets(2).Cells(1, 1).Text(), QStringLiteral("x"));
    // Quitting empties the collection, so book and second are not used after it.
    excel.Quit();
    QCOMPARE(excel.WorkBooks().Count(), 0);
}

void tst_ExcelApplication::errors()
{
    ExcelApplication excel;
    // With no workbook open there is nothing to return a reference to, so the call must throw.
    QVERIFY_THROWS_EXCEPTION(EWorkbookError, excel.ActiveWorkBook());
    Workbook &book = excel.WorkBooks().Add();
    // A new book has sheets 1 to 3, so 4 and 0 are the nearest numbers outside on either side.
    QVERIFY_THROWS_EXCEPTION(EWorkbookError, book.WorkSheets(4));
    QVERIFY_THROWS_EXCEPTION(EWorkbookError, book.WorkSheets(0));
    QVERIFY_THROWS_EXCEPTION(EWorkbookError, book.WorkSheets(QStringLiteral("Sheet9")));
    QVERIFY_THROWS_EXCEPTION(EWorkbookError, book.WorkSheets(1).Cells(0, 1));
    QVERIFY_THROWS_EXCEPTION(EWorkbookError, excel.WorkBooks().Item(2));
    QTemporaryDir dir;
    // a cell holds at most 32767 characters; the longest text survives a save
    QVERIFY_THROWS_EXCEPTION(EWorkbookError, book.WorkSheets(1).Cells(1, 1).SetValue(QString(32768, QChar(0x957F))));
    const QString longest(32767, QChar(0x957F));
    book.WorkSheets(1).Cells(1, 1).SetValue(longest);
    for (const QString &name : {QStringLiteral("long.xls"), QStringLiteral("long.xlsx")}) {
        // The last letter picks the format: "long.xlsx" ends in x and gets 51, "long.xls" gets 56.
        book.SaveAs(dir.filePath(name), name.endsWith(QLatin1String("x")) ? 51 : 56);
        ExcelApplication reader;
        QCOMPARE(reader.WorkBooks().Open(dir.filePath(name)).WorkSheets(1).Cells(1, 1).Text(), longest);
    }
    book.WorkSheets(1).Cells(1, 1).SetValue(QVariant());
    // This one fails for its format although the folder exists; the next fails for its folder with
    // the format left to the default.
    QVERIFY_THROWS_EXCEPTION(EWorkbookError, book.SaveAs(dir.filePath(QStringLiteral("a.csv")), 6));
    QVERIFY_THROWS_EXCEPTION(EWorkbookError, book.SaveAs(dir.filePath(QStringLiteral("no/such/folder/a.xls"))));
    // the last sheet stays: deleting it is refused, as the template writer expects of a one-sheet book
    book.WorkSheets(QStringLiteral("Sheet2")).Delete();
    book.WorkSheets(QStringLiteral("Sheet3")).Delete();
    QVERIFY_THROWS_EXCEPTION(EWorkbookError, book.WorkSheets(1).Delete());
    QCOMPARE(book.SheetCount(), 1);
    // Caught by hand because the message matters too: it must name the file that could not be
    // opened.
    try {
        excel.WorkBooks().Open(dir.filePath(QStringLiteral("missing.xls")));
        QFAIL("opened a file that does not exist");
    } catch (const std::runtime_error &e) {
        QVERIFY(QString::fromUtf8(e.what()).contains(QStringLiteral("missing.xls")));
    }
}

// The value's type matters: a QString goes in as if typed and is interpreted under the cell's
// format, while a number or boolean goes in as it is. Expected texts are what the cell displays,
// not what it stores.
void tst_ExcelApplication::displayedText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    auto row = [](const char *name, const QVariant &v, const QString &f, const QString &t) { QTest::newRow(name) << v << f << t; };
    row("general integer", 1234567, QStringLiteral("General"), QStringLiteral("1234567"));
    row("general 11 digits", 12345678901.0, QStringLiteral("General"), QStringLiteral("12345678901"));
    // General shows whole numbers of up to 11 digits in full; the twelfth digit switches to an
    // exponent with six significant digits.
    row("general 12 digits", 123456789012.0, QStringLiteral("General"), QStringLiteral("1.23457E+11"));
    // Eleven characters including the point leave 123456.7890, and the trailing zero is dropped. A
    // minus sign is not counted in that width, as the negative row below shows.
    row("general rounded to width", 123456.789012345, QStringLiteral("General"), QStringLiteral("123456.789"));
    // The sum is 0.30000000000000004 as a double; rounding to 15 digits hides the tail.
    row("general 15 digits", 0.1 + 0.2, QStringLiteral("General"), QStringLiteral("0.3"));
    row("general small", 0.0001, QStringLiteral("General"), QStringLiteral("0.0001"));
    row("general smaller", 0.00001, QStringLiteral("General"), QStringLiteral("1E-05"));
    row("general small digits", -0.000012345, QStringLiteral("General"), QStringLiteral("-1.2345E-05"));
    row("general negative", -12345.67891, QStringLiteral("General"), QStringLiteral("-12345.67891"));
    // Under General the typed digits become the number 1 and lose their zeros; the text format in
    // the next row keeps the string.
    row("typed 000001 general", QStringLiteral("000001"), QStringLiteral("General"), QStringLiteral("1"));
    row("typed 000001 text", QStringLiteral("000001"), QStringLiteral("@"), QStringLiteral("000001"));
    row("typed code text general", QStringLiteral("60000A"), QStringLiteral("General"), QStringLiteral("60000A"));
    row("number in text format", 12.5, QStringLiteral("@"), QStringLiteral("12.5"));
    row("percent", 0.125, QStringLiteral("0.0%"), QStringLiteral("12.5%"));
    row("thousands", 1234.5, QStringLiteral("#,##0.00"), QStringLiteral("1,234.50"));
    // The trailing comma divides by 1000: 1234567 becomes 1234.567, which rounds to 1,235.
    row("scaled thousands", 1234567, QStringLiteral("#,##0,"), QStringLiteral("1,235"));
    // A second section gets the value without its sign, so the brackets are all that marks it as
    // negative.
    row("negative section", -5, QStringLiteral("0;(0)"), QStringLiteral("(5)"));
    row("zero section", 0, QStringLiteral("0;-0;\"zero\""), QStringLiteral("zero"));
    row("text section", QStringLiteral("abc"), QStringLiteral("0;-0;0;\"<\"@\">\""), QStringLiteral("<abc>"));
    row("condition", 150, QStringLiteral("[>100]\"big\";\"small\""), QStringLiteral("big"));
    // "_(" and "_)" leave a gap as wide as the bracket, given here as one blank each; the fill
    // after "*" adds nothing to the text.
    row("accounting", 1000, QStringLiteral("_(\"$\"* #,##0_)"), QStringLiteral(" $1,000 "));
    row("exponent", 1234.5, QStringLiteral("0.0E+00"), QStringLiteral("1.2E+03"));
    // Three integer places keep the exponent a multiple of 3, so the result is 12.3E+3 and not
    // 1.2E+4.
    row("engineering", 12345.6789, QStringLiteral("##0.0E+0"), QStringLiteral("12.3E+3"));
    row("fraction", 12.3, QStringLiteral("# ?/?"), QStringLiteral("12 1/3"));
    // A denominator written as a number is kept as given: 0.2 stays 2/10 and is not reduced to
    // 1/5.
    row("fraction fixed", 1.2, QStringLiteral("# ?/10"), QStringLiteral("1 2/10"));
    row("date", 45382, QStringLiteral("yyyy-mm-dd"), QStringLiteral("2024-03-31"));
    row("date names", 45382, QStringLiteral("dddd d mmmm yy"), QStringLiteral("Sunday 31 March 24"));
    // The 1900 date system counts a 29 February 1900 that never existed, as serial 60; 1 March is
    // therefore 61, and later dates depend on that extra day.
    row("1900 leap day", 60, QStringLiteral("yyyy-mm-dd"), QStringLiteral("1900-02-29"));
    row("after leap day", 61, QStringLiteral("yyyy-mm-dd"), QStringLiteral("1900-03-01"));
    row("day zero", 0, QStringLiteral("m/d/yyyy"), QStringLiteral("1/0/1900"));
    row("time pm", 0.75, QStringLiteral("h:mm AM/PM"), QStringLiteral("6:00 PM"));
    // mm means minutes after an hour code. A day has 1440 minutes, so 7.0 / 1440 past noon is
    // 12:07.
    row("minutes not months", 0.5 + 7.0 / 1440, QStringLiteral("hh:mm"), QStringLiteral("12:07"));
    // The brackets let hours run past a day: 1.5 days are 36 hours, where a plain h would show 12.
    row("elapsed hours", 1.5, QStringLiteral("[h]:mm"), QStringLiteral("36:00"));
    // The value is 86399.9999 seconds, which rounds to 86400, a full day, and so wraps to
    // midnight.
    row("rounded second", 0.999999999, QStringLiteral("hh:mm:ss"), QStringLiteral("00:00:00"));
    // A date or time that cannot be shown comes out as eleven # signs, whatever the format's own
    // length.
    row("negative date", -1, QStringLiteral("yyyy-mm-dd"), QString(11, QLatin1Char('#')));
    row("negative time of day", -0.25, QStringLiteral("hh:mm"), QString(11, QLatin1Char('#')));
    // no time below zero in the 1900 system; the 1904 system: durationsKeepTheirSign
    row("negative elapsed hours", -1.2, QStringLiteral("[HH]"), QString(11, QLatin1Char('#')));
    // sections chosen by the value's sign or kind
    row("one section, negative", -2, QStringLiteral("0.00"), QStringLiteral("-2.00"));
    row("two sections, zero takes the first", 0, QStringLiteral("0.0;(0.0)"), QStringLiteral("0.0"));
    row("three sections, text last: zero takes the first", 0, QStringLiteral("0;(0);\"<\"@"), QStringLiteral("0"));
    // A section holding @ is for text only, so one numeric section remains and negatives use it
    // with their minus sign.
    row("text section second: negatives keep the first", -2, QStringLiteral("0.00;@"), QStringLiteral("-2.00"));
    row("text through a second text section", QStringLiteral("abc"), QStringLiteral("0.00;@"), QStringLiteral("abc"));
    row("text without a text section", QStringLiteral("abc"), QStringLiteral("0;-0;0"), QStringLiteral("abc"));
    // A text section without @ shows just its literals, so the text itself does not appear.
    row("text through literals only", QStringLiteral("abc"), QStringLiteral("0;-0;0;\"x\""), QStringLiteral("x"));
    // With no section for numbers, the number is shown as under General, without the brackets
    // meant for text.
    row("number through a lone text section", -12.5, QStringLiteral("\"<\"@\">\""), QStringLiteral("-12.5"));
    // sections chosen by condition
    row("condition not met, plain second section", -5, QStringLiteral("[>100]\"big\";0"), QStringLiteral("-5"));
    // 5 is neither above 100 nor below -100, and no unconditional section follows to catch it.
    row("no section's condition met", 5, QStringLiteral("[>100]0;[<-100]0"), QString(11, QLatin1Char('#')));
    row("second condition met", 50, QStringLiteral("[>100]\"big\";[>10]\"mid\";\"small\""), QStringLiteral("mid"));
    row("neither condition: third section", 0, QStringLiteral("[>100]\"big\";[<0]\"neg\";\"other\""), QStringLiteral("other"));
    // Colours never reach the text. 30 passes >25 and takes the second section, 7.5 meets neither
    // condition and takes the third, and text takes the fourth, whose escaped blank gives "foo ".
    const QString colours = QStringLiteral("[Red][<-25]General;[Blue][>25]General;[Green]General;[Yellow]General\\ ");
    row("General text section", QStringLiteral("foo"), colours, QStringLiteral("foo "));
    row("General conditional, second", 30, colours, QStringLiteral("30"));
    row("General conditional, third", 7.5, colours, QStringLiteral("7.5"));
    row("boolean", true, QStringLiteral("General"), QStringLiteral("TRUE"));
    row("typed boolean", QStringLiteral("false"), QStringLiteral("General"), QStringLiteral("FALSE"));
}

void tst_ExcelApplication::displayedText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, text);
    QTemporaryDir dir;
    ExcelApplication excel;
    Workbook &book = excel.WorkBooks().Add();
    Range cell = book.WorkSheets(1).Cells(3, 2);
    // The format must be set before the value: a typed "000001" is read under the format in force,
    // and setting "@" afterwards would find the number 1.
    cell.SetNumberFormat(format);
    cell.SetValue(value);
    QCOMPARE(cell.NumberFormat(), format);
    QCOMPARE(cell.Text(), text);
    // the same text after a round trip through either kind of file
    for (const char *name : {"t.xlsx", "t.xls"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        book.SaveAs(path, QString::fromLatin1(name).endsWith(QLatin1String(".xls")) ? 56 : 51);
        ExcelApplication again;
        QCOMPARE(again.WorkBooks().Open(path).WorkSheets(1).Cells(3, 2).Text(), text);
    }
}

void tst_ExcelApplication::exportLayout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("biff8");
    // The names hold Chinese characters, so both writers are also tried on paths outside ASCII.
    QTest::newRow("xls") << QStringLiteral("指数成份股_测试基金_20240331.xls") << true;
    QTest::newRow("xlsx") << QStringLiteral("指数成份股_测试基金_20240331.xlsx") << false;
}

void tst_ExcelApplication::exportLayout()
{
    QFETCH(QString, name);
    QFETCH(bool, biff8);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QList<QStringList> rows;
    // arg() pads to six digits, so i = 0 gives 000001 and i = 299 gives 000300. With the header,
    // that last code stands in row 301.
    for (int i = 0; i < 300; ++i)
        rows << QStringList{QStringLiteral("深圳"), QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0')), QStringLiteral("证券%1").arg(i)};
    exportRows(path, rows);
    QCOMPARE(isBiff8(path), biff8);
    QCOMPARE(isZip(path), !biff8);

    ExcelApplication excel;
    Worksheet &sheet = excel.WorkBooks().Open(path).WorkSheets(1);
    QCOMPARE(sheet.UsedRange().Rows().Count(), 301);
    QCOMPARE(sheet.Cells(1, 3).Text(), QStringLiteral("证券名称"));
    QCOMPARE(sheet.Cells(2, 2).Text(), QStringLiteral("000001"));
    // The stored value is checked besides the displayed text: the zeros must be in the string
    // itself and not come from a number format.
    QCOMPARE(sheet.Cells(2, 2).Value(), QVariant(QStringLiteral("000001")));
    QCOMPARE(sheet.Cells(301, 2).Text(), QStringLiteral("000300"));
    QCOMPARE(sheet.Cells(301, 3).Text(), QStringLiteral("证券299"));
    // the whole sheet keeps the text format: a code typed later keeps its zeros
    QCOMPARE(sheet.Cells(400, 9).NumberFormat(), QStringLiteral("@"));
    sheet.Cells(400, 9).SetValue(QStringLiteral("000002"));
    QCOMPARE(sheet.Cells(400, 9).Text(), QStringLiteral("000002"));

    // exporting again over the file replaces the rows
    exportRows(path, {{QStringLiteral("上海"), QStringLiteral("600000"), QStringLiteral("浦发银行")}});
    QCOMPARE(importRows(path), (QStringList{QStringLiteral("市场|证券代码"), QStringLiteral("上海|600000")}));
}

void tst_ExcelApplication::exportIntoExistingWorkbookKeepsOtherSheets_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xls by LibreOffice, strings across CONTINUE") << m_foreign.libreOfficeXls;
    QTest::newRow("xlsx by openpyxl, shared strings") << m_foreign.openpyxlXlsx;
    QTest::newRow("xlsx by LibreOffice") << m_foreign.libreOfficeXlsx;
    QTest::newRow("xlsx by openpyxl with a calculation chain") << m_foreign.withCalcChain;
}

void tst_ExcelApplication::exportIntoExistingWorkbookKeepsOtherSheets()
{
    QFETCH(QString, file);
    // The data rows exist even when the files could not be made, so the skip has to come before
    // the path is used.
    if (!m_foreign.missing.isEmpty())
        QSKIP(qPrintable(m_foreign.missing));
    exportKeepsOtherSheets(file);
}

void tst_ExcelApplication::templateIsBiff8WithTwoTextColumns()
{
    QTemporaryDir dir;
    for (const char *name : {"指数成份股数据导入模板.xls", "模板.xlsx"}) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        writeTemplate(path);
        QVERIFY2(isBiff8(path), name);  // format 56 even under .xlsx
        ExcelApplication excel;
        Workbook &book = excel.WorkBooks().Open(path);
        QCOMPARE(book.SheetCount(), 1);
        Worksheet &sheet = book.WorkSheets(1);
        QCOMPARE(sheet.Name(), QStringLiteral("Sheet1"));
        QCOMPARE(sheet.UsedRange().Rows().Count(), 1);
        QCOMPARE(sheet.Cells(1, 1).Text(), QStringLiteral("市场"));
        QCOMPARE(sheet.Cells(1, 2).Text(), QStringLiteral("证券代码"));
        // An empty third heading shows that the template has two columns only.
        QCOMPARE(sheet.Cells(1, 3).Text(), QString());
        // the user fills in the template: codes keep their zeros in column 2 only
        sheet.Cells(2, 1).SetValue(QStringLiteral("深圳"));
        sheet.Cells(2, 2).SetValue(QStringLiteral("000001"));
        // The same string goes into columns 2 and 3: the text format keeps it in one, and General
        // turns it into the number 1 in the other.
        sheet.Cells(2, 3).SetValue(QStringLiteral("000001"));
        book.SaveAs(path);
        QCOMPARE(importRows(path), (QStringList{QStringLiteral("市场|证券代码"), QStringLiteral("深圳|000001")}));
        // importRows joins only the first two columns, so column 3 has to be read separately from
        // the saved file.
        ExcelApplication again;
        QCOMPARE(again.WorkBooks().Open(path).WorkSheets(1).Cells(2, 3).Text(), QStringLiteral("1"));
    }
}

void tst_ExcelApplication::importReadsUsedRangeAsDisplayed_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("xls") << 56;
    QTest::newRow("xlsx") << 51;
}

void tst_ExcelApplication::importReadsUsedRangeAsDisplayed()
{
    QFETCH(int, format);
    QTemporaryDir dir;
    // The name has no extension, so the format number alone decides what is written and the reader
    // must tell the kind from the content.
    const QString path = dir.filePath(QStringLiteral("import"));
    {
        ExcelApplication excel;
        WorkbookSamples::fillImportSample(excel.WorkBooks().Add());
        excel.ActiveWorkBook().SaveAs(path, format);
    }
    QCOMPARE(importRows(path), WorkbookSamples::importSampleRows());
}

void tst_ExcelApplication::savedFlag()
{
    QTemporaryDir dir;
    ExcelApplication excel;
    Workbook &book = excel.WorkBooks().Add();
    QVERIFY(book.Saved());
    book.WorkSheets(1).Cells(1, 1).SetValue(1);
    QVERIFY(!book.Saved());
    // Saving clears the changed state and also gives the book the name of the file written.
    book.SaveAs(dir.filePath(QStringLiteral("s.xlsx")));
    QVERIFY(book.Saved());
    QCOMPARE(book.Name(), QStringLiteral("s.xlsx"));
    // Cells() without arguments is the whole sheet, and a change of format alone counts as
    // unsaved.
    book.WorkSheets(1).Cells().SetNumberFormat(QStringLiteral("0.00"));
    QVERIFY(!book.Saved());
    // Setting the flag by hand must not discard the pending format: the 1.00 read at the end
    // depends on it being written by the later SaveAs.
    book.SetSaved(true);
    QVERIFY(book.Saved());
    // saving twice in a row edits the file just written
    book.WorkSheets(1).Cells(2, 1).SetValue(2);
    book.SaveAs(dir.filePath(QStringLiteral("s.xlsx")));
    ExcelApplication again;
    Worksheet &ws = again.WorkBooks().Open(dir.filePath(QStringLiteral("s.xlsx"))).WorkSheets(1);
    QCOMPARE(ws.Cells(1, 1).Text(), QStringLiteral("1.00"));
    // This cell was filled after the sheet was formatted, so it shows that the format also covers
    // cells that were empty at the time.
    QCOMPARE(ws.Cells(2, 1).Text(), QStringLiteral("2.00"));
}

void tst_ExcelApplication::deletingSheetsOfAnOpenedFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xls") << m_foreign.libreOfficeXls;
    QTest::newRow("xlsx") << m_foreign.openpyxlXlsx;
}

void tst_ExcelApplication::deletingSheetsOfAnOpenedFile()
{
    QFETCH(QString, file);
    // Without the foreign files the path names nothing usable, so the test is skipped with the
    // reason recorded when making them.
    if (!m_foreign.missing.isEmpty())
        QSKIP(qPrintable(m_foreign.missing));
    deletingSheetsKeepsTheRest(file);
}

// Creates a QCoreApplication and no GUI, so these tests need no display.
QTEST_GUILESS_MAIN(tst_ExcelApplication)
#include "tst_excelapplication.moc"
