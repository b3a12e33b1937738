// The workbook exchange as a user drives it from the command line: qvhost exports
// the pool, another program edits the file, qvhost imports it back. And the files
// the module writes open in other spreadsheet programs.

#include "constituents/TFrmXELBO_PLUS_ImportInstruction.h"
#include "platform/workbook/ExcelApplication.h"
#include "reference_host/services/ServiceDatabase.h"
#include "reference_host/services/StockPool.h"
#include "tests/reference_host/app/QvhostProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <algorithm>

namespace {

const QString Book = QStringLiteral("3");
const QDate Day(2024, 12, 16);

// The names are those of the workbook's market column: they are compared with exported rows and
// written into the edited file. An unknown number gives an empty name, so its row in Listed starts
// with a blank and matches no exported market.
QString MarketName(qint32 market)
{
    switch (market) {
    case 1: return QStringLiteral("上海");
    case 2: return QStringLiteral("深圳");
    case 44: return QStringLiteral("沪港通");
    case 30: return QStringLiteral("深港通");
    default: return QString();
    }
}

// (market name, code) of each member, sorted.
QStringList Listed(const QVector<PoolSecurity> &securities)
{
    // A row reads like "上海 600000". Sorting makes two lists comparable whatever order the pool or
    // the file had.
    QStringList rows;
    for (const PoolSecurity &s : securities)
        rows.append(MarketName(s.market) + QLatin1Char(' ') + s.code);
    rows.sort();
    return rows;
}

// The system interpreter comes first because distribution packages such as python3-openpyxl
// install their modules for it, while another python3 on the path may lack them. With neither
// present the result is empty, the start fails and RunPython reports the script as not run.
QString Python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                              : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// A false ran covers a failed start, a timeout and a missing module, and the callers skip on it. A
// script that fails in another way still counts as run, so its wrong or empty output shows up in
// the comparisons.
struct Script {
    bool ran = false;
    QByteArray out;
    QByteArray errors;
};

// Runs a Python script with arguments; not ran when a module it needs is missing.
Script RunPython(const char *script, const QStringList &arguments)
{
    // With -c the script's text takes the place of a file name, so the first of the arguments is
    // sys.argv[1].
    QProcess p;
    p.start(Python(), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + arguments);
    Script result;
    if (!p.waitForFinished(60000))
        return result;
    result.out = p.readAllStandardOutput();
    result.errors = p.readAllStandardError();
    // Python names a missing module in the traceback it prints to standard error; the exit code
    // alone would not tell this from other failures.
    result.ran = !result.errors.contains("ModuleNotFoundError");
    if (p.exitCode() != 0 && result.ran)
        qWarning("%s", result.errors.constData());
    return result;
}

// The first sheet's rows as the reader sees them, "a,b,c" each, blanks dropped at the end.
const char *const ReadRows = R"PY(
import sys, json
name = sys.argv[1]
if name.endswith('.xls'):
    import xlrd
    s = xlrd.open_workbook(name).sheet_by_index(0)
    rows = [[str(c.value) for c in s.row(r)] for r in range(s.nrows)]
else:
    import openpyxl
    s = openpyxl.load_workbook(name).worksheets[0]
    rows = [['' if c is None else str(c) for c in r] for r in s.iter_rows(values_only=True)]
print(json.dumps([','.join(r).rstrip(',') for r in rows], ensure_ascii=False))
)PY";

// Removes the first data row and appends (market, code) as text cells.
const char *const EditRows = R"PY(
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
sheet.delete_rows(2)
sheet.append([sys.argv[2], sys.argv[3]])
for cell in sheet[sheet.max_row]:
    cell.number_format = '@'
book.save(sys.argv[1])
)PY";

// Text that is not a JSON array gives an empty list, so a failed script cannot match a file that
// has rows.
QStringList Rows(const QByteArray &json)
{
    QStringList rows;
    for (const QJsonValue &v : QJsonDocument::fromJson(json).array())
        rows.append(v.toString());
    return rows;
}

// The same rows read through the workbook facade.
QStringList OurRows(const QString &fileName)
{
    ExcelApplication excel;
    Worksheet &sheet = excel.WorkBooks().Open(fileName).WorkSheets(1);
    const Range used = sheet.UsedRange();
    QStringList rows;
    // Rows and columns count from 1 here, unlike the lists they are gathered in.
    for (int r = 1; r <= used.Rows().Count(); ++r) {
        QStringList cells;
        for (int c = 1; c <= used.Columns().Count(); ++c)
            cells.append(sheet.Cells(r, c).Text());
        // Blank cells at the end go, as in ReadRows, since readers may differ on how wide the used
        // range is: "a,b,," becomes "a,b". Blanks between filled cells stay.
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        rows.append(cells.join(QLatin1Char(',')));
    }
    return rows;
}

}  // namespace

