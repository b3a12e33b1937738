/*
 * Writes small workbooks to a temporary folder, runs the page's import on them and checks what
 * reached the fake stock pool and what the user was told. A name queued in the prompter stands for
 * the user's choice in the file dialog, so it must be there before the action runs. The rows read
 * are matched by market and code against the security list, the matches go out as one XML
 * parameter, and the page reloads its pool afterwards. Tests take counts and selections before the
 * import and compare them after it, each on a fixture of its own.
 */
#include "constituents/TFramXELBO_PLUS_List.h"

#include "host/TqvFileDialog.h"
#include "tests/constituents/PageFixture.h"
#include "tests/constituents/WorkbookTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using WorkbookTestSupport::Rows;

namespace {

// Title expected on the messages of the import, whether it warns, fails or succeeds in part.
const QString Caption = QStringLiteral("导入指数成份股");
const QString ExportMethod = QStringLiteral("qvXELBO_PLUS_StockPool_Export");
// Left open on purpose: the tests end it with "/>" when no row was found, or with ">", the groups
// and "</Param>".
const QString Header = QStringLiteral("<Param ztbh=\"7\" ywrq=\"2024-03-01\"");
const QStringList Titles = {QStringLiteral("市场"), QStringLiteral("证券代码")};

// The securities of the import's tests: one per market, a code with leading zeros
// and one that is on two markets.
QVector<FakeStockPool::Stock> Securities()
{
    // Fields are the security's id, code, name and market number. 600000 has id 11 on market 1 and
    // id 15 on market 44, so a lookup by code alone could not tell the two apart.
    return {{11, QStringLiteral("600000"), QStringLiteral("浦发银行"), 1},
            {12, QStringLiteral("000001"), QStringLiteral("平安银行"), 2},
            {13, QStringLiteral("00700"), QStringLiteral("腾讯控股"), 44},
            {14, QStringLiteral("00388"), QStringLiteral("香港交易所"), 30},
            {15, QStringLiteral("600000"), QStringLiteral("浦发银行H"), 44}};
}

// The tests compare the sent XML as one string, so the order of the attributes and the quoting
// here are part of what is checked.
QString Group(const QString &market, const QString &zqdm, int zqnm)
{
    // Both texts are put in by one call, which leaves %3 as the only marker for the number.
    return QStringLiteral("<group market=\"%1\" zqdm=\"%2\" zqnm=\"%3\"/>").arg(market, zqdm).arg(zqnm);
}

// Order of members matters: file is built from dir, so dir has to be declared first.
struct ImportFixture : Fixture {
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("in.xls"));

    ImportFixture() : Fixture(0)
    {
        // The securities and the pool are set before load(), so the page comes up with them. The
        // pool starts with id 12 alone, which gives the tests one row to tick.
        pool.Stocks = Securities();
        pool.Pool = {12};
        load();
    }

    // With general set, the cells are not kept as text, and a code such as 000001 comes back as 1.
    void importRows(const Rows &rows, bool general = false)
    {
        WorkbookTestSupport::Write(file, rows, general);
        importFile(file);
    }

    void importFile(const QString &fileName)
    {
        prompter.FileNames = {fileName};
        page->actImportExecute();
    }

    // One entry for each export call, in the order sent, so the size of the list also tells how
    // often the import was sent.
    QStringList exportParams() const
    {
        QStringList sent;
        for (const FakeStockPool::Request &r : pool.CallsOf(ExportMethod))
            sent.append(r.params);
        return sent;
    }

    // Counts from the start of the fixture, its own loading included. Tests therefore note the
    // figure before an import and look for the increase.
    int poolLoads() const { return pool.CallsOf(QStringLiteral("qvXELBO_PLUS_StockPool_GetStockPool")).size(); }
};

}  // namespace

class tst_TFramXELBO_PLUS_List_Import : public QObject {
    Q_OBJECT
private slots:
    void sendsTheRowsFound_data();
    void sendsTheRowsFound();
    void headerCheck_data();
    void headerCheck();
    void notFoundList_data();
    void notFoundList();
    void failures_data();
    void failures();
    void cancelOrNoAccountSetStartsNothing_data();
    void cancelOrNoAccountSetStartsNothing();
    void takesTheSecurityListAsARecordset();
    void neverWritesTheWorkbook();
};

