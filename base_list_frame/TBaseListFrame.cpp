/*
 * Builds a list frame around a grid and turns its list actions into calls to the owner's handlers.
 * An action that works on a record picks a node id, from the selection or from the current row,
 * and passes it to the owner's event. When an add, edit, delete or verify handler returns true,
 * RefreshData reloads through OnRefresh and tries to stand on that id again. Ids are read from the
 * fields in FKeyFields, which SetLookField derives from LookField, so without a LookField no id
 * can be read. During construction the images must exist before the actions, and the actions
 * before the popup menu.
 */
#include "base_list_frame/TBaseListFrame.h"

#include "base_list_frame/DelimitedText.h"
#include "base_list_frame/FrameHandler.h"
#include "host/TVariantList.h"
#include "host/TpsADOData.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/Recordset.h"
#include "platform/grid/TDBGridEh.h"
#include "platform/ui/TAction.h"
#include "platform/ui/TActionList.h"
#include "platform/ui/TFormActionLists.h"
#include "platform/ui/TImageList.h"
#include "platform/ui/TMenuItem.h"
#include "platform/ui/TPopupMenu.h"

#include "ui_TBaseListFrame.h"

#include <QDir>
#include <QGuiApplication>

namespace {

// Only an invalid QVariant means "no record"; a valid one that holds an empty string or zero still
// counts as an id.
bool isNull(const QVariant &id)
{
    return !id.isValid();
}

// Upper case of the ASCII letters only; other letters stay as they are.
QString asciiUpper(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

// A number (non-zero is true) or TRUE / FALSE; anything else leaves current.
bool specBool(const QString &value, bool current)
{
    bool ok = false;
    // A number is tried first, so "0" gives false and "-1" gives true. The words match in upper
    // case only, which ApplyColumnSpec ensures by upper-casing the whole spec.
    const double number = value.toDouble(&ok);
    if (ok)
        return number != 0;
    if (value == QLatin1String("TRUE"))
        return true;
    if (value == QLatin1String("FALSE"))
        return false;
    return current;
}

// One row per action. The member pointers let createActions store each action in its field and
// bind the methods to this instance; a null update leaves the action without an OnUpdate handler.
struct ActionSpec {
    TAction *TBaseListFrame::*member;
    const char *name;
    const char *caption;
    int image;
    int shortCut;
    bool visible;
    bool enabled;
    void (TBaseListFrame::*execute)(QObject *);
    void (TBaseListFrame::*update)(QObject *);
};

// The frame's actions as its design stores them (captions, images, shortcuts,
// initial state, handlers); Designer files cannot hold actions with handlers.
const ActionSpec kActions[] = {
    {&TBaseListFrame::acAdd, "acAdd", "新建", 15, 45, true, true, &TBaseListFrame::acAddExecute, nullptr},
    {&TBaseListFrame::acOpen, "acOpen", "查看", 17, 13, false, true, &TBaseListFrame::acOpenExecute,
     &TBaseListFrame::acSelectUpdate},
    {&TBaseListFrame::acEdit, "acEdit", "编辑", 8, 0, true, true, &TBaseListFrame::acEditExecute,
     &TBaseListFrame::acSelectUpdate},
    {&TBaseListFrame::acDel, "acDel", "删除", 0, 46, true, true, &TBaseListFrame::acDelExecute,
     &TBaseListFrame::acSelectUpdate},
    {&TBaseListFrame::acUndo, "acUndo", "撤销", 0, 0, false, false, &TBaseListFrame::acUndoExecute, nullptr},
    {&TBaseListFrame::acVerify, "acVerify", "复核", 1, 0, false, false, &TBaseListFrame::acVerifyExecute, nullptr},
    {&TBaseListFrame::acUnVerify, "acUnVerify", "取消复核", 2, 0, false, false, &TBaseListFrame::acUnVerifyExecute,
     nullptr},
    {&TBaseListFrame::acRefresh, "acRefresh", "刷新", 20, 116, true, true, &TBaseListFrame::acRefreshExecute, nullptr},
    {&TBaseListFrame::acFind, "acFind", "查找", 17, 16454, true, true, &TBaseListFrame::acFindExecute,
     &TBaseListFrame::acFindUpdate},
    {&TBaseListFrame::acClose, "acClose", "关闭", 3, 0, true, true, &TBaseListFrame::acCloseExecute, nullptr},
};

}  // namespace

TBaseListFrame::TBaseListFrame(QWidget *AOwner) : QWidget(AOwner), ui(std::make_unique<Ui::TBaseListFrame>())
{
    // Qt needs this explicit call when resources are linked in from a static library; the image
    // directory read below comes from such compiled-in resources.
    Q_INIT_RESOURCE(TBaseListFrame);
    ui->setupUi(this);
    QFont f = font();
    f.setPixelSize(13);  // 13-pixel characters
    setFont(f);
    DBGridEh1 = ui->DBGridEh1;

    dsData = new TDataSource(this);
    dsData->setObjectName(QStringLiteral("dsData"));
    DBGridEh1->SetDataSource(dsData);

    ImageList = new TImageList(QSize(36, 34), this);
    ImageList->setObjectName(QStringLiteral("ImageList"));
    // The actions refer to images by index, so the order of the files matters. Names are sorted as
    // text, which puts "10" before "2".
    const QDir images(QStringLiteral(":/TBaseListFrame/ImageList"));
    for (const QString &file : images.entryList(QDir::Files, QDir::Name))
        ImageList->Add(QIcon(images.filePath(file)));

    // createActions hands ImageList to the action list, and createPopupMenu takes the action
    // pointers, so these calls cannot change places.
    createActions();
    createPopupMenu();
    DBGridEh1->SetPopupMenu(PopupMenu1);
    DBGridEh1->OnDblClick = [this](TDBGridEh *sender) { GridListDblClick(sender); };
    // Unlike the lambda above, a FrameHandler has a type that can be named, so IsFrameHandler can
    // later tell whether one of these handlers is still installed.
    DBGridEh1->OnGetCellParams = FrameHandler<TBaseListFrame, &TBaseListFrame::DBGridEh1GetCellParams>{this};
    DBGridEh1->OnDrawColumnCell = FrameHandler<TBaseListFrame, &TBaseListFrame::DBGridEh1DrawColumnCell>{this};
    DBGridEh1->OnKeyDown = FrameHandler<TBaseListFrame, &TBaseListFrame::DBGridEh1KeyDown>{this};
    // Focus given to the frame goes to the grid; the setFocus call in SetZOrder counts on this.
    setFocusProxy(DBGridEh1);

    // The frame's own state, after the design.
    FSelection.reset();
    FSelectAnchor = -1;
    FSavedOnPopup = nullptr;
    FVerifyEnabled = false;
    FVerifyModes = TVerifyMode::vmUnVerify;
    for (TAction *action : ActionList1->actions())
        if (action->Hint().isEmpty() && !action->Caption().isEmpty())
            action->SetHint(action->Caption());

    TFormActionLists::Track(ActionList1, this);
}

// Child widgets are deleted by the QWidget base destructor, after this class's own members are
// gone. A handler called that late would run on a half-destroyed frame, so the grid's handlers are
// cleared while the frame is still whole.
TBaseListFrame::~TBaseListFrame()
{
    // The grid reads the columns' handlers, which refer to this frame, while it goes.
    DBGridEh1->OnDblClick = nullptr;
    DBGridEh1->OnGetCellParams = nullptr;
    DBGridEh1->OnDrawColumnCell = nullptr;
    DBGridEh1->OnKeyDown = nullptr;
}

void TBaseListFrame::createActions()
{
    ActionList1 = new TActionList(this);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    ActionList1->SetImages(ImageList);
    for (const ActionSpec &spec : kActions) {
        auto *action = new TAction(ActionList1);
        action->setObjectName(QLatin1String(spec.name));
        action->SetCaption(QString::fromUtf8(spec.caption));
        action->SetImageIndex(spec.image);
        action->SetShortCut(spec.shortCut);
        action->setVisible(spec.visible);
        action->setEnabled(spec.enabled);
        // The method pointer is copied into the lambda, so each action keeps its own target after
        // the loop has moved on.
        action->OnExecute = [this, fn = spec.execute](QObject *sender) { (this->*fn)(sender); };
        if (spec.update)
            action->OnUpdate = [this, fn = spec.update](QObject *sender) { (this->*fn)(sender); };
        // Fills the field named by the row, for example acAdd; until then that field is null.
        this->*spec.member = action;
    }
}

void TBaseListFrame::createPopupMenu()
{
    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Appends to the menu at once, so the order of the calls below is the order of the menu. A
    // null action makes a separator.
    auto item = [this](const char *name, TAction *action) {
        auto *menuItem = new TMenuItem(PopupMenu1);
        menuItem->setObjectName(QLatin1String(name));
        if (action)
            menuItem->SetAction(action);
        else
            menuItem->SetCaption(QStringLiteral("-"));
        PopupMenu1->addAction(menuItem);
        return menuItem;
    };
    NacOpen = item("NacOpen", acOpen);
    NacVerify = item("NacVerify", acVerify);
    Nac_Sep1 = item("Nac_Sep1", nullptr);
    NacAdd = item("NacAdd", acAdd);
    NacEdit = item("NacEdit", acEdit);
    NacDel = item("NacDel", acDel);
    NacUndo = item("NacUndo", acUndo);
    Nac_SepCheck = item("Nac_SepCheck", nullptr);
    NacUnVerify = item("NacUnVerify", acUnVerify);
    Nac_Sep2 = item("Nac_Sep2", nullptr);
    NacRefresh = item("NacRefresh", acRefresh);
    NacFind = item("NacFind", acFind);
    // GridListDblClick follows the default item, so a double click leads to acOpen until another
    // default is chosen. acOpenExecute does nothing while no open handler is set.
    NacOpen->SetDefault(true);
    Nac_Sep1->setVisible(false);
    NacEdit->SetShortCut(113);  // F2
    NacUndo->SetCaption(QString::fromUtf8("撤回"));
}

// ---- properties

bool TBaseListFrame::FindEnabled() const
{
    // The handler itself is the state and there is no separate flag; acFindUpdate also disables
    // the action when it is missing.
    return bool(acFind->OnExecute);
}

void TBaseListFrame::SetFindEnabled(bool value)
{
    // Setting true again returns here, so a find handler that an owner has put on acFind is not
    // replaced by the frame's own.
    if (value == FindEnabled())
        return;
    if (value)
        acFind->OnExecute = [this](QObject *sender) { acFindExecute(sender); };
    else
        acFind->OnExecute = nullptr;
}

void TBaseListFrame::SetOnOpenNode(TEditNodeEvent handler)
{
    FOnOpenNode = std::move(handler);
    // An empty handler is stored, but the menu and the default item stay as they are.
    if (!FOnOpenNode)
        return;
    acOpen->setVisible(true);
    Nac_Sep1->setVisible(true);
    // Goes through all items so that the mark is also taken off whichever item was the default
    // before.
    for (TMenuItem *item : PopupMenu1->Items())
        item->SetDefault(item == NacOpen);
}

void TBaseListFrame::SetLookField(const QString &value)
{
    if (value == FLookField)
        return;
    FLookField = TrimBlanks(value);
    if (FLookField.isEmpty())
        return;
    // Brings the accepted separators to one form: "ID,Line|" becomes "ID;Line;" and, once the last
    // separator is cut, "ID;Line", which gives the key fields "ID" and "Line".
    FLookField.replace(u',', u';').replace(u'|', u';');
    if (FLookField.startsWith(u';'))
        FLookField.remove(0, 1);
    if (FLookField.endsWith(u';'))
        FLookField.chop(1);
    // Separators only: nothing names a field, which is an empty LookField.
    if (FLookField.isEmpty())
        return;
    FKeyFields = SplitDelimitedText(FLookField, u';');
}

// ---- node ids

bool TBaseListFrame::datasetHasRows() const
{
    TDataSet *ds = dsData->DataSet();
    return ds && ds->Active() && !ds->IsEmpty();
}

QVariant TBaseListFrame::GetCurrentNodeID()
{
    QVariant id;
    GetCurrentNodeID(id);
    return id;
}

void TBaseListFrame::GetCurrentNodeID(QVariant &NodeID)
{
    NodeID = QVariant();
    TDataSet *ds = dsData->DataSet();
    if (!datasetHasRows() || FLookField.isEmpty())
        return;
    auto *ado = qobject_cast<TCustomADODataSet *>(ds);
    // The recordset is read only when the last reload found that the key needs it and the dataset
    // really has one; otherwise the dataset's own field values serve.
    if (!FKeyViaRecordset || !ado || !ado->Recordset()) {
        ReadNodeID(ds, NodeID);
        return;
    }
    // A copy of the rows at the same position, so the grid's cursor stays put.
    const RecordsetPtr source = ado->Recordset();
    RecordsetPtr copy = source->Clone(TLockType::ReadOnly);
    // The position counts rows of the filtered and sorted view, so filter and sort must be set
    // first. Otherwise record 3 of the copy could be a different row from record 3 in the grid.
    copy->setFilter(source->Filter());
    copy->setSort(source->Sort());
    copy->setAbsolutePosition(ds->RecNo());
    ReadNodeID(*copy, NodeID);
}

void TBaseListFrame::ReadNodeID(TDataSet *dataSet, QVariant &NodeID)
{
    // A single key gives the bare value and several give a list. RefreshData passes the id to
    // Locate together with FLookField, so the values must keep the order of the key fields.
    if (FKeyFields.size() <= 1) {
        NodeID = dataSet->FieldByName(FLookField)->Value();
        return;
    }
    QVariantList values;
    for (const QString &name : std::as_const(FKeyFields))
        values.append(dataSet->FieldByName(name)->Value());
    NodeID = values;
}

void TBaseListFrame::ReadNodeID(Recordset &recordset, QVariant &NodeID)
{
    // Must build the same shape as the dataset overload, because callers of GetCurrentNodeID
    // cannot tell which of the two produced the id.
    if (FKeyFields.size() <= 1) {
        NodeID = TpsADOData::GetFieldValue(recordset, FLookField);
        return;
    }
    QVariantList values;
    for (const QString &name : std::as_const(FKeyFields))
        values.append(TpsADOData::GetFieldValue(recordset, name));
    NodeID = values;
}

bool TBaseListFrame::KeyNeedsRecordset(TDataSet *dataSet)
{
    auto *ado = qobject_cast<TCustomADODataSet *>(dataSet);
    if (!ado || !ado->Recordset())
        return false;
    const Recordset &rs = *ado->Recordset();
    // Decimal keys with more than four places are read exactly from the recordset.
    auto wideDecimal = [&rs](const FieldDef &def) {
        const int i = rs.fieldIndex(def.name);
        // A scale of 4 stays with the dataset, while 6 needs the recordset. A field that the
        // recordset does not have counts as not wide.
        return def.isBcd() && i >= 0 && rs.field(i).numericScale > 4;
    };
    // Without a LookField, RefreshData goes on to adopt the first field as the key, so that field
    // is the one tested.
    if (FLookField.isEmpty())
        return dataSet->FieldCount() > 0 && wideDecimal(dataSet->Fields(0)->Def());
    for (const QString &name : std::as_const(FKeyFields)) {
        const FieldDef &def = dataSet->FieldDefByName(name);
        // For a decimal field only the scale decides, even if the field is hidden; any other field
        // needs the recordset when it is hidden.
        if (def.isBcd() ? wideDecimal(def) : def.hidden)
            return true;
    }
    return false;
}

// ---- reload

void TBaseListFrame::RefreshList()
{
    RefreshData(QVariant());
}

void TBaseListFrame::RefreshData(QVariant NodeID)
{
    if (!OnRefresh)
        return;
    TDataSet *ds = dsData->DataSet();
    // The dataset whose controls this reload disabled gets them back, whatever the
    // handler does with the parameter.
    QPointer<TDataSet> disabled;
    if (ds && ds->Active()) {
        ds->DisableControls();
        disabled = ds;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor runs on every return below and also when the handler throws, so controls and
    // cursor are restored in each case. The QPointer turns null if the handler deletes the
    // dataset, and EnableControls is then skipped.
    struct Guard {
        QPointer<TDataSet> &disabled;
        ~Guard()
        {
            if (disabled)
                disabled->EnableControls();
            QGuiApplication::restoreOverrideCursor();
        }
    } guard{disabled};

    int recNo = -1;
    // The id has to be read before OnRefresh replaces the rows. When the caller names an id, the
    // row number is kept instead, as a fallback for a record that has gone.
    if (isNull(NodeID))
        GetCurrentNodeID(NodeID);
    else if (TDataSet *current = dsData->DataSet(); current && current->Active())
        recNo = current->RecNo();

    auto *sorted = qobject_cast<TCustomADODataSet *>(ds);
    if (FSortEnabled && sorted) {
        const QString sort = sorted->Sort();
        OnRefresh(ds);
        // OnRefresh takes the pointer by reference and may put another dataset in it or clear it,
        // so the cast is repeated before the saved sort text is applied.
        auto *now = qobject_cast<TCustomADODataSet *>(ds);
        if (!sort.isEmpty() && now && now->Active())
            now->SetSort(sort);
    } else {
        OnRefresh(ds);
    }
    // Attached before the steps that follow, because the row and node-id helpers reach the data
    // through dsData.
    if (dsData->DataSet() != ds)
        dsData->SetDataSet(ds);
    // Worked out again on each reload, since the fields may differ from those of the previous
    // dataset.
    if (ds && ds->Active())
        FKeyViaRecordset = KeyNeedsRecordset(ds);
    // Stands before the early returns, so it also runs when the reload leaves no open dataset.
    PruneSelection();

    if (!ds || !ds->Active())
        return;
    // On a first reload without a key the first field becomes the LookField for later calls; no
    // record is looked up this time.
    if (FLookField.isEmpty()) {
        if (ds->FieldCount() > 0)
            SetLookField(ds->Fields(0)->FieldName());
        return;
    }
    if (isNull(NodeID) || ds->IsEmpty())
        return;
    if (ds->Locate(FLookField, NodeID, TLocateOption::CaseInsensitive))
        return;
    // Reached when the id was not found, for instance after a delete. If record 5 of 5 was
    // deleted, 4 rows remain and the cursor goes to record 4; if record 2 was deleted, it goes to
    // the row that is now second. With no id from the caller recNo is -1 and the cursor is left
    // alone.
    if (recNo > 0) {
        recNo = qMin(recNo, ds->RecordCount());
        TDataSet *current = dsData->DataSet();
        if (current && current->Active() && recNo > 0)
            current->SetRecNo(recNo);
    }
}

// ---- columns

TColumnEh *TBaseListFrame::ColumnByFieldName(const QString &FieldName, bool AddIfMissing)
{
    for (TColumnEh *column : *DBGridEh1->Columns())
        if (column->FieldName().compare(FieldName, Qt::CaseInsensitive) == 0)
            return column;
    if (!AddIfMissing)
        return nullptr;
    TColumnEh *column = DBGridEh1->Columns()->Add();
    column->SetFieldName(FieldName);
    column->Title.SetAlignment(Qt::AlignHCenter);
    return column;
}

void TBaseListFrame::ApplyColumnSpec(TColumnEh *Column, const QString &Spec)
{
    if (!Column || Spec.isEmpty())
        return;
    // One ";" anywhere makes it the separator and turns commas into plain text; "Width=30,Index=0"
    // has none and is split at the comma.
    const QChar separator = Spec.contains(u';') ? u';' : u',';
    // Upper case lets keys and words be compared directly, and it changes the ASCII letters of a
    // title as well. Blanks also end an item, so a title with a blank needs the whole item in
    // double quotes, as in "Title=A B" with its quotes.
    for (const QString &item : SplitDelimitedText(asciiUpper(Spec), separator)) {
        // An item without "=" names no setting and is ignored.
        const qsizetype eq = item.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = item.left(eq);
        const QString value = TrimBlanks(item.mid(eq + 1));
        if (value.isEmpty())
            continue;
        bool ok = false;
        if (key == QLatin1String("WIDTH")) {
            // Text that is not a whole number, such as "30.5", leaves the width as it was.
            const int width = value.toInt(&ok);
            if (ok)
                Column->SetWidth(width);
        } else if (key == QLatin1String("TITLE")) {
            Column->Title.SetCaption(value);
        } else if (key == QLatin1String("ALIGNMENT") || key == QLatin1String("ALIGN")) {
            // Looks for the word inside the value, so "taLeftJustify" works as well as "left".
            if (value.contains(QLatin1String("LEFT")))
                Column->SetAlignment(Qt::AlignLeft);
            else if (value.contains(QLatin1String("RIGHT")))
                Column->SetAlignment(Qt::AlignRight);
            else if (value.contains(QLatin1String("CENTER")))
                Column->SetAlignment(Qt::AlignHCenter);
        } else if (key == QLatin1String("WORDWRAP")) {
            // The present setting is passed as the fallback, so a value that cannot be read
            // changes nothing.
            Column->SetWordWrap(specBool(value, Column->WordWrap()));
        } else if (key == QLatin1String("CHECKBOX") || key == QLatin1String("CHECKBOXS")) {
            Column->SetCheckboxes(specBool(value, Column->Checkboxes()));
        } else if (key == QLatin1String("AUTOWIDTH")) {
            Column->SetAutoFitColWidth(specBool(value, Column->AutoFitColWidth()));
        } else if (key == QLatin1String("INDEX")) {
            const int index = value.toInt(&ok);
            // With 4 columns, 0 to 3 are accepted and 4 is ignored.
            if (ok && index >= 0 && index < DBGridEh1->Columns()->Count())
                Column->SetIndex(index);
        }
    }
}

// ---- actions

QVariant TBaseListFrame::selectedOrCurrentID()
{
    // MultiSelect() is true exactly while FSelection exists, so testing it first keeps Count() off
    // a null pointer. When several ids are selected, the one at index 0 is used.
    if (MultiSelect() && FSelection->Count() > 0)
        return FSelection->Get(0);
    return GetCurrentNodeID();
}

QVariant TBaseListFrame::selectedID()
{
    if (!MultiSelect())
        return GetCurrentNodeID();
    // The null id returned for an empty selection makes runNodeEvent skip both the handler and the
    // reload.
    return FSelection->Count() > 0 ? FSelection->Get(0) : QVariant();
}

void TBaseListFrame::runNodeEvent(const TEditNodeEvent &event, const QVariant &nodeID)
{
    // The tests run from left to right: the handler is called only if it is set and there is an
    // id, and the list is reloaded only if it returns true.
    if (event && !isNull(nodeID) && event(nodeID))
        RefreshData(nodeID);
}

void TBaseListFrame::acAddExecute(QObject *)
{
    if (!OnAddNode)
        return;
    QVariant id;
    // The handler receives the id by reference and can fill in the new record's id for the reload
    // to find. If it leaves the id null, RefreshData returns to the record that was current.
    if (OnAddNode(id))
        RefreshData(id);
}

void TBaseListFrame::acOpenExecute(QObject *)
{
    if (!FOnOpenNode)
        return;
    const QVariant id = selectedOrCurrentID();
    // The result is ignored: viewing a record does not reload the list.
    if (!isNull(id))
        FOnOpenNode(id);
}

void TBaseListFrame::acEditExecute(QObject *)
{
    if (OnEditNode)
        runNodeEvent(OnEditNode, selectedOrCurrentID());
}

void TBaseListFrame::acDelExecute(QObject *)
{
    if (OnDelNode)
        runNodeEvent(OnDelNode, selectedID());
}

void TBaseListFrame::acUndoExecute(QObject *)
{
    if (OnUndoNode)
        runNodeEvent(OnUndoNode, selectedID());
}

void TBaseListFrame::acVerifyExecute(QObject *)
{
    if (OnVerifyNode)
        runNodeEvent(OnVerifyNode, selectedID());
}

void TBaseListFrame::acUnVerifyExecute(QObject *)
{
    if (OnUnVerifyNode)
        runNodeEvent(OnUnVerifyNode, selectedID());
}

void TBaseListFrame::acRefreshExecute(QObject *)
{
    RefreshList();
}

void TBaseListFrame::acCloseExecute(QObject *)
{
    QWidget *form = window();
    // window() returns the frame itself when it has no enclosing form, and then nothing is closed.
    if (form != this)
        form->close();
}

void TBaseListFrame::acSelectUpdate(QObject *Sender)
{
    auto *action = qobject_cast<TAction *>(Sender);
    if (!action)
        return;
    // Several actions share this method, so it works on the sender. With multi-select on, a
    // current row is not enough and at least one id must be selected.
    action->setEnabled(datasetHasRows() && action->OnExecute && (!MultiSelect() || FSelection->Count() > 0));
}

void TBaseListFrame::acFindUpdate(QObject *)
{
    // Unlike acSelectUpdate, this does not look at the selection; an open dataset with rows and a
    // handler are enough.
    acFind->setEnabled(datasetHasRows() && acFind->OnExecute);
}

// ---- grid events and z-order

void TBaseListFrame::GridListDblClick(TDBGridEh *Sender)
{
    // MouseCoord is given a point inside the grid, so the cursor's screen position is converted
    // first.
    const QPoint p = Sender->mapFromGlobal(Sender->CursorPos());
    const TGridCoord cell = Sender->MouseCoord(p.x(), p.y());
    if (cell.X < 0)
        return;
    if (cell.Y < Sender->TitleOffset())
        return;  // the title row
    // An action on the menu item comes first, then the item's own click handler, and the frame's
    // action last. An owner that rewires the item therefore changes the double click too.
    auto run = [](TMenuItem *item, TAction *fallback) {
        if (item->Action())
            item->Action()->Execute();
        else if (item->OnClick)
            item->OnClick(item);
        else
            fallback->Execute();
    };
    // Only the edit and open items are handled; with any other default item a double click does
    // nothing.
    if (PopupMenu1->DefaultItem() == NacEdit)
        run(NacEdit, acEdit);
    if (PopupMenu1->DefaultItem() == NacOpen)
        run(NacOpen, acOpen);
}

void TBaseListFrame::SetZOrder(bool topMost)
{
    if (!topMost) {
        lower();
        return;
    }
    raise();
    // Focus moves only to a frame that can take it, and the focus proxy passes it on to the grid.
    if (isVisible() && isEnabled())
        setFocus(Qt::OtherFocusReason);
    // A frame that is its own window has no form whose action lists could be reordered.
    TFormActionLists *lists = window() != this ? TFormActionLists::Of(this) : nullptr;
    if (!lists)
        return;
    const QList<TActionList *> items = lists->Items();
    // Starts at 1 because the list at index 0 is already in front. The loop walks a copy while
    // each Move shifts the real order, so the index is looked up again: with A, B, C, where B and
    // C belong to this frame, moving B gives B, A, C and moving C then gives C, B, A.
    for (int i = 1; i < items.size(); ++i)
        if (items.at(i)->parent() == this)
            lists->Move(lists->Items().indexOf(items.at(i)), 0);
}
