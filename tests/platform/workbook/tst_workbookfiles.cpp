// Reading workbook files made here, by our writer and by other programs
// (openpyxl, LibreOffice): displayed text, round trips through both kinds of
// file, and a readable error, never a crash or a hang, for broken, encrypted,
// damaged and oversized files.

#include "WorkbookChecks.h"
#include "WorkbookSamples.h"

#include "platform/workbook/CompoundFile.h"
#include "platform/workbook/ExcelApplication.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <zip.h>

#include <cstring>
#include <functional>
#include <limits>

namespace {

// An unreadable file and an empty one both come back as an empty array, so a caller that goes on
// to index into the bytes has to check for emptiness first.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The QtTest checks in here return from this helper only: after a failure the calling test runs
// on, already marked as failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // WriteOnly alone truncates, so a file already at path is replaced whole.
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Our own small workbook of both kinds, with a text at (1, 4) to recognise it by.
QString ownWorkbook(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    ExcelApplication excel;
    Workbook &book = excel.WorkBooks().Add();
    WorkbookSamples::fillImportSample(book);
    // contentDecidesNotExtension looks for this text after renaming the file, so the two must stay
    // in step.
    book.WorkSheets(1).Cells(1, 4).SetValue(QStringLiteral("Separate blocks"));
    // The kind follows the name: "own.xls" becomes BIFF, and every other ending, "own.xlsx"
    // included, becomes a zip package.
    book.SaveAs(path, name.endsWith(QLatin1String(".xls")) ? int(XlFileFormat::xlExcel8) : int(XlFileFormat::xlOpenXMLWorkbook));
    return path;
}

// Replaces a part of a zip file.
bool replacePart(const QString &path, const char *part, const QByteArray &content)
{
    int err = 0;
    zip_t *z = zip_open(path.toLocal8Bit().constData(), 0, &err);
    if (!z)
        return false;
    // The last argument 0 leaves the buffer ours: libzip only borrows it and reads it while
    // closing, so content must stay alive until zip_close below.
    zip_source_t *src = zip_source_buffer(z, content.constData(), zip_uint64_t(content.size()), 0);
    const zip_int64_t index = zip_file_add(z, part, src, ZIP_FL_OVERWRITE);
    // A successful add hands the source over to the archive. After a failed one it is still ours
    // to free, and discarding the archive leaves the file on disk as it was.
    if (index < 0) {
        zip_source_free(src);
        zip_discard(z);
        return false;
    }
    // Level 1 is deflate's fastest setting, which counts for the parts of several megabytes that
    // some tests put in.
    zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    // The new archive is written only at this call, so its result decides whether the part was
    // really replaced.
    return zip_close(z) == 0;
}

// An .xls of our own with a number at (3, 2) under format, whose NUMBER
// record (row, column, format, value) `edit` then changes as damage would.
QString xlsWithDamagedNumber(const QTemporaryDir &dir, const QString &format, const std::function<void(char *record)> &edit)
{
    const QString path = dir.filePath(QStringLiteral("damaged.xls"));
    {
        ExcelApplication excel;
        Workbook &book = excel.WorkBooks().Add();
        Worksheet &sheet = book.WorkSheets(1);
        sheet.Cells(1, 1).SetValue(QStringLiteral("市场"));
        sheet.Cells(3, 2).SetNumberFormat(format);
        sheet.Cells(3, 2).SetValue(1.5);  // the one NUMBER record
        // Column 256 is the last one an .xls sheet has. This cell fixes the used range at 4 rows
        // by 256 columns whatever happens to the damaged one.
        sheet.Cells(4, 256).SetValue(2);
        book.SaveAs(path, int(XlFileFormat::xlExcel8));
    }
    CompoundFile cf = CompoundFile::read(readFile(path), path);
    // A reference, not a copy: the edits made through it land in cf and go out with cf.write()
    // below.
    QByteArray &stream = cf.entries[size_t(cf.child(0, QStringLiteral("Workbook")))].data;
    // The stream is a chain of records, each a 2-byte type, a 2-byte length and then that many
    // bytes of data. The condition makes sure a whole 4-byte header is left before it is read.
    for (qsizetype pos = 0; pos + 4 <= stream.size();) {
        const quint16 type = qFromLittleEndian<quint16>(stream.constData() + pos);
        const quint16 length = qFromLittleEndian<quint16>(stream.constData() + pos + 2);
        // 0x0203 is the NUMBER record. Its data begins with the row counted from 0, so row 3 of
        // the sheet is stored as 2.
        if (type == 0x0203 && qFromLittleEndian<quint16>(stream.constData() + pos + 4) == 2)
            edit(stream.data() + pos + 4);
        // Steps over header and data: a NUMBER record holds 2 + 2 + 2 + 8 = 14 bytes, so the next
        // record starts 18 bytes on.
        pos += 4 + length;
    }
    writeFile(path, cf.write());
    return path;
}

}  // namespace