// Expected groups carry the ids from Securities(), in the order of the sheet's rows. An empty text
// means that no group is sent.
void tst_TFramXELBO_PLUS_List_Import::sendsTheRowsFound_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QString>("groups");
    // A sheet without data rows is no error: the import is still sent, with an empty Param
    // element.
    QTest::newRow("header alone") << Rows{Titles} << "";
    QTest::newRow("every market, in sheet order")
        << Rows{Titles, {"深港通", "00388"}, {"上海", "600000"}, {"深圳", "000001"}, {"沪港通", "00700"}}
        << Group("30", "00388", 14) + Group("1", "600000", 11) + Group("2", "000001", 12) + Group("44", "00700", 13);
    QTest::newRow("港股通 is 44 too") << Rows{Titles, {"港股通", "00700"}} << Group("44", "00700", 13);
    // Market and code together pick the security: 沪港通 is 44 and gives id 15, 上海 is 1 and gives id
    // 11.
    QTest::newRow("one code on two markets") << Rows{Titles, {"沪港通", "600000"}, {"上海", "600000"}}
                                             << Group("44", "600000", 15) + Group("1", "600000", 11);
    // Repeated rows are passed on as they stand and not merged.
    QTest::newRow("the same row twice") << Rows{Titles, {"上海", "600000"}, {"上海", "600000"}}
                                        << Group("1", "600000", 11) + Group("1", "600000", 11);
    QTest::newRow("column 3 and beyond unread") << Rows{{"市场", "证券代码", "x", "y"}, {"上海", "600000", "?", "!"}}
                                                << Group("1", "600000", 11);
}

void tst_TFramXELBO_PLUS_List_Import::sendsTheRowsFound()
{
    QFETCH(Rows, rows);
    QFETCH(QString, groups);
    ImportFixture f;
    // Ticks the one constituent, so that the check at the end can show that the import's reload
    // clears the ticks.
    GridGestures::Click(f.right(), 1, 1);
    QCOMPARE(f.page->XelbKeys().size(), 1);
    const int loads = f.poolLoads();
    f.importRows(rows);

    // The security list is fetched once for the whole import, not once for each row.
    const QList<FakeStockPool::Request> lists = f.pool.CallsOf(QStringLiteral("Stock_List"));
    QCOMPARE(lists.size(), 1);
    QCOMPARE(lists.first().params, QStringLiteral(R"(<param ZQLB="1" SCLB=""/>)"));
    QCOMPARE(f.exportParams(),
             QStringList{groups.isEmpty() ? Header + QStringLiteral("/>") : Header + QLatin1Char('>') + groups + QStringLiteral("</Param>")});
    QVERIFY(f.prompter.Messages.isEmpty());
    QCOMPARE(f.prompter.WaitTexts,
             (QStringList{QStringLiteral("指数成份股导入开始，请稍候..."), QStringLiteral("导入成功！")}));
    // The success text is the last one shown, but the wait window must also be gone when the
    // import returns.
    QVERIFY(!f.prompter.WaitUp);
    QCOMPARE(f.poolLoads(), loads + 1);
    QCOMPARE(f.codes(f.page->Constituents()).size(), f.pool.Pool.size());
    QVERIFY(f.page->XelbKeys().isEmpty());
}

void tst_TFramXELBO_PLUS_List_Import::headerCheck_data()
{
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("exact") << Titles << true;
    QTest::newRow("trailing blank") << QStringList{"市场 ", "证券代码"} << false;
    QTest::newRow("leading blank in column 2") << QStringList{"市场", " 证券代码"} << false;
    QTest::newRow("swapped") << QStringList{"证券代码", "市场"} << false;
    QTest::newRow("second column missing") << QStringList{"市场"} << false;
}

