/*
 * Builds the workbooks the tests read, by three routes. One is the facade itself, with the
 * sample's expected CSV and row texts kept next to it as literals that must change together with
 * the sample. Another is foreign writers: openpyxl writes a file, LibreOffice converts it to both
 * kinds, and a copy gets a calculation chain. The third makes files that look encrypted, put
 * together as compound files. Foreign files need outside programs, so a missing or failing one is
 * reported as text, and an empty text means success.
 */
#include "WorkbookSamples.h"

#include "platform/workbook/CompoundFile.h"
#include "platform/workbook/ExcelApplication.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <zip.h>

namespace WorkbookSamples {

void fillImportSample(Workbook &book)
{
    Worksheet &sheet = book.WorkSheets(1);
    // Set before the values, so that 000001 in column B stays a text.
    sheet.Columns(2).SetNumberFormatLocal(QStringLiteral("@"));
    const QStringList rows[] = {
        {QStringLiteral("市场"), QStringLiteral("证券代码"), QStringLiteral("证券名称")},
        {QStringLiteral("深圳"), QStringLiteral("000001"), QStringLiteral("平安, 银行")},
        {},
        {QStringLiteral("上海"), QStringLiteral("600000"), QStringLiteral("浦发\"银行\"")},
        {QStringLiteral("港股通"), QStringLiteral("O'Neil"), QStringLiteral("a, \"b\"\nc")},
    };
    // The empty third list writes nothing, which leaves row 3 blank inside the used range.
    for (int r = 0; r < int(std::size(rows)); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            sheet.Cells(r + 1, c + 1).SetValue(rows[r][c]);
    // D6 stretches the used range to six rows and four columns, hence four fields in each CSV
    // record.
    sheet.Cells(6, 4).SetValue(QStringLiteral("000003"));  // General: becomes 3
    book.WorkSheets(2).Cells(3, 2).SetValue(1.5);
    book.WorkSheets(2).Cells(3, 3).SetValue(true);
    book.WorkSheets(3).Delete();
}

QByteArray importSampleCsv()
{
    return "市场,证券代码,证券名称,\n深圳,000001,\"平安, 银行\",\n,,,\n上海,600000,\"浦发\"\"银行\"\"\",\n"
           "港股通,O'Neil,\"a, \"\"b\"\"\nc\",\n,,,3\n";
}

QByteArray importSampleSecondSheetCsv()
{
    return ",,\n,,\n,1.5,TRUE\n";  // the used range starts at B3, the CSV at A1
}

QStringList importSampleRows()
{
    // Only columns A and B count here, so the blank row 3 and row 6, with its value in D, both
    // give a lone bar.
    return {QStringLiteral("市场|证券代码"), QStringLiteral("深圳|000001"), QStringLiteral("|"),
            QStringLiteral("上海|600000"), QStringLiteral("港股通|O'Neil"), QStringLiteral("|")};
}

QString python()
{
    // The system interpreter comes first, as distribution packages install their modules for it
    // and not for another python3 on the PATH. The result is empty when there is none.
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                              : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

bool havePythonModule(const char *module)
{
    QProcess p;
    p.start(python(), {QStringLiteral("-c"), QStringLiteral("import %1").arg(QString::fromLatin1(module))});
    // The import runs in the interpreter the scripts will use. Not starting, taking over 30
    // seconds and a failed import all give false.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

namespace {

// On the Numbers sheet column B holds the text that column A should display: 1.5 days under [h]:mm
// is 36:00. The Strings sheet has 400 distinct texts, with i % 17 giving tails of 0 to 16 letters.
const char *const writeWithOpenpyxl = R"PY(
import datetime, sys, openpyxl
from openpyxl.styles import Font
book = openpyxl.Workbook()
a = book.active
a.title = "数据"
a.append(["市场", "证券代码", "证券名称", "权重"])
a.append(["深圳", "000001", "平安银行", 0.125])
a.append(["上海", "600000", "浦发银行", 0.5])
a["D2"].number_format = "0.0%"
a["D3"].number_format = "0.00%"
a["A5"] = "a \"quoted\", text\nwith a line break"
a["A5"].font = Font(bold=True)
a["E1"] = "备注"
a.merge_cells("E1:F1")
n = book.create_sheet("Numbers")
rows = [(1234.5, "#,##0.00", "1,234.50"), (-5, "0;(0)", "(5)"), (0, '0;-0;"zero"', "zero"),
        (45382, "yyyy-mm-dd", "2024-03-31"), (1.5, "[h]:mm", "36:00"), (12.3, "# ?/?", "12 1/3"),
        (1234.5, "0.0E+00", "1.2E+03"), (0.75, "h:mm AM/PM", "6:00 PM"), (123456789012.0, "General", "1.23457E+11"),
        (True, "General", "TRUE"), (datetime.datetime(2024, 3, 31, 9, 30), "yyyy-mm-dd hh:mm", "2024-03-31 09:30")]
for i, (v, f, shown) in enumerate(rows, start=1):
    n.cell(i, 1, v).number_format = f
    n.cell(i, 2, shown)
m = book.create_sheet("Merged")
m["A1"] = "合并"
m.merge_cells("A1:C2")
m["A4"] = 7
s = book.create_sheet("Strings")
for i in range(400):
    s.cell(i + 1, 1, "唯一的字符串 %d %s" % (i, "x" * (i % 17)))
book.save(sys.argv[1])
)PY";

// An empty result means success, so it can go straight into Foreign::missing. Both output channels
// are merged, so that the message carries the program's own error text.
QString run(const QString &program, const QStringList &args, const QString &what)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return what + QStringLiteral(" failed: ") + QString::fromUtf8(p.readAll());
    return {};
}

QByteArray zipPart(zip_t *z, const char *name)
{
    zip_file_t *f = zip_fopen(z, name, 0);
    if (!f)
        return {};
    QByteArray out;
    char buf[4096];
    for (zip_int64_t n; (n = zip_fread(f, buf, sizeof buf)) > 0;)
        out.append(buf, qsizetype(n));
    zip_fclose(f);
    return out;
}

// A copy of an .xlsx with xl/calcChain.xml, its relationship and its content type.
QString addCalcChain(const QString &from, const QString &to)
{
    if (!QFile::copy(from, to))
        return QStringLiteral("cannot copy ") + from;
    int err = 0;
    zip_t *z = zip_open(to.toLocal8Bit().constData(), 0, &err);
    if (!z)
        return QStringLiteral("cannot open ") + to;
    QByteArray types = zipPart(z, "[Content_Types].xml");
    QByteArray rels = zipPart(z, "xl/_rels/workbook.xml.rels");
    types.replace("</Types>", "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"application/"
                              "vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/></Types>");
    rels.replace("</Relationships>", "<Relationship Id=\"rIdCalc\" Type=\"http://schemas.openxmlformats.org/"
                                     "officeDocument/2006/relationships/calcChain\" Target=\"calcChain.xml\"/></Relationships>");
    static const QByteArray chain = "<calcChain xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                    "<c r=\"A1\" i=\"1\"/></calcChain>";
    const std::pair<const char *, const QByteArray *> parts[] = {
        {"[Content_Types].xml", &types}, {"xl/_rels/workbook.xml.rels", &rels}, {"xl/calcChain.xml", &chain}};
    for (const auto &[name, data] : parts) {
        // The source does not copy the buffer (the last argument leaves ownership here), and
        // libzip reads it only in zip_close, so types and rels must live until then.
        zip_source_t *src = zip_source_buffer(z, data->constData(), zip_uint64_t(data->size()), 0);
        if (zip_file_add(z, name, src, ZIP_FL_OVERWRITE) < 0) {
            // zip_file_add takes over the source only on success; after a failure it still belongs
            // to this function.
            zip_source_free(src);
            zip_discard(z);
            return QStringLiteral("cannot add ") + QString::fromLatin1(name);
        }
    }
    return zip_close(z) == 0 ? QString() : QStringLiteral("cannot write ") + to;
}

}  // namespace

Foreign writeForeign(const QString &folder)
{
    Foreign f;
    const QDir dir(folder);
    dir.mkpath(QStringLiteral("."));
    if (!havePythonModule("openpyxl")) {
        f.missing = QStringLiteral("python3-openpyxl is not installed (scripts/debian-packages.txt lists it)");
        return f;
    }
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        f.missing = QStringLiteral("LibreOffice is not installed (scripts/debian-packages.txt lists libreoffice-calc-nogui)");
        return f;
    }
    f.openpyxlXlsx = dir.filePath(QStringLiteral("openpyxl.xlsx"));
    f.missing = run(python(), {QStringLiteral("-c"), QString::fromUtf8(writeWithOpenpyxl), f.openpyxlXlsx}, QStringLiteral("openpyxl"));
    if (!f.missing.isEmpty())
        return f;
    // a profile of its own, so that an office running elsewhere does not take the job
    const QStringList common{QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("office-profile")),
                             QStringLiteral("--headless"), QStringLiteral("--convert-to")};
    // A folder of its own, since the conversion keeps the base name and its openpyxl.xlsx would
    // otherwise overwrite the input.
    const QString out = dir.filePath(QStringLiteral("libreoffice"));
    for (const QString &kind : {QStringLiteral("xls"), QStringLiteral("xlsx")}) {
        f.missing = run(soffice, common + QStringList{kind, QStringLiteral("--outdir"), out, f.openpyxlXlsx}, QStringLiteral("LibreOffice"));
        if (!f.missing.isEmpty())
            return f;
    }
    f.libreOfficeXls = QDir(out).filePath(QStringLiteral("openpyxl.xls"));
    f.libreOfficeXlsx = QDir(out).filePath(QStringLiteral("openpyxl.xlsx"));
    f.withCalcChain = dir.filePath(QStringLiteral("calcchain.xlsx"));
    f.missing = addCalcChain(f.openpyxlXlsx, f.withCalcChain);
    if (!f.missing.isEmpty())
        return f;
    // An exit code of 0 does not prove that a file was written. When several are absent, the last
    // one is named.
    for (const QString &file : f.files())
        if (!QFile::exists(file))
            f.missing = file + QStringLiteral(" was not written");
    return f;
}

