/*
 * Runs the page's Excel export against a fake stock pool and a scripted prompter, then reads the
 * written workbook back from disk. A test fills the pool, loads the page and answers the file
 * dialog through the fixture; what Read returns is compared with SheetOf, which builds the
 * expected rows from the same stocks. The pool must be filled before load(), because the export
 * writes what the page has loaded. Other checks cover what surrounds the writing: the dialog
 * request, the wait texts, the selection, the reload and the file's permissions.
 */
#include "constituents/TFramXELBO_PLUS_List.h"

#include "host/TqvFileDialog.h"
#include "tests/constituents/PageFixture.h"
#include "tests/constituents/WorkbookTestSupport.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using WorkbookTestSupport::Rows;

namespace {

// The column order has to match the order in which SheetOf appends a stock's fields.
const QStringList Titles = {QStringLiteral("市场"), QStringLiteral("证券代码"), QStringLiteral("证券名称")};
const QString StartText = QStringLiteral("指数成份股导出开始，请稍候...");
const QString EndText = QStringLiteral("指数成份股导出结束");

// The market names of the workbook, independent of the code under test.
QString NameOf(int sclb)
{
    switch (sclb) {
    case 1: return QStringLiteral("上海");
    case 2: return QStringLiteral("深圳");
    case 44: return QStringLiteral("沪港通");
    case 30: return QStringLiteral("深港通");
    default: return QString();
    }
}

// The sheet the export should write for these constituents, in this order.
Rows SheetOf(const QVector<FakeStockPool::Stock> &stocks)
{
    // The titles take row 0, so stock i of the list lands in rows[i + 1] and n stocks give n + 1
    // rows.
    Rows rows{Titles};
    for (const FakeStockPool::Stock &s : stocks)
        rows.append({NameOf(s.sclb), s.zqdm, s.zqjc});
    return rows;
}

// A page whose pool holds every one of n securities, loaded.
struct ExportFixture : Fixture {
    // Removes the folder and the workbooks in it when the fixture is destroyed, so no test finds
    // another's files.
    QTemporaryDir dir;

    // With n = 0 the pool starts empty; such a test sets Stocks and Pool itself and calls load()
    // again.
    explicit ExportFixture(int n = 10, const QString &zqdm = QString()) : Fixture(n, 1, zqdm)
    {
        for (const FakeStockPool::Stock &s : pool.Stocks)
            pool.Pool.append(s.zqnm);
        load();
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    // Runs the export with the dialog answered by fileName.
    void exportTo(const QString &fileName)
    {
        // Replaces the whole list of answers, so the dialog opened by this run gets exactly this
        // name.
        prompter.FileNames = {fileName};
        page->actExcelExecute();
    }

    // The constructor's load() has already called the pool, so tests compare this count with one
    // taken just before the export instead of with a fixed number.
    int poolLoads() const { return pool.CallsOf(QStringLiteral("qvXELBO_PLUS_StockPool_GetStockPool")).size(); }
};

}  // namespace

// QtTest pairs a slot with the _data slot of the same name and runs it once per row. Each run
// builds its own ExportFixture, so rows share no pool, page or folder.
class tst_TFramXELBO_PLUS_List_Export : public QObject {
    Q_OBJECT
private slots:
    void proposesTheNameAndCancelStartsNothing_data();
    void proposesTheNameAndCancelStartsNothing();
    void writesEveryConstituentAsText_data();
    void writesEveryConstituentAsText();
    void marketNames_data();
    void marketNames();
    void writesWhatTheCodeFilterShows();
    void existingWorkbookKeepsItsOtherSheets_data();
    void existingWorkbookKeepsItsOtherSheets();
    void reloadsAfterEveryRun_data();
    void reloadsAfterEveryRun();
};

void tst_TFramXELBO_PLUS_List_Export::proposesTheNameAndCancelStartsNothing_data()
{
    QTest::addColumn<QString>("fundName");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("month's end") << "测试基金" << QDate(2024, 3, 31) << "指数成份股_测试基金_20240331";
    QTest::newRow("one-digit month and day") << "A&B" << QDate(2025, 1, 5) << "指数成份股_A&B_20250105";
    // Slashes, the colon and the asterisk each become an underscore, while dots stay. The name
    // ends in two underscores before the date: one replaces the asterisk, the other is the
    // separator.
    QTest::newRow("no folder in the name") << "../沪深/300:A*" << QDate(2024, 12, 16) << "指数成份股_.._沪深_300_A__20241216";
}

void tst_TFramXELBO_PLUS_List_Export::proposesTheNameAndCancelStartsNothing()
{
    QFETCH(QString, fundName);
    QFETCH(QDate, date);
    QFETCH(QString, proposed);
    ExportFixture f;
    // The fund name goes into an XML attribute, so a bare & as in A&B would make the parameters
    // malformed. The load() below makes the page take these parameters in place of the
    // constructor's.
    f.query.Xml = QStringLiteral(R"(<param FundID="7" FundName="%1" sclb="0" zqdm="" Grant="1" dTZRQ="%2"/>)")
                      .arg(fundName.toHtmlEscaped())
                      .arg(QDateToDateTime(date));
    f.load();
    // Selects one constituent, so that a reload after the cancel would show up as a lost
    // selection.
    GridGestures::Click(f.right(), 1, 1);
    QCOMPARE(f.page->XelbKeys().size(), 1);
    const int loads = f.poolLoads();

    f.page->actExcelExecute();  // the prompter cancels

    QCOMPARE(f.prompter.FileRequests.size(), 1);
    const IPrompter::FileRequest &request = f.prompter.FileRequests.first();
    QCOMPARE(request.fileName, proposed);
    // Asks as for opening, with no overwrite question: an existing workbook may be picked, and its
    // other sheets survive the export.
    QVERIFY(!request.save);
    QVERIFY(!request.overwritePrompt);
    QCOMPARE(request.defaultExt, QStringLiteral("xls"));
    QCOMPARE(request.filter, QStringLiteral("Excel文档(*.xls)|*.xls|Excel文档(*.xlsx)|*.xlsx"));
    QVERIFY(f.prompter.WaitTexts.isEmpty());
    QCOMPARE(f.poolLoads(), loads);
    QCOMPARE(f.page->XelbKeys().size(), 1);
    QVERIFY(f.dir.isValid() && QDir(f.dir.path()).isEmpty());
}

void tst_TFramXELBO_PLUS_List_Export::writesEveryConstituentAsText_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow(".xls") << "pool.xls";
    QTest::newRow(".xlsx") << "pool.xlsx";
    QTest::newRow("no extension: the dialog's default") << "pool";
}