// A valid row follows the header under test, so a refusal can only come from the header.
void tst_TFramXELBO_PLUS_List_Import::headerCheck()
{
    QFETCH(QStringList, header);
    QFETCH(bool, accepted);
    ImportFixture f;
    const int loads = f.poolLoads();
    f.importRows({header, {"上海", "600000"}});
    if (accepted) {
        QCOMPARE(f.exportParams().size(), 1);
        return;
    }
    QCOMPARE(f.prompter.Messages.size(), 1);
    QCOMPARE(f.prompter.Messages.first().text, QStringLiteral("第一列不是市场或第二列不是证券代码"));
    QCOMPARE(f.prompter.Messages.first().caption, Caption);
    QCOMPARE(f.prompter.Messages.first().flags, 48);
    // The header is checked before anything is asked of the service: neither the security list nor
    // the export is called. The pool is still reloaded once.
    QVERIFY(f.pool.CallsOf(QStringLiteral("Stock_List")).isEmpty());
    QVERIFY(f.exportParams().isEmpty());
    QCOMPARE(f.poolLoads(), loads + 1);
}

// Each row not found is listed as "[market code]" and a carriage return, while the rows that were
// found are still sent.
void tst_TFramXELBO_PLUS_List_Import::notFoundList_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<bool>("general");  // cells of general format
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("groups");

    // Both cells are empty, so only the blank between them is left in "[ ]". Reading does not stop
    // there: the row below is still sent.
    QTest::newRow("blank row") << Rows{Titles, {}, {"上海", "600000"}} << false << "[ ]\r" << Group("1", "600000", 11);
    Rows fifteen{Titles};
    QString firstTen;
    // The number is padded to five digits behind the 9, so i = 1 gives 900001 and i = 15 gives
    // 900015. Only 900001 to 900010 go into the expected message.
    for (int i = 1; i <= 15; ++i) {
        fifteen.append({QStringLiteral("上海"), QStringLiteral("9%1").arg(i, 5, 10, QLatin1Char('0'))});
        if (i <= 10)
            firstTen += QStringLiteral("[上海 9%1]\r").arg(i, 5, 10, QLatin1Char('0'));
    }
    // A good row after the fifteen shows that the limit of ten cuts the message only, not the
    // reading of the sheet.
    fifteen.append({QStringLiteral("深圳"), QStringLiteral("000001")});
    QTest::newRow("fifteen not found: the first ten") << fifteen << false << firstTen << Group("2", "000001", 12);
    // Quotes have to be matched as plain characters. Neither code finds a security, and neither
    // disturbs the lookup of the row after them.
    QTest::newRow("quote in a code") << Rows{Titles, {"上海", "60'0000"}, {"上海", "' or ''='"}, {"上海", "600000"}}
                                     << false << "[上海 60'0000]\r[上海 ' or ''=']\r" << Group("1", "600000", 11);
    // Market names must match exactly. "上海 " with its trailing blank is unknown, and the message
    // shows two blanks, the cell's own and the separator.
    QTest::newRow("market outside the table") << Rows{Titles, {"SH", "600000"}, {"上海 ", "600000"}, {"", "600000"}}
                                              << false << "[SH 600000]\r[上海  600000]\r[ 600000]\r" << "";
    QTest::newRow("wrong market for the code") << Rows{Titles, {"深圳", "600000"}} << false << "[深圳 600000]\r" << "";
    // The cell turns 000001 into the number 1, and no security has the code 1, so the row is
    // reported instead of being guessed at.
    QTest::newRow("leading zeros lost in a general cell")
        << Rows{Titles, {"深圳", "000001"}} << true << "[深圳 1]\r" << "";
}

// A partial success still sends exactly one export, even when no row matched, and its message has
// flags 64 where a refused header has 48.
void tst_TFramXELBO_PLUS_List_Import::notFoundList()
{
    QFETCH(Rows, rows);
    QFETCH(bool, general);
    QFETCH(QString, listed);
    QFETCH(QString, groups);
    ImportFixture f;
    f.importRows(rows, general);

    QCOMPARE(f.exportParams().size(), 1);
    QCOMPARE(f.exportParams().first(),
             groups.isEmpty() ? Header + QStringLiteral("/>") : Header + QLatin1Char('>') + groups + QStringLiteral("</Param>"));
    QCOMPARE(f.prompter.Messages.size(), 1);
    QCOMPARE(f.prompter.Messages.first().text,
             QStringLiteral("部分成功！\r请检查以下股票信息是否存在：\r") + listed);
    QCOMPARE(f.prompter.Messages.first().caption, Caption);
    QCOMPARE(f.prompter.Messages.first().flags, 64);
    QCOMPARE(f.prompter.WaitTexts.last(), QStringLiteral("导入成功！"));
}

