// xlcat as support staff use it: the displayed text of a sheet as CSV, and a
// message with a non-zero exit status for a file it cannot read.

#include "WorkbookChecks.h"
#include "WorkbookSamples.h"

#include "platform/workbook/ExcelApplication.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using WorkbookChecks::xlcat;
using WorkbookChecks::XlcatRun;

// Checks xlcat from outside, by the exit code, output and error text of runs on workbooks made for
// the purpose. The sample saved once at the start serves the table-driven tests for printing and
// refusing. The last two tests build their own files, for a sheet name that looks like a number
// and for cells at the far corners of a sheet. All files lie in one temporary directory, which
// goes away with the test object.
class tst_Xlcat : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void printsSheetAsCsv_data();
    void printsSheetAsCsv();
    void refusesWhatItCannotRead_data();
    void refusesWhatItCannotRead();
    void sheetNamedByANumber();
    void farCellsCostTheirOutputOnly();

private:
    QTemporaryDir m_dir;
    QString m_sample;  // the import sample as .xls
};

// Qt Test runs this once before the other slots, including the _data ones, so m_sample is set when
// their rows are built.
void tst_Xlcat::initTestCase()
{
    m_sample = m_dir.filePath(QStringLiteral("book.xls"));
    ExcelApplication excel;
    Workbook &book = excel.WorkBooks().Add();
    WorkbookSamples::fillImportSample(book);
    book.SaveAs(m_sample);
}

void tst_Xlcat::printsSheetAsCsv_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QByteArray>("csv");
    const QByteArray first = WorkbookSamples::importSampleCsv();
    // An empty sheet stands for leaving the argument out; printsSheetAsCsv then passes the file
    // alone.
    QTest::newRow("default") << QString() << first;
    QTest::newRow("by number") << QStringLiteral("1") << first;
    QTest::newRow("by name, any case") << QStringLiteral("sheet1") << first;
    QTest::newRow("second") << QStringLiteral("2") << WorkbookSamples::importSampleSecondSheetCsv();
}

void tst_Xlcat::printsSheetAsCsv()
{
    QFETCH(QString, sheet);
    QFETCH(QByteArray, csv);
    QStringList args{m_sample};
    if (!sheet.isEmpty())
        args << sheet;
    const XlcatRun r = xlcat(args);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, csv);
    QVERIFY(r.err.isEmpty());
}

void tst_Xlcat::refusesWhatItCannotRead_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const QString locked = m_dir.filePath(QStringLiteral("locked.xlsx"));
    QFile f(locked);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(WorkbookSamples::encryptedXlsx());
    // Closing flushes the bytes to disk before xlcat opens the file.
    f.close();
    QTest::newRow("missing") << QStringList{m_dir.filePath(QStringLiteral("none.xls"))} << QStringLiteral("找不到文件");
    QTest::newRow("encrypted") << QStringList{locked} << QStringLiteral("已加密");
    // 7 is neither a position nor a name in the sample, so chosenSheet ends in WorkSheets(7), and
    // the error speaks of a position.
    QTest::newRow("no such sheet") << QStringList{m_sample, QStringLiteral("7")} << QStringLiteral("第 7 个工作表");
    QTest::newRow("no sheet of that name") << QStringList{m_sample, QStringLiteral("Nope")} << QStringLiteral("“Nope”");
    QTest::newRow("no arguments") << QStringList{} << QStringLiteral("usage: xlcat FILE [SHEET]");
}

void tst_Xlcat::refusesWhatItCannotRead()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const XlcatRun r = xlcat(args);
    // The code differs by cause: 2 for wrong usage, 1 for an exception.
    QVERIFY(r.exitCode > 0);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
}

void tst_Xlcat::sheetNamedByANumber()
{
    if (!WorkbookSamples::havePythonModule("openpyxl"))
        QSKIP("python3-openpyxl is not installed (scripts/debian-packages.txt lists it)");
    // the second of three sheets is named "2011" (our facade names no sheets)
    const QString file = m_dir.filePath(QStringLiteral("named.xlsx"));
    QProcess p;
    p.start(WorkbookSamples::python(), {QStringLiteral("-c"), QStringLiteral(R"PY(
import sys, openpyxl
book = openpyxl.Workbook()
book.active.title = "一"
book.create_sheet("2011")["A1"] = "second"
book.create_sheet("三")["A1"] = "third"
book.save(sys.argv[1])
)PY"), file});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const XlcatRun second = xlcat({file, QStringLiteral("2")});
    QCOMPARE(second.exitCode, 0);
    QCOMPARE(second.out, QByteArray("second\n"));
    // 2011 is beyond the three sheets, so chosenSheet looks for it as a name and finds the sheet
    // that position 2 gave.
    const XlcatRun named = xlcat({file, QStringLiteral("2011")});
    QCOMPARE(named.exitCode, 0);
    QCOMPARE(named.out, second.out);
    // 4 is just past the last position and no sheet has that name.
    QVERIFY(xlcat({file, QStringLiteral("4")}).exitCode > 0);
}

// Two cells far apart: the CSV between them is printed in runs, and a used
// range larger than any .xls sheet is refused rather than printed.
void tst_Xlcat::farCellsCostTheirOutputOnly()
{
    const QString path = m_dir.filePath(QStringLiteral("far.xlsx"));
    ExcelApplication excel;
    Workbook &book = excel.WorkBooks().Add();
    book.WorkSheets(1).Cells(2, 1).SetValue(1);
    // With this cell the sheet spans 65536 x 256 = 16777216 fields, exactly maxPrinted, which is
    // still printed.
    book.WorkSheets(1).Cells(65536, 256).SetValue(2);
    book.WorkSheets(2).Cells(1, 1).SetValue(1);
    // 1048576 x 16384 is 17179869184 fields, over the limit and too large for a 32-bit int.
    book.WorkSheets(2).Cells(1048576, 16384).SetValue(2);
    book.SaveAs(path);
    const XlcatRun r = xlcat({path});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out.count('\n'), 65536);
    // Row 1 is empty but still printed as 255 separators, since rows count from the top of the
    // sheet and not from the used range. Row 2 has its value first, then 255 separators.
    QVERIFY(r.out.startsWith(QByteArray(255, ',') + "\n1" + QByteArray(255, ',') + "\n,"));
    QVERIFY(r.out.endsWith(QByteArray(255, ',') + "2\n"));
    const XlcatRun tooMany = xlcat({path, QStringLiteral("2")});
    QVERIFY(tooMany.exitCode > 0);
    QVERIFY2(QString::fromUtf8(tooMany.err).contains(QStringLiteral("16777216")), tooMany.err.constData());
}

QTEST_GUILESS_MAIN(tst_Xlcat)
#include "tst_xlcat.moc"