QByteArray encryptedXls()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plain.xls"));
    ExcelApplication excel;
    Workbook &book = excel.WorkBooks().Add();
    book.WorkSheets(1).Cells(1, 1).SetValue(QStringLiteral("secret"));
    book.SaveAs(path, int(XlFileFormat::xlExcel8));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    CompoundFile cf = CompoundFile::read(f.readAll(), path);
    const int stream = cf.child(0, QStringLiteral("Workbook"));
    QByteArray &data = cf.entries[size_t(stream)].data;
    // FILEPASS right after the first BOF: XOR obfuscation, key and verifier
    const int bofEnd = 4 + quint8(data[2]) + 256 * quint8(data[3]);
    // The length is given because the bytes contain zeros, at which a plain string would end.
    // bofEnd is the 4-byte record header plus the body length, stored low byte first: 16 and 0
    // give 20.
    data.insert(bofEnd, QByteArray("\x2F\x00\x06\x00\x00\x00\x34\x12\x78\x56", 10));
    return cf.write();
}

QByteArray encryptedXlsx()
{
    // Encrypted .xlsx files are compound files with these two streams and not zips, so this one is
    // built without any workbook in it.
    CompoundFile cf;
    cf.setStream(QStringLiteral("EncryptionInfo"), QByteArray("\x04\x00\x04\x00\x40\x00\x00\x00", 8) + QByteArray(200, 'i'));
    cf.setStream(QStringLiteral("EncryptedPackage"), QByteArray(8, '\0') + QByteArray(4096, 'e'));
    return cf.write();
}

}  // namespace WorkbookSamples
