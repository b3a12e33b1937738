// Reading the real workbooks of the shared test data: every cell's Text
// against what the spreadsheet program itself displayed, and a readable
// error for every broken or encrypted file.

#include "platform/workbook/ExcelApplication.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QFileInfo>
#include <QtEndian>

#include <zip.h>

namespace {

const QString workbooks = QStringLiteral(QV_TESTDATA_DIR "/workbooks");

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
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QString openError(const QString &path)
{
    ExcelApplication excel;
    try {
        Workbook &book = excel.WorkBooks().Open(path);
        book.WorkSheets(1).Cells(1, 1).Text();
    } catch (const EWorkbookError &e) {
        return e.message();
    }
    return QString();
}

}  // namespace

class tst_WorkbookFiles : public QObject {
    Q_OBJECT
private slots:
    void baselines_data();
    void baselines();
    void everyRealFileOpens();
    void conversionKeepsDisplayedText_data();
    void conversionKeepsDisplayedText();
    void unusualFilesRead_data();
    void unusualFilesRead();
    void brokenFiles_data();
    void brokenFiles();
    void contentDecidesNotExtension();
    void zipBombIsRefused();
    void hugeRowNumbersStaySparse();
    void formattedBlanksAreBounded();
    void moreCellsThanCanBeReadAreNotSaved();
    void damagedBytesGiveErrorsOnly();

private:
    // Workbooks opened once for all baselines of their sheets.
    Workbook &opened(const QString &file);
    ExcelApplication m_excel;
    QHash<QString, Workbook *> m_opened;
};

Workbook &tst_WorkbookFiles::opened(const QString &file)
{
    if (!m_opened.contains(file))
        m_opened.insert(file, &m_excel.WorkBooks().Open(workbooks + QStringLiteral("/real/") + file));
    return *m_opened.value(file);
}

void tst_WorkbookFiles::baselines_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QString>("baseline");
    const QStringList names = QDir(workbooks + QStringLiteral("/baseline")).entryList({QStringLiteral("*.csv")});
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
void tst_WorkbookFiles::baselines()
{
    QFETCH(QString, file);
    QFETCH(int, sheet);
    QFETCH(QString, baseline);
    const QByteArray raw = readFile(workbooks + QStringLiteral("/baseline/") + baseline);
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

void tst_WorkbookFiles::everyRealFileOpens()
{
    const QStringList names = QDir(workbooks + QStringLiteral("/real")).entryList(QDir::Files);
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
            Range used = book->WorkSheets(s).UsedRange();
            for (int r = 0; r < std::min(used.Rows().Count(), 200); ++r)
                for (int c = 0; c < used.Columns().Count(); ++c)
                    book->WorkSheets(s).Cells(used.Row() + r, used.Column() + c).Text();
        }
    }
}

void tst_WorkbookFiles::conversionKeepsDisplayedText_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("format");
    for (const QString &name : QDir(workbooks + QStringLiteral("/real")).entryList(QDir::Files)) {
        // its first sheet holds 300 MB of text: a matter for the benchmark, not for every test run
        if (name == QLatin1String("sheetjs_large_strings.xlsx"))
            continue;
        QTest::newRow(qPrintable(name + QStringLiteral(" as xls"))) << name << 56;
        QTest::newRow(qPrintable(name + QStringLiteral(" as xlsx"))) << name << 51;
    }
}

// Written anew as either kind of file, every sheet displays what it did.
void tst_WorkbookFiles::conversionKeepsDisplayedText()
{
    QFETCH(QString, file);
    QFETCH(int, format);
    auto texts = [](Workbook &book) {
        QStringList out;
        for (int s = 1; s <= book.SheetCount(); ++s) {
            Worksheet &ws = book.WorkSheets(s);
            Range used = ws.UsedRange();
            out << ws.Name() + QStringLiteral(" %1x%2").arg(used.Rows().Count()).arg(used.Columns().Count());
            for (int r = 0; r < used.Rows().Count(); ++r)
                for (int c = 0; c < used.Columns().Count(); ++c)
                    out << ws.Cells(used.Row() + r, used.Column() + c).Text();
        }
        return out;
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("converted"));
    ExcelApplication excel;
    Workbook &book = excel.WorkBooks().Open(workbooks + QStringLiteral("/real/") + file);
    const QStringList before = texts(book);
    book.SaveAs(path, format);
    QCOMPARE(texts(book), before);
    ExcelApplication again;
    QCOMPARE(texts(again.WorkBooks().Open(path)), before);
}