// Runs the reading and writing tests on generated files. initTestCase fills the two shared members
// before any data function builds its rows from them. Tests that need the foreign files skip
// themselves when those could not be made, and most tests put their own files in a local temporary
// folder so that they cannot disturb one another.
class tst_WorkbookFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void foreignFilesRead_data();
    void foreignFilesRead();
    void conversionKeepsDisplayedText_data();
    void conversionKeepsDisplayedText();
    void brokenFiles_data();
    void brokenFiles();
    void contentDecidesNotExtension();
    void sheetXmlAsOtherProgramsWriteIt_data();
    void sheetXmlAsOtherProgramsWriteIt();
    void zipBombIsRefused();
    void hugeRowNumbersStaySparse();
    void formattedBlanksAreBounded();
    void xlsCellsBeyondItsColumnsAreDropped();
    void inlineTextsSurviveARewrittenSheet();
    void durationsIn1904KeepTheirSign_data();
    void durationsIn1904KeepTheirSign();
    void nonFiniteNumbersShowAsAnError_data();
    void nonFiniteNumbersShowAsAnError();
    void moreCellsThanCanBeReadAreNotSaved();
    void damagedBytesGiveErrorsOnly();

private:
    // Lives as long as the test object, so paths put into data rows stay valid while the rows run.
    // It also keeps the 1904 workbook that the duration rows share.
    QTemporaryDir m_dir;
    // Paths of the files made by other programs. A non-empty `missing` means they are not all
    // there, and serves as the text of the skip.
    WorkbookSamples::Foreign m_foreign;
};

void tst_WorkbookFiles::initTestCase()
{
    // When initTestCase fails, QtTest runs none of the other tests, so they can rely on the
    // folder.
    QVERIFY(m_dir.isValid());
    m_foreign = WorkbookSamples::writeForeign(m_dir.filePath(QStringLiteral("foreign")));
}

// The rows are added even when the files could not be made; the test function does the skipping,
// so the report still shows each of them.
void tst_WorkbookFiles::foreignFilesRead_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("openpyxl xlsx") << m_foreign.openpyxlXlsx;
    QTest::newRow("LibreOffice xls") << m_foreign.libreOfficeXls;
    QTest::newRow("LibreOffice xlsx") << m_foreign.libreOfficeXlsx;
}

void tst_WorkbookFiles::foreignFilesRead()
{
    QFETCH(QString, file);
    if (!m_foreign.missing.isEmpty())
        QSKIP(qPrintable(m_foreign.missing));
    ExcelApplication excel;
    Workbook &book = excel.WorkBooks().Open(file);
    QCOMPARE(book.SheetCount(), 4);
    Worksheet &data = book.WorkSheets(QStringLiteral("数据"));
    // The leading zeros survive only if the cell is read as text; as a number it would show 1.
    QCOMPARE(data.Cells(2, 2).Text(), QStringLiteral("000001"));
    // Two percentages under different formats: the decimals shown come from each cell's format,
    // not from its value.
    QCOMPARE(data.Cells(2, 4).Text(), QStringLiteral("12.5%"));
    QCOMPARE(data.Cells(3, 4).Text(), QStringLiteral("50.00%"));
    QCOMPARE(data.Cells(5, 1).Text(), QStringLiteral("a \"quoted\", text\nwith a line break"));
    // column B says what column A displays
    Worksheet &numbers = book.WorkSheets(QStringLiteral("Numbers"));
    // Checked before the loop, because two missing cells would compare as equal empty texts and
    // let a short sheet pass.
    QCOMPARE(numbers.UsedRange().Rows().Count(), 11);
    for (int r = 1; r <= 11; ++r)
        QCOMPARE(numbers.Cells(r, 1).Text(), numbers.Cells(r, 2).Text());
    QCOMPARE(book.WorkSheets(QStringLiteral("Merged")).Cells(4, 1).Value(), QVariant(7.0));
    Worksheet &strings = book.WorkSheets(QStringLiteral("Strings"));
    QCOMPARE(strings.UsedRange().Rows().Count(), 400);
    // Row 400 holds number 399, and 399 % 17 is 8, so the text ends in eight x's. The varying tail
    // gives the strings different lengths.
    QCOMPARE(strings.Cells(400, 1).Text(), QStringLiteral("唯一的字符串 399 ") + QString(399 % 17, QLatin1Char('x')));
}

