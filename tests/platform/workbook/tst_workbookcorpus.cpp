// The third-party workbooks beside the repository (QV_TESTDATA_DIR, by default
// ../shared/testdata; they are not ours to ship): every cell's Text against
// what the spreadsheet program itself displayed, files of unusual make, refusals
// of broken and encrypted files, and the checks every workbook must pass run
// over them. Where the folder is absent the whole suite is skipped, saying so.

#include "WorkbookChecks.h"

#include "platform/workbook/ExcelApplication.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

// The environment may point elsewhere than the folder the build was configured with.
QString testdataDir()
{
    const QString env = qEnvironmentVariable("QV_TESTDATA_DIR");
    return env.isEmpty() ? QStringLiteral(QV_TESTDATA_DIR) : env;
}

// Comma-separated fields as the spreadsheet program writes them: quoted where
// needed, lines ending in CR, LF or CRLF.
QList<QStringList> parseCsv(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.isEmpty() || !row.isEmpty()) {
        row << field;
        rows << row;
    }
    return rows;
}

bool isAscii(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() > 127)
            return false;
    return true;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class tst_WorkbookCorpus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void baselines_data();
    void baselines();
    void everyRealFileOpens();
    void conversionKeepsDisplayedText_data();
    void conversionKeepsDisplayedText();
    void unusualFilesRead_data();
    void unusualFilesRead();
    void brokenFiles_data();
    void brokenFiles();
    void exportKeepsOtherSheets_data();
    void exportKeepsOtherSheets();
    void deletingSheetsKeepsTheRest_data();
    void deletingSheetsKeepsTheRest();
    void rewritingSheetOneKeepsTheRest_data();
    void rewritingSheetOneKeepsTheRest();
    void damagedCopiesGiveErrorsOnly();
    void xlcatPrintsEveryRealFile();
    void xlcatFindsASheetNamedByANumber();

private:
    QString real(const QString &file) const { return m_workbooks + QStringLiteral("/real/") + file; }
    // Workbooks opened once for all baselines of their sheets.
    Workbook &opened(const QString &file);
    QString m_workbooks;
    ExcelApplication m_excel;
    QHash<QString, Workbook *> m_opened;
};

void tst_WorkbookCorpus::initTestCase()
{
    m_workbooks = testdataDir() + QStringLiteral("/workbooks");
    if (!QFileInfo(m_workbooks + QStringLiteral("/real")).isDir())
        QSKIP(qPrintable(QStringLiteral("third-party workbooks not found at %1 (point QV_TESTDATA_DIR at the testdata "
                                        "folder): corpus suite skipped").arg(m_workbooks)));
}

Workbook &tst_WorkbookCorpus::opened(const QString &file)
{
    if (!m_opened.contains(file))
        m_opened.insert(file, &m_excel.WorkBooks().Open(real(file)));
    return *m_opened.value(file);
}

void tst_WorkbookCorpus::baselines_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QString>("baseline");
    const QStringList names = QDir(m_workbooks + QStringLiteral("/baseline")).entryList({QStringLiteral("*.csv")});
    QVERIFY(names.size() >= 17);
    for (const QString &name : names) {
        // sheetjs_<file>.<sheet>.csv
        const QString stem = name.chopped(4);
        const int dot = stem.lastIndexOf(QLatin1Char('.'));
        const QString file = stem.left(dot);
        // The baseline of BlankSheetTypes.xls was taken from another file of that
        // name: its first sheet holds no cells (another reader, xlrd, agrees).
        if (file == QLatin1String("sheetjs_BlankSheetTypes.xls"))
            continue;
        QTest::newRow(qPrintable(stem)) << file << stem.mid(dot + 1).toInt() + 1 << name;
    }
}

// Cells that legitimately differ from the baseline, and why:
// - texts that are not ASCII: the baselines carry them in a code page that
//   turned them into "_" (SOURCES.md);
// - "####..." cells: the program fills the column width with "#" when a value
//   cannot be shown (a negative date); we give a run of "#" of our own length;
// - a line break inside a cell: the baseline's line ends turned LF into CR;
// - the "VBA Fmt" column of number_format.xls sheet 2: formulas whose stored
//   result is an empty text; the program recalculated them before saving the
//   baseline, we show the stored result.
void tst_WorkbookCorpus::baselines()
{
    QFETCH(QString, file);
    QFETCH(int, sheet);
    QFETCH(QString, baseline);
    const QByteArray raw = readFile(m_workbooks + QStringLiteral("/baseline/") + baseline);
    QVERIFY(!raw.isEmpty());
    const QList<QStringList> expected = parseCsv(QString::fromLatin1(raw));

    Worksheet &ws = opened(file).WorkSheets(sheet);
    int compared = 0;
    QStringList differences;
    for (int r = 0; r < expected.size(); ++r) {
        for (int c = 0; c < expected[r].size(); ++c) {
            QString want = expected[r][c];
            const QString got = ws.Cells(r + 1, c + 1).Text();
            if (!isAscii(got))
                continue;
            if (want.size() > 1 && want.count(QLatin1Char('#')) == want.size()) {
                if (got.isEmpty() || got.count(QLatin1Char('#')) != got.size())
                    differences << QStringLiteral("(%1,%2) want a run of #, got %3").arg(r + 1).arg(c + 1).arg(got);
                continue;
            }
            want.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            if (file == QLatin1String("sheetjs_number_format.xls") && sheet == 2 && c == 3 && r >= 2 && got.isEmpty())
                continue;
            ++compared;
            if (got != want)
                differences << QStringLiteral("(%1,%2) want [%3] got [%4]").arg(r + 1).arg(c + 1).arg(want, got);
        }
    }
    QVERIFY2(differences.isEmpty(), qPrintable(differences.mid(0, 20).join(QLatin1Char('\n'))));
    QVERIFY(compared > 0);
}

