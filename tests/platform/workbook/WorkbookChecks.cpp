/*
 * Drives the Excel-like facade through whole jobs (export, template, import) and checks that saved
 * files keep what was not touched. The checks write into temporary folders and compare texts taken
 * before and after a save and reopen. For an independent view, small Python scripts run in a child
 * process print the cells as JSON, and zip entries or compound-file streams are compared directly.
 * Helpers report failure by value, such as -1 or an empty result, while the checks use QtTest
 * macros, which return from the function that contains them.
 */
#include "WorkbookChecks.h"

#include "WorkbookSamples.h"

#include "platform/workbook/CompoundFile.h"
#include "platform/workbook/ExcelApplication.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

#include <map>

namespace WorkbookChecks {

namespace {

// Print the cells of every sheet (or of sheets from argv[2] on) as JSON:
// [[sheet name, [[row, column, value], ...]], ...]; rows and columns from 1,
// numbers as numbers, texts as texts, booleans as true/false.
const char *const dumpXls = R"PY(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
first = int(sys.argv[2]) if len(sys.argv) > 2 else 0
out = []
for sheet in book.sheets()[first:]:
    cells = []
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                continue
            v = cell.value
            if cell.ctype == xlrd.XL_CELL_BOOLEAN:
                v = bool(v)
            elif cell.ctype == xlrd.XL_CELL_ERROR:
                v = xlrd.error_text_from_code[v]
            cells.append([r + 1, c + 1, v])
    out.append([sheet.name, cells])
print(json.dumps(out, ensure_ascii=False))
)PY";

// Prints the same shape as the .xls script, so readWith can treat both alike. With data_only, a
// formula cell gives its stored result. JSON has no dates or durations: dates become ISO text, and
// a duration a fraction of a day, so 36 hours is 129600 / 86400 = 1.5.
const char *const dumpXlsx = R"PY(
import datetime, json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1], data_only=True)
first = int(sys.argv[2]) if len(sys.argv) > 2 else 0
out = []
for sheet in book.worksheets[first:]:
    cells = []
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None:
                continue
            v = cell.value
            if isinstance(v, datetime.timedelta):
                v = v.total_seconds() / 86400
            elif hasattr(v, 'isoformat'):
                v = v.isoformat()
            cells.append([cell.row, cell.column, v])
    out.append([sheet.title, cells])
print(json.dumps(out, ensure_ascii=False))
)PY";

// Print the number of merged areas of the first sheet.
const char *const mergesXls = R"PY(
import sys, xlrd
print(len(xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0).merged_cells))
)PY";

const char *const mergesXlsx = R"PY(
import sys, openpyxl
print(len(openpyxl.load_workbook(sys.argv[1]).worksheets[0].merged_cells.ranges))
)PY";

bool isXls(const QString &file) { return file.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive); }

// Gives -1 when the reader fails, takes over a minute or prints no number, so a failure cannot
// pass for a sheet with no merged areas.
int mergedAreas(const QString &file)
{
    QProcess p;
    p.start(WorkbookSamples::python(), {QStringLiteral("-c"), QString::fromUtf8(isXls(file) ? mergesXls : mergesXlsx), file});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return -1;
    bool ok = false;
    const int n = p.readAllStandardOutput().trimmed().toInt(&ok);
    return ok ? n : -1;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// name -> (crc, compressed size) of every entry of a zip
std::map<QString, std::pair<quint32, quint64>> zipEntries(const QString &path)
{
    std::map<QString, std::pair<quint32, quint64>> out;
    int err = 0;
    zip_t *z = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &err);
    if (!z)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        if (zip_stat_index(z, zip_uint64_t(i), 0, &st) == 0)
            out[QString::fromUtf8(st.name)] = {st.crc, st.comp_size};
    }
    zip_discard(z);
    return out;
}