void tst_WorkbookFiles::conversionKeepsDisplayedText_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("format");
    // Our two workbooks are written here, while the rows are being built, and stay in m_dir for
    // the test function to open.
    const QStringList files = m_foreign.files() + QStringList{ownWorkbook(m_dir, QStringLiteral("own.xls")),
                                                              ownWorkbook(m_dir, QStringLiteral("own.xlsx"))};
    for (const QString &file : files) {
        // The folder goes into the row name along with the file, so that a failure tells which
        // program's file it was.
        const QString name = QFileInfo(file).dir().dirName() + QLatin1Char('/') + QFileInfo(file).fileName();
        QTest::newRow(qPrintable(name + QStringLiteral(" as xls"))) << file << int(XlFileFormat::xlExcel8);
        QTest::newRow(qPrintable(name + QStringLiteral(" as xlsx"))) << file << int(XlFileFormat::xlOpenXMLWorkbook);
    }
}

void tst_WorkbookFiles::conversionKeepsDisplayedText()
{
    QFETCH(QString, file);
    QFETCH(int, format);
    // Our own files need no other program, so their rows run even where the foreign ones are
    // skipped. They are told apart by the "own." in their path.
    if (!file.contains(QLatin1String("own.")) && !m_foreign.missing.isEmpty())
        QSKIP(qPrintable(m_foreign.missing));
    WorkbookChecks::conversionKeepsDisplayedText(file, format);
}

void tst_WorkbookFiles::brokenFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("messagePart");
    QTest::newRow("encrypted xlsx") << QStringLiteral("locked.xlsx") << WorkbookSamples::encryptedXlsx() << QStringLiteral("已加密");
    QTest::newRow("encrypted xls") << QStringLiteral("locked.xls") << WorkbookSamples::encryptedXls() << QStringLiteral("已加密");
    // The eight bytes that mark a compound file and two more: enough to be recognised as an .xls,
    // far short of the 512-byte header, hence "cut short" and not "no workbook". The length is
    // given because the literal contains zero bytes.
    QTest::newRow("too small") << QStringLiteral("tiny.xls") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10)
                               << QStringLiteral("截断");
    // Empty bytes stand for a file that is never created; brokenFiles writes nothing for this row.
    QTest::newRow("missing") << QStringLiteral("no such file.xls") << QByteArray() << QStringLiteral("找不到文件");
}

void tst_WorkbookFiles::brokenFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, messagePart);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    // A file of zero bytes therefore cannot be a row here; contentDecidesNotExtension covers that
    // case with zero.xls.
    if (!bytes.isEmpty())
        writeFile(path, bytes);
    const QString message = WorkbookChecks::openError(path);
    QVERIFY2(message.contains(messagePart), qPrintable(message));
    // The message must also name the file, so a user opening several can tell which one failed.
    QVERIFY2(message.contains(name), qPrintable(message));
}

