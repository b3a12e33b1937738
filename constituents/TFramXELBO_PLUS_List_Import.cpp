// The page's import of constituents from a workbook.

#include "constituents/TFramXELBO_PLUS_List.h"

#include "constituents/ConstituentWorkbook.h"
#include "constituents/Guarded.h"
#include "constituents/TFrmXELBO_PLUS_ImportInstruction.h"
#include "host/HostContract.h"
#include "host/TXMLOperator.h"
#include "host/TqvFileDialog.h"
#include "host/qvLib.h"
#include "host/qvzoLib.h"
#include "platform/workbook/ExcelApplication.h"

#include <exception>
#include <memory>

namespace {

const QString ImportCaption = QStringLiteral("导入指数成份股");
// Caps how many unmatched rows the closing message lists. The counter stops at the same value, so
// it tells whether rows were unmatched, not how many there were.
constexpr int NotFoundListed = 10;

// Makes text usable as a string operand in a recordset filter. Quotes inside are doubled so that a
// cell's content cannot end the operand early: A'1 becomes 'A''1'.
QString QuotedLiteral(QString text)
{
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// The security list the rows are looked up in: every stock of every market.
RecordsetPtr FetchSecurities()
{
    QVariant result;
    QString errorText;
    // Category 1 is the stocks; no market is all of them.
    if (BussinessMethod(QByteArray(HostMethod::StockList.data(), HostMethod::StockList.size()),
                        QByteArrayLiteral(R"(<param ZQLB="1" SCLB=""/>)"), result, errorText)
        < 0) {
        qvMsgBox(QStringLiteral("获取股票信息失败"), ImportCaption, MessageBoxStyle::IconStop);
        return nullptr;
    }
    RecordsetPtr securities;
    // The answer arrives either as a finished recordset or as XML bytes, and the variant's type
    // decides which. Both forms end in the same pointer, so the null test below covers a failed
    // conversion as well as an empty pointer. A null return has already been reported to the user,
    // and the caller just stops.
    if (result.metaType() == QMetaType::fromType<RecordsetPtr>())
        securities = result.value<RecordsetPtr>();
    else
        XmlToRecordSet(result.toByteArray(), securities);
    if (!securities)
        qvMsgBox(QStringLiteral("获取股票信息失败"), ImportCaption, MessageBoxStyle::IconWarning);
    return securities;
}

}  // namespace

void TFramXELBO_PLUS_List::SetUpImport()
{
    ImpXlsDlg = new TqvFileDialog(TFileDialogKind::Open, this);
    ImpXlsDlg->setObjectName(QStringLiteral("ImpXlsDlg"));
    ImpXlsDlg->DefaultExt = QStringLiteral("Xls");
    ImpXlsDlg->Filter = QStringLiteral("Excel文档(*.Xls)|*.Xls|Excel文档(*.Xlsx)|*.Xlsx");
    actImport->OnExecute = [this](QObject *) { actImportExecute(); };
    actImportInstruction->OnExecute = [](QObject *) { ShowImportInstruction(); };
}

// Runs the import in the order choose file, check account set, read and send, clean up. Cancelling
// the dialog or having no account set returns before the workbook application starts, so those
// paths need no clean-up and reload nothing.
void TFramXELBO_PLUS_List::actImportExecute()
{
    if (!ImpXlsDlg->Execute(this))
        return;
    // An ID of "0" counts as no account set, just like an empty one.
    if (FFundID.isEmpty() || FFundID.compare(QLatin1String("0"), Qt::CaseInsensitive) == 0) {
        qvMsgBox(QStringLiteral("请先选择账套"), ImportCaption, MessageBoxStyle::IconWarning);
        return;
    }
    const QString fileName = ImpXlsDlg->FileName;
    // Declared outside both lambdas because the first creates it and the second closes it. It
    // stays null if creation throws, which the clean-up tests for.
    std::unique_ptr<ExcelApplication> excel;
    Guarded(
        [&] {
            // Standard exceptions become a message here, inside the guarded body, so the user
            // reads it before the clean-up closes the wait form and reloads.
            try {
                ShowWaitForm(QStringLiteral("指数成份股导入开始，请稍候..."));
                excel = std::make_unique<ExcelApplication>();
                Workbook &book = excel->WorkBooks().Open(fileName);
                book.Activate();
                excel->SetVisible(false);
                excel->SetDisplayAlerts(false);
                ImportSheet(book.WorkSheets(1));
            } catch (const std::exception &error) {
                qvMsgBox(QStringLiteral("导入Excel文件出错:") + QString::fromUtf8(error.what()), ImportCaption,
                         MessageBoxStyle::IconWarning);
            }
        },
        [&] {
            CloseWaitForm();
            if (excel) {
                // Nothing was changed; closing must neither ask nor write.
                if (excel->WorkBooks().Count() > 0)
                    excel->ActiveWorkBook().SetSaved(true);
                excel->WorkBooks().Close();
                excel->Quit();
                excel.reset();
            }
            // Reached after success, refusal and failure alike. It must follow the import, which
            // still reads FTzrq, because a reload takes the date from the callback again.
            RefreshList();
        });
}

// Checks the titles, matches each row against the security list and collects the hits in one
// request, sent once after the last row. Problems in single rows therefore never stop the others.
void TFramXELBO_PLUS_List::ImportSheet(Worksheet &sheet)
{
    using namespace ConstituentWorkbook;
    const auto titled = [&sheet](int column, const QString &title) {
        return sheet.Cells(1, column).Text().compare(title, Qt::CaseInsensitive) == 0;
    };
    if (!titled(MarketColumn, MarketTitle) || !titled(CodeColumn, CodeTitle)) {
        qvMsgBox(QStringLiteral("第一列不是市场或第二列不是证券代码"), ImportCaption, MessageBoxStyle::IconWarning);
        return;
    }
    // Fetched only once the titles fit, so a wrong workbook costs no service call.
    const RecordsetPtr securities = FetchSecurities();
    if (!securities)
        return;

    TXMLOperator params(QStringLiteral("<Param />"));
    params.SetElement(QString(), {HostParam::ImportFundID}, {FFundID});
    params.SetElement(QString(), {HostParam::BusinessDate}, {qvDateToStr(FTzrq)});
    QString notFound;
    int notFoundCount = 0;
    // The row count serves as the last row number, which works because the titles checked above
    // put the start of the used range in row 1.
    const int lastRow = sheet.UsedRange().Rows().Count();
    for (int row = FirstDataRow; row <= lastRow; ++row) {
        const QString marketText = sheet.Cells(row, MarketColumn).Text();
        const QString codeText = sheet.Cells(row, CodeColumn).Text();
        const QString market = MarketOfName(marketText);
        // A new filter replaces the one before and starts at its first row: clearing
        // it first would only make every row visible once more for nothing.
        securities->setFilter(QStringLiteral("vc_zqdm = ") + QuotedLiteral(codeText) + QStringLiteral(" and l_sclb = ")
                              + market);
        if (securities->IsEOF()) {
            if (notFoundCount < NotFoundListed) {
                notFound += QLatin1Char('[') + marketText + QLatin1Char(' ') + codeText + QLatin1Char(']')
                            + QLatin1Char('\r');
                ++notFoundCount;
            }
            continue;
        }
        // A row is accepted only for a concrete market that equals the found record's own. Rows
        // dropped here are not added to the unmatched list.
        if (market == QString::number(int(MarketCode::All))
            || securities->value(QStringLiteral("l_sclb")).toString().compare(market, Qt::CaseInsensitive) != 0)
            continue;
        // Market and code come from the sheet, while the internal number comes from the record the
        // filter stands on, so it must be read before the next row changes the filter.
        params.AppendElement(QString(), QStringLiteral("group"),
                             {QStringLiteral("market"), QStringLiteral("zqdm"), QStringLiteral("zqnm")},
                             {market, codeText, securities->value(QStringLiteral("l_zqnm")).toString()});
    }

    QVariant result;
    QString errorText;
    if (BussinessMethod(HostMethod::ExportStockPool, params.XML(), result, errorText) < 0) {
        qvMsgBox(QStringLiteral("导入失败:") + errorText, ImportCaption, MessageBoxStyle::IconInformation);
        return;
    }
    ShowWaitForm(QStringLiteral("导入成功！"));
    // Unmatched rows do not undo the import: the matched ones are already accepted, and this
    // message only names the rest.
    if (notFoundCount > 0)
        qvMsgBox(QStringLiteral("部分成功！\r请检查以下股票信息是否存在：\r") + notFound, ImportCaption,
                 MessageBoxStyle::IconInformation);
}