void tst_WorkbookCorpus::everyRealFileOpens()
{
    const QStringList names = QDir(m_workbooks + QStringLiteral("/real")).entryList(QDir::Files);
    QVERIFY(names.size() >= 20);
    for (const QString &name : names) {
        Workbook *book = nullptr;
        try {
            book = &opened(name);
        } catch (const EWorkbookError &e) {
            QFAIL(qPrintable(name + QStringLiteral(": ") + e.message()));
        }
        QVERIFY2(book->SheetCount() >= 1, qPrintable(name));
        // reading every used cell must not throw
        for (int s = 1; s <= book->SheetCount(); ++s) {
            Worksheet &sheet = book->WorkSheets(s);
            int row = 0, column = 0;
            while (sheet.NextUsedCell(row, column))
                sheet.Cells(row, column).Text();
        }
    }
}

void tst_WorkbookCorpus::conversionKeepsDisplayedText_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("format");
    for (const QString &name : QDir(m_workbooks + QStringLiteral("/real")).entryList(QDir::Files)) {
        // its first sheet holds 300 MB of text: a matter for the benchmark, not for every test run
        if (name == QLatin1String("sheetjs_large_strings.xlsx"))
            continue;
        QTest::newRow(qPrintable(name + QStringLiteral(" as xls"))) << name << int(XlFileFormat::xlExcel8);
        QTest::newRow(qPrintable(name + QStringLiteral(" as xlsx"))) << name << int(XlFileFormat::xlOpenXMLWorkbook);
    }
}

void tst_WorkbookCorpus::conversionKeepsDisplayedText()
{
    QFETCH(QString, file);
    QFETCH(int, format);
    WorkbookChecks::conversionKeepsDisplayedText(real(file), format);
}

void tst_WorkbookCorpus::unusualFilesRead_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("rows");  // of the first sheet's used range
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");  // of cell (row, 1)
    QTest::newRow("stream named BOOK") << QStringLiteral("calamine_capitalized_wbook_stream.xls") << 0 << 1 << QString();
    QTest::newRow("empty shared string") << QStringLiteral("calamine_empty_shared_string.xlsx") << 2 << 2 << QString();
    QTest::newRow("escaped carriage return") << QStringLiteral("calamine_has_x000D_.xlsx") << 1 << 1 << QStringLiteral("ABC\r\nDEF");
    QTest::newRow("string split by CONTINUE") << QStringLiteral("calamine_sst_continue.xls") << 136 << 135
                                               << QStringLiteral("This is a long string with a serial num");
    QTest::newRow("text after the split") << QStringLiteral("calamine_sst_continue.xls") << 136 << 136 << QStringLiteral("New CONTINUE block");
    // its directory has faults off the way to the workbook stream (another reader gives up on it)
    QTest::newRow("odd directory") << QStringLiteral("sheetjs_phpexcel_bad_cfb_dir.xls") << 3 << 1 << QStringLiteral("Kategori No");
}

void tst_WorkbookCorpus::unusualFilesRead()
{
    QFETCH(QString, file);
    QFETCH(int, rows);
    QFETCH(int, row);
    QFETCH(QString, text);
    ExcelApplication excel;
    Worksheet &sheet = excel.WorkBooks().Open(m_workbooks + QStringLiteral("/malformed/") + file).WorkSheets(1);
    QCOMPARE(sheet.UsedRange().Rows().Count(), rows);
    QCOMPARE(sheet.Cells(row, 1).Text(), text);
}

void tst_WorkbookCorpus::brokenFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("messagePart");
    QTest::newRow("encrypted xlsx") << QStringLiteral("calamine_pass_protected.xlsx") << QStringLiteral("已加密");
    QTest::newRow("encrypted xls") << QStringLiteral("sheetjs_password_2002_40_xor.xls") << QStringLiteral("已加密");
    QTest::newRow("too small") << QStringLiteral("calamine_too_small.xls") << QStringLiteral("不是 Excel 工作簿");
}