// Damaged copies of our files: each must give an error, not a crash or a hang.
void tst_WorkbookFiles::contentDecidesNotExtension()
{
    QTemporaryDir dir;
    const QByteArray xls = readFile(ownWorkbook(dir, QStringLiteral("own.xls")));
    const QByteArray xlsx = readFile(ownWorkbook(dir, QStringLiteral("own.xlsx")));
    // The damage further down reads header fields at offsets 48 and 76, so both files must have
    // content before that.
    QVERIFY(!xls.isEmpty() && !xlsx.isEmpty());

    // right content under the wrong name reads
    writeFile(dir.filePath(QStringLiteral("really-xlsx.xls")), xlsx);
    writeFile(dir.filePath(QStringLiteral("really-xls.xlsx")), xls);
    for (const char *name : {"really-xlsx.xls", "really-xls.xlsx"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        // The first four bytes tell a zip package from a compound file; they are compared again
        // after saving.
        const QByteArray magic = readFile(path).left(4);
        ExcelApplication excel;
        Workbook &book = excel.WorkBooks().Open(path);
        QCOMPARE(book.WorkSheets(1).Cells(1, 4).Text(), QStringLiteral("Separate blocks"));
        // saved by name alone it stays the kind it was
        book.WorkSheets(1).Cells(9, 1).SetValue(QStringLiteral("kept"));
        // No format is passed, so the workbook must keep the kind it was read as, even though the
        // extension says the other one.
        book.SaveAs(path);
        QCOMPARE(readFile(path).left(4), magic);
        ExcelApplication again;
        QCOMPARE(again.WorkBooks().Open(path).WorkSheets(1).Cells(9, 1).Text(), QStringLiteral("kept"));
    }

    // `part` is a piece of the expected message, in UTF-8. It ties each case to its own cause, so
    // that another error on the same file does not count as a pass.
    struct Case { const char *name; QByteArray bytes; const char *part; };
    // the first allocation-table sector: make sector 0's successor itself
    const quint32 fatSector = qFromLittleEndian<quint32>(xls.constData() + 76);
    // Sector n begins at 512 * (n + 1), because the header fills the first 512 bytes. Each table
    // entry takes 4 bytes and names the next sector of a chain, so a chain that enters one of
    // sectors 0 to 7 never leaves it, and a reader that merely follows it would hang.
    QByteArray selfLoop = xls;
    for (int s = 0; s < 8; ++s)  // every early sector points at itself
        qToLittleEndian<quint32>(quint32(s), selfLoop.data() + 512 * (fatSector + 1) + 4 * s);
    QByteArray hugeStream = xls;
    // the directory's second entry claims a stream of 2 GB
    const quint32 dirSector = qFromLittleEndian<quint32>(xls.constData() + 48);
    // Directory entries are 128 bytes long with the stream's size at offset 120, so 128 + 120
    // reaches the size of the second entry. 0x7FFFFFF0 still fits a signed 32-bit number, so the
    // refusal has to come from comparing it with the file and not from a negative size.
    qToLittleEndian<quint32>(0x7FFFFFF0u, hugeStream.data() + 512 * (dirSector + 1) + 128 + 120);
    QByteArray dirLoop = xls;
    // root's child points to an entry whose left sibling points back to it
    const qsizetype root = 512 * (dirSector + 1);
    // Offset 76 of a directory entry holds the number of its child, here the top of the tree of
    // entries below the root.
    const quint32 firstChild = qFromLittleEndian<quint32>(xls.constData() + root + 76);
    // Offset 68 is the left sibling. The entry is given its own number there, so a walk down the
    // left side would never end. The arithmetic counts from the root's sector, which holds four
    // entries, so it is right for an entry in that sector or in one directly after it.
    qToLittleEndian<quint32>(firstChild, dirLoop.data() + root + 128 * firstChild + 68);
    // The .xls cases damage one layer each: length, header, sector chains, stream size, directory
    // tree. For half.xlsx only the file's name is required, with its closing quotation mark, as
    // the wording of the zip error is left open.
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
        // Unlike brokenFiles this writes even when there are no bytes, which is how zero.xls comes
        // to exist.
        writeFile(path, c.bytes);
        const QString message = WorkbookChecks::openError(path);
        QVERIFY2(message.contains(QString::fromUtf8(c.part)), qPrintable(QString::fromLatin1(c.name) + QStringLiteral(": ") + message));
    }
}

