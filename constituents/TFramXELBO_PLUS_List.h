#pragma once

#include "base_list_frame/TBaseListFrame.h"
#include "constituents/TGetParamsEvent.h"
#include "constituents/TickKeys.h"
#include "host/HostContract.h"
#include "host/TDateTime.h"
#include "platform/ui/TAction.h"

#include <QString>
#include <cstdint>
#include <QStringList>
#include <memory>
#include <utility>

class QFrame;
class QLabel;
class TADODataSet;
class TColumnEh;
class TDataSet;
class TDBGridEh;
class TqvFileDialog;
class Worksheet;
namespace Ui { class TFramXELBO_PLUS_List; }

// The index-constituent page: the securities that can be added on the left, the
// account set's stock pool (the index's constituents) on the right, and two
// buttons that move the ticked securities across.
//
// The page loads nothing by itself: every reload is RefreshList, which asks the
// container for the query through FOnGetParams and then reads both lists from the
// host's business methods. A tick is a security's internal number ("l_zqnm" in
// decimal), kept per grid; GrantRight::Adjust in the account set's rights word
// ("Grant" of the query) allows ticking and moving.
//
// The container reaches the page's commands through the published properties
// acExcel, acImport and acImportInstructe (QObject::property by name).
//
// Component, field and attribute names keep the host's pinyin abbreviations:
//   gpxx  股票信息 securities information (the left grid, ListFrame_GPXX)
//   xelb  the module's own list: the constituents (the right grid, ListFrame_XELB)
//   gpc   股票池 the stock pool (GBoxgpc, the right half's caption)
//   zqdm  证券代码 security code          zqjc  证券简称 security short name
//   zqnm  证券内码 security internal number, the key of ticks and moves
//   sclb  市场类别 market                  xz    选择 the tick column
//   tzrq  调整日期 adjustment date          ywrq  业务日期 business date
//   ztbh  账套编号 account-set number       ywlb  业务类别 business category
//   clbz  处理标志 processing flag          vc_ / l_  text / integer field prefixes
class TFramXELBO_PLUS_List : public TBaseListFrame {
    Q_OBJECT
    Q_PROPERTY(TAction *acExcel READ acExcel CONSTANT)
    Q_PROPERTY(TAction *acImport READ acImport CONSTANT)
    Q_PROPERTY(TAction *acImportInstructe READ acImportInstructe CONSTANT)
public:
    // A child of owner (its QObject parent and parent widget); loads nothing yet.
    explicit TFramXELBO_PLUS_List(QWidget *owner);
    ~TFramXELBO_PLUS_List() override;

    // A new page for Container, as the module's page export makes it (the export and
    // the main window's page table both use this): owned by and filling Container
    // (added to its layout, or to a new grid layout when it has none; pages of one
    // container lie on top of each other, the newest in front), without a component
    // name, holding the callback (OnGetParamsCode, OnGetParamsData) for its whole
    // life. PageId is not used.
    static TFramXELBO_PLUS_List *CreatePage(QWidget *Container, int32_t PageId,
                                            TGetParamsEvent::Proc OnGetParamsCode, void *OnGetParamsData);

    TAction *acExcel() const { return actExcel; }
    TAction *acImport() const { return actImport; }
    TAction *acImportInstructe() const { return actImportInstruction; }

    // The securities (left) and the constituents (right); owned by the page.
    TADODataSet *Securities() const { return ADODataSet1; }
    TADODataSet *Constituents() const { return ADODataSet2; }

    // The query-parameter callback; a page without one loads nothing.
    const TGetParamsEvent &OnGetParams() const { return FOnGetParams; }
    // Adjustment date of the last load; a container's date picker sets the next one
    // (the load after it takes the callback's date again).
    TDateTime AdjustmentDate() const { return FTzrq; }
    void SetAdjustmentDate(TDateTime date) { FTzrq = date; }

    // The refresh handler (OnRefresh): the argument is ignored and left unchanged.
    void LoadData(TDataSet *&DataSet);
    // Shows in both lists only the codes beginning with prefix, plus every row whose
    // "xz" is 1; an empty prefix shows every loaded row. Fetches nothing.
    void ApplyCodeFilter(const QString &prefix);
    // Sizes the two halves for the page's width.
    void Panel2Resize();
    // Captions the right half with the number of constituents shown.
    void ListFrame_XELBdsDataDataChange();
    // Move the ticked securities into the pool (1) or out of it (2).
    void BitBtn1Click();
    void BitBtn2Click();

