#include "platform/workbook/WorkbookFile.h"

#include "platform/workbook/EWorkbookError.h"
#include "platform/workbook/XlsFile.h"
#include "platform/workbook/XlsxFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Larger files are refused before reading; workbooks for this program are far smaller.
constexpr qint64 maxFileSize = qint64(512) << 20;

// A new file holds what the workbook holds, but .xls files number cell
// formats after the 15 style formats they begin with, and neither kind keeps
// more of a format than its number format. Taking that over is what reading
// the file back would give, without the cost of reading it.
void adoptFresh(BookData &book, const QByteArray &bytes, FileKind kind, const QString &fileName)
{
    const int shift = kind == FileKind::Xls ? XlsFile::styleXfs : 0;
    std::vector<Xf> xfs(size_t(shift), Xf{});
    for (const Xf &x : book.xfs) {
        Xf kept;
        kept.numFmt = x.numFmt;
        xfs.push_back(kept);
    }
    book.xfs = std::move(xfs);
    book.originalXfCount = int(book.xfs.size());
    book.defaultXf = shift;
    for (size_t i = 0; i < book.sheets.size(); ++i) {
        SheetData &sheet = *book.sheets[i];
        if (kind == FileKind::Xls)
            sheet.name = sheet.name.left(XlsFile::maxSheetName);
        sheet.cells.updateXfs([shift](int, int, int xf) { return xf + shift; });
        for (ColumnRange &c : sheet.columns)
            if (c.xf >= 0)
                c.xf += shift;
        sheet.originalIndex = int(i);
        sheet.cellsChanged = sheet.columnsChanged = sheet.mergesCleared = false;
    }
    book.kind = kind;
    book.fileName = fileName;
    book.original = bytes;
    book.addedNumFmts.clear();
    book.sheetsRemoved = false;
}

// An edited file may hold records and parts we keep without knowing them: it is read back.
void adoptEdited(BookData &book, const QByteArray &bytes, const QString &fileName)
{
    std::unique_ptr<BookData> fresh = WorkbookFile::readBytes(bytes, fileName);
    book.kind = fresh->kind;
    book.fileName = fileName;
    book.original = bytes;
    book.date1904 = fresh->date1904;
    book.xfs = fresh->xfs;
    book.originalXfCount = fresh->originalXfCount;
    book.defaultXf = fresh->defaultXf;
    book.numFmts = fresh->numFmts;
    book.addedNumFmts.clear();
    book.sheetsRemoved = false;
    for (size_t i = 0; i < book.sheets.size() && i < fresh->sheets.size(); ++i)
        *book.sheets[i] = std::move(*fresh->sheets[i]);
}

}  // namespace

namespace WorkbookFile {

std::unique_ptr<BookData> read(const QString &fileName)
{
    QFile f(fileName);
    if (!QFileInfo(fileName).isFile())
        throw EWorkbookError(QStringLiteral("找不到文件“%1”").arg(fileName));
    if (!f.open(QIODevice::ReadOnly))
        throw EWorkbookError(QStringLiteral("无法打开文件“%1”: %2").arg(fileName, f.errorString()));
    if (f.size() > maxFileSize)
        throw EWorkbookError(QStringLiteral("文件“%1”过大（超过 512 MB）").arg(fileName));
    return readBytes(f.readAll(), fileName);
}

std::unique_ptr<BookData> readBytes(const QByteArray &bytes, const QString &name)
{
    if (bytes.isEmpty())
        throw EWorkbookError(QStringLiteral("文件“%1”是空的（0 字节）").arg(name));
    if (bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06"))
        return XlsxFile::read(bytes, name);
    if (bytes.startsWith("\xD0\xCF\x11\xE0"))
        return XlsFile::read(bytes, name);
    throw EWorkbookError(QStringLiteral("“%1”不是 Excel 工作簿（.xls 或 .xlsx）").arg(name));
}

std::unique_ptr<BookData> create()
{
    auto book = std::make_unique<BookData>();
    book->xfs.push_back(Xf{});
    book->originalXfCount = 1;
    for (const char *name : {"Sheet1", "Sheet2", "Sheet3"}) {
        auto sheet = std::make_unique<SheetData>();
        sheet->name = QString::fromLatin1(name);
        book->sheets.push_back(std::move(sheet));
    }
    return book;
}

void write(BookData &book, const QString &fileName, FileKind kind)
{
    // a file that could not be opened again is not written at all
    std::size_t cells = 0;
    for (const auto &s : book.sheets)
        cells += s->cells.size();
    if (cells > BookData::maxReadCells)
        throw EWorkbookError(QStringLiteral("工作簿的单元格超过 %1 个，不能保存“%2”").arg(BookData::maxReadCells).arg(fileName));
    const BookData *source = &book;
    BookData converted;
    if (kind != book.kind && !book.original.isEmpty()) {
        // another kind of file: everything is written anew
        converted.kind = kind;
        converted.date1904 = book.date1904;
        converted.xfs = book.xfs;
        converted.originalXfCount = int(book.xfs.size());
        converted.defaultXf = book.defaultXf;
        converted.numFmts = book.numFmts;
        for (const auto &s : book.sheets)
            converted.sheets.push_back(std::make_unique<SheetData>(*s));
        source = &converted;
    }
    const QByteArray bytes = kind == FileKind::Xlsx ? XlsxFile::write(*source) : XlsFile::write(*source);
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw EWorkbookError(QStringLiteral("无法保存文件“%1”: %2").arg(fileName, out.errorString()));

    // from now on the workbook is the file just written
    if (source == &converted || book.original.isEmpty())
        adoptFresh(book, bytes, kind, fileName);
    else
        adoptEdited(book, bytes, fileName);
}

}  // namespace WorkbookFile