// Every cell of every sheet's used range, with the sheets' names and sizes.
QStringList usedTexts(Workbook &book)
{
    QStringList out;
    for (int s = 1; s <= book.SheetCount(); ++s) {
        Worksheet &ws = book.WorkSheets(s);
        Range used = ws.UsedRange();
        // The size goes in too, so a used range that grew by blank cells shows up as a difference.
        out << ws.Name() + QStringLiteral(" %1x%2").arg(used.Rows().Count()).arg(used.Columns().Count());
        // r and c count from 0 and are added to the range's first row and column. For a used range
        // B3:C3 that reads cells (3, 2) and (3, 3).
        for (int r = 0; r < used.Rows().Count(); ++r)
            for (int c = 0; c < used.Columns().Count(); ++c)
                out << ws.Cells(used.Row() + r, used.Column() + c).Text();
    }
    return out;
}

}  // namespace

QStringList allTexts(Workbook &book, int fromSheet)
{
    QStringList out;
    for (int s = fromSheet; s <= book.SheetCount(); ++s) {
        Worksheet &ws = book.WorkSheets(s);
        out << QStringLiteral("[%1]").arg(ws.Name());
        Range used = ws.UsedRange();
        for (int r = 0; r < used.Rows().Count(); ++r) {
            QStringList row;
            for (int c = 0; c < used.Columns().Count(); ++c)
                row << ws.Cells(used.Row() + r, used.Column() + c).Text();
            out << row.join(QLatin1Char('|'));
        }
    }
    return out;
}

void exportRows(const QString &fileName, const QList<QStringList> &rows)
{
    ExcelApplication excel;
    excel.SetDisplayAlerts(false);
    excel.SetVisible(false);
    Workbook &book = QFile::exists(fileName) ? excel.WorkBooks().Open(fileName) : excel.WorkBooks().Add();
    Worksheet &sheet = book.WorkSheets(1);
    sheet.UsedRange().Delete();
    // Text format has to come before the values: in a General cell 00700 would turn into the
    // number 700.
    sheet.Cells().SetNumberFormat(QStringLiteral("@"));
    sheet.Cells(1, 1).SetValue(QStringLiteral("市场"));
    sheet.Cells(1, 2).SetValue(QStringLiteral("证券代码"));
    sheet.Cells(1, 3).SetValue(QStringLiteral("证券名称"));
    int row = 2;
    // Row 1 is the header, so rows[0] lands in sheet row 2 and its first text in column 1. With no
    // rows only the header is written.
    for (const QStringList &r : rows) {
        for (int c = 0; c < r.size(); ++c)
            sheet.Cells(row, c + 1).SetValue(r[c]);
        ++row;
    }
    book.SaveAs(fileName);
    excel.WorkBooks().Close();
    excel.Quit();
}

void writeTemplate(const QString &fileName)
{
    ExcelApplication excel;
    excel.WorkBooks().Add();
    Worksheet &sheet = excel.WorkSheets(QStringLiteral("Sheet1"));
    sheet.Columns(1).SetNumberFormatLocal(QStringLiteral("@"));
    sheet.Columns(2).SetNumberFormatLocal(QStringLiteral("@"));
    excel.Cells(1, 1).SetValue(QStringLiteral("市场"));
    excel.Cells(1, 2).SetValue(QStringLiteral("证券代码"));
    excel.WorkSheets(QStringLiteral("Sheet1")).Activate();
    // Deleted by name, so removing Sheet2 does not change which sheet the next line means. Both
    // must exist in a new workbook.
    excel.WorkSheets(QStringLiteral("Sheet2")).Delete();
    excel.WorkSheets(QStringLiteral("Sheet3")).Delete();
    // From version 12 on Excel saves in the XML format by default, so the older .xls format has to
    // be named.
    if (excel.Version().toDouble() > 11)
        excel.WorkBooks()[1].SaveAs(fileName, int(XlFileFormat::xlExcel8));
    else
        excel.WorkBooks()[1].SaveAs(fileName);
    excel.SetVisible(false);
    excel.Quit();
}