void tst_TFramXELBO_PLUS_List_Import::failures_data()
{
    QTest::addColumn<QString>("failing");   // the method that fails, if any
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<QVariant>("answer");   // "Stock_List"'s answer when valid
    QTest::addColumn<QString>("fileName");  // "" for a good workbook
    QTest::addColumn<QString>("message");   // the one message shown
    QTest::addColumn<bool>("withReason");   // the error's own message follows it
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("exported");

    // The service's own error text is not passed on here: the user sees the fixed message alone.
    // An empty list gives the same message with flags 48 in place of 16.
    QTest::newRow("security list refused")
        << "Stock_List" << "数据库忙" << QVariant() << "" << "获取股票信息失败" << false << 16 << false;
    QTest::newRow("no security list")
        << "" << "" << QVariant(QString()) << "" << "获取股票信息失败" << false << 48 << false;
    QTest::newRow("security list unreadable")
        << "" << "" << QVariant(QStringLiteral("<xml")) << "" << "导入Excel文件出错:" << true << 48 << false;
    // The export was called and then refused, so exported is true, and the service's text follows
    // the colon directly.
    QTest::newRow("import refused")
        << ExportMethod << "无权导入" << QVariant() << "" << "导入失败:无权导入" << false << 64 << true;
    QTest::newRow("import refused without a text")
        << ExportMethod << "" << QVariant() << "" << "导入失败:" << false << 64 << true;
    QTest::newRow("file missing") << "" << "" << QVariant() << "missing.xls" << "导入Excel文件出错:" << true << 48 << false;
    QTest::newRow("not a workbook") << "" << "" << QVariant() << "text.xls" << "导入Excel文件出错:" << true << 48 << false;
}

void tst_TFramXELBO_PLUS_List_Import::failures()
{
    QFETCH(QString, failing);
    QFETCH(QString, errorText);
    QFETCH(QVariant, answer);
    QFETCH(QString, fileName);
    QFETCH(QString, message);
    QFETCH(bool, withReason);
    QFETCH(int, flags);
    QFETCH(bool, exported);
    ImportFixture f;
    if (!failing.isEmpty())
        f.pool.Failures.insert(failing, errorText);
    // QVariant() is invalid and leaves the fake's normal answer in place. QVariant(QString()) is
    // valid though its string is null, so the row "no security list" does replace the answer.
    if (answer.isValid())
        f.pool.Answers.insert(QStringLiteral("Stock_List"), answer);
    const QList<int> poolBefore = f.pool.Pool;
    const int loads = f.poolLoads();
    WorkbookTestSupport::Write(f.file, {Titles, {"上海", "600000"}});
    QString chosen = f.file;
    // missing.xls is never created. For text.xls the QFile goes out of scope before the import,
    // which closes the file and writes the text out.
    if (!fileName.isEmpty()) {
        chosen = f.dir.filePath(fileName);
        if (fileName == QLatin1String("text.xls")) {
            QFile text(chosen);
            QVERIFY(text.open(QIODevice::WriteOnly) && text.write("市场,证券代码\n") > 0);
        }
    }
    f.importFile(chosen);

    QCOMPARE(f.prompter.Messages.size(), 1);
    const ScriptedPrompter::Message &shown = f.prompter.Messages.first();
    // The wording of the reason comes from elsewhere and is not pinned; it is enough that some
    // text follows the message.
    if (withReason)
        QVERIFY2(shown.text.startsWith(message) && shown.text.size() > message.size(), qPrintable(shown.text));
    else
        QCOMPARE(shown.text, message);
    QCOMPARE(shown.caption, Caption);
    QCOMPARE(shown.flags, flags);
    QCOMPARE(f.exportParams().size(), exported ? 1 : 0);
    QCOMPARE(f.pool.Pool, poolBefore);
    QVERIFY(!f.prompter.WaitTexts.contains(QStringLiteral("导入成功！")));
    QVERIFY(!f.prompter.WaitUp);
    // The pool is reloaded after a failure too, just as after a success.
    QCOMPARE(f.poolLoads(), loads + 1);
}