void tst_WorkbookFiles::sheetXmlAsOtherProgramsWriteIt_data()
{
    QTest::addColumn<QByteArray>("sheet");  // the part, in UTF-8 unless it says otherwise
    QTest::addColumn<QString>("a1");        // the text of A1; null when the file is refused
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    // Wraps the given cells in the smallest sheet that reads: one row, nothing else. The XML
    // declaration at its front is exactly 38 characters long, which the document type row relies
    // on.
    auto inlineA1 = [&](const QByteArray &cell) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + ns + "><sheetData><row r=\"1\">" + cell
               + "</row></sheetData></worksheet>";
    };
    // Covers XML's five predefined entities and both number forms: hexadecimal 4E2D is 中 and
    // decimal 25991 is 文.
    QTest::newRow("entities and character references")
        << inlineA1("<c r=\"A1\" t=\"inlineStr\"><is><t>a&amp;b&lt;&gt;&quot;&apos;&#x4E2D;&#25991;</t></is></c>")
        << QStringLiteral("a&b<>\"'中文");
    // Only "]]>" ends a CDATA section, so the "]]" before the blank is text, and so are the angle
    // brackets and the ampersand.
    QTest::newRow("CDATA") << inlineA1("<c r=\"A1\" t=\"inlineStr\"><is><t><![CDATA[<x> & ]] y]]></t></is></c>")
                           << QStringLiteral("<x> & ]] y");
    // The "<c>" inside the comment must not be counted as a cell, or the text would land in B1
    // instead of A1.
    QTest::newRow("comments and instructions between")
        << inlineA1("<!-- a <c> in a comment --><?pi x?><c r=\"A1\" t=\"inlineStr\"><is><!--x--><t>kept</t></is></c>")
        << QStringLiteral("kept");
    QTest::newRow("prefixed names")
        << QByteArray("<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetData>"
                      "<x:row r=\"1\"><x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t>p</x:t></x:is></x:c></x:row>"
                      "</x:sheetData></x:worksheet>")
        << QStringLiteral("p");
    QTest::newRow("single quotes, blanks around =")
        << inlineA1("<c r = 'A1'  t='inlineStr' ><is><t xml:space='preserve'> q </t></is></c>") << QStringLiteral(" q ");
    // XML turns CRLF and a lone CR into LF, but a CR written as a character reference is kept, so
    // the text ends in a real carriage return.
    QTest::newRow("line ends") << inlineA1("<c r=\"A1\" t=\"inlineStr\"><is><t>1\r\n2\r3&#13;</t></is></c>")
                               << QStringLiteral("1\n2\n3\r");
    // The cells come out of column order, so each must be placed by its reference. A1 is index 0
    // of the string table, which is still the one our writer made, since only the sheet part is
    // replaced.
    QTest::newRow("a number and a shared string") << inlineA1("<c r=\"B1\"><v> 2.5 </v></c><c r=\"A1\" t=\"s\"><v>0</v></c>")
                                                  << QStringLiteral("市场");
    // The declaration has to change with the bytes, or it would contradict the encoding actually
    // used.
    const QString utf16 = QString::fromUtf8(inlineA1("<c r=\"A1\" t=\"inlineStr\"><is><t>宽字符</t></is></c>"))
                              .replace(QStringLiteral("UTF-8"), QStringLiteral("UTF-16"));
    // FF FE announces little-endian units. utf16() gives them in the machine's own order, so this
    // row presumes a little-endian machine; each unit takes two bytes.
    QTest::newRow("UTF-16") << (QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char *>(utf16.utf16()), utf16.size() * 2))
                            << QStringLiteral("宽字符");
    QTest::newRow("end tag not matching") << inlineA1("<c r=\"A1\" t=\"inlineStr\"><is><t>x</is></t></c>") << QString();
    QTest::newRow("part ends early") << inlineA1("<c r=\"A1\" t=\"inlineStr\"><is><t>x</t>").chopped(20) << QString();
    // "nbsp" belongs to HTML; XML knows it only where a document type declares it.
    QTest::newRow("unknown entity") << inlineA1("<c r=\"A1\" t=\"inlineStr\"><is><t>&nbsp;</t></is></c>") << QString();
    // mid(38) cuts off the XML declaration, which may stand only at the very start; that leaves
    // the document type as the reason for the refusal.
    QTest::newRow("document type") << "<!DOCTYPE worksheet [<!ENTITY e \"x\">]>" + inlineA1("<c r=\"A1\"><v>1</v></c>").mid(38)
                                   << QString();
    QTest::newRow("attribute without quotes") << inlineA1("<c r=A1><v>1</v></c>") << QString();
    QTest::newRow("text outside the root") << inlineA1("<c r=\"A1\"><v>1</v></c>") + "tail" << QString();
}

// The sheet part as other programs may write it: what XML allows is read,
// what it does not is refused with the sheet named.
void tst_WorkbookFiles::sheetXmlAsOtherProgramsWriteIt()
{
    QFETCH(QByteArray, sheet);
    QFETCH(QString, a1);
    QTemporaryDir dir;
    const QString path = ownWorkbook(dir, QStringLiteral("part.xlsx"));
    QVERIFY(replacePart(path, "xl/worksheets/sheet1.xml", sheet));
    // Null and not merely empty: a row expecting an empty A1 would have to give a non-null empty
    // string.
    if (a1.isNull()) {
        const QString message = WorkbookChecks::openError(path);
        QVERIFY2(message.contains(QStringLiteral("XML 错误")) && message.contains(QStringLiteral("Sheet1")), qPrintable(message));
        return;
    }
    ExcelApplication excel;
    Worksheet &ws = excel.WorkBooks().Open(path).WorkSheets(1);
    QCOMPARE(ws.Cells(1, 1).Text(), a1);
}