QStringList importRows(const QString &fileName)
{
    ExcelApplication excel;
    Workbook &book = excel.WorkBooks().Open(fileName);
    book.Activate();
    excel.SetVisible(false);
    excel.SetDisplayAlerts(false);
    Worksheet &sheet = book.WorkSheets(1);
    QStringList out;
    out << sheet.Cells(1, 1).Text() + QLatin1Char('|') + sheet.Cells(1, 2).Text();
    // A count of rows, which is also the last row number as long as the used range starts in row
    // 1.
    const int n = sheet.UsedRange().Rows().Count();
    for (int r = 2; r <= n; ++r)
        out << sheet.Cells(r, 1).Text() + QLatin1Char('|') + sheet.Cells(r, 2).Text();
    // Marks the workbook as unchanged, so that closing it has nothing to save or ask.
    excel.ActiveWorkBook().SetSaved(true);
    excel.WorkBooks().Close();
    excel.Quit();
    return out;
}

void rewriteFirstSheet(const QString &path)
{
    ExcelApplication excel;
    Workbook &book = excel.WorkBooks().Open(path);
    Worksheet &sheet = book.WorkSheets(1);
    sheet.UsedRange().Delete();
    sheet.Cells().SetNumberFormat(QStringLiteral("@"));
    sheet.Cells(1, 1).SetValue(QStringLiteral("市场"));
    sheet.Cells(1, 2).SetValue(QStringLiteral("证券代码"));
    sheet.Cells(2, 1).SetValue(QStringLiteral("深圳"));
    sheet.Cells(2, 2).SetValue(QStringLiteral("000001"));
    book.SaveAs(path);
}

QJsonArray rewrittenSheet()
{
    // In the order the scripts print cells, row by row. The code is a string, so a reader that
    // finds the number 1 there does not match.
    return {QJsonArray{1, 1, QStringLiteral("市场")}, QJsonArray{1, 2, QStringLiteral("证券代码")},
            QJsonArray{2, 1, QStringLiteral("深圳")}, QJsonArray{2, 2, QStringLiteral("000001")}};
}

QString openError(const QString &path)
{
    ExcelApplication excel;
    try {
        Workbook &book = excel.WorkBooks().Open(path);
        // A file that opens may still fail on reading, so the first cell is read as well.
        // Exceptions of other types pass through to the caller.
        book.WorkSheets(1).Cells(1, 1).Text();
    } catch (const EWorkbookError &e) {
        return e.message();
    }
    return QString();
}

