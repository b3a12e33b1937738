// How the frame presents its grid: title sorting, the column-visibility submenu,
// the host's row colours, its own painting of cells and the Ctrl+C copy.
#include "base_list_frame/FrameColumns.h"
#include "base_list_frame/FrameHandler.h"
#include "base_list_frame/TBaseListFrame.h"
#include "common/HostSettingsBlock.h"
#include "host/HostContract.h"
#include "host/TVariantList.h"
#include "host/qvLib.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/grid/TDBGridEh.h"
#include "platform/ui/TMenuItem.h"
#include "platform/ui/TPopupMenu.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>

namespace {

// Answers the grid's events for the frame: a title click sorts the ADO dataset and marks the
// column, the popup menu gets a submenu that shows and hides columns, and the cell events choose
// colours and draw text and check boxes. The sort direction lives in the title markers, so the
// next click reads back what the last one set. The submenu is filled as the menu opens, after the
// earlier handler kept in FSavedOnPopup has run. Painting also reads FSelection, the
// multi-selection.
const QString ShowCaption = QStringLiteral("显示");

// A Windows colour value of the settings block (0x00BBGGRR).
QColor hostColour(int offset)
{
    // The lowest byte is red, so 0x00112233 gives red 0x33, green 0x22 and blue 0x11.
    const uint32_t value = HostSettingsBlock::ColorAt(offset);
    return QColor(int(value & 0xff), int(value >> 8 & 0xff), int(value >> 16 & 0xff));
}

bool isSerialColumn(const TColumnEh *column)
{
    return column && column->FieldName().compare(FrameColumns::SerialNO, Qt::CaseInsensitive) == 0;
}

// A caption as menus compare them: without accelerator marks and letter case.
QString menuKey(const QString &caption)
{
    // "&Name" gives "name" and "A && B" gives "a & b"; an ampersand at the very end has nothing to
    // mark and is kept.
    QString key;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;  // "&&" stands for "&", "&x" for x
        key += caption[i];
    }
    return key.toCaseFolded();
}

using PopupHandler = FrameHandler<TBaseListFrame, &TBaseListFrame::GridPopupMenuPopup>;

}  // namespace

// ---- sorting

void TBaseListFrame::SetSortEnabled(bool value)
{
    if (value == FSortEnabled)
        return;
    FSortEnabled = value;
    DBGridEh1->SetTitleButtons(value);
    if (value)
        DBGridEh1->OnTitleBtnClick = FrameHandler<TBaseListFrame, &TBaseListFrame::DBGridEh1TitleBtnClick>{this};
    else
        DBGridEh1->OnTitleBtnClick = nullptr;
}

void TBaseListFrame::DBGridEh1TitleBtnClick(TDBGridEh *, int, TColumnEh *Column)
{
    // The mouse is the grid's anyway while its title is clicked; no capture needed.
    if (!Column || !Column->Field())
        return;
    // The sort may leave the cursor on another record, so the node id is taken before it and
    // located again after it.
    const QVariant id = GetCurrentNodeID();
    SortGridByField(Column->Grid(), Column->FieldName());
    if (id.isValid())
        dsData->DataSet()->Locate(FLookField, id, TLocateOption::CaseInsensitive);
}

