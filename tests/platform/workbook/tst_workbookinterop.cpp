// What we write is read the same by independent readers (xlrd for .xls,
// openpyxl for .xlsx, LibreOffice converting to CSV), and rewriting the first
// sheet of a real workbook leaves every other sheet, part and stream as it was.

#include "platform/workbook/CompoundFile.h"
#include "platform/workbook/ExcelApplication.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

namespace {

const QString realDir = QStringLiteral(QV_TESTDATA_DIR "/workbooks/real/");

// Prints the cells of every sheet (or of sheets from argv[2] on) as JSON:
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

const char *const dumpXlsx = R"PY(
import json, sys, openpyxl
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
            if hasattr(v, 'isoformat'):
                v = v.isoformat()
            cells.append([cell.row, cell.column, v])
    out.append([sheet.title, cells])
print(json.dumps(out, ensure_ascii=False))
)PY";

// Prints the number of merged areas of the first sheet.
const char *const mergesXls = R"PY(
import sys, xlrd
print(len(xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0).merged_cells))
)PY";

const char *const mergesXlsx = R"PY(
import sys, openpyxl
print(len(openpyxl.load_workbook(sys.argv[1]).worksheets[0].merged_cells.ranges))
)PY";

QString python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                              : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// Runs a reader on file; empty when the reader is not installed (the test then skips).
QJsonArray readWith(const char *script, const QString &file, int firstSheet = 0)
{
    QProcess p;
    p.start(python(), {QStringLiteral("-c"), QString::fromUtf8(script), file, QString::number(firstSheet)});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        const QByteArray err = p.readAllStandardError();
        if (err.contains("ModuleNotFoundError"))
            return {};
        qWarning("%s", err.constData());
        return QJsonArray{QStringLiteral("reader failed")};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

int mergedAreas(const QString &file)
{
    QProcess p;
    p.start(python(), {QStringLiteral("-c"), QString::fromUtf8(file.endsWith(QLatin1String(".xls")) ? mergesXls : mergesXlsx), file});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return -1;
    bool ok = false;
    const int n = p.readAllStandardOutput().trimmed().toInt(&ok);
    return ok ? n : -1;
}

bool haveModule(const char *module)
{
    QProcess p;
    p.start(python(), {QStringLiteral("-c"), QStringLiteral("import %1").arg(QString::fromLatin1(module))});
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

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
    Worksheet &a = book.WorkSheets(1);
    a.Columns(2).SetNumberFormatLocal(QStringLiteral("@"));
    a.Cells(1, 1).SetValue(QStringLiteral("市场"));
    a.Cells(1, 2).SetValue(QStringLiteral("证券代码"));
    a.Cells(2, 1).SetValue(QStringLiteral("上海"));
    a.Cells(2, 2).SetValue(QStringLiteral("000001"));
    a.Cells(3, 1).SetValue(QStringLiteral("a \"quoted\", text\nwith a line break"));
    a.Cells(3, 2).SetValue(QStringLiteral("O'Neil"));
    a.Cells(5, 1).SetValue(-12.5);
    a.Cells(5, 2).SetValue(QStringLiteral(" 00700 "));
    a.Cells(6, 1).SetValue(123456789012345.0);
    a.Cells(6, 3).SetValue(true);
    a.Cells(7, 1).SetValue(longText());
    for (int r = 10; r < 310; ++r) {
        a.Cells(r, 1).SetValue(r * 1.25);
        a.Cells(r, 2).SetValue(QStringLiteral("%1").arg(r, 6, 10, QLatin1Char('0')));
        a.Cells(r, 3).SetValue(QStringLiteral("第%1行").arg(r));
    }
    book.WorkSheets(2).Cells(1, 1).SetValue(QStringLiteral("second"));
    book.WorkSheets(3).Delete();
}

QJsonArray expectedCells(Workbook &book)
{
    QJsonArray out;
    for (int s = 1; s <= book.SheetCount(); ++s) {
        Worksheet &ws = book.WorkSheets(s);
        QJsonArray cells;
        Range used = ws.UsedRange();
        for (int r = used.Row(); r < used.Row() + used.Rows().Count(); ++r)
            for (int c = used.Column(); c < used.Column() + used.Columns().Count(); ++c) {
                const QVariant v = ws.Cells(r, c).Value();
                if (v.isValid())
                    cells.append(QJsonArray{r, c, QJsonValue::fromVariant(v)});
            }
        out.append(QJsonArray{ws.Name(), cells});
    }
    return out;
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

const QJsonArray rewrittenSheet{QJsonArray{1, 1, QStringLiteral("市场")}, QJsonArray{1, 2, QStringLiteral("证券代码")},
                                QJsonArray{2, 1, QStringLiteral("深圳")}, QJsonArray{2, 2, QStringLiteral("000001")}};

}  // namespace

class tst_WorkbookInterop : public QObject {
    Q_OBJECT
private slots:
    void independentReadersSeeWhatWeWrote_data();
    void independentReadersSeeWhatWeWrote();
    void rewritingSheetOneKeepsTheRest_data();
    void rewritingSheetOneKeepsTheRest();
    void libreOfficeConvertsOurFiles();
};

void tst_WorkbookInterop::independentReadersSeeWhatWeWrote_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("xls read by xlrd") << 56;
    QTest::newRow("xlsx read by openpyxl") << 51;
}

