// xlcat as support staff use it: the displayed text of a sheet as CSV, and a
// message with a non-zero exit status for a file it cannot read.

#include "platform/workbook/ExcelApplication.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int exitCode;
    QByteArray out, err;
};

Run xlcat(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(QV_BINARY_DIR "/bin/xlcat"), args);
    if (!p.waitForFinished(60000))
        return {-1, {}, {}};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), p.readAllStandardError()};
}

}  // namespace

class tst_Xlcat : public QObject {
    Q_OBJECT
private slots:
    void printsSheetAsCsv_data();
    void printsSheetAsCsv();
    void refusesWhatItCannotRead_data();
    void refusesWhatItCannotRead();
    void sheetNamedByANumber();
    void printsEveryRealFile();

private:
    QTemporaryDir m_dir;
};

void tst_Xlcat::printsSheetAsCsv_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QByteArray>("csv");
    const QByteArray first = "市场,证券代码,\n,,\n深圳,000001,\"a, \"\"b\"\"\nc\"\n";
    QTest::newRow("default") << QString() << first;
    QTest::newRow("by number") << QStringLiteral("1") << first;
    QTest::newRow("by name, any case") << QStringLiteral("sheet1") << first;
    // the used range starts at B3, the CSV still at A1
    QTest::newRow("second") << QStringLiteral("2") << QByteArray(",,\n,,\n,1.5,TRUE\n");
}

void tst_Xlcat::printsSheetAsCsv()
{
    QFETCH(QString, sheet);
    QFETCH(QByteArray, csv);
    const QString path = m_dir.filePath(QStringLiteral("book.xls"));
    if (!QFile::exists(path)) {
        ExcelApplication excel;
        Workbook &book = excel.WorkBooks().Add();
        book.WorkSheets(3).Delete();
        Worksheet &a = book.WorkSheets(1);
        a.Columns(2).SetNumberFormat(QStringLiteral("@"));
        a.Cells(1, 1).SetValue(QStringLiteral("市场"));
        a.Cells(1, 2).SetValue(QStringLiteral("证券代码"));
        a.Cells(3, 1).SetValue(QStringLiteral("深圳"));
        a.Cells(3, 2).SetValue(QStringLiteral("000001"));
        a.Cells(3, 3).SetValue(QStringLiteral("a, \"b\"\nc"));
        book.WorkSheets(2).Cells(3, 2).SetValue(1.5);
        book.WorkSheets(2).Cells(3, 3).SetValue(true);
        book.SaveAs(path);
    }
    QStringList args{path};
    if (!sheet.isEmpty())
        args << sheet;
    const Run r = xlcat(args);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, csv);
    QVERIFY(r.err.isEmpty());
}

void tst_Xlcat::refusesWhatItCannotRead_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const QString data = QStringLiteral(QV_TESTDATA_DIR "/workbooks/");
    QTest::newRow("missing") << QStringList{m_dir.filePath(QStringLiteral("none.xls"))} << QStringLiteral("找不到文件");
    QTest::newRow("encrypted") << QStringList{data + QStringLiteral("malformed/calamine_pass_protected.xlsx")} << QStringLiteral("已加密");
    QTest::newRow("no such sheet") << QStringList{data + QStringLiteral("real/sheetjs_merge_cells.xls"), QStringLiteral("7")} << QStringLiteral("第 7 个工作表");
    QTest::newRow("no sheet of that name") << QStringList{data + QStringLiteral("real/sheetjs_merge_cells.xls"), QStringLiteral("Nope")} << QStringLiteral("“Nope”");
    QTest::newRow("no arguments") << QStringList{} << QStringLiteral("usage: xlcat FILE [SHEET]");
}

void tst_Xlcat::refusesWhatItCannotRead()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const Run r = xlcat(args);
    QVERIFY(r.exitCode > 0);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
}

void tst_Xlcat::sheetNamedByANumber()
{
    // the third of five sheets is named "2011"
    const QString file = QStringLiteral(QV_TESTDATA_DIR "/workbooks/real/sheetjs_number_format.xls");
    const Run third = xlcat({file, QStringLiteral("3")});
    QCOMPARE(third.exitCode, 0);
    QVERIFY(!third.out.isEmpty());
    const Run named = xlcat({file, QStringLiteral("2011")});
    QCOMPARE(named.exitCode, 0);
    QCOMPARE(named.out, third.out);
    QVERIFY(xlcat({file, QStringLiteral("6")}).exitCode > 0);
}

void tst_Xlcat::printsEveryRealFile()
{
    const QDir real(QStringLiteral(QV_TESTDATA_DIR "/workbooks/real"));
    for (const QString &name : real.entryList(QDir::Files)) {
        const Run r = xlcat({real.filePath(name)});
        QVERIFY2(r.exitCode == 0, qPrintable(name + QLatin1Char(' ') + QString::fromUtf8(r.err)));
        // every file but the one whose first sheet is empty prints lines
        if (name != QLatin1String("sheetjs_BlankSheetTypes.xls"))
            QVERIFY2(r.out.endsWith('\n'), qPrintable(name));
    }
}

QTEST_GUILESS_MAIN(tst_Xlcat)
#include "tst_xlcat.moc"
