// The blank import template the instructions dialog saves.

#include "constituents/TFrmXELBO_PLUS_ImportInstruction.h"

#include "constituents/ConstituentWorkbook.h"
#include "host/qvLib.h"
#include "platform/workbook/ExcelApplication.h"

#include <QApplication>
#include <QFileInfo>
#include <memory>

void TFrmXELBO_PLUS_ImportInstruction::FormatTemplateSheet(ExcelApplication &Excel, const QString &SheetName)
{
    using namespace ConstituentWorkbook;
    Worksheet &sheet = Excel.WorkSheets(SheetName);
    sheet.Columns(MarketColumn).SetNumberFormatLocal(TextFormat);
    sheet.Columns(CodeColumn).SetNumberFormatLocal(TextFormat);
    Excel.Cells(1, MarketColumn).SetValue(MarketTitle);
    Excel.Cells(1, CodeColumn).SetValue(CodeTitle);
}

void TFrmXELBO_PLUS_ImportInstruction::WriteTemplateFile(const QString &FileName)
{
    const bool existed = QFileInfo::exists(FileName);
    std::unique_ptr<ExcelApplication> excel;
    try {
        excel = std::make_unique<ExcelApplication>();
        if (existed
            && AppMessageBox(nullptr, QStringLiteral("该文件已经存在,要覆盖吗？"), QStringLiteral("询问"),
                             MessageBoxStyle::YesNo | MessageBoxStyle::IconQuestion)
                   != MessageBoxAnswer::Yes) {
            excel->Quit();
            return;
        }
        // The old file is not deleted first: saving replaces it in one step, so a
        // save that fails leaves it as it was.
        excel->WorkBooks().Add();
    } catch (const std::exception &) {
        qvMsgBox(QStringLiteral("创建Excel对象异常,生成Excel文件失败.请确认您的计算机是否安装了 Microsoft Office Excel 程序！"),
                 QGuiApplication::applicationDisplayName(), MessageBoxStyle::Ok);
        if (excel)
            excel->Quit();
        return;
    }
    const auto quit = [&excel] {
        excel->SetVisible(false);
        excel->Quit();
    };
    try {
        FormatTemplateSheet(*excel, QStringLiteral("Sheet1"));
    } catch (...) {
        quit();
        throw;
    }
    try {
        // A workbook of one sheet has no Sheet2, and then Sheet3 is not tried either.
        excel->WorkSheets(QStringLiteral("Sheet1")).Activate();
        excel->WorkSheets(QStringLiteral("Sheet2")).Delete();
        excel->WorkSheets(QStringLiteral("Sheet3")).Delete();
    } catch (const EWorkbookError &) {
    }
    try {
        // The facade's Version is above 11, where the 97-2003 format must be asked
        // for; so even a name ending in .xlsx gets an .xls workbook.
        excel->WorkBooks().Item(1).SaveAs(FileName, int(XlFileFormat::xlExcel8));
    } catch (const std::exception &error) {
        qvMsgBox(QApplication::activeWindow(), QStringLiteral("模板保存失败\r\n") + QString::fromUtf8(error.what()),
                 QStringLiteral("系统提示"), MessageBoxStyle::IconWarning);
    }
    quit();
}
