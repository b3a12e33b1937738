// The frame's optional fixed columns (check boxes, serial numbers, verify state)
// and the selection of node ids that the check boxes show.
#include "base_list_frame/FrameColumns.h"
#include "base_list_frame/FrameHandler.h"
#include "base_list_frame/TBaseListFrame.h"
#include "common/qvPubUtils.h"
#include "host/TVariantList.h"
#include "platform/data/DataSet.h"
#include "platform/data/EDatabaseError.h"
#include "platform/data/Recordset.h"
#include "platform/grid/TDBGridEh.h"
#include "platform/ui/TAction.h"

#include <vector>

namespace {

// Adds and removes the grid's optional columns for check boxes, serial numbers and verify state,
// and keeps the node ids that the check boxes show as ticked. SetMultiSelect creates FSelection
// and hooks the grid's title and mouse events; switching it off destroys the list, so the event
// handlers test MultiSelect() first. Clicks toggle single ids, replace the list, or offer a range
// counted from FSelectAnchor, which is a record number or -1 for none. PruneSelection takes out
// the ids that the current rows no longer contain.
const QString ModifierField = QStringLiteral("VC_LLR");
const QString VerifierField = QStringLiteral("VC_FHR");

bool isNull(const QVariant &id)
{
    return !id.isValid();
}

bool isSelectColumn(const TColumnEh *column)
{
    return column && column->FieldName() == FrameColumns::Select;  // exact, as the frame names it
}

// Node ids of rows by position, from anything that reads values by position
// (a dataset's visible rows, a recordset copy's); the key fields are looked up
// once instead of by name on every row.
template <class Rows>
class NodeIdsByPosition {
public:
    // Keeps a reference to the rows, which must therefore outlive this object. The columns are
    // resolved here, so a recordset that lacks one of the names throws before any row is read.
    NodeIdsByPosition(const Rows &rows, const QStringList &names) : m_rows(rows)
    {
        for (const QString &name : names)
            m_columns.append(columnOf(name));
    }
    // One key gives the bare value, several give a list in the order of the names. Positions count
    // from 0, unlike record numbers.
    QVariant at(int position) const
    {
        if (m_columns.size() == 1)
            return m_rows.valueAt(position, m_columns.front());
        QVariantList values;
        values.reserve(m_columns.size());
        for (int column : m_columns)
            values.append(m_rows.valueAt(position, column));
        return values;
    }

private:
    int columnOf(const QString &name) const
    {
        if constexpr (std::is_base_of_v<TDataSet, Rows>) {
            return m_rows.FieldByName(name)->Index();
        } else {
            const int column = m_rows.fieldIndex(name);
            if (column < 0)
                throw EDatabaseError(QStringLiteral("字段 %1 不存在").arg(name));
            return column;
        }
    }
    const Rows &m_rows;
    QVector<int> m_columns;
};

}  // namespace

QStringList TBaseListFrame::nodeIdFields() const
{
    // A single key field is not used by itself: the id then comes from FLookField, and only two or
    // more key fields make a list.
    return FKeyFields.size() <= 1 ? QStringList{FLookField} : FKeyFields;
}

bool TBaseListFrame::CanSelectNode(const QVariant &NodeID)
{
    // A row without a key would show as ticked on every row without one.
    bool canSelect = !isNull(NodeID);
    // The handler can only veto: it is asked with canSelect already true, and not at all for a
    // null id.
    if (canSelect && OnCanSelect)
        OnCanSelect(NodeID, canSelect);
    return canSelect;
}

void TBaseListFrame::OfferNode(const QVariant &NodeID)
{
    if (CanSelectNode(NodeID))
        FSelection->Add(NodeID);
}

void TBaseListFrame::ToggleNode(const QVariant &NodeID)
{
    if (!CanSelectNode(NodeID))
        return;
    const int at = FSelection->IndexOf(NodeID);
    if (at >= 0)
        FSelection->Delete(at);
    else
        FSelection->Add(NodeID);
}

// ---- writers