void tst_WorkbookInterop::independentReadersSeeWhatWeWrote()
{
    QFETCH(int, format);
    const bool xls = format == 56;
    if (!haveModule(xls ? "xlrd" : "openpyxl"))
        QSKIP("the Python reader is not installed (scripts/debian-packages.txt lists it)");
    QTemporaryDir dir;
    const QString path = dir.filePath(xls ? QStringLiteral("ours.xls") : QStringLiteral("ours.xlsx"));
    ExcelApplication excel;
    Workbook &book = excel.WorkBooks().Add();
    fill(book);
    book.SaveAs(path, format);
    const QJsonArray theirs = readWith(xls ? dumpXls : dumpXlsx, path);
    QCOMPARE(theirs.size(), 2);
    QCOMPARE(QJsonDocument(theirs).toJson(), QJsonDocument(expectedCells(book)).toJson());
}

void tst_WorkbookInterop::rewritingSheetOneKeepsTheRest_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xls") << QStringLiteral("sheetjs_number_format.xls");
    QTest::newRow("xls with 300 strings") << QStringLiteral("readxl_more-than-256-unique-strings-xls.xls");
    QTest::newRow("xlsx") << QStringLiteral("readxl_types.xlsx");
    QTest::newRow("xlsx without styles") << QStringLiteral("readxl_no-styles-or-sharedStrings-parts.xlsx");
    QTest::newRow("xls with merged cells") << QStringLiteral("sheetjs_merge_cells.xls");
    QTest::newRow("xlsx with merged cells") << QStringLiteral("sheetjs_merge_cells.xlsx");
}