void tst_WorkbookCorpus::brokenFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, messagePart);
    const QString message = WorkbookChecks::openError(m_workbooks + QStringLiteral("/malformed/") + file);
    QVERIFY2(message.contains(messagePart), qPrintable(message));
    QVERIFY2(message.contains(file), qPrintable(message));
}

void tst_WorkbookCorpus::exportKeepsOtherSheets_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xls, five sheets") << QStringLiteral("sheetjs_number_format.xls");
    QTest::newRow("xls, strings across CONTINUE") << QStringLiteral("readxl_more-than-256-unique-strings-xls.xls");
    QTest::newRow("xlsx, seven sheets, calcChain") << QStringLiteral("readxl_types.xlsx");
    QTest::newRow("xlsx, shared strings") << QStringLiteral("sheetjs_mixed_sheets.xlsx");
    QTest::newRow("xlsx, no styles or strings") << QStringLiteral("readxl_no-styles-or-sharedStrings-parts.xlsx");
    QTest::newRow("xlsx, a text twice in the string table") << QStringLiteral("readxl_blanks.xlsx");
}

void tst_WorkbookCorpus::exportKeepsOtherSheets()
{
    QFETCH(QString, file);
    WorkbookChecks::exportKeepsOtherSheets(real(file));
}

void tst_WorkbookCorpus::deletingSheetsKeepsTheRest_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xls") << QStringLiteral("sheetjs_number_format.xls");
    QTest::newRow("xlsx") << QStringLiteral("readxl_types.xlsx");
}

void tst_WorkbookCorpus::deletingSheetsKeepsTheRest()
{
    QFETCH(QString, file);
    WorkbookChecks::deletingSheetsKeepsTheRest(real(file));
}

void tst_WorkbookCorpus::rewritingSheetOneKeepsTheRest_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xls") << QStringLiteral("sheetjs_number_format.xls");
    QTest::newRow("xls with 300 strings") << QStringLiteral("readxl_more-than-256-unique-strings-xls.xls");
    QTest::newRow("xlsx") << QStringLiteral("readxl_types.xlsx");
    QTest::newRow("xlsx without styles") << QStringLiteral("readxl_no-styles-or-sharedStrings-parts.xlsx");
    QTest::newRow("xls with merged cells") << QStringLiteral("sheetjs_merge_cells.xls");
    QTest::newRow("xlsx with merged cells") << QStringLiteral("sheetjs_merge_cells.xlsx");
}

void tst_WorkbookCorpus::rewritingSheetOneKeepsTheRest()
{
    QFETCH(QString, file);
    WorkbookChecks::rewritingSheetOneKeepsTheRest(real(file));
}

void tst_WorkbookCorpus::damagedCopiesGiveErrorsOnly()
{
    WorkbookChecks::damagedCopiesGiveErrorsOnly(
        {real(QStringLiteral("sheetjs_number_format.xls")), m_workbooks + QStringLiteral("/malformed/calamine_sst_continue.xls"),
         real(QStringLiteral("readxl_types.xlsx")), real(QStringLiteral("sheetjs_mixed_sheets.xlsx"))});
}

void tst_WorkbookCorpus::xlcatPrintsEveryRealFile()
{
    const QDir dir(m_workbooks + QStringLiteral("/real"));
    for (const QString &name : dir.entryList(QDir::Files)) {
        const WorkbookChecks::XlcatRun r = WorkbookChecks::xlcat({dir.filePath(name)});
        QVERIFY2(r.exitCode == 0, qPrintable(name + QLatin1Char(' ') + QString::fromUtf8(r.err)));
        // every file but the one whose first sheet is empty prints lines
        if (name != QLatin1String("sheetjs_BlankSheetTypes.xls"))
            QVERIFY2(r.out.endsWith('\n'), qPrintable(name));
    }
}

void tst_WorkbookCorpus::xlcatFindsASheetNamedByANumber()
{
    // the third of five sheets is named "2011"
    const QString file = real(QStringLiteral("sheetjs_number_format.xls"));
    const WorkbookChecks::XlcatRun third = WorkbookChecks::xlcat({file, QStringLiteral("3")});
    QCOMPARE(third.exitCode, 0);
    QVERIFY(!third.out.isEmpty());
    const WorkbookChecks::XlcatRun named = WorkbookChecks::xlcat({file, QStringLiteral("2011")});
    QCOMPARE(named.exitCode, 0);
    QCOMPARE(named.out, third.out);
    QVERIFY(WorkbookChecks::xlcat({file, QStringLiteral("6")}).exitCode > 0);
}

QTEST_GUILESS_MAIN(tst_WorkbookCorpus)
#include "tst_workbookcorpus.moc"