void tst_TFramXELBO_PLUS_List_Import::cancelOrNoAccountSetStartsNothing_data()
{
    QTest::addColumn<QString>("fundId");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("cancelled") << "7" << true;
    QTest::newRow("account set 0") << "0" << false;
    QTest::newRow("no account set") << "" << false;
}

void tst_TFramXELBO_PLUS_List_Import::cancelOrNoAccountSetStartsNothing()
{
    QFETCH(QString, fundId);
    QFETCH(bool, cancel);
    ImportFixture f;
    // The account set comes from the query, so the page has to load again before the new value
    // counts.
    f.query.Xml = FakeQuery::Text(fundId, QStringLiteral("0"), QString(), 1, March1st2024);
    f.load();
    GridGestures::Click(f.right(), 1, 1);
    QCOMPARE(f.page->XelbKeys().size(), 1);
    // Counts calls of any kind, so that even a reload of the pool would be noticed.
    const int calls = f.pool.Calls.size();
    WorkbookTestSupport::Write(f.file, {Titles, {"上海", "600000"}});
    // No file name is queued in the cancelled case, which the prompter gives back as a cancelled
    // dialog.
    if (cancel)
        f.page->actImportExecute();
    else
        f.importFile(f.file);

    // The file dialog comes up in all three cases: the account set is checked only after a file
    // was chosen.
    QCOMPARE(f.prompter.FileRequests.size(), 1);
    QCOMPARE(f.prompter.FileRequests.first().defaultExt, QStringLiteral("Xls"));
    QCOMPARE(f.prompter.FileRequests.first().filter, QStringLiteral("Excel文档(*.Xls)|*.Xls|Excel文档(*.Xlsx)|*.Xlsx"));
    QVERIFY(!f.prompter.FileRequests.first().save);
    QCOMPARE(f.pool.Calls.size(), calls);
    QVERIFY(f.prompter.WaitTexts.isEmpty());
    // Nothing was reloaded, so the tick set above must still be there.
    QCOMPARE(f.page->XelbKeys().size(), 1);
    if (cancel) {
        QVERIFY(f.prompter.Messages.isEmpty());
    } else {
        QCOMPARE(f.prompter.Messages.size(), 1);
        QCOMPARE(f.prompter.Messages.first().text, QStringLiteral("请先选择账套"));
        QCOMPARE(f.prompter.Messages.first().caption, Caption);
        QCOMPARE(f.prompter.Messages.first().flags, 48);
    }
}

void tst_TFramXELBO_PLUS_List_Import::takesTheSecurityListAsARecordset()
{
    ImportFixture f;
    f.pool.StockListAsRecordset = true;
    f.importRows({Titles, {"沪港通", "00700"}});
    QCOMPARE(f.exportParams(), QStringList{Header + QLatin1Char('>') + Group("44", "00700", 13) + QStringLiteral("</Param>")});
    QVERIFY(f.prompter.Messages.isEmpty());
    // The pool held id 12 before. The import replaces its content and does not add to it.
    QCOMPARE(f.pool.Pool, QList<int>{13});
}

// One row is found and one is not, so both outcomes are covered while the workbook stays
// untouched.
void tst_TFramXELBO_PLUS_List_Import::neverWritesTheWorkbook()
{
    ImportFixture f;
    WorkbookTestSupport::Write(f.file, {Titles, {"上海", "600000"}, {"火星", "1"}});
    QFile in(f.file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray before = in.readAll();
    in.close();
    const QDateTime modified = QFileInfo(f.file).lastModified();
    f.importFile(f.file);
    QCOMPARE(f.exportParams().size(), 1);
    QVERIFY(in.open(QIODevice::ReadOnly));
    // The bytes alone would miss a save that writes the same content again, so the time of the
    // last change is compared as well.
    QCOMPARE(in.readAll(), before);
    QCOMPARE(QFileInfo(f.file).lastModified(), modified);
}

QTEST_MAIN(tst_TFramXELBO_PLUS_List_Import)
#include "tst_tframxelbo_plus_list_import.moc"