void tst_WorkbookInterop::rewritingSheetOneKeepsTheRest()
{
    QFETCH(QString, file);
    const bool xls = file.endsWith(QLatin1String(".xls"));
    if (!haveModule(xls ? "xlrd" : "openpyxl"))
        QSKIP("the Python reader is not installed (scripts/debian-packages.txt lists it)");
    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    QVERIFY(QFile::copy(realDir + file, path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const QJsonArray before = readWith(xls ? dumpXls : dumpXlsx, path, 1);
    const QByteArray original = readAll(path);
    const bool merged = file.contains(QLatin1String("merge"));
    QCOMPARE(mergedAreas(path) > 0, merged);

    rewriteFirstSheet(path);
    // deleting the used range takes its merged areas along, or they would hide the new rows
    QCOMPARE(mergedAreas(path), 0);

    // their reader: sheet 1 is ours, the others as before
    const QJsonArray after = readWith(xls ? dumpXls : dumpXlsx, path, 1);
    QCOMPARE(QJsonDocument(after).toJson(), QJsonDocument(before).toJson());
    const QJsonArray first = readWith(xls ? dumpXls : dumpXlsx, path, 0).first().toArray();
    QCOMPARE(first.at(1).toArray(), rewrittenSheet);

    if (xls) {
        // every stream but the workbook stream is the same, byte for byte
        const CompoundFile was = CompoundFile::read(original, file);
        const CompoundFile now = CompoundFile::read(readAll(path), file);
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
        const auto was = zipEntries(realDir + file);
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
            if (!mayChange.contains(name))
                QVERIFY2(now.at(name) == sig, qPrintable(name));
        }
        QVERIFY(!readAll(path).contains("calcChain") || !was.count(QStringLiteral("xl/calcChain.xml")));
    }
    // and our reader sees the same as before in the other sheets once more
    ExcelApplication excel;
    QCOMPARE(excel.WorkBooks().Open(path).WorkSheets(1).Cells(2, 2).Text(), QStringLiteral("000001"));
}

void tst_WorkbookInterop::libreOfficeConvertsOurFiles()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("LibreOffice is not installed (scripts/debian-packages.txt lists libreoffice-calc-nogui)");
    QTemporaryDir dir;
    const QStringList names{QStringLiteral("ours-xls.xls"), QStringLiteral("ours-xlsx.xlsx"), QStringLiteral("template.xls"),
                            QStringLiteral("sheetjs_number_format.xls"), QStringLiteral("readxl_types.xlsx")};
    // real files with their first sheet rewritten
    for (const QString &n : names.mid(3)) {
        QVERIFY(QFile::copy(realDir + n, dir.filePath(n)));
        QFile::setPermissions(dir.filePath(n), QFile::ReadOwner | QFile::WriteOwner);
        rewriteFirstSheet(dir.filePath(n));
    }
    {
        ExcelApplication excel;
        Workbook &book = excel.WorkBooks().Add();
        Worksheet &ws = book.WorkSheets(1);
        ws.Cells().SetNumberFormat(QStringLiteral("@"));
        const QStringList header{QStringLiteral("市场"), QStringLiteral("证券代码"), QStringLiteral("证券名称")};
        for (int c = 0; c < 3; ++c)
            ws.Cells(1, c + 1).SetValue(header[c]);
        ws.Cells(2, 1).SetValue(QStringLiteral("深港通"));
        ws.Cells(2, 2).SetValue(QStringLiteral("000001"));
        ws.Cells(2, 3).SetValue(QStringLiteral("平安, 银行"));
        ws.Cells(4, 1).SetValue(QStringLiteral("上海"));
        ws.Cells(4, 2).SetValue(QStringLiteral("600000"));
        ws.Cells(4, 3).SetValue(QStringLiteral("浦发\"银行\""));
        book.SaveAs(dir.filePath(names[0]), 56);
        book.SaveAs(dir.filePath(names[1]), 51);
        Workbook &t = excel.WorkBooks().Add();
        t.WorkSheets(1).Columns(2).SetNumberFormatLocal(QStringLiteral("@"));
        t.WorkSheets(1).Cells(1, 1).SetValue(QStringLiteral("市场"));
        t.WorkSheets(1).Cells(1, 2).SetValue(QStringLiteral("证券代码"));
        t.WorkSheets(1).Cells(2, 2).SetValue(QStringLiteral("000002"));
        t.WorkSheets(1).Cells(2, 3).SetValue(2.5);
        t.SaveAs(dir.filePath(names[2]), 56);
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
    QVERIFY(p.waitForFinished(180000));
    QCOMPARE(p.exitCode(), 0);
    const QByteArray table = "市场,证券代码,证券名称\n深港通,000001,\"平安, 银行\"\n,,\n上海,600000,\"浦发\"\"银行\"\"\"\n";
    QCOMPARE(readAll(dir.filePath(QStringLiteral("csv/ours-xls.csv"))), table);
    QCOMPARE(readAll(dir.filePath(QStringLiteral("csv/ours-xlsx.csv"))), table);
    QCOMPARE(readAll(dir.filePath(QStringLiteral("csv/template.csv"))), QByteArray("市场,证券代码,\n,000002,2.5\n"));
    QCOMPARE(readAll(dir.filePath(QStringLiteral("csv/sheetjs_number_format.csv"))), QByteArray("市场,证券代码\n深圳,000001\n"));
    QCOMPARE(readAll(dir.filePath(QStringLiteral("csv/readxl_types.csv"))), QByteArray("市场,证券代码\n深圳,000001\n"));
}

QTEST_GUILESS_MAIN(tst_WorkbookInterop)
#include "tst_workbookinterop.moc"