// Takes the direction from the title markers: the same column flips, another column takes over the
// direction last used. With A marked up, a click on A gives DESC; a click on B then gives DESC as
// well, because A's marker is down. With no marker the sort is ascending, and so it is for an
// object that is not a TDBGridEh, which needs only a DataSource property.
void TBaseListFrame::SortGridByField(QObject *Grid, const QString &FieldName)
{
    if (FieldName.isEmpty() || !Grid)
        return;
    auto *source = Grid->property("DataSource").value<TDataSource *>();
    auto *ds = qobject_cast<TCustomADODataSet *>(source ? source->DataSet() : nullptr);
    if (!ds || !ds->Active())
        return;
    auto *grid = qobject_cast<TDBGridEh *>(Grid);
    bool descending = false;
    if (grid) {
        for (TColumnEh *column : *grid->Columns()) {
            TSortMarkerEh marker = column->Title.SortMarker();
            if (marker == TSortMarkerEh::smNoneEh)
                continue;
            if (column->FieldName().compare(FieldName, Qt::CaseInsensitive) == 0)
                marker = marker == TSortMarkerEh::smUpEh ? TSortMarkerEh::smDownEh : TSortMarkerEh::smUpEh;
            descending = marker != TSortMarkerEh::smUpEh;
        }
    }
    ds->SetSort(FieldName + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC")));
    if (!grid)
        return;
    // Every marker is written again so that only the sorted column keeps one; the loop above takes
    // the last marker it meets, and a leftover could decide the next direction.
    for (TColumnEh *column : *grid->Columns()) {
        const bool sorted = column->FieldName().compare(FieldName, Qt::CaseInsensitive) == 0;
        column->Title.SetSortMarker(!sorted      ? TSortMarkerEh::smNoneEh
                                    : descending ? TSortMarkerEh::smDownEh
                                                 : TSortMarkerEh::smUpEh);
    }
}

// ---- the column-visibility submenu

void TBaseListFrame::SetColVisibility(bool value)
{
    if (value == FColVisibility)
        return;
    FColVisibility = value;
    TPopupMenu *menu = DBGridEh1->PopupMenu();
    if (value) {
        // The check keeps the frame's own handler from being saved as the earlier one. Switched
        // off while sorting is on, the hook stays in the menu, and saving it here would make
        // GridPopupMenuPopup call itself without end.
        if (menu && !menu->OnPopup.target<PopupHandler>()) {
            FSavedOnPopup = menu->OnPopup;
            menu->OnPopup = PopupHandler{this};
        }
        return;
    }
    // While sorting is on the hook stays and only passes the opening on.
    if (menu && !FSortEnabled)
        menu->OnPopup = FSavedOnPopup;
    TMenuItem *show = FindMenuPath(menu, ShowCaption, false, nullptr);
    if (!show)
        return;
    const QList<TMenuItem *> items = menu->Items();
    const qsizetype at = items.indexOf(show);
    if (at > 0 && items[at - 1]->Caption() == QLatin1String("-"))
        items[at - 1]->setVisible(false);
    show->setVisible(false);
}

void TBaseListFrame::GridPopupMenuPopup(QObject *Sender)
{
    if (FSavedOnPopup)
        FSavedOnPopup(Sender);
    TPopupMenu *menu = DBGridEh1->PopupMenu();
    if (!FColVisibility || !menu)
        return;
    TMenuItem *show = FindMenuPath(menu, ShowCaption, true, nullptr);
    show->setVisible(true);
    const QList<TMenuItem *> items = menu->Items();
    const qsizetype at = items.indexOf(show);
    // At later openings the separator added by the first is already the item before the submenu,
    // so it is shown again, not added twice. A submenu in first place gets none.
    if (at > 0) {
        if (items[at - 1]->Caption() == QLatin1String("-")) {
            items[at - 1]->setVisible(true);
        } else {
            auto *separator = new TMenuItem(menu);
            separator->SetCaption(QStringLiteral("-"));
            menu->insertAction(show, separator);
        }
    }
    const TDBGridColumnsEh &columns = *DBGridEh1->Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        TMenuItem *item = FindMenuPath(menu, ShowCaption + u'|' + columns[i]->Title.Caption(), true,
                                       FrameHandler<TBaseListFrame, &TBaseListFrame::ColVisibleItemClick>{this});
        // The tag carries the column's index to ColVisibleItemClick. It is set anew at each
        // opening, since columns may have been added or removed in between.
        item->Tag = i;
        item->setCheckable(true);
        item->setChecked(columns[i]->Visible());
    }
}

// Walks a path such as "a|b" one level at a time, comparing captions through menuKey, and returns
// the item of the last part. A missing level is appended when Create is true and ends the search
// with null otherwise. OnClick replaces the last item's handler even when the item already
// existed, so passing null clears it.
TMenuItem *TBaseListFrame::FindMenuPath(TPopupMenu *Menu, const QString &Path, bool Create,
                                        const std::function<void(QObject *)> &OnClick)
{
    const QString path = Path.trimmed();
    if (!Menu || path.isEmpty())
        return nullptr;
    TMenuItem *current = nullptr;  // the menu's root
    for (const QString &part : StrToArray(path, QStringLiteral("|"))) {
        const QList<TMenuItem *> children = current ? current->Items() : Menu->Items();
        TMenuItem *found = nullptr;
        for (TMenuItem *child : children)
            if (menuKey(child->Caption()) == menuKey(part)) {
                found = child;
                break;
            }
        if (!found) {
            if (!Create)
                return nullptr;
            // New items have Menu as their parent at whatever depth; ColVisibleItemClick relies on
            // this to get from an item to its popup menu and grid.
            found = new TMenuItem(Menu);
            found->SetCaption(part);
            if (current)
                current->Add(found);
            else
                Menu->addAction(found);
        }
        current = found;
    }
    current->OnClick = OnClick;
    return current;
}

void TBaseListFrame::ColVisibleItemClick(QObject *Sender)
{
    auto *item = qobject_cast<TMenuItem *>(Sender);
    if (!item || item->Tag < 0)
        return;
    auto *menu = qobject_cast<TPopupMenu *>(item->parent());
    auto *grid = menu ? qobject_cast<TDBGridEh *>(menu->PopupComponent()) : nullptr;
    if (!grid || item->Tag >= grid->Columns()->Count())
        return;
    const TDBGridColumnsEh &columns = *grid->Columns();
    if (item->isChecked()) {
        bool another = false;
        for (int i = 0; i < columns.Count() && !another; ++i)
            another = i != item->Tag && columns[i]->Visible();
        if (!another)
            return;  // the last visible column stays
    }
    columns[item->Tag]->SetVisible(!item->isChecked());
}

// ---- painting