// The tests share one folder and one database file, and Qt Test runs them in the order declared.
// The import on Day therefore changes the pool that the last test exports, which is why that test
// compares readers with each other and not with fixed rows.
class tst_WorkbookRoundTrip : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void exportEditImport();
    void refusedAndPartialRuns_data();
    void refusedAndPartialRuns();
    void filesOpenInOtherPrograms();

private:
    QvhostRun qvhost(const QStringList &arguments);
    QTemporaryDir m_dir;
    QString m_db;
};

void tst_WorkbookRoundTrip::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_db = m_dir.filePath(QStringLiteral("host.db"));
    ServiceDatabase created(m_db);  // with the demo data
}

// Every run gets the shared database, and relative names such as pool.xlsx are expected to land in
// m_dir, where the tests look for them.
QvhostRun tst_WorkbookRoundTrip::qvhost(const QStringList &arguments)
{
    return RunQvhost(QStringList{QStringLiteral("--db"), m_db} + arguments, QProcessEnvironment::systemEnvironment(),
                     m_dir.path());
}

// Exports the pool, swaps one member for another in the file, imports it and expects the same swap
// in the database. The removed security must be gone afterwards, so an import that merely added
// rows would fail.
void tst_WorkbookRoundTrip::exportEditImport()
{
    const QStringList at{QStringLiteral("--fund"), Book, QStringLiteral("--date"), Day.toString(Qt::ISODate)};
    QVector<PoolSecurity> before;
    PoolSecurity added;
    {
        // The block closes this connection before qvhost opens the same file.
        ServiceDatabase db(m_db);
        before = StockPool(db.connection()).members(Book, Day);
        // Taken from the securities still available for the book, so that adding it is a real
        // change and not a duplicate.
        added = StockPool(db.connection()).available(Book, 2, Day).first();
    }
    QVERIFY(before.size() > 2);

    QvhostRun run = qvhost(at + QStringList{QStringLiteral("--export"), QStringLiteral("pool.xlsx")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(!run.errors.contains(QLatin1Char('[')), qPrintable(run.errors));  // no message box
    QVERIFY(run.errors.contains(QStringLiteral("指数成份股导出结束")));
    const QString file = m_dir.filePath(QStringLiteral("pool.xlsx"));
    const QStringList exported = OurRows(file);
    // One header row, then one row for each member.
    QCOMPARE(exported.size(), before.size() + 1);

    const Script edit = RunPython(EditRows, {file, MarketName(added.market), added.code});
    if (!edit.ran)
        QSKIP("openpyxl is not installed (scripts/debian-packages.txt lists python3-openpyxl)");
    // The script deletes sheet row 2, which is index 1 here because the header is index 0. The
    // rows were read before the script saved over the file, so the deleted one is still known.
    const QStringList removed = exported[1].split(QLatin1Char(','));

    run = qvhost(at + QStringList{QStringLiteral("--import"), QStringLiteral("pool.xlsx")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(!run.errors.contains(QLatin1Char('[')), qPrintable(run.errors));
    QVERIFY(run.errors.contains(QStringLiteral("导入成功！")));

    QStringList expected = Listed(before);
    // Fails unless the exported market and code name a member, so it checks the export's text as
    // well.
    QVERIFY(expected.removeOne(removed[0] + QLatin1Char(' ') + removed[1]));
    expected.append(MarketName(added.market) + QLatin1Char(' ') + added.code);
    expected.sort();
    ServiceDatabase db(m_db);
    QCOMPARE(Listed(StockPool(db.connection()).members(Book, Day)), expected);
}

void tst_WorkbookRoundTrip::refusedAndPartialRuns_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("workbook");  // rows of in.xls, "market,code" a line; empty for none
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("told");
    // The date is the day after Day, which keeps these imports off the list the other tests use.
    // The viewer rows put their user in front of the same arguments.
    const QStringList import{"--fund", "3", "--date", "2024-12-17", "--import", "in.xls"};
    // One good row and one unknown: the run ends with 3 and names the row not found, where the
    // refused runs below end with 1.
    QTest::newRow("rows not found") << import << QByteArray("市场,证券代码\n上海,600000\n火星,999999\n") << 3
                                    << "[火星 999999]";
    QTest::newRow("wrong header") << import << QByteArray("代码,市场\n") << 1 << "第一列不是市场或第二列不是证券代码";
    // No workbook is written for this row, so in.xls does not exist when qvhost looks for it.
    QTest::newRow("file missing") << import << QByteArray() << 1 << "导入Excel文件出错:";
    // The workbook is a valid one, so the user is the only reason left for the refusal.
    QTest::newRow("import not allowed") << QStringList{"--user", "viewer"} + import
                                        << QByteArray("市场,证券代码\n上海,600000\n") << 1 << "not available";
    QTest::newRow("export not allowed") << QStringList{"--user", "viewer", "--fund", "3", "--export", "out.xls"}
                                        << QByteArray() << 1 << "not available";
    QTest::newRow("export into a missing folder")
        << QStringList{"--fund", "3", "--date", "2024-12-16", "--export", "missing/out.xls"} << QByteArray() << 1
        << "out.xls";
}

void tst_WorkbookRoundTrip::refusedAndPartialRuns()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, workbook);
    QFETCH(int, exitCode);
    QFETCH(QString, told);
    const QString in = m_dir.filePath(QStringLiteral("in.xls"));
    // The folder is shared by all data rows. Without this, "file missing" would find the workbook
    // left by "wrong header".
    QFile::remove(in);
    if (!workbook.isEmpty()) {
        ExcelApplication excel;
        Workbook &book = excel.WorkBooks().Add();
        // Set before the values go in, so that codes are kept as text and not as numbers.
        book.WorkSheets(1).Cells().SetNumberFormat(QStringLiteral("@"));
        const QStringList lines = QString::fromUtf8(workbook).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (int r = 0; r < lines.size(); ++r) {
            const QStringList cells = lines[r].split(QLatin1Char(','));
            for (int c = 0; c < cells.size(); ++c)
                book.WorkSheets(1).Cells(r + 1, c + 1).SetValue(cells[c]);
        }
        book.SaveAs(in);
    }
    const QvhostRun run = qvhost(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.errors.contains(told), qPrintable(run.errors));
}

// Reads two exports and the import template with the facade, then with Python, then with
// LibreOffice, and expects the same rows each time. A skip ends the whole test, so the check that
// needs no other program comes first.
void tst_WorkbookRoundTrip::filesOpenInOtherPrograms()
{
    const QStringList at{QStringLiteral("--fund"), Book, QStringLiteral("--date"), Day.toString(Qt::ISODate)};
    // Names apart, as LibreOffice writes name.csv for each.
    const QStringList names{QStringLiteral("out-xls.xls"), QStringLiteral("out-xlsx.xlsx"), QStringLiteral("template.xls")};
    QCOMPARE(qvhost(at + QStringList{QStringLiteral("--export"), names[0]}).exitCode, 0);
    QCOMPARE(qvhost(at + QStringList{QStringLiteral("--export"), names[1]}).exitCode, 0);
    const QString tmpl = m_dir.filePath(names[2]);
    TFrmXELBO_PLUS_ImportInstruction::WriteTemplateFile(tmpl);
    QStringList files;
    // Full paths, because the Python script runs in this test's own working directory and not in
    // m_dir.
    for (const QString &name : names)
        files.append(m_dir.filePath(name));
    for (const QString &file : files)
        QVERIFY2(OurRows(file).size() > 0, qPrintable(file));
    QCOMPARE(OurRows(tmpl), QStringList{QStringLiteral("市场,证券代码")});

    for (const QString &file : files) {
        const Script read = RunPython(ReadRows, {file});
        if (!read.ran)
            QSKIP("xlrd or openpyxl is not installed (scripts/debian-packages.txt lists both)");
        QCOMPARE(Rows(read.out), OurRows(file));
    }

    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("LibreOffice is not installed (scripts/debian-packages.txt lists libreoffice-calc-nogui)");
    QProcess p;
    p.setWorkingDirectory(m_dir.path());
    // A profile of its own keeps this run apart from the user's settings and from a LibreOffice
    // already open. The csv has to come out comma separated and in UTF-8, since the loop below
    // reads it that way.
    p.start(soffice, QStringList{QStringLiteral("-env:UserInstallation=file://") + m_dir.filePath(QStringLiteral("profile")),
                                 QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                 QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"),
                                 m_dir.filePath(QStringLiteral("csv"))}
                         + files);
    QVERIFY(p.waitForFinished(180000));
    QCOMPARE(p.exitCode(), 0);
    for (const QString &name : names) {
        // Only the last suffix is dropped: out-xls.xls is looked for as csv/out-xls.csv.
        QFile in(m_dir.filePath(QStringLiteral("csv/") + QFileInfo(name).completeBaseName() + QStringLiteral(".csv")));
        QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(in.fileName()));
        QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The converter may pad short rows with commas; they are cut so that the lines compare
        // with OurRows, which drops blanks at the end too.
        for (QString &line : lines)
            while (line.endsWith(QLatin1Char(',')))
                line.chop(1);
        QCOMPARE(lines, OurRows(m_dir.filePath(name)));
    }
}

QTEST_MAIN(tst_WorkbookRoundTrip)
#include "tst_workbookroundtrip.moc"