void tst_WorkbookFiles::zipBombIsRefused()
{
    // an .xlsx whose one sheet inflates to 100 MB of blanks from a few hundred KB
    QTemporaryDir dir;
    const QString path = ownWorkbook(dir, QStringLiteral("bomb.xlsx"));
    QByteArray huge = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    huge += QByteArray(100 << 20, ' ');
    huge += "</sheetData></worksheet>";
    QVERIFY(replacePart(path, "xl/worksheets/sheet1.xml", huge));
    // libzip has finished with the buffer once replacePart returns, so the 100 MB can go before
    // the file is opened.
    huge.clear();
    // Shows that the file itself is small, so the refusal must come from what it inflates to.
    QVERIFY(QFileInfo(path).size() < (4 << 20));
    const QString message = WorkbookChecks::openError(path);
    QVERIFY2(message.contains(QStringLiteral("压缩炸弹")), qPrintable(message));
}

// A sheet packed with formatted blank cells: 4 bytes each in the XML, next
// to nothing compressed. Reading stops at two million cells.
void tst_WorkbookFiles::formattedBlanksAreBounded()
{
    QTemporaryDir dir;
    const QString path = ownWorkbook(dir, QStringLiteral("blanks.xlsx"));
    // Neither rows nor cells carry a reference, so their positions follow from counting alone.
    QByteArray row = "<row>";
    for (int c = 0; c < 16384; ++c)
        row += "<c/>";
    row += "</row>";
    QByteArray sheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    // 16384 cells a row, the widest an .xlsx allows, times 130 rows is 2,129,920. The first 122
    // rows hold 1,998,848, so the limit is passed within row 123.
    for (int r = 0; r < 130; ++r)
        sheet += row;
    sheet += "</sheetData></worksheet>";
    QVERIFY(replacePart(path, "xl/worksheets/sheet1.xml", sheet));
    QVERIFY(QFileInfo(path).size() < 200000);
    const QString message = WorkbookChecks::openError(path);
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
    // The million empty rows between the two cells must not be written out; even a few bytes for
    // each would run to megabytes.
    QVERIFY(QFileInfo(path).size() < 20000);
    ExcelApplication again;
    Worksheet &ws = again.WorkBooks().Open(path).WorkSheets(1);
    QCOMPARE(ws.UsedRange().Rows().Count(), 1048576);
    QCOMPARE(ws.Cells(1048576, 3).Text(), QStringLiteral("7"));
    QCOMPARE(ws.Cells(500000, 3).Text(), QString());
    // .xls holds 65536 rows: saving says so instead of writing a broken file
    try {
        // The active workbook here is the one just opened, so the row limit is tested on cells
        // that were read from a file.
        again.ActiveWorkBook().SaveAs(dir.filePath(QStringLiteral("tall.xls")), int(XlFileFormat::xlExcel8));
        QFAIL("saved a row that .xls cannot hold");
    } catch (const EWorkbookError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("65536")), qPrintable(e.message()));
    }
}

// Cell records naming columns past the 256 of an .xls sheet (damage: the
// format has no room for them) are left out, so the used range stays what the
// file can hold instead of claiming thousands of empty columns.
void tst_WorkbookFiles::xlsCellsBeyondItsColumnsAreDropped()
{
    QTemporaryDir dir;
    const QString path = xlsWithDamagedNumber(dir, QStringLiteral("General"), [](char *record) {
        qToLittleEndian<quint16>(16000, record + 2);  // the column
    });
    ExcelApplication excel;
    Worksheet &sheet = excel.WorkBooks().Open(path).WorkSheets(1);
    // The 256 comes from the cell at (4, 256). Had the damaged cell been kept, the range would
    // reach past column 16000.
    QCOMPARE(sheet.UsedRange().Columns().Count(), 256);
    QCOMPARE(sheet.UsedRange().Rows().Count(), 4);
    QCOMPARE(sheet.Cells(4, 256).Text(), QStringLiteral("2"));
    // NextUsedCell starts from (0, 0) and moves both numbers on to the next cell, until it returns
    // false.
    int row = 0, column = 0, cells = 0;
    while (sheet.NextUsedCell(row, column))
        ++cells;
    // Three cells were written; the text at (1, 1) and the 2 at (4, 256) remain.
    QCOMPARE(cells, 2);
}

void tst_WorkbookFiles::nonFiniteNumbersShowAsAnError_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // One format for each way of building a text: general, date, elapsed time, fractions,
    // exponent, grouping and conditions. In the last, NaN fails both comparisons while -infinity
    // meets the second, so the two values would take different sections if the format were
    // applied.
    for (const QString &format : {QStringLiteral("General"), QStringLiteral("yyyy-mm-dd"), QStringLiteral("[h]:mm"),
                                  QStringLiteral("# ?/?"), QStringLiteral("?/?"), QStringLiteral("0.00E+00"),
                                  QStringLiteral("#,##0.00"), QStringLiteral("[>100]0;[<0]0;0")}) {
        QTest::newRow(qPrintable(format + QStringLiteral(", NaN"))) << format << nan;
        QTest::newRow(qPrintable(format + QStringLiteral(", -infinity"))) << format << -inf;
    }
}

