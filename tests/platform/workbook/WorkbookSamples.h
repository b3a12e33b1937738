#pragma once

// Workbooks the workbook tests share, all made at test time: the sheet an
// import reads, files written by other programs (openpyxl, LibreOffice) and
// encrypted files, so that a clone alone exercises reading, writing and round
// trips without third-party files.

#include <QByteArray>
#include <QString>
#include <QStringList>

class Workbook;

namespace WorkbookSamples {

// The sheet an import reads, on Sheet1 (Sheet3 removed): a header, codes in a
// text column, a blank row, texts that CSV must quote, and a number typed into
// a General cell out in column 4, widening the used range. Sheet2 holds a number
// and a boolean from B3 on.
void fillImportSample(Workbook &book);
// Sheet1 of it as CSV, as xlcat and LibreOffice print it.
QByteArray importSampleCsv();
// Sheet2 of it as CSV.
QByteArray importSampleSecondSheetCsv();
// What the import reads: "(R,1)|(R,2)" for R from 1 to the used range's rows.
QStringList importSampleRows();

// The system's Python, for which Debian packages openpyxl and xlrd.
QString python();
bool havePythonModule(const char *module);

// Workbooks written by other programs into a folder. Every one has the sheets
// "数据" (a header and two rows, percentages, a bold text with a line break,
// E1:F1 merged),
// "Numbers" (in column A a value under a format, in column B the text it
// displays), "Merged" (A1:C2 merged, a number in A4) and "Strings" (400
// different texts, more than one .xls record holds).
struct Foreign {
    QString openpyxlXlsx;     // written by openpyxl
    QString libreOfficeXls;   // openpyxl's file saved by LibreOffice as .xls
    QString libreOfficeXlsx;  // and as .xlsx
    QString withCalcChain;    // openpyxl's file with a calculation chain added, as Excel keeps one
    QString missing;          // why they could not be made; empty when they were
    QStringList files() const { return {openpyxlXlsx, libreOfficeXls, libreOfficeXlsx, withCalcChain}; }
};
Foreign writeForeign(const QString &folder);

// Files a reader must refuse as encrypted: an .xls whose workbook stream
// starts with a password record, and an .xlsx in the encrypted-package form.
QByteArray encryptedXls();
QByteArray encryptedXlsx();

}  // namespace WorkbookSamples
