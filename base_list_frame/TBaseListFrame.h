#pragma once

#include "platform/data/DataSource.h"
#include "platform/grid/TDBGridEh.h"
#include "platform/ui/TAction.h"
#include "platform/ui/TActionList.h"
#include "platform/ui/TImageList.h"
#include "platform/ui/TMenuItem.h"
#include "platform/ui/TPopupMenu.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

class TDataSet;
class Recordset;
class TVariantList;
namespace Ui { class TBaseListFrame; }

// Frame events. A node id is the key field's value of a record, or a QVariantList
// with one value per key field in LookField order; Null (an invalid QVariant) means
// no record.
using TRefreshEvent = std::function<void(TDataSet *&ADataSet)>;
using TAddNodeEvent = std::function<bool(QVariant &NodeID)>;
using TEditNodeEvent = std::function<bool(const QVariant &NodeID)>;
using TCanSelectEvent = std::function<void(const QVariant &NodeID, bool &CanSelect)>;
using TMultiSelectAction = std::function<void(QObject *Sender, QVariant &ASelects, const QString &act)>;

enum class TVerifyMode { vmUndo = 0x1, vmUnVerify = 0x2 };
Q_DECLARE_FLAGS(TVerifyModes, TVerifyMode)
Q_DECLARE_OPERATORS_FOR_FLAGS(TVerifyModes)

// A reusable frame around a read-only data grid: its owner loads the data through
// OnRefresh and does the real work of the list actions through the node events; the
// frame reloads and keeps the cursor on the record concerned.
//
// The components of the design are public members under their design names (and
// children with those object names). Owners set the frame's state (LookField,
// MultiSelect, ...) in code after construction. A descendant with a design of its
// own builds it on a child widget and adds that to layout().
class TBaseListFrame : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString ID READ ID WRITE SetID)
    Q_PROPERTY(bool SortEnabled READ SortEnabled WRITE SetSortEnabled)
    Q_PROPERTY(bool FindEnabled READ FindEnabled WRITE SetFindEnabled)
    Q_PROPERTY(bool ColVisibility READ ColVisibility WRITE SetColVisibility)
    Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE SetMultiSelect)
    Q_PROPERTY(bool MultiSelectEx READ MultiSelectEx WRITE SetMultiSelectEx)
    Q_PROPERTY(QString LookField READ LookField WRITE SetLookField)
    Q_PROPERTY(bool VerifyEnabled READ VerifyEnabled WRITE SetVerifyEnabled)
    Q_PROPERTY(int VerifyModes READ verifyModesValue WRITE setVerifyModesValue)
    Q_PROPERTY(bool bShowSerialNO READ bShowSerialNO WRITE SetbShowSerialNO)
    Q_PROPERTY(TDBGridEh *DBGridEh1 MEMBER DBGridEh1 CONSTANT)
    Q_PROPERTY(TDataSource *dsData MEMBER dsData CONSTANT)
    Q_PROPERTY(TActionList *ActionList1 MEMBER ActionList1 CONSTANT)
    Q_PROPERTY(TPopupMenu *PopupMenu1 MEMBER PopupMenu1 CONSTANT)
    Q_PROPERTY(TImageList *ImageList MEMBER ImageList CONSTANT)
    Q_PROPERTY(TAction *acAdd MEMBER acAdd CONSTANT)
    Q_PROPERTY(TAction *acOpen MEMBER acOpen CONSTANT)
    Q_PROPERTY(TAction *acEdit MEMBER acEdit CONSTANT)
    Q_PROPERTY(TAction *acDel MEMBER acDel CONSTANT)
    Q_PROPERTY(TAction *acUndo MEMBER acUndo CONSTANT)
    Q_PROPERTY(TAction *acVerify MEMBER acVerify CONSTANT)
    Q_PROPERTY(TAction *acUnVerify MEMBER acUnVerify CONSTANT)
    Q_PROPERTY(TAction *acRefresh MEMBER acRefresh CONSTANT)
    Q_PROPERTY(TAction *acFind MEMBER acFind CONSTANT)
    Q_PROPERTY(TAction *acClose MEMBER acClose CONSTANT)