// A sheet whose texts are written into its cells (not the string table), as
// some programs write them: saved after only a column's format changed, the
// sheet is written anew and its texts must go into the table.
void tst_WorkbookFiles::inlineTextsSurviveARewrittenSheet()
{
    QTemporaryDir dir;
    const QString path = ownWorkbook(dir, QStringLiteral("inline.xlsx"));
    // B1 is made of two formatted runs, which must be joined into one text.
    QVERIFY(replacePart(path, "xl/worksheets/sheet1.xml",
                        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>只在单元格里</t></is></c>"
                        "<c r=\"B1\" t=\"inlineStr\"><is><r><t>分成</t></r><r><t>两段</t></r></is></c></row>"
                        "</sheetData></worksheet>"));
    {
        ExcelApplication excel;
        Workbook &book = excel.WorkBooks().Open(path);
        QCOMPARE(book.WorkSheets(1).Cells(1, 2).Text(), QStringLiteral("分成两段"));
        // Touches no cell that holds text, so the texts reach the new sheet only if the writer
        // carries them over itself.
        book.WorkSheets(1).Columns(3).SetNumberFormat(QStringLiteral("@"));
        book.SaveAs(path);
    }
    ExcelApplication excel;
    Worksheet &sheet = excel.WorkBooks().Open(path).WorkSheets(1);
    QCOMPARE(sheet.Cells(1, 1).Text(), QStringLiteral("只在单元格里"));
    QCOMPARE(sheet.Cells(1, 2).Text(), QStringLiteral("分成两段"));
    // No cell was ever written at (5, 3); the format it reports is the column's, read back from
    // the file.
    QCOMPARE(sheet.Cells(5, 3).NumberFormat(), QStringLiteral("@"));
}

namespace {

// One row of the 1904 workbook: a value in days, its format and the text it must show.
struct Duration {
    const char *name;
    double value;
    const char *format;
    const char *text;  // in a workbook of the 1904 date system
};

const Duration durations[] = {
    {"hours", -1.2, "[HH]", "-28"},
    {"hours, minutes, seconds", -1.2, "[h]:mm:ss", "-28:48:00"},
    {"minutes", -0.5, "[mm]:ss", "-720:00"},
    {"seconds", -0.001, "[ss]", "-86"},
    {"a section of its own", -1.5, "[h]:mm;\"minus \"[h]:mm", "minus 36:00"},
    {"with a calendar part", -1.5, "d [h]", "###########"},
    {"a time of day", -0.25, "hh:mm", "###########"},
    {"above zero", 1.5, "[h]:mm", "36:00"},
};

}  // namespace

void tst_WorkbookFiles::durationsIn1904KeepTheirSign_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(std::size(durations)); ++i)
        QTest::newRow(durations[i].name) << i + 1;
}