void TBaseListFrame::SetMultiSelect(bool value)
{
    if (value == MultiSelect())
        return;
    FSelectAnchor = -1;
    if (value) {
        FSelection = std::make_unique<TVariantList>();
        TColumnEh *serial = ColumnByFieldName(FrameColumns::SerialNO, false);
        // The check boxes go right of the serial column when there is one, otherwise first: serial
        // at 0 puts them at 1.
        const int position = serial ? serial->Index() + 1 : 0;
        TColumnEh *column = ColumnByFieldName(FrameColumns::Select, true);
        ApplyColumnSpec(column, QStringLiteral("Width=30;Title=选择;Checkbox=true;Index=%1").arg(position));
        column->OnGetCellParams = FrameHandler<TBaseListFrame, &TBaseListFrame::SelectColumnGetCellParams>{this};
        DBGridEh1->OnTitleClick = FrameHandler<TBaseListFrame, &TBaseListFrame::DBGridEh1TitleClick>{this};
        DBGridEh1->OnMouseDown = FrameHandler<TBaseListFrame, &TBaseListFrame::DBGridEh1MouseDown>{this};
        DBGridEh1->SetFrozenCols(DBGridEh1->FrozenCols() + 1);
        const QVariant id = GetCurrentNodeID();
        if (!isNull(id))
            FSelection->Add(id);
    } else {
        FSelection.reset();
        // A handler is taken off only while it is still the frame's own; one that other code has
        // set in the meantime stays.
        if (IsFrameHandler<&TBaseListFrame::DBGridEh1TitleClick>(DBGridEh1->OnTitleClick, this))
            DBGridEh1->OnTitleClick = nullptr;
        if (IsFrameHandler<&TBaseListFrame::DBGridEh1MouseDown>(DBGridEh1->OnMouseDown, this))
            DBGridEh1->OnMouseDown = nullptr;
        if (TColumnEh *column = ColumnByFieldName(FrameColumns::Select, false))
            DBGridEh1->Columns()->Remove(column);
        if (DBGridEh1->FrozenCols() > 0)
            DBGridEh1->SetFrozenCols(DBGridEh1->FrozenCols() - 1);
    }
    DBGridEh1->Invalidate();
}

void TBaseListFrame::SetbShowSerialNO(bool value)
{
    if (value == FShowSerialNO)
        return;
    FShowSerialNO = value;
    FSelectAnchor = -1;
    if (value) {
        TColumnEh *column = ColumnByFieldName(FrameColumns::SerialNO, true);
        ApplyColumnSpec(column, QStringLiteral("Width=30;Title=序号;Index=0"));
        column->SetMinWidth(30);
        column->SetMaxWidth(30);
        DBGridEh1->SetFrozenCols(DBGridEh1->FrozenCols() + 1);
        DBGridEh1->SetOptions(DBGridEh1->Options() & ~TDBGridEhOptions(TDBGridEhOption::dgIndicator));
        column->SetAlignment(Qt::AlignHCenter);
        // The serial numbers are the rows' order: titles stop sorting, whatever
        // SortEnabled says.
        DBGridEh1->SetTitleButtons(false);
        DBGridEh1->OnTitleBtnClick = nullptr;
    } else {
        if (TColumnEh *column = ColumnByFieldName(FrameColumns::SerialNO, false))
            DBGridEh1->Columns()->Remove(column);
        if (DBGridEh1->FrozenCols() > 0)
            DBGridEh1->SetFrozenCols(DBGridEh1->FrozenCols() - 1);
    }
}

void TBaseListFrame::SetVerifyEnabled(bool value)
{
    if (value == FVerifyEnabled)
        return;
    // Switching on needs at least one verify mode. Without one, effective equals the present
    // false, so no column changes and the actions below are merely hidden.
    const bool effective = value && FVerifyModes != TVerifyModes();
    if (effective != FVerifyEnabled) {
        if (effective) {
            int position = 0;
            // The state column goes right of the check boxes, or of the serial numbers when there
            // are no check boxes: with serial at 0 and check boxes at 1 it gets 2.
            if (MultiSelect()) {
                const TColumnEh *select = ColumnByFieldName(FrameColumns::Select, false);
                position = select ? select->Index() + 1 : 0;
            } else if (FShowSerialNO) {
                const TColumnEh *serial = ColumnByFieldName(FrameColumns::SerialNO, false);
                position = serial ? serial->Index() + 1 : 0;
            }
            TColumnEh *state = ColumnByFieldName(FrameColumns::State, true);
            ApplyColumnSpec(state, QStringLiteral("Width=30;Title=状态;align=center;Index=%1").arg(position));
            // Keys and words pair by position, so 3 shows as 修改, and both lists must keep the same
            // length and order. DBGridEh1GetCellParams counts on 1 being the verified state when
            // it picks the font colour.
            state->SetKeyList(QStringLiteral("0,1,2,3,4,5").split(u','));
            state->SetPickList(QStringLiteral("未复核,复核,新增,修改,删除,作废").split(u','));
            for (const auto &[field, spec] : {std::pair{ModifierField, QStringLiteral("Width=60;Title=修改人")},
                                              std::pair{VerifierField, QStringLiteral("Width=60;Title=复核人")}}) {
                TColumnEh *user = ColumnByFieldName(field, true);
                ApplyColumnSpec(user, spec);
                FillDictionary(QStringLiteral("用户列表"), &user->KeyList(), &user->PickList());
            }
            DBGridEh1->SetFrozenCols(DBGridEh1->FrozenCols() + 1);
        } else {
            for (const QString &field : {FrameColumns::State, ModifierField, VerifierField})
                if (TColumnEh *column = ColumnByFieldName(field, false))
                    DBGridEh1->Columns()->Remove(column);
            if (DBGridEh1->FrozenCols() > 0)
                DBGridEh1->SetFrozenCols(DBGridEh1->FrozenCols() - 1);
        }
    }
    FVerifyEnabled = effective;
    acVerify->setVisible(FVerifyEnabled);
    acUndo->setVisible(FVerifyEnabled && FVerifyModes.testFlag(TVerifyMode::vmUndo));
    acUnVerify->setVisible(FVerifyEnabled && FVerifyModes.testFlag(TVerifyMode::vmUnVerify));
}