void tst_WorkbookFiles::unusualFilesRead_data()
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

void tst_WorkbookFiles::unusualFilesRead()
{
    QFETCH(QString, file);
    QFETCH(int, rows);
    QFETCH(int, row);
    QFETCH(QString, text);
    ExcelApplication excel;
    Worksheet &sheet = excel.WorkBooks().Open(workbooks + QStringLiteral("/malformed/") + file).WorkSheets(1);
    QCOMPARE(sheet.UsedRange().Rows().Count(), rows);
    QCOMPARE(sheet.Cells(row, 1).Text(), text);
}

void tst_WorkbookFiles::brokenFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("messagePart");
    const QString m = workbooks + QStringLiteral("/malformed/");
    QTest::newRow("encrypted xlsx") << m + QStringLiteral("calamine_pass_protected.xlsx") << QStringLiteral("已加密");
    QTest::newRow("encrypted xls") << m + QStringLiteral("sheetjs_password_2002_40_xor.xls") << QStringLiteral("已加密");
    QTest::newRow("too small") << m + QStringLiteral("calamine_too_small.xls") << QStringLiteral("不是 Excel 工作簿");
    QTest::newRow("missing") << m + QStringLiteral("no such file.xls") << QStringLiteral("找不到文件");
}

void tst_WorkbookFiles::brokenFiles()
{
    QFETCH(QString, path);
    QFETCH(QString, messagePart);
    const QString message = openError(path);
    QVERIFY2(message.contains(messagePart), qPrintable(message));
    QVERIFY2(message.contains(QFileInfo(path).fileName()), qPrintable(message));
}