// A 1904 workbook written by openpyxl, read and after a round trip through
// either kind of file (the 1900 system's rows are in tst_excelapplication).
void tst_WorkbookFiles::durationsIn1904KeepTheirSign()
{
    QFETCH(int, row);
    if (!WorkbookSamples::havePythonModule("openpyxl"))
        QSKIP("python3-openpyxl is not installed (scripts/debian-packages.txt lists it)");
    const QString path = m_dir.filePath(QStringLiteral("durations-1904.xlsx"));
    // The first row to run makes the file and later ones reuse it, so Python starts once and not
    // for every duration.
    if (!QFile::exists(path)) {
        QString cells;
        // Builds a list of Python tuples such as (-1.2, r'[HH]'). The single quotes let a format
        // contain double ones, as the "minus " section does.
        for (const Duration &d : durations)
            cells += QStringLiteral("(%1, r'%2'),").arg(d.value).arg(QString::fromUtf8(d.format));
        QProcess p;
        // %1 takes the tuples, while the path travels as a separate argument and arrives as
        // sys.argv[1], so it needs no quoting inside the script.
        p.start(WorkbookSamples::python(), {QStringLiteral("-c"), QStringLiteral(R"PY(
import sys, openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904
book = openpyxl.Workbook()
book.epoch = CALENDAR_MAC_1904
for row, (value, code) in enumerate([%1], start=1):
    book.active.cell(row, 1, value).number_format = code
book.save(sys.argv[1])
)PY").arg(cells), path});
        // Also false when Python could not be started, so the exit code is looked at only after a
        // real run.
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }
    const QString text = QString::fromUtf8(durations[row - 1].text);
    ExcelApplication excel;
    Workbook &book = excel.WorkBooks().Open(path);
    QCOMPARE(book.WorkSheets(1).Cells(row, 1).Text(), text);
    for (int kind : {int(XlFileFormat::xlExcel8), int(XlFileFormat::xlOpenXMLWorkbook)}) {
        QTemporaryDir dir;
        // The name has no extension: the kind is given by number here, and on reading it is found
        // from the content.
        book.SaveAs(dir.filePath(QStringLiteral("again")), kind);
        ExcelApplication again;
        QCOMPARE(again.WorkBooks().Open(dir.filePath(QStringLiteral("again"))).WorkSheets(1).Cells(row, 1).Text(), text);
    }
}

// A NaN or an infinity in a NUMBER record: no spreadsheet value, so no format
// applies; it is the error a calculation giving one would show.
void tst_WorkbookFiles::nonFiniteNumbersShowAsAnError()
{
    QFETCH(QString, format);
    QFETCH(double, value);
    QTemporaryDir dir;
    const QString path = xlsWithDamagedNumber(dir, format, [value](char *record) {
        quint64 bits;
        // Copies the bit pattern; a conversion to an integer would lose it. The value sits at
        // offset 6, after row, column and format of two bytes each.
        std::memcpy(&bits, &value, 8);
        qToLittleEndian<quint64>(bits, record + 6);
    });
    ExcelApplication excel;
    Workbook &book = excel.WorkBooks().Open(path);
    Range cell = book.WorkSheets(1).Cells(3, 2);
    // The format is still reported as stored, even though the cell's text no longer follows it.
    QCOMPARE(cell.NumberFormat(), format);
    QCOMPARE(cell.Text(), QStringLiteral("#NUM!"));
    QCOMPARE(cell.Value(), QVariant(QStringLiteral("#NUM!")));
    // written as that error, in either kind of file
    for (int kind : {int(XlFileFormat::xlExcel8), int(XlFileFormat::xlOpenXMLWorkbook)}) {
        // A fresh application reads the file back, so the error text has to come from what was
        // saved and not from the open workbook.
        book.SaveAs(dir.filePath(QStringLiteral("again")), kind);
        ExcelApplication again;
        QCOMPARE(again.WorkBooks().Open(dir.filePath(QStringLiteral("again"))).WorkSheets(1).Cells(3, 2).Text(), QStringLiteral("#NUM!"));
    }
    // and no such value goes into a cell by hand
    QVERIFY_THROWS_EXCEPTION(EWorkbookError, cell.SetValue(value));
}

void tst_WorkbookFiles::moreCellsThanCanBeReadAreNotSaved()
{
    // what could not be opened again is refused before the file is touched
    ExcelApplication excel;
    Workbook &book = excel.WorkBooks().Add();
    Worksheet &sheet = book.WorkSheets(1);
    // Two blocks of 500,000 rows by 2 columns make exactly 2,000,000 cells; the single cell after
    // them is the one too many.
    Range(&sheet, 1, 1, 500000, 2).SetValue(1);
    Range(&sheet, 500001, 1, 1000000, 2).SetValue(2);
    sheet.Cells(1000001, 1).SetValue(3);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.xlsx"));
    // Something to lose: if saving opened the file before counting the cells, this content would
    // be gone.
    writeFile(path, "before");
    try {
        book.SaveAs(path);
        QFAIL("saved a workbook that cannot be read back");
    } catch (const EWorkbookError &e) {
        // The word for saving is required as well, because the refusal on reading names the same
        // number.
        QVERIFY2(e.message().contains(QStringLiteral("2000000")) && e.message().contains(QStringLiteral("保存")), qPrintable(e.message()));
    }
    QCOMPARE(readFile(path), QByteArray("before"));
}

void tst_WorkbookFiles::damagedBytesGiveErrorsOnly()
{
    // The whole test is skipped, our own two files included, since one call handles all five.
    if (!m_foreign.missing.isEmpty())
        QSKIP(qPrintable(m_foreign.missing));
    QTemporaryDir dir;
    WorkbookChecks::damagedCopiesGiveErrorsOnly(
        {ownWorkbook(dir, QStringLiteral("own.xls")), ownWorkbook(dir, QStringLiteral("own.xlsx")), m_foreign.libreOfficeXls,
         m_foreign.openpyxlXlsx, m_foreign.libreOfficeXlsx});
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_WorkbookFiles)
#include "tst_workbookfiles.moc"