public:
    explicit TBaseListFrame(QWidget *AOwner = nullptr);
    ~TBaseListFrame() override;

    // Components (owned by the frame).
    TDBGridEh *DBGridEh1 = nullptr;
    TDataSource *dsData = nullptr;
    TPopupMenu *PopupMenu1 = nullptr;
    TMenuItem *NacOpen = nullptr, *NacVerify = nullptr, *Nac_Sep1 = nullptr, *NacAdd = nullptr,
              *NacEdit = nullptr, *NacDel = nullptr, *NacUndo = nullptr, *Nac_SepCheck = nullptr,
              *NacUnVerify = nullptr, *Nac_Sep2 = nullptr, *NacRefresh = nullptr, *NacFind = nullptr;
    TActionList *ActionList1 = nullptr;
    TAction *acAdd = nullptr, *acOpen = nullptr, *acEdit = nullptr, *acDel = nullptr,
            *acUndo = nullptr, *acVerify = nullptr, *acUnVerify = nullptr, *acRefresh = nullptr,
            *acFind = nullptr, *acClose = nullptr;
    TImageList *ImageList = nullptr;  // 31 images of 36 x 34; bound to nothing by the frame

    // Published properties.
    QString ID() const { return FID; }
    void SetID(const QString &id) { FID = id; }
    // A click on a data column's title sorts by it (ascending first, then
    // reversing); the dataset's sort text is kept across reloads.
    bool SortEnabled() const { return FSortEnabled; }
    void SetSortEnabled(bool value);
    bool FindEnabled() const;  // acFind has an execute handler
    void SetFindEnabled(bool value);
    // The grid's popup menu ends with a "显示" submenu that shows and hides columns.
    bool ColVisibility() const { return FColVisibility; }
    void SetColVisibility(bool value);
    // On: the selection exists (holding the current node), with the "_Select"
    // check-box column in front, one more frozen column and the grid's title-click
    // and mouse-down handlers that select; off removes them.
    bool MultiSelect() const { return FSelection != nullptr; }
    virtual void SetMultiSelect(bool value);
    bool MultiSelectEx() const { return FMultiSelectEx; }
    void SetMultiSelectEx(bool value) { FMultiSelectEx = value; }
    QString LookField() const { return FLookField; }
    void SetLookField(const QString &value);
    // The verify-state column "state" and the user columns "VC_LLR", "VC_FHR", with
    // the verify actions shown as VerifyModes says; needs a non-empty VerifyModes.
    bool VerifyEnabled() const { return FVerifyEnabled; }
    virtual void SetVerifyEnabled(bool value);
    TVerifyModes VerifyModes() const { return FVerifyModes; }
    virtual void SetVerifyModes(TVerifyModes value);
    // The serial-number column "_SerialNO" in front; hides the indicator column and
    // stops title sorting (neither comes back when it goes).
    bool bShowSerialNO() const { return FShowSerialNO; }
    void SetbShowSerialNO(bool value);

    TCanSelectEvent OnCanSelect;
    TMultiSelectAction MultiSelectAction;  // kept for the owner; never raised here
    TRefreshEvent OnRefresh;
    TAddNodeEvent OnAddNode;
    TEditNodeEvent OnEditNode;
    TEditNodeEvent OnDelNode;
    TEditNodeEvent OnVerifyNode;
    TEditNodeEvent OnUndoNode;
    TEditNodeEvent OnUnVerifyNode;
    // Assigning a handler also shows the view action and makes it the default item.
    const TEditNodeEvent &OnOpenNode() const { return FOnOpenNode; }
    void SetOnOpenNode(TEditNodeEvent handler);

    // Reloads through OnRefresh, then stands on NodeID; Null: on the record that was
    // current. Nothing at all happens while OnRefresh is unassigned.
    virtual void RefreshData(QVariant NodeID);
    void RefreshList();
    void GetCurrentNodeID(QVariant &NodeID);
    QVariant GetCurrentNodeID();
    // Node id of the row at which the dataset or recordset stands.
    void ReadNodeID(TDataSet *dataSet, QVariant &NodeID);
    void ReadNodeID(Recordset &recordset, QVariant &NodeID);
    bool KeyNeedsRecordset(TDataSet *dataSet);
    // First column showing FieldName (case ignored); appended (title centred) when
    // missing and AddIfMissing, else nullptr.
    TColumnEh *ColumnByFieldName(const QString &FieldName, bool AddIfMissing);
    // Column-spec text such as "Width=30;Title=序号;Index=0".
    void ApplyColumnSpec(TColumnEh *Column, const QString &Spec);

    // The find's test of one condition: ValueText (what the user gave) against
    // FieldText, by operator Code ("0" to "7"; anything else holds). Both texts
    // are trimmed; with IsDate every "-" is dropped first, so year-first dates
    // compare as numbers. Texts carry no type, so numbers read as doubles here;
    // the find compares a field of exact numbers (currency, numeric, integers)
    // exactly.
    static bool MatchCondition(const QString &ValueText, const QString &FieldText, bool IsDate,
                               const QString &Code);
    // The keys ("key;" each, in pick-list order) of the words of column
    // ColumnIndex's pick list that meet the condition (Code, ValueText).
    static QString MatchingPickKeys(const TDBGridEh *Grid, int ColumnIndex, const QString &Code,
                                    const QString &ValueText);

    // Brings the frame to the top (topMost) or sends it to the bottom; on top it takes
    // the focus and its shortcuts win over other frames of its form.
    virtual void SetZOrder(bool topMost);

