#pragma once

// The facade driven as the export, the import and the template writer drive
// it, and checks that any workbook file must pass, whoever wrote it. The
// checks use QtTest's macros: a caller returns when QTest::currentTestFailed().

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

class QTemporaryDir;
class Workbook;

namespace WorkbookChecks {

// Every displayed text of the sheets from fromSheet on, to see that nothing else changed.
QStringList allTexts(Workbook &book, int fromSheet);
// The export: first sheet cleared, text format, header, rows, saved by name alone.
void exportRows(const QString &fileName, const QList<QStringList> &rows);
// The template writer: Sheet1 with two text columns, the others removed, BIFF8.
void writeTemplate(const QString &fileName);
// The import's reading: "(R,1)|(R,2)" for rows 1 to the used range's row count.
QStringList importRows(const QString &fileName);
// Sheet 1 cleared and given a header and one row, as the export does.
void rewriteFirstSheet(const QString &path);
// The cells rewriteFirstSheet leaves, as readWith gives them.
QJsonArray rewrittenSheet();

// Why opening path and reading its first cell fails; empty when it does not.
QString openError(const QString &path);

// A writable copy of source in dir; empty when it could not be made.
QString copyInto(const QTemporaryDir &dir, const QString &source);

// Exporting into a copy of source replaces its first sheet and keeps the others.
void exportKeepsOtherSheets(const QString &source);
// Deleting the second and fourth sheet of a copy keeps the texts of the rest.
void deletingSheetsKeepsTheRest(const QString &source);
// Written anew as the other or the same kind of file (format 51 or 56), every
// sheet displays what it did.
void conversionKeepsDisplayedText(const QString &source, int format);
// Rewriting sheet 1 of a copy leaves every other sheet as an independent reader
// (xlrd, openpyxl) sees it, every other stream or part byte for byte, and no
// merged areas on sheet 1. Skips when the reader is not installed.
void rewritingSheetOneKeepsTheRest(const QString &source);
// Bytes changed at random places of each source: whatever comes of it is a
// workbook (which can be saved as either kind) or an EWorkbookError, never
// another exception or a crash; both outcomes occur.
void damagedCopiesGiveErrorsOnly(const QStringList &sources);

// xlcat of this build run with args: its exit status (-1 when it crashed or
// hung) and what it printed.
struct XlcatRun {
    int exitCode;
    QByteArray out, err;
};
XlcatRun xlcat(const QStringList &args);

// The cells of every sheet from firstSheet on, as an independent reader sees
// them (xlrd for .xls, openpyxl for .xlsx): [[name, [[row, column, value]...]]...].
// Empty when the reader is not installed.
QJsonArray readWith(const QString &file, int firstSheet = 0);

}  // namespace WorkbookChecks