// Damaged copies of real files, made here: each must give an error, not a crash or a hang.
void tst_WorkbookFiles::contentDecidesNotExtension()
{
    QTemporaryDir dir;
    const QByteArray xls = readFile(workbooks + QStringLiteral("/real/sheetjs_merge_cells.xls"));
    const QByteArray xlsx = readFile(workbooks + QStringLiteral("/real/sheetjs_merge_cells.xlsx"));
    QVERIFY(!xls.isEmpty() && !xlsx.isEmpty());

    // right content under the wrong name reads
    writeFile(dir.filePath(QStringLiteral("really-xlsx.xls")), xlsx);
    writeFile(dir.filePath(QStringLiteral("really-xls.xlsx")), xls);
    for (const char *name : {"really-xlsx.xls", "really-xls.xlsx"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        const QByteArray magic = readFile(path).left(4);
        ExcelApplication excel;
        Workbook &book = excel.WorkBooks().Open(path);
        QCOMPARE(book.WorkSheets(1).Cells(1, 4).Text(), QStringLiteral("Separate blocks"));
        // saved by name alone it stays the kind it was
        book.WorkSheets(1).Cells(9, 1).SetValue(QStringLiteral("kept"));
        book.SaveAs(path);
        QCOMPARE(readFile(path).left(4), magic);
        ExcelApplication again;
        QCOMPARE(again.WorkBooks().Open(path).WorkSheets(1).Cells(9, 1).Text(), QStringLiteral("kept"));
    }

    struct Case { const char *name; QByteArray bytes; const char *part; };
    // the first allocation-table sector: make sector 0's successor itself
    const quint32 fatSector = qFromLittleEndian<quint32>(xls.constData() + 76);
    QByteArray selfLoop = xls;
    for (int s = 0; s < 8; ++s)  // every early sector points at itself
        qToLittleEndian<quint32>(quint32(s), selfLoop.data() + 512 * (fatSector + 1) + 4 * s);
    QByteArray hugeStream = xls;
    // the directory's second entry claims a stream of 2 GB
    const quint32 dirSector = qFromLittleEndian<quint32>(xls.constData() + 48);
    qToLittleEndian<quint32>(0x7FFFFFF0u, hugeStream.data() + 512 * (dirSector + 1) + 128 + 120);
    QByteArray dirLoop = xls;
    // root's child points to an entry whose left sibling points back to it
    const qsizetype root = 512 * (dirSector + 1);
    const quint32 firstChild = qFromLittleEndian<quint32>(xls.constData() + root + 76);
    qToLittleEndian<quint32>(firstChild, dirLoop.data() + root + 128 * firstChild + 68);
    const Case cases[] = {
        {"zero.xls", QByteArray(), "0 字节"},
        {"half.xls", xls.left(xls.size() / 2), "截断"},
        {"header-only.xls", xls.left(512), "截断"},
        {"half.xlsx", xlsx.left(xlsx.size() / 2), "half.xlsx”"},
        {"text.xls", QByteArray("市场,证券代码\n上海,600000\n"), "不是 Excel 工作簿"},
        {"self-loop.xls", selfLoop, "成环"},
        {"huge-stream.xls", hugeStream, "超出文件"},
        {"dir-loop.xls", dirLoop, "成环"},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        writeFile(path, c.bytes);
        const QString message = openError(path);
        QVERIFY2(message.contains(QString::fromUtf8(c.part)), qPrintable(QString::fromLatin1(c.name) + QStringLiteral(": ") + message));
    }
}

void tst_WorkbookFiles::zipBombIsRefused()
{
    // an .xlsx whose one sheet inflates to 100 MB of blanks from a few hundred KB
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bomb.xlsx"));
    const QByteArray base = readFile(workbooks + QStringLiteral("/real/sheetjs_merge_cells.xlsx"));
    writeFile(path, base);
    int err = 0;
    zip_t *z = zip_open(path.toLocal8Bit().constData(), 0, &err);
    QVERIFY(z);
    QByteArray huge = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    huge += QByteArray(100 << 20, ' ');
    huge += "</sheetData></worksheet>";
    zip_source_t *src = zip_source_buffer(z, huge.constData(), zip_uint64_t(huge.size()), 0);
    const zip_int64_t index = zip_file_add(z, "xl/worksheets/sheet1.xml", src, ZIP_FL_OVERWRITE);
    QVERIFY(index >= 0);
    zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    QVERIFY(zip_close(z) == 0);
    huge.clear();
    QVERIFY(QFileInfo(path).size() < (4 << 20));
    const QString message = openError(path);
    QVERIFY2(message.contains(QStringLiteral("压缩炸弹")), qPrintable(message));
}

// A sheet packed with formatted blank cells: 4 bytes each in the XML, next
// to nothing compressed. Reading stops at two million cells.
void tst_WorkbookFiles::formattedBlanksAreBounded()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("blanks.xlsx"));
    writeFile(path, readFile(workbooks + QStringLiteral("/real/sheetjs_merge_cells.xlsx")));
    QByteArray row = "<row>";
    for (int c = 0; c < 16384; ++c)
        row += "<c/>";
    row += "</row>";
    QByteArray sheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    for (int r = 0; r < 130; ++r)
        sheet += row;
    sheet += "</sheetData></worksheet>";
    int err = 0;
    zip_t *z = zip_open(path.toLocal8Bit().constData(), 0, &err);
    QVERIFY(z);
    zip_source_t *src = zip_source_buffer(z, sheet.constData(), zip_uint64_t(sheet.size()), 0);
    QVERIFY(zip_file_add(z, "xl/worksheets/sheet1.xml", src, ZIP_FL_OVERWRITE) >= 0);
    QVERIFY(zip_close(z) == 0);
    QVERIFY(QFileInfo(path).size() < 200000);
    const QString message = openError(path);
    QVERIFY2(message.contains(QStringLiteral("2000000")), qPrintable(message));
}

void tst_WorkbookFiles::hugeRowNumbersStaySparse()
{
    // a sheet with one cell on the last row: the used range spans a million
    // rows, the workbook stays small
    ExcelApplication excel;
    Workbook &book = excel.WorkBooks().Add();
    book.WorkSheets(1).Cells(1, 1).SetValue(QStringLiteral("市场"));
    book.WorkSheets(1).Cells(1048576, 3).SetValue(7);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tall.xlsx"));
    book.SaveAs(path);
    QVERIFY(QFileInfo(path).size() < 20000);
    ExcelApplication again;
    Worksheet &ws = again.WorkBooks().Open(path).WorkSheets(1);
    QCOMPARE(ws.UsedRange().Rows().Count(), 1048576);
    QCOMPARE(ws.Cells(1048576, 3).Text(), QStringLiteral("7"));
    QCOMPARE(ws.Cells(500000, 3).Text(), QString());
    // .xls holds 65536 rows: saving says so instead of writing a broken file
    try {
        again.ActiveWorkBook().SaveAs(dir.filePath(QStringLiteral("tall.xls")), 56);
        QFAIL("saved a row that .xls cannot hold");
    } catch (const EWorkbookError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("65536")), qPrintable(e.message()));
    }
}

