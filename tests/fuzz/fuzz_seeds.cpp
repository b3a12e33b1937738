// fuzz_seeds DIR: writes the starting inputs of every fuzz target into
// DIR/<target>/, made with our own writers so the tree needs no outside files.

#include "platform/data/AdoXml.h"
#include "platform/workbook/ExcelApplication.h"
#include "tests/fuzz/SampleRecordset.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <utility>

#include <zip.h>

namespace {

// Opening with WriteOnly alone truncates, so a second run over the same DIR replaces a seed
// without leaving the tail of a longer one. A file that cannot be opened or takes fewer bytes than
// given throws, which main turns into exit code 1.
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// One of every cell kind, under the number formats whose rules differ.
void fillWorkbook(Workbook &book)
{
    Worksheet &sheet = book.WorkSheets(1);
    // The text format goes on the column before the codes are entered, so "000001" is stored under
    // it with its leading zeros.
    sheet.Columns(2).SetNumberFormat(QStringLiteral("@"));
    sheet.Cells(1, 1).SetValue(QStringLiteral("市场"));
    sheet.Cells(1, 2).SetValue(QStringLiteral("证券代码"));
    sheet.Cells(2, 1).SetValue(QStringLiteral("深圳"));
    sheet.Cells(2, 2).SetValue(QStringLiteral("000001"));
    sheet.Cells(3, 3).SetValue(true);
    // 9000 characters of two bytes each make 18000 bytes, while one .xls record holds at most
    // 8224, so the string needs at least three.
    sheet.Cells(3, 4).SetValue(QString(9000, QChar(0x957F)));  // a string table in several records
    const QStringList formats{
        QStringLiteral("0.00"), QStringLiteral("#,##0.0,"), QStringLiteral("0.0%"), QStringLiteral("0.00E+00"),
        QStringLiteral("##0.0E+0"), QStringLiteral("# ?/?"), QStringLiteral("?/16"), QStringLiteral("yyyy-mm-dd hh:mm:ss.000"),
        QStringLiteral("[h]:mm:ss"), QStringLiteral("[>100][Red]0;[<-5]\"small\"0;0.0"),
        QStringLiteral("0;(0);\"zero\";\"<\"@\">\""), QStringLiteral("dddd mmmm d AM/PM"), QStringLiteral("General\\ \"x\"")};
    const double values[] = {1234.5678, -0.5, 0, 45382.75, -1.2, 1e-7, 99999999999.0};
    // Each format takes a row from 5 on and each value a column from 1 on, so the 13 formats and 7
    // values fill A5:G17 and leave row 20 free for the cell below.
    for (int f = 0; f < formats.size(); ++f)
        for (int v = 0; v < int(std::size(values)); ++v) {
            Range cell = sheet.Cells(5 + f, 1 + v);
            cell.SetNumberFormat(formats[f]);
            cell.SetValue(values[v]);
        }
    // Index 10 is the format with four sections, the last of which is for text: "text" shows as
    // "<text>" under it. A format inserted ahead of it in the list would shift this index.
    sheet.Cells(20, 1).SetNumberFormat(formats[10]);
    sheet.Cells(20, 1).SetValue(QStringLiteral("text"));
    // A lone cell at AN300 gives the second sheet a two-letter column and a long run of unused
    // rows before it.
    book.WorkSheets(2).Cells(300, 40).SetValue(2.5);
    book.WorkSheets(3).Delete();
}

// The order matters: the fresh files must be saved before they can be opened for editing, and the
// fresh .xlsx must exist before its parts are taken out of the zip.
void workbookSeeds(const QDir &dir)
{
    ExcelApplication excel;
    Workbook &book = excel.WorkBooks().Add();
    fillWorkbook(book);
    book.SaveAs(dir.filePath(QStringLiteral("fresh.xls")), int(XlFileFormat::xlExcel8));
    book.SaveAs(dir.filePath(QStringLiteral("fresh.xlsx")), int(XlFileFormat::xlOpenXMLWorkbook));
    // edited files: written by rewriting what was read
    for (const QString &name : {QStringLiteral("fresh.xls"), QStringLiteral("fresh.xlsx")}) {
        Workbook &edited = excel.WorkBooks().Open(dir.filePath(name));
        edited.WorkSheets(1).Cells(2, 2).SetValue(QStringLiteral("600000"));
        edited.WorkSheets(2).Delete();
        // Saved under a new name, so the fresh file stays as it was for the zip reading further
        // down.
        edited.SaveAs(dir.filePath(QStringLiteral("edited-") + name));
    }
    // the sheet and the shared strings of the fresh .xlsx as they are, for the XML readers
    const QByteArray xlsx = dir.filePath(QStringLiteral("fresh.xlsx")).toLocal8Bit();
    int err = 0;
    zip_t *z = zip_open(xlsx.constData(), ZIP_RDONLY, &err);
    if (!z)
        throw std::runtime_error("cannot read " + xlsx.toStdString());
    // The prefix is the marker that writeInput in fuzz_workbook.cpp looks for: input starting with
    // "<" becomes the sheet, while "s<" becomes the shared strings once the "s" is dropped.
    for (const auto &[part, prefix] : {std::pair{"xl/worksheets/sheet1.xml", ""}, std::pair{"xl/sharedStrings.xml", "s"}}) {
        QByteArray bytes(prefix);
        if (zip_file_t *f = zip_fopen(z, part, 0)) {
            char buf[65536];
            // zip_fread returns 0 at the end of the part, which ends the loop; a part larger than
            // the buffer is gathered over several rounds.
            for (zip_int64_t n; (n = zip_fread(f, buf, sizeof buf)) > 0;)
                bytes.append(buf, qsizetype(n));
            zip_fclose(f);
        }
        put(dir.filePath(QString::fromLatin1(*prefix ? "strings.xml" : "sheet.xml")), bytes);
    }
    // The archive was only read, so it is let go without any attempt to write it back.
    zip_discard(z);
    Workbook &small = excel.WorkBooks().Add();
    small.WorkSheets(1).Cells(1, 1).SetValue(1);
    small.SaveAs(dir.filePath(QStringLiteral("small.xls")), int(XlFileFormat::xlExcel8));
    small.SaveAs(dir.filePath(QStringLiteral("small.xlsx")), int(XlFileFormat::xlOpenXMLWorkbook));
}

// Files are named by their place in the list, 0.xml, 1.xml and so on, so reordering the texts
// renames the seeds. They are written as UTF-8, the encoding the targets for filter, settings and
// parameter texts decode.
void textSeeds(const QDir &dir, const char *suffix, const QStringList &texts)
{
    for (int i = 0; i < texts.size(); ++i)
        put(dir.filePath(QStringLiteral("%1.%2").arg(i).arg(QLatin1String(suffix))), texts[i].toUtf8());
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    // Makes the target's folder before handing it out, because QFile creates files but not the
    // folders above them.
    auto target = [&root](const char *name) {
        root.mkpath(QString::fromLatin1(name));
        return QDir(root.filePath(QString::fromLatin1(name)));
    };
    try {
        workbookSeeds(target("fuzz_workbook"));
        const RecordsetPtr rs = sampleRecordset();
        // The second recordset has one field and no rows, so the reader also starts from an empty
        // table.
        textSeeds(target("fuzz_adoxml"), "xml", {AdoXml::write(*rs), AdoXml::write(*Recordset::create({{QStringLiteral("a")}}))});
        // The line break in each text is where fuzz_filtersort.cpp splits filter from sort. The
        // field names are those of sampleRecordset, so the texts get past the name lookup; the
        // first filter, for example, matches its row 600000 on both sides of the "or".
        textSeeds(target("fuzz_filtersort"), "txt",
                  {QStringLiteral("vc_zqdm like '60%' or l_zqnm = 1203\nvc_zqdm desc, l_zqnm"),
                   QStringLiteral("(l_zqnm >= 0 and n_price < 1e10) or (b_flag = true and d_tzrq > #2000-01-01#)\nn_amount asc"),
                   QStringLiteral("[vc_zqjc] <> 'O''Neil' and t_time <= #2024-03-31 09:30:00# and l_big <> null\nt_time desc"),
                   QStringLiteral("vc_zqjc = '浦发银行' or n_amount = 1234.5678\nb_flag, d_tzrq desc")});
        // The second text mixes in malformed lines, a section header without its closing bracket
        // and a value with no key before the "=", beside a hexadecimal number and a section name
        // in lower case.
        textSeeds(target("fuzz_inifile"), "ini",
                  {QStringLiteral("\xEF\xBB\xBF[SysInfo]\r\nAccountDateStep=2\r\n; note\r\n[LastSelect]\r\nzd1 = \"vc_zqdm\"\r\n"),
                   QStringLiteral("[sysinfo]\nAccountDateStep = 0x10\n[系统]\n键=值 ; 尾\n[LastSelect\nzd1='a'\n=b\n")});
        // The attributes are ones fuzz_serviceparams.cpp asks for. Among them are a leap day, a
        // number list ending at the largest 32-bit integer, and a child whose zqnm is not a
        // number.
        textSeeds(target("fuzz_serviceparams"), "xml",
                  {QStringLiteral("<Param FundID=\"001\" sclb=\"1\" ywrq=\"2024-03-31\" zqnm=\"(1203,1207)\"/>"),
                   QStringLiteral("<param ztbh=\"001\" ywrq=\"2024-02-29\"><Group zqnm=\"1203\"/><Group zqnm=\"x\"/></param>"),
                   QStringLiteral("<Param ZQLB=\"0\" DictName=\"交易市场\" zqnm=\"(2147483647)\"/>")});
    } catch (const std::exception &e) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