void TBaseListFrame::SetVerifyModes(TVerifyModes value)
{
    if (!FVerifyEnabled || value == FVerifyModes)
        return;
    FVerifyModes = value;
    // An empty set means switching off: it is stored first, then SetVerifyEnabled removes the
    // columns and hides the actions.
    if (value == TVerifyModes()) {
        SetVerifyEnabled(false);
        return;
    }
    acUndo->setVisible(value.testFlag(TVerifyMode::vmUndo));
    acUnVerify->setVisible(value.testFlag(TVerifyMode::vmUnVerify));
}

// ---- the selection

void TBaseListFrame::SelectColumnGetCellParams(TColumnEh *, bool, TColCellParamsEh &Params)
{
    if (!MultiSelect())
        return;
    Params.CheckboxState = FSelection->IndexOf(GetCurrentNodeID()) >= 0 ? Qt::Checked : Qt::Unchecked;
}

void TBaseListFrame::DBGridEh1TitleClick(TColumnEh *Column)
{
    if (!MultiSelect() || !isSelectColumn(Column))
        return;
    FSelectAnchor = -1;
    // Any selection at all is cleared first: with 3 of 100 rows ticked, one click empties the list
    // and the next ticks all rows that may be selected.
    if (FSelection->Count() > 0)
        FSelection->Clear();
    else
        SelectAll();
    DBGridEh1->Invalidate();
}

// Adds to the list without clearing it; the title click calls it only when the list is empty.
void TBaseListFrame::SelectAll()
{
    TDataSet *ds = dsData->DataSet();
    if (!ds || !ds->Active() || FLookField.isEmpty())
        return;
    auto *ado = qobject_cast<TCustomADODataSet *>(ds);
    if (ado && ado->Recordset() && !ado->Recordset()->Sort().isEmpty()) {
        // A copy with the filter and without the sort: the rows in the order they
        // were loaded, the grid's cursor untouched. (Unsorted, the dataset's own
        // rows are those rows in that order.)
        const RecordsetPtr source = ado->Recordset();
        const RecordsetPtr copy = source->Clone(TLockType::ReadOnly);
        // A clone starts without the source's filter, so without this line rows hidden from the
        // grid would be selected too.
        copy->setFilter(source->Filter());
        const NodeIdsByPosition<Recordset> ids(*copy, nodeIdFields());
        for (int position = 0, count = copy->RecordCount(); position < count; ++position)
            OfferNode(ids.at(position));
        return;
    }
    OfferRows(1, ds->RecordCount());
}

void TBaseListFrame::OfferRows(int Lo, int Hi)
{
    // By position through the dataset's visible rows, in their order: the cursor
    // does not move, so the grid neither scrolls nor repaints during the walk.
    TDataSet *ds = dsData->DataSet();
    const NodeIdsByPosition<TDataSet> ids(*ds, nodeIdFields());
    // Lo and Hi are record numbers from 1, both included, cut to the rows that exist: 3 to 7 reads
    // positions 2 to 6, but with 5 records only 2 to 4. With no records the loop does not run.
    const int last = qMin(Hi, ds->RecordCount());
    for (int recNo = qMax(Lo, 1); recNo <= last; ++recNo)
        OfferNode(ids.at(recNo - 1));
}