void tst_WorkbookFiles::moreCellsThanCanBeReadAreNotSaved()
{
    // what could not be opened again is refused before the file is touched
    ExcelApplication excel;
    Workbook &book = excel.WorkBooks().Add();
    Worksheet &sheet = book.WorkSheets(1);
    Range(&sheet, 1, 1, 500000, 2).SetValue(1);
    Range(&sheet, 500001, 1, 1000000, 2).SetValue(2);
    sheet.Cells(1000001, 1).SetValue(3);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.xlsx"));
    writeFile(path, "before");
    try {
        book.SaveAs(path);
        QFAIL("saved a workbook that cannot be read back");
    } catch (const EWorkbookError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("2000000")) && e.message().contains(QStringLiteral("保存")), qPrintable(e.message()));
    }
    QCOMPARE(readFile(path), QByteArray("before"));
}

// Bytes changed at random places of real files: whatever comes of it is a
// workbook or an EWorkbookError, never another exception or a crash.
void tst_WorkbookFiles::damagedBytesGiveErrorsOnly()
{
    const QStringList files{QStringLiteral("real/sheetjs_number_format.xls"), QStringLiteral("malformed/calamine_sst_continue.xls"),
                            QStringLiteral("real/readxl_types.xlsx"), QStringLiteral("real/sheetjs_mixed_sheets.xlsx")};
    quint32 seed = 12345;
    auto next = [&seed] { seed = seed * 1103515245u + 12345u; return seed >> 8; };
    int errors = 0, opened = 0;
    for (const QString &file : files) {
        const QByteArray original = readFile(workbooks + QLatin1Char('/') + file);
        QVERIFY(!original.isEmpty());
        for (int round = 0; round < 150; ++round) {
            QByteArray bytes = original;
            const int changes = 1 + int(next() % 8);
            for (int k = 0; k < changes; ++k) {
                // aim at the headers, directories and tables at the front more often
                const qsizetype at = (next() % 2) ? qsizetype(next() % quint32(std::min<qsizetype>(bytes.size(), 4096)))
                                                  : qsizetype(next() % quint32(bytes.size()));
                bytes[at] = char(next());
            }
            QTemporaryDir dir;
            const QString path = dir.filePath(QFileInfo(file).fileName());
            writeFile(path, bytes);
            try {
                ExcelApplication excel;
                Workbook &book = excel.WorkBooks().Open(path);
                for (int s = 1; s <= book.SheetCount(); ++s) {
                    Range used = book.WorkSheets(s).UsedRange();
                    for (int r = 0; r < std::min(used.Rows().Count(), 50); ++r)
                        for (int c = 0; c < std::min(used.Columns().Count(), 50); ++c)
                            book.WorkSheets(s).Cells(used.Row() + r, used.Column() + c).Text();
                }
                if (opened % 5 == 0) {  // and what was read can be written, as either kind
                    book.WorkSheets(1).Cells(1, 1).SetValue(QStringLiteral("x"));
                    book.SaveAs(dir.filePath(QStringLiteral("again.xls")), 56);
                    book.SaveAs(dir.filePath(QStringLiteral("again.xlsx")), 51);
                }
                ++opened;
            } catch (const EWorkbookError &) {
                ++errors;
            } catch (const std::exception &e) {
                QFAIL(qPrintable(QStringLiteral("%1 round %2: %3").arg(file).arg(round).arg(QString::fromUtf8(e.what()))));
            }
        }
    }
    // both outcomes occur, so the damage reached the parsers
    QVERIFY(errors > 0);
    QVERIFY(opened > 0);
}

QTEST_GUILESS_MAIN(tst_WorkbookFiles)
#include "tst_workbookfiles.moc"