void tst_TFramXELBO_PLUS_List_Export::writesEveryConstituentAsText()
{
    QFETCH(QString, name);
    ExportFixture f(300);
    f.exportTo(f.path(name));

    // A name without a dot must come back with the default extension, so pool is expected as
    // pool.xls, both in the dialog's FileName and on disk.
    const QString file = name.contains(QLatin1Char('.')) ? f.path(name) : f.path(name + QStringLiteral(".xls"));
    QCOMPARE(Part<TqvFileDialog>(f.page, "ExpXlsDlg")->FileName, file);
    const Rows rows = WorkbookTestSupport::Read(file);
    QCOMPARE(rows.size(), 301);
    QCOMPARE(rows, SheetOf(f.pool.Stocks));
    // Codes stay text: the even securities' codes begin with zeros.
    QCOMPARE(rows[2][1], QStringLiteral("000002"));
    ExcelApplication excel;
    // Cells counts from 1 and includes the title row, so Cells(3, 2) is the same cell as
    // rows[2][1] above.
    Worksheet &sheet = excel.WorkBooks().Open(file).WorkSheets(1);
    QCOMPARE(sheet.Cells(3, 2).Value(), QVariant(QStringLiteral("000002")));
    // Lies far outside the 301 rows by 3 columns written, so the text format must reach beyond the
    // data.
    QCOMPARE(sheet.Cells(1000, 5).NumberFormat(), QStringLiteral("@"));
    QCOMPARE(f.prompter.WaitTexts, (QStringList{StartText, EndText}));
    QVERIFY(!f.prompter.WaitUp);
    QVERIFY(f.prompter.Messages.isEmpty());
}

void tst_TFramXELBO_PLUS_List_Export::marketNames_data()
{
    QTest::addColumn<int>("sclb");
    QTest::addColumn<QString>("written");
    QTest::newRow("1") << 1 << "上海";
    QTest::newRow("2") << 2 << "深圳";
    QTest::newRow("44") << 44 << "沪港通";
    QTest::newRow("30") << 30 << "深港通";
    // Not the market of the row before it.
    QTest::newRow("outside the table") << 99 << "";
}

void tst_TFramXELBO_PLUS_List_Export::marketNames()
{
    QFETCH(int, sclb);
    QFETCH(QString, written);
    ExportFixture f(0);
    // The first stock always has market 1, so a name carried over to the second row would read 上海
    // and fail the comparison.
    f.pool.Stocks = {{1, QStringLiteral("600000"), QStringLiteral("浦发银行"), 1},
                     {2, QStringLiteral("00700"), QStringLiteral("腾讯控股"), sclb}};
    f.pool.Pool = {1, 2};
    f.load();
    f.exportTo(f.path(QStringLiteral("m.xls")));
    const Rows rows = WorkbookTestSupport::Read(f.path(QStringLiteral("m.xls")));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[1][0], QStringLiteral("上海"));
    QCOMPARE(rows[2], (QStringList{written, QStringLiteral("00700"), QStringLiteral("腾讯控股")}));
}