public slots:
    void acAddExecute(QObject *Sender);
    void acOpenExecute(QObject *Sender);
    void acEditExecute(QObject *Sender);
    void acDelExecute(QObject *Sender);
    void acUndoExecute(QObject *Sender);
    void acVerifyExecute(QObject *Sender);
    void acUnVerifyExecute(QObject *Sender);
    void acRefreshExecute(QObject *Sender);
    void acFindExecute(QObject *Sender);
    void acCloseExecute(QObject *Sender);
    void acSelectUpdate(QObject *Sender);
    void acFindUpdate(QObject *Sender);

public:
    // DBGridEh1's double click: the default popup item's action on a data row.
    void GridListDblClick(TDBGridEh *Sender);
    // Cell-parameter handler of the "_Select" column: checked when the painted
    // row's node id is selected.
    void SelectColumnGetCellParams(TColumnEh *Sender, bool AdvDrawParams, TColCellParamsEh &Params);
    // With MultiSelect: a click on the "选择" title selects every row (that
    // OnCanSelect admits) or, with a selection, clears it.
    void DBGridEh1TitleClick(TColumnEh *Column);
    // With MultiSelect, after the grid made the clicked row current: the toggle,
    // Ctrl, Shift-range, right and plain clicks.
    void DBGridEh1MouseDown(TDBGridEh *Sender, Qt::MouseButton Button, TShiftState Shift, int X, int Y);
    // While SortEnabled: sorts by the clicked column's field; the record stays current.
    void DBGridEh1TitleBtnClick(TDBGridEh *Sender, int ACol, TColumnEh *Column);
    // Sorts the dataset of Grid's "DataSource" property by FieldName, ascending
    // unless Grid's sort markers say the order goes the other way; sets the markers.
    void SortGridByField(QObject *Grid, const QString &FieldName);
    // While ColVisibility: runs on every opening of the grid's popup menu.
    void GridPopupMenuPopup(QObject *Sender);
    // Click on a column's item of the "显示" submenu.
    void ColVisibleItemClick(QObject *Sender);
    // The item of Menu at Path ("显示|代码"; captions compared without case and
    // accelerator marks), created along the way with Create (owned by Menu), else
    // nullptr; its click handler becomes OnClick.
    TMenuItem *FindMenuPath(TPopupMenu *Menu, const QString &Path, bool Create,
                            const std::function<void(QObject *)> &OnClick);
    // The host's row colours, the highlight and the verify font colour.
    void DBGridEh1GetCellParams(TDBGridEh *Sender, TColumnEh *Column, TFont &AFont, QColor &Background,
                                TGridDrawState State);
    // Paints a data cell again: its text with margins, the serial number, check boxes.
    void DBGridEh1DrawColumnCell(TDBGridEh *Sender, const QRect &Rect, int DataCol, TColumnEh *Column,
                                 TGridDrawState State);
    // Ctrl+C copies the focused cell's shown text.
    void DBGridEh1KeyDown(TDBGridEh *Sender, int &Key, TShiftState Shift);
    // The check box in a cell: 13 x 13 centred, or the whole side below 13 pixels.
    static QRect CheckBoxRect(const QRect &Cell);

protected:
    // The selection of node ids in the order selected; present exactly while
    // MultiSelect is on.
    std::unique_ptr<TVariantList> FSelection;
    int FSelectAnchor = -1;  // record number anchoring range selection, -1 none
    QStringList FKeyFields;  // key field names from LookField
    std::function<void(QObject *)> FSavedOnPopup;
    TColCellParamsEh FCellParams;
    bool FKeyViaRecordset = false;

    // Drops selected ids whose record is gone or that OnCanSelect now refuses.
    void PruneSelection();

private:
    // Selection helpers: a node is selectable when it is no Null and OnCanSelect
    // admits it; offering one appends it then; OfferRows offers records Lo..Hi.
    bool CanSelectNode(const QVariant &NodeID);
    void OfferNode(const QVariant &NodeID);
    void ToggleNode(const QVariant &NodeID);
    void OfferRows(int Lo, int Hi);
    void SelectAll();
    QStringList nodeIdFields() const;  // LookField's fields in node-id order
    void createActions();
    void createPopupMenu();
    // The record a list action works on. Viewing and editing fall back on the current
    // record when nothing is ticked; the actions that change a record's state take
    // only a ticked one while multi-select is on (Null when none is), so that an
    // untouched cursor position never deletes or verifies by accident.
    QVariant selectedOrCurrentID();
    QVariant selectedID();
    void runNodeEvent(const TEditNodeEvent &event, const QVariant &nodeID);
    bool datasetHasRows() const;
    int verifyModesValue() const { return int(FVerifyModes); }
    void setVerifyModesValue(int v) { SetVerifyModes(TVerifyModes(v)); }

    std::unique_ptr<Ui::TBaseListFrame> ui;
    QString FID;
    QString FLookField;
    bool FSortEnabled = false;
    bool FColVisibility = false;
    bool FMultiSelectEx = false;
    bool FVerifyEnabled = false;
    TVerifyModes FVerifyModes = TVerifyMode::vmUnVerify;
    bool FShowSerialNO = false;
    TEditNodeEvent FOnOpenNode;
};