QString copyInto(const QTemporaryDir &dir, const QString &source)
{
    const QString path = dir.filePath(QFileInfo(source).fileName());
    // QFile::copy never overwrites, so a second source with the same file name in one dir gives an
    // empty path.
    if (!QFile::copy(source, path))
        return {};
    // The copy inherits the source's permissions, and a read-only sample could not be saved over.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// firstSheet counts from 0, unlike WorkSheets: 1 here means all sheets but the first.
QJsonArray readWith(const QString &file, int firstSheet)
{
    QProcess p;
    p.start(WorkbookSamples::python(),
            {QStringLiteral("-c"), QString::fromUtf8(isXls(file) ? dumpXls : dumpXlsx), file, QString::number(firstSheet)});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        const QByteArray err = p.readAllStandardError();
        // A missing module gives an empty array. Other failures, a timeout included, give one
        // string, which cannot be taken for a list of sheets.
        if (err.contains("ModuleNotFoundError"))
            return {};
        qWarning("%s", err.constData());
        return QJsonArray{QStringLiteral("reader failed")};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

XlcatRun xlcat(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(QV_BINARY_DIR "/bin/xlcat"), args);
    if (!p.waitForFinished(60000))
        return {-1, {}, {}};
    // After a crash exitCode means nothing, hence the check of exitStatus first.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), p.readAllStandardError()};
}

void exportKeepsOtherSheets(const QString &source)
{
    QTemporaryDir dir;
    const QString path = copyInto(dir, source);
    QVERIFY(!path.isEmpty());
    QStringList before;
    {
        // In a scope of its own, so this application is gone before the export opens and rewrites
        // the file.
        ExcelApplication excel;
        before = allTexts(excel.WorkBooks().Open(path), 2);
    }
    exportRows(path, {{QStringLiteral("沪港通"), QStringLiteral("00700"), QStringLiteral("腾讯控股")},
                      {QStringLiteral("深圳"), QStringLiteral("000001"), QStringLiteral("平安银行")}});
    ExcelApplication excel;
    Workbook &book = excel.WorkBooks().Open(path);
    QCOMPARE(allTexts(book, 2), before);
    // Entry 0 is the sheet's name in brackets; entries 1 to 3 are the header and the two rows.
    QCOMPARE(allTexts(book, 1).mid(1, 3),
             (QStringList{QStringLiteral("市场|证券代码|证券名称"), QStringLiteral("沪港通|00700|腾讯控股"),
                          QStringLiteral("深圳|000001|平安银行")}));
    // Catches old rows left below the new ones, which mid(1, 3) would cut off.
    QCOMPARE(book.WorkSheets(1).UsedRange().Rows().Count(), 3);
}

void deletingSheetsKeepsTheRest(const QString &source)
{
    QTemporaryDir dir;
    const QString path = copyInto(dir, source);
    QVERIFY(!path.isEmpty());
    QStringList kept;
    int count = 0;
    {
        ExcelApplication excel;
        Workbook &book = excel.WorkBooks().Open(path);
        count = book.SheetCount();
        QVERIFY(count >= 4);
        const QString second = book.WorkSheets(2).Name();
        book.WorkSheets(second).Delete();
        // With the second sheet gone, sheets 1, 3 and 4 of the file are numbered 1, 2 and 3, so
        // index 3 is the old fourth.
        book.WorkSheets(3).Delete();  // the fourth of the file
        kept = allTexts(book, 1);
        book.SaveAs(path);
    }
    ExcelApplication excel;
    Workbook &book = excel.WorkBooks().Open(path);
    QCOMPARE(book.SheetCount(), count - 2);
    QCOMPARE(allTexts(book, 1), kept);
}

void conversionKeepsDisplayedText(const QString &source, int format)
{
    QTemporaryDir dir;
    // No extension, so the file's kind comes from format alone.
    const QString path = dir.filePath(QStringLiteral("converted"));
    ExcelApplication excel;
    Workbook &book = excel.WorkBooks().Open(source);
    const QStringList before = usedTexts(book);
    book.SaveAs(path, format);
    QCOMPARE(usedTexts(book), before);
    // A second application reads the file afresh, so the texts come from disk and not from the
    // book still in memory.
    ExcelApplication again;
    QCOMPARE(usedTexts(again.WorkBooks().Open(path)), before);
}

void rewritingSheetOneKeepsTheRest(const QString &source)
{
    const bool xls = isXls(source);
    if (!WorkbookSamples::havePythonModule(xls ? "xlrd" : "openpyxl"))
        QSKIP("the Python reader is not installed (scripts/debian-packages.txt lists it)");
    QTemporaryDir dir;
    const QString path = copyInto(dir, source);
    QVERIFY(!path.isEmpty());
    const QJsonArray before = readWith(path, 1);
    const QByteArray original = readAll(path);

    rewriteFirstSheet(path);
    // deleting the used range takes its merged areas along, or they would hide the new rows
    QCOMPARE(mergedAreas(path), 0);

    // their reader: sheet 1 is ours, the others as before
    QCOMPARE(QJsonDocument(readWith(path, 1)).toJson(), QJsonDocument(before).toJson());
    QCOMPARE(readWith(path, 0).first().toArray().at(1).toArray(), rewrittenSheet());

    if (xls) {
        // every stream but the workbook stream is the same, byte for byte
        const CompoundFile was = CompoundFile::read(original, path);
        const CompoundFile now = CompoundFile::read(readAll(path), path);
        // The count shows that no entry was added or lost; the loop then looks for each stream by
        // name and data, whatever its position.
        QCOMPARE(now.entries.size(), was.entries.size());
        for (const auto &e : was.entries) {
            if (e.type != 2 || e.name == QLatin1String("Workbook"))
                continue;
            bool same = false;
            for (const auto &n : now.entries)
                same |= n.name == e.name && n.data == e.data;
            QVERIFY2(same, qPrintable(e.name));
        }
    } else {
        // only the parts that had to change differ; calcChain is gone
        const auto was = zipEntries(source);
        // source still has the old parts, while path was rewritten above.
        const auto now = zipEntries(path);
        const QSet<QString> mayChange{QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("xl/styles.xml"),
                                      QStringLiteral("xl/sharedStrings.xml"), QStringLiteral("[Content_Types].xml"),
                                      QStringLiteral("xl/_rels/workbook.xml.rels")};
        for (const auto &[name, sig] : was) {
            if (name == QLatin1String("xl/calcChain.xml")) {
                QVERIFY(!now.count(name));
                continue;
            }
            QVERIFY2(now.count(name), qPrintable(name));
            // Checksum and compressed size must both match, so a part that was merely unpacked and
            // packed to another size fails too.
            if (!mayChange.contains(name))
                QVERIFY2(now.at(name) == sig, qPrintable(name));
        }
        // A zip stores entry names uncompressed, so searching the raw bytes finds a leftover part
        // name. A source without a calculation chain passes by the second half.
        QVERIFY(!readAll(path).contains("calcChain") || !was.count(QStringLiteral("xl/calcChain.xml")));
    }
    ExcelApplication excel;
    QCOMPARE(excel.WorkBooks().Open(path).WorkSheets(1).Cells(2, 2).Text(), QStringLiteral("000001"));
}

void damagedCopiesGiveErrorsOnly(const QStringList &sources)
{
    // A fixed seed makes each run damage the same bytes, so a reported file and round can be
    // reproduced.
    quint32 seed = 12345;
    // Unsigned overflow is the wanted modulo 2^32. The low eight bits are dropped because the
    // lowest bit of such a generator merely alternates, and next() % 2 would alternate with it.
    auto next = [&seed] { seed = seed * 1103515245u + 12345u; return seed >> 8; };
    int errors = 0, opened = 0;
    for (const QString &file : sources) {
        const QByteArray original = readAll(file);
        // An empty file would also make the remainder by bytes.size() below a division by zero.
        QVERIFY2(!original.isEmpty(), qPrintable(file));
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
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
            out.close();
            try {
                ExcelApplication excel;
                Workbook &book = excel.WorkBooks().Open(path);
                for (int s = 1; s <= book.SheetCount(); ++s) {
                    Worksheet &sheet = book.WorkSheets(s);
                    int row = 0, column = 0;
                    // row and column start at 0, before the first cell, and are passed on to find
                    // the next used one, so empty cells are skipped.
                    while (sheet.NextUsedCell(row, column))
                        sheet.Cells(row, column).Text();
                }
                if (opened % 5 == 0) {  // and what was read can be written, as either kind
                    book.WorkSheets(1).Cells(1, 1).SetValue(QStringLiteral("x"));
                    book.SaveAs(dir.filePath(QStringLiteral("again.xls")), int(XlFileFormat::xlExcel8));
                    book.SaveAs(dir.filePath(QStringLiteral("again.xlsx")), int(XlFileFormat::xlOpenXMLWorkbook));
                }
                // Counted after the saves, so an EWorkbookError thrown by SaveAs counts as an
                // error and not as opened.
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

}  // namespace WorkbookChecks