void tst_TFramXELBO_PLUS_List_Export::writesWhatTheCodeFilterShows()
{
    ExportFixture f(0, QStringLiteral("60"));
    f.pool.Stocks = FakeStockPool::MakeStocks(12);
    // Its code does not start with 60, so only the mark can bring it through the filter.
    f.pool.Stocks[3].xz = 1;  // 000004, kept by its mark
    for (const FakeStockPool::Stock &s : f.pool.Stocks)
        f.pool.Pool.append(s.zqnm);
    f.load();
    f.exportTo(f.path(QStringLiteral("f.xlsx")));

    QVector<FakeStockPool::Stock> shown;
    for (const FakeStockPool::Stock &s : f.pool.Stocks)
        if (s.zqdm.startsWith(QLatin1String("60")) || s.xz == 1)
            shown.append(s);
    // Six of the twelve codes start with 60, and the marked 000004 makes seven; this guards
    // against a filter that matches nothing or everything.
    QCOMPARE(shown.size(), 7);
    QCOMPARE(WorkbookTestSupport::Read(f.path(QStringLiteral("f.xlsx"))), SheetOf(shown));
}

void tst_TFramXELBO_PLUS_List_Export::existingWorkbookKeepsItsOtherSheets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow(".xls") << "old.xls" << false;
    QTest::newRow(".xlsx") << "old.xlsx" << false;
    QTest::newRow("read-only .xls") << "old.xls" << true;
}

void tst_TFramXELBO_PLUS_List_Export::existingWorkbookKeepsItsOtherSheets()
{
    QFETCH(QString, name);
    QFETCH(bool, readOnly);
    ExportFixture f(5);
    const QString file = f.path(name);
    {
        ExcelApplication excel;
        Workbook &book = excel.WorkBooks().Add();
        // More rows and columns than the export writes: all of them go.
        for (int r = 1; r <= 40; ++r)
            for (int c = 1; c <= 5; ++c)
                book.WorkSheets(1).Cells(r, c).SetValue(QStringLiteral("old %1/%2").arg(r).arg(c));
        book.WorkSheets(2).Cells(1, 1).SetValue(QStringLiteral("kept"));
        book.WorkSheets(2).Cells(7, 3).SetValue(42.5);
        book.SaveAs(file);
    }
    // Taken before the export, so the second sheet is compared with its own earlier content as
    // read from disk.
    const Rows second = WorkbookTestSupport::Read(file, 2);
    const QFile::Permissions before = QFile::permissions(file);
    const QFile::Permissions denied = QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup
                                      | QFileDevice::WriteOther;
    // Clears every write bit, so the export has to restore the owner's before it can save.
    if (readOnly)
        QVERIFY(QFile::setPermissions(file, before & ~denied));

    f.exportTo(file);

    QCOMPARE(WorkbookTestSupport::Read(file), SheetOf(f.pool.Stocks));
    QCOMPARE(WorkbookTestSupport::Read(file, 2), second);
    ExcelApplication excel;
    QCOMPARE(excel.WorkBooks().Open(file).SheetCount(), 3);
    // The owner may write again; nobody else gained anything.
    QCOMPARE(QFile::permissions(file) & ~(QFileDevice::WriteUser),
             ((readOnly ? before & ~denied : before) | QFileDevice::WriteOwner) & ~(QFileDevice::WriteUser));
}

void tst_TFramXELBO_PLUS_List_Export::reloadsAfterEveryRun_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");  // of a file there before; empty for none
    QTest::addColumn<bool>("fails");
    // unused
    QTest::newRow("written") << "ok.xls" << QByteArray() << false;
    QTest::newRow("folder missing") << "missing/ok.xls" << QByteArray() << true;
    QTest::newRow("not a workbook") << "notes.xls" << QByteArray("plain text, not a workbook") << true;
}

void tst_TFramXELBO_PLUS_List_Export::reloadsAfterEveryRun()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, fails);
    ExportFixture f(6);
    const QString file = f.path(name);
    if (!content.isEmpty()) {
        QFile out(file);
        // The file closes at the end of this block, so the text is on disk before the export opens
        // it.
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(content) == content.size());
    }
    GridGestures::Click(f.right(), 1, 2);
    GridGestures::Click(f.left(), 1, 1);
    QCOMPARE(f.page->XelbKeys().size(), 1);
    const int loads = f.poolLoads();

    // The error has to leave actExcelExecute and reach the caller, yet the checks below hold for
    // failed runs too: one more pool load, no selection, controls enabled and the wait window
    // down.
    if (fails)
        QVERIFY_THROWS_EXCEPTION(EWorkbookError, f.exportTo(file));
    else
        f.exportTo(file);

    QCOMPARE(f.poolLoads(), loads + 1);
    QVERIFY(f.page->XelbKeys().isEmpty());
    QVERIFY(!f.page->Constituents()->ControlsDisabled());
    QVERIFY(!f.prompter.WaitUp);
    // A failed run never shows the end text, so the start text stays the last one.
    QCOMPARE(f.prompter.WaitTexts.last(), fails ? StartText : EndText);
    if (!content.isEmpty()) {
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        // A file that cannot be read as a workbook must be left byte for byte as it was.
        QCOMPARE(in.readAll(), content);
    }
    // True for the written file and for the untouched notes.xls, false for the missing folder,
    // which the export must not create.
    QCOMPARE(QFile::exists(file), !fails || !content.isEmpty());
}

QTEST_MAIN(tst_TFramXELBO_PLUS_List_Export)
#include "tst_tframxelbo_plus_list_export.moc"