// The clicked row is taken from the dataset's cursor, through RecNo and GetCurrentNodeID, not from
// the cell's row, so the cursor must already be on the clicked record when this runs.
void TBaseListFrame::DBGridEh1MouseDown(TDBGridEh *, Qt::MouseButton Button, TShiftState Shift, int X, int Y)
{
    TDataSet *ds = dsData->DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty() || !MultiSelect())
        return;
    const int indicator = DBGridEh1->IndicatorOffset();
    const TGridCoord cell = DBGridEh1->MouseCoord(X, Y);
    if (cell.X < indicator || cell.Y <= 0)
        return;
    TColumnEh *column = DBGridEh1->ColumnAtCell(cell.X);
    const int recNo = ds->RecNo();
    const bool left = Button == Qt::LeftButton;

    // Any button on a check box toggles its row; elsewhere only the left button with exactly Ctrl
    // does. Ctrl+Shift fails the equality and is handled as a range below.
    if (isSelectColumn(column) || (left && Shift == (TShiftStateFlag::ssCtrl | TShiftStateFlag::ssLeft))) {
        if (!isSelectColumn(column))
            FSelectAnchor = recNo;
        ToggleNode(GetCurrentNodeID());
        DBGridEh1->Invalidate();
    } else if (left && Shift.testFlag(TShiftStateFlag::ssShift)) {
        // The first Shift click only sets the anchor. Later ones rebuild the selection from it
        // without moving it: with the anchor at 4, a Shift click on 9 offers rows 4 to 9, and one
        // on 2 then offers 2 to 4.
        if (FSelectAnchor < 0) {
            FSelectAnchor = recNo;
            return;
        }
        FSelection->Clear();
        if (!FLookField.isEmpty())
            OfferRows(qMin(FSelectAnchor, recNo), qMax(FSelectAnchor, recNo));
        DBGridEh1->Invalidate();
    } else if (!left) {
        FSelectAnchor = -1;
    } else {
        FSelectAnchor = recNo;
        const QVariant id = GetCurrentNodeID();
        if (FMultiSelectEx) {
            ToggleNode(id);
        } else if (CanSelectNode(id)) {
            FSelection->Clear();
            FSelection->Add(id);
        }
        DBGridEh1->Invalidate();
    }
}

void TBaseListFrame::PruneSelection()
{
    if (!MultiSelect())
        return;
    TDataSet *ds = dsData->DataSet();
    if (!ds || !ds->Active() || FLookField.isEmpty()) {
        FSelection->Clear();
        return;
    }
    if (FSelection->Count() == 0)
        return;
    // One index of the reloaded rows' node ids, so that each selected id is found
    // in constant time instead of by a Locate through every row. Texts match
    // without regard to case, as Locate's would; the cursor stays where the
    // reload put it.
    const QStringList names = nodeIdFields();
    std::vector<bool> textKey;
    for (const QString &name : names)
        textKey.push_back(ds->FieldByName(name)->Def().isText());
    // Brings an id to the form compared below: text parts are case-folded and others stay as they
    // are, so a selected "ab01" still matches a reloaded "AB01". Both sides must go through it, or
    // such texts would count as gone.
    const auto matchForm = [&textKey](const QVariant &id) {
        if (textKey.size() == 1)
            return textKey[0] && id.isValid() ? QVariant(id.toString().toCaseFolded()) : id;
        QVariantList values = id.toList();
        for (qsizetype i = 0; i < values.size() && i < qsizetype(textKey.size()); ++i)
            if (textKey[i] && values[i].isValid())
                values[i] = values[i].toString().toCaseFolded();
        return QVariant(values);
    };
    TVariantList rows;
    const NodeIdsByPosition<TDataSet> ids(*ds, names);
    for (int position = 0, count = ds->RecordCount(); position < count; ++position)
        rows.Add(matchForm(ids.at(position)));

    std::vector<bool> keep(FSelection->Count());
    bool dropped = false;
    for (int i = FSelection->Count() - 1; i >= 0; --i) {
        const QVariant id = FSelection->Get(i);
        bool canSelect = rows.IndexOf(matchForm(id)) >= 0;
        // The handler is asked again, since its answer may have changed with the data, but only
        // for ids that still have a row.
        if (canSelect && OnCanSelect)
            OnCanSelect(id, canSelect);
        keep[i] = canSelect;
        dropped = dropped || !canSelect;
    }
    if (!dropped)
        return;
    // The remaining ids are copied in their old order and original form, not the folded one. When
    // nothing was dropped the method has already returned and the list is left untouched.
    TVariantList kept;
    for (int i = 0; i < FSelection->Count(); ++i)
        if (keep[i])
            kept.Add(FSelection->Get(i));
    *FSelection = std::move(kept);
}
