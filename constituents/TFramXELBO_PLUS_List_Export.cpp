// The page's export of the constituents list to a workbook.

#include "constituents/TFramXELBO_PLUS_List.h"

#include "constituents/ConstituentWorkbook.h"
#include "constituents/Guarded.h"
#include "host/TqvFileDialog.h"
#include "host/qvLib.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/grid/TDBGridEh.h"
#include "platform/workbook/ExcelApplication.h"

#include <QFile>
#include <QFileInfo>
#include <memory>

namespace {

// Read-only files are overwritten: the owner gets write permission back, the other
// mode bits stay as they were.
void MakeWritable(const QString &fileName)
{
    QFile::setPermissions(fileName, QFile::permissions(fileName) | QFileDevice::WriteOwner);
}

}  // namespace

void TFramXELBO_PLUS_List::SetUpExport()
{
    ExpXlsDlg = new TqvFileDialog(TFileDialogKind::Open, this);
    ExpXlsDlg->setObjectName(QStringLiteral("ExpXlsDlg"));
    ExpXlsDlg->DefaultExt = QStringLiteral("xls");
    ExpXlsDlg->Filter = QStringLiteral("Excel文档(*.xls)|*.xls|Excel文档(*.xlsx)|*.xlsx");
    actExcel->OnExecute = [this](QObject *) { actExcelExecute(); };
}

QString TFramXELBO_PLUS_List::ExportFileName() const
{
    // The account set's name is the host's text: a separator in it would propose a
    // file in another folder, and the other characters no file name may hold on
    // Windows would make the proposal unusable there.
    QString fundName = FFundName;
    for (const QChar c : QStringLiteral("\\/:*?\"<>|"))
        fundName.replace(c, QLatin1Char('_'));
    return QStringLiteral("指数成份股_") + fundName + QLatin1Char('_')
           + DateTimeToQDateTime(FTzrq).date().toString(QStringLiteral("yyyyMMdd"));
}

void TFramXELBO_PLUS_List::actExcelExecute()
{
    using namespace ConstituentWorkbook;
    ExpXlsDlg->FileName = ExportFileName();
    if (!ExpXlsDlg->Execute(this))
        return;
    const QString fileName = ExpXlsDlg->FileName;
    TADODataSet *pool = ADODataSet2;
    ShowWaitForm(QStringLiteral("指数成份股导出开始，请稍候..."));
    std::unique_ptr<ExcelApplication> excel;
    TBookmark bookmark = InvalidBookmark;
    bool detached = false;
    Guarded(
        [&] {
            excel = std::make_unique<ExcelApplication>();
            excel->SetDisplayAlerts(false);
            excel->SetVisible(false);
            Workbook *book = nullptr;
            if (QFileInfo::exists(fileName)) {
                MakeWritable(fileName);
                book = &excel->WorkBooks().Open(fileName);
            } else {
                book = &excel->WorkBooks().Add();
            }
            Worksheet &sheet = book->WorkSheets(1);
            sheet.UsedRange().Delete();
            sheet.Cells().SetNumberFormat(TextFormat);
            sheet.Cells(1, MarketColumn).SetValue(MarketTitle);
            sheet.Cells(1, CodeColumn).SetValue(CodeTitle);
            sheet.Cells(1, NameColumn).SetValue(NameTitle);
            if (pool->Active() && !pool->IsEmpty()) {
                bookmark = pool->GetBookmark();
                pool->DisableControls();
                detached = true;
                const TField *market = pool->FieldByName(QStringLiteral("l_sclb"));
                const TField *code = pool->FieldByName(QStringLiteral("vc_zqdm"));
                const TField *name = pool->FieldByName(QStringLiteral("vc_zqjc"));
                pool->First();
                for (int row = FirstDataRow; !pool->Eof(); ++row) {
                    Guarded(
                        [&] {
                            // A market outside the table is left blank rather than given
                            // the name of the row before: the import then reports the row.
                            sheet.Cells(row, MarketColumn).SetValue(NameOfMarket(market->AsString()));
                            sheet.Cells(row, CodeColumn).SetValue(code->AsString());
                            sheet.Cells(row, NameColumn).SetValue(name->AsString());
                        },
                        [&] { pool->Next(); });
                }
            }
            book->SaveAs(fileName);
            ShowWaitForm(QStringLiteral("指数成份股导出结束"));
        },
        [&] {
            CloseWaitForm();
            if (excel) {
                excel->WorkBooks().Close();
                excel->Quit();
                excel.reset();
            }
            Guarded(
                [&] {
                    if (bookmark != InvalidBookmark) {
                        pool->GotoBookmark(bookmark);
                        pool->FreeBookmark(bookmark);
                    }
                    FGpxx.Grid()->Invalidate();
                    FXelb.Grid()->Invalidate();
                    RefreshList();
                },
                [&] {
                    if (detached)
                        pool->EnableControls();
                });
        });
}