    // Writes the constituents the list shows, in its order, over the first sheet of
    // the workbook chosen in ExpXlsDlg (proposed as ExportFileName()), keeping the
    // file's other sheets; then reloads both lists. Cancelling the dialog does
    // nothing. Errors are not caught: the clean-up runs, then they pass on.
    void actExcelExecute();
    // "指数成份股_" + the account set's name + "_" + the adjustment date as yyyyMMdd;
    // characters no file name may hold (\ / : * ? " < > |) become "_".
    QString ExportFileName() const;
    // Reads the workbook chosen in ImpXlsDlg, looks each row up in the host's
    // security list and hands what was found to the service as the account set's
    // constituents for the adjustment date; then reloads both lists. Every failure
    // is told in a message box captioned "导入指数成份股"; the workbook is never written.
    void actImportExecute();

    // Parameters of the last load that got past the callback.
    QString FundID() const { return FFundID; }
    QString FundName() const { return FFundName; }
    int Grant() const { return FGrant; }
    // Ticked keys in the order ticked, and the range anchors (record numbers, -1 none).
    QStringList GpxxKeys() const { return FGpxx.Keys.List(); }
    QStringList XelbKeys() const { return FXelb.Keys.List(); }
    int GpxxAnchor() const { return FGpxx.Anchor; }
    int XelbAnchor() const { return FXelb.Anchor; }

    // Most keys one insert or delete call carries.
    static constexpr int TransferBatchSize = 899;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // One grid with its dataset, ticks, anchor, mouse cell and transfer; the two
    // grids run the same handlers on their own side.
    struct TSide {
        TSide() = default;
        TSide(TBaseListFrame *frame, TADODataSet *dataSet, QLatin1StringView transferMethod,
              QString transferCaption)
            : Frame(frame), DataSet(dataSet), TransferMethod(transferMethod),
              TransferCaption(std::move(transferCaption))
        {
        }
        TBaseListFrame *Frame = nullptr;
        TADODataSet *DataSet = nullptr;
        QLatin1StringView TransferMethod;
        QString TransferCaption;
        TickKeys Keys;
        QLabel *Status = nullptr;  // the line under the grid
        int Anchor = -1;
        int MouseCol = -1;
        int MouseRow = -1;
        TDBGridEh *Grid() const;
    };

    void SetUpGrid(TSide &side, bool withProcessingFlag);
    void LoadList(TSide &side, const QString &method, const QString &params, const QString &errorCaption);
    void GridCellClick(TSide &side, TColumnEh *column);
    void GridTitleClick(TSide &side, TColumnEh *column);
    void GridKeyDown(TSide &side, int &key, bool ctrl);
    void GridDblClick(TSide &side);
    void GridMouseMove(TSide &side, int x, int y);
    void GridColumn0GetCellParams(TSide &side, Qt::CheckState &state);
    // Keys := the keys of records first..last (record numbers, visible rows).
    void TickRows(TSide &side, int first, int last);
    void Transfer(TSide &side);
    void ToggleKey(TSide &side);
    bool CanTick() const { return HasRight(FGrant, GrantRight::Adjust); }
    // The line under a grid: rows shown, loaded and ticked, and the ticked rows
    // the code filter hides (they move as well).
    void ShowStatus(TSide &side);
    // Without the right to move, the move buttons are disabled and the buttons
    // and grids say why when hovered.
    void ShowRights();
    void SetUpExport();
    void SetUpImport();
    void ImportSheet(Worksheet &sheet);

    std::unique_ptr<Ui::TFramXELBO_PLUS_List> ui;
    QFrame *Panel2 = nullptr;  // holds the design, in the frame's own layout
    TADODataSet *ADODataSet1 = nullptr;
    TADODataSet *ADODataSet2 = nullptr;
    TAction *actExcel = nullptr;
    TAction *actImport = nullptr;
    TAction *actImportInstruction = nullptr;
    // The file choices of the export and the import; each keeps its last choice.
    TqvFileDialog *ExpXlsDlg = nullptr;
    TqvFileDialog *ImpXlsDlg = nullptr;
    TGetParamsEvent FOnGetParams;
    TDateTime FTzrq = 0;
    QString FFundID;
    QString FFundName;
    int FGrant = 0;
    TSide FGpxx;
    TSide FXelb;
};