void TBaseListFrame::DBGridEh1GetCellParams(TDBGridEh *, TColumnEh *Column, TFont &AFont, QColor &Background,
                                            TGridDrawState State)
{
    TDataSet *ds = dsData->DataSet();
    const bool open = ds && ds->Active();
    // In multi-select mode a row is highlighted because its node id is in FSelection, whatever the
    // grid's own selected state; otherwise that state decides, and only on an open dataset with
    // rows.
    const bool highlighted = MultiSelect()
                                 ? FSelection->Count() > 0 && FSelection->IndexOf(GetCurrentNodeID()) >= 0
                                 : State.testFlag(TGridDrawStateFlag::gdSelected) && open && !ds->IsEmpty();
    Background = hostColour(SettingsBlockLayout::OrdinaryRowColour);
    if (highlighted) {
        Background = hostColour(SettingsBlockLayout::HighlightedRowColour);
        if (isSerialColumn(Column))
            AFont.setBold(true);
    } else if (open && ds->RecNo() % 2 == 0) {
        Background = hostColour(SettingsBlockLayout::EvenRowColour);
    }
    AFont.Color = Qt::black;
    if (FVerifyEnabled && open) {
        const TField *state = ds->FindField(FrameColumns::State);
        const int value = state ? state->AsInteger() : 1;
        // State 1 is 复核 in the pick list that SetVerifyEnabled installs and stays black, as does a
        // dataset without the state field; 0 and 2 to 5 take the unverified colour.
        if (value == 0 || (value >= 2 && value <= 5))
            AFont.Color = hostColour(SettingsBlockLayout::UnverifiedFontColour);
    }
}

QRect TBaseListFrame::CheckBoxRect(const QRect &Cell)
{
    const auto side = [](int start, int length) {
        // A side shorter than 13 is used whole, otherwise 13 pixels are centred. From 10 with
        // length 30 the box starts at 10 + 15 - 6 = 19, leaving 9 pixels before it and 8 after; at
        // length 13 it starts right at the edge.
        return length < 13 ? std::pair{start, length} : std::pair{start + length / 2 - 6, 13};
    };
    const auto [left, width] = side(Cell.left(), Cell.width());
    const auto [top, height] = side(Cell.top(), Cell.height());
    return QRect(left, top, width, height);
}

void TBaseListFrame::DBGridEh1DrawColumnCell(TDBGridEh *Sender, const QRect &Rect, int, TColumnEh *Column,
                                             TGridDrawState)
{
    QPainter *canvas = Sender->Canvas();
    if (!canvas || !Column)
        return;
    QRect r = Rect;
    int xm = 2;
    if (!Sender->Flat()) {
        // Without the flat style the cell loses a pixel on each side before it is filled, and the
        // margin shrinks from 2 to 1, so the text area still begins 2 pixels from the cell's left
        // edge.
        r.adjust(1, 1, -1, -1);
        xm = 1;
    }
    const int ym = Sender->Flat() ? xm - 1 : xm;
    const int position = Sender->PaintingRecNo() - 1;

    switch (Column->GetColumnType()) {
    case TColumnEhType::ctCommon:
    case TColumnEhType::ctPickList:
    case TColumnEhType::ctKeyPickList: {
        // Starts from fresh parameters, so that nothing set for the previously drawn cell carries
        // over.
        FCellParams = TColCellParamsEh();
        Column->GetColCellParams(position, true, FCellParams);
        QString text = FCellParams.Text;
        // The serial column shows the number of the painted row, not a field value; a negative
        // number leaves it blank.
        if (isSerialColumn(Column))
            text = Sender->PaintingRecNo() < 0 ? QString() : QString::number(Sender->PaintingRecNo());
        const int align = int(Column->Alignment() & Qt::AlignHorizontal_Mask);
        canvas->fillRect(r, canvas->brush());
        const QRect t = r.adjusted(xm, ym, -xm, -ym);
        canvas->drawText(t, Column->WordWrap() ? (Qt::TextWordWrap | Qt::AlignTop | align)
                                               : (Qt::TextSingleLine | Qt::AlignVCenter | align),
                         text);
        break;
    }
    case TColumnEhType::ctCheckboxes: {
        canvas->fillRect(r, canvas->brush());
        const QRect box = CheckBoxRect(r);
        // Only the selection column asks OnCanSelect. A refused row is drawn unchecked whatever
        // FSelection holds.
        bool canSelect = true;
        if (MultiSelect() && OnCanSelect && Column->FieldName() == FrameColumns::Select)
            OnCanSelect(GetCurrentNodeID(), canSelect);
        if (canSelect) {
            FCellParams = TColCellParamsEh();
            Column->GetColCellParams(position, true, FCellParams);
            Sender->DrawCheckBox(canvas, box, FCellParams.CheckboxState, true);
        } else {
            Sender->DrawCheckBox(canvas, box, Qt::Unchecked, false);
        }
        break;
    }
    }
}

// ---- keys

void TBaseListFrame::DBGridEh1KeyDown(TDBGridEh *Sender, int &Key, TShiftState Shift)
{
    if (!Shift.testFlag(TShiftStateFlag::ssCtrl) || Key != Qt::Key_C)
        return;
    const TField *field = Sender->SelectedField();
    if (!field)
        return;
    QGuiApplication::clipboard()->setText(ColumnByFieldName(field->FieldName(), true)->DisplayText());
}
