/*
 * Runs the module's main window: it turns a fixed page table into a navigation tree, makes each
 * page when its node is first selected, and feeds the pages from the query bar. Showing the window
 * rebuilds the tree and posts a message; handling that message selects the first page node, and
 * the tree's change signal then creates, binds and loads the page. Later changes to account set,
 * market or date reload the selected page, while the code field only filters it. Pages fetch their
 * query values back through a callback that carries the window pointer, so the window must outlive
 * their use of it.
 */
#include "main_window/TFrmXELBO_PLUS.h"

#include "ui_TFrmXELBO_PLUS.h"

#include "common/qvPubUtils.h"
#include "constituents/TFramXELBO_PLUS_List.h"
#include "host/HostContract.h"
#include "host/TRepExportExcel.h"
#include "host/TXMLOperator.h"
#include "host/TqvComboBook.h"
#include "host/TqvComboBoxValue.h"
#include "host/TqvfDateTimePicker.h"
#include "host/qvLib.h"
#include "module/qvXELBO_PLUS.h"
#include "platform/data/DataSet.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/TAction.h"
#include "platform/ui/TImageList.h"
#include "platform/ui/WindowMessage.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QScopeGuard>
#include <QShowEvent>
#include <QToolButton>

// The glyphs and pictures live in a static library, whose resources need registering.
static void InitXelboResources()
{
    // The macro declares a function at its point of use, so it must stay outside any namespace.
    Q_INIT_RESOURCE(xelbo);
}

namespace {

struct TPageEntry {
    const char16_t *Path;  // folders separated by "|", "" for the top level
    const char16_t *Caption;
    int32_t Id;
    TPageFactory Factory;
};

// Table order is tree order, and the first entry with a factory is the page opened on show. A path
// such as "A|B" would put the page in folder B inside folder A; an empty path puts it at the top
// level.
const TPageEntry PageTable[] = {
    {u"", u"指数成份股", 1, &TFramXELBO_PLUS_List::CreatePage},
};

struct TMarket {
    const char16_t *Name;
    MarketCode Code;
};

// The order here is the order in the combo box, and InitQueryBar preselects the first entry. The
// enumerator's number, as text, is the item's value, which GetQueryParams sends as "sclb".
const TMarket Markets[] = {
    {u"<全部>", MarketCode::All},
    {u"上海", MarketCode::Shanghai},
    {u"深圳", MarketCode::Shenzhen},
    {u"沪港通", MarketCode::ShanghaiHongKong},
    {u"深港通", MarketCode::ShenzhenHongKong},
};

// Cuts a strip of same-sized pictures, left to right, into the list.
void AddStrip(TImageList *list, const QString &fileName)
{
    const QPixmap strip(fileName);
    const QSize size = list->ImageSize();
    // Only whole pictures are cut: at 36 wide, a 400-pixel strip gives 11 (indexes 0 to 10) and
    // the last 4 pixels are dropped. A picture that fails to load has width 0 and adds nothing, so
    // later indexes into the list depend on the strip's width.
    for (int x = 0; x + size.width() <= strip.width(); x += size.width())
        list->Add(QIcon(strip.copy(x, 0, size.width(), size.height())));
}

// The action a page publishes under name, or null.
TAction *PublishedAction(QObject *page, const char *name)
{
    // A missing property, or one of another type, converts to null, so callers test the result and
    // treat the action as optional.
    return page->property(name).value<TAction *>();
}

// Binds the button to action alone: a tool button offers every action it holds
// beyond its default one as a drop-down menu.
void SetButtonAction(QToolButton *button, QAction *action)
{
    // setDefaultAction adds the new action but keeps the old one in the button's list, so the old
    // one has to be taken out first.
    if (QAction *previous = button->defaultAction(); previous && previous != action)
        button->removeAction(previous);
    button->setDefaultAction(action);
}

}  // namespace

TFrmXELBO_PLUS::TFrmXELBO_PLUS(QWidget *owner)
    : QWidget(owner, Qt::Window), ui(std::make_unique<Ui::TFrmXELBO_PLUS>())
{
    InitXelboResources();
    ui->setupUi(this);

    ImageList = new TImageList(QSize(36, 34), this);
    AddStrip(ImageList, QStringLiteral(":/xelbo/MAP_TOOLS.svg"));
    ilTreeView = new TImageList(QSize(20, 20), this);
    AddStrip(ilTreeView, QStringLiteral(":/xelbo/TREE_VIEW.svg"));
    ui->ToolBar1->setStyleSheet(QStringLiteral("#ToolBar1 { border-image: url(:/xelbo/MAP_TOOLBG.svg); }"));
    ui->btnImport->setIcon(ImageList->icon(ImportImage));
    ui->btnExcel->setIcon(ImageList->icon(ExcelImage));
    ui->btnClose->setIcon(ImageList->icon(CloseImage));

    ui->cbztbh->SetBookType(QStringLiteral("基金账套"));
    ui->cbztbh->SetEntryID(0);
    ui->cbztbh->SetMultiSelect(false);
    ui->cbztbh->SetShowEditButton(true);
    ui->ccbSC->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);

    // The handlers are in place before FormCreate fills the controls. A change reported during
    // that filling does nothing, because no page is selected yet.
    ui->cbztbh->OnChange = [this](QObject *) { cbztbhChange(); };
    ui->ccbSC->OnChange = [this](QObject *) { ccbSCChange(); };
    ui->dtpTzrq->OnChange = [this](QObject *) { dtpTzrqChange(); };
    // What the window's own Qt connections and messages run reports its errors
    // (platform/ui/ErrorBoundary.h) instead of passing them into Qt.
    connect(ui->edtCodePos, &QLineEdit::textChanged, this,
            [this] { ErrorBoundary::Run([this] { edtCodePosChange(); }); });
    ui->lblImportInstruction->installEventFilter(this);

    connect(ui->tvYwlb, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current, QTreeWidgetItem *previous) {
                if (FReverting || FDestroying)
                    return;
                // The signal arrives after the current item has already moved, so a refused node
                // is undone by moving back. FReverting keeps that second move from being handled
                // as a selection of its own, which would reload the previous page.
                if (current && !tvYwlbChanging(current)) {
                    FReverting = true;
                    ui->tvYwlb->setCurrentItem(previous);
                    FReverting = false;
                    return;
                }
                ErrorBoundary::Run([&] { tvYwlbChange(static_cast<TYwlbNode *>(current)); });
            });
    // Undoes every collapse at once, so the tree stays fully open.
    connect(ui->tvYwlb, &QTreeWidget::itemCollapsed, ui->tvYwlb,
            [](QTreeWidgetItem *item) { item->setExpanded(true); });

    FormCreate();
}

TFrmXELBO_PLUS::~TFrmXELBO_PLUS()
{
    // The child widgets are deleted in the QWidget destructor, after ui and the other members are
    // gone. Blocking the tree's signals keeps its teardown from calling handlers that use them.
    FDestroying = true;
    ui->tvYwlb->blockSignals(true);
}

void TFrmXELBO_PLUS::FormCreate()
{
    ui->Panel3->setFixedHeight(ui->ToolBar1->sizeHint().height() - 2);
    InitQueryBar();
    FExportAction = new TRepExportExcel(this);
    FExportAction->setObjectName(QStringLiteral("actExportExcel"));
    FExportAction->SetCaption(QStringLiteral("导出"));
    FExportAction->SetHint(QStringLiteral("导出|导出到Excel文件"));
    FExportAction->SetImageIndex(ExcelImage);
    FExportAction->setIcon(ImageList->icon(ExcelImage));
    FExportAction->SetIncludeTitle(true);
    FExportAction->SetVisibleColumnsOnly(true);
    SetButtonAction(ui->btnExcel, FExportAction);
}

void TFrmXELBO_PLUS::InitQueryBar()
{
    ui->ccbSC->Clear();
    for (const TMarket &market : Markets)
        ui->ccbSC->AddItemValue(QString::fromUtf16(market.Name), QString::number(int32_t(market.Code)));
    ui->ccbSC->SetItemIndex(0);
    ui->dtpTzrq->SetDateTime(GetAccountDate());
}

void TFrmXELBO_PLUS::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window; they must not rebuild the tree and lose the selection.
    if (!event->spontaneous())
        FormShow();
}

void TFrmXELBO_PLUS::FormShow()
{
    ui->Panel1->hide();
    BuildNavigationTree();
    PostMessage(this, SelectFirstPageMessage, 0, 0);
}

bool TFrmXELBO_PLUS::event(QEvent *event)
{
    if (event->type() != TMessageEvent::eventType())
        return QWidget::event(event);
    auto *message = static_cast<TMessageEvent *>(event);
    ErrorBoundary::Run([&] {
        if (message->Msg == SelectFirstPageMessage) {
            // Null when the last build added no page. Setting the current item takes the same path
            // as a user's click, through the currentItemChanged handler.
            if (FFirstLeaf)
                ui->tvYwlb->setCurrentItem(FFirstLeaf);
        } else if (message->Msg == XelboPlusMessage::SelectBook
                   && message->WParam == XelboPlusMessage::SelectBookCommand) {
            // The id travels as a number and is looked up as decimal text: LParam 1042 selects
            // "1042".
            ui->cbztbh->SelectBookID(QString::number(message->LParam));
        }
    });
    return true;
}

void TFrmXELBO_PLUS::BuildNavigationTree()
{
    ui->tvYwlb->setUpdatesEnabled(false);
    // Turns painting back on however the function is left, also by an exception.
    const auto resume = qScopeGuard([this] { ui->tvYwlb->setUpdatesEnabled(true); });
    // Reset before clear() deletes the nodes, since it would otherwise point at a deleted one. The
    // new nodes start with a null Frame, so selecting one calls its factory again.
    FFirstLeaf = nullptr;
    ui->tvYwlb->clear();
    for (const TPageEntry &entry : PageTable)
        AddPageNode(QString::fromUtf16(entry.Path), QString::fromUtf16(entry.Caption), entry.Id, entry.Factory);
    ui->tvYwlb->expandAll();
    if (ui->tvYwlb->topLevelItemCount() > 0)
        ui->tvYwlb->scrollToItem(ui->tvYwlb->topLevelItem(0), QAbstractItemView::PositionAtTop);
}

// Walks the path from the top, each folder becoming the parent of the next, then hangs the page
// under the last one. An entry without a factory adds nothing, not even its folders.
void TFrmXELBO_PLUS::AddPageNode(const QString &path, const QString &caption, int32_t id, TPageFactory factory)
{
    if (!factory)
        return;
    TYwlbNode *parent = nullptr;
    const QString trimmed = path.trimmed();
    if (!trimmed.isEmpty()) {
        for (const QString &part : StrToArray(trimmed, QStringLiteral("|")))
            parent = FindOrAddFolder(part, parent);
    }
    auto *node = new TYwlbNode(TYwlbNode::PageImage, TYwlbNode::PageSelectedImage, ilTreeView);
    node->Id = id;
    node->Factory = factory;
    node->setText(0, caption);
    if (parent)
        parent->addChild(node);
    else
        ui->tvYwlb->addTopLevelItem(node);
    if (!FFirstLeaf)
        FFirstLeaf = node;
}

// Looks only at the direct children of parent (or the top level), from the last back to the first,
// and compares the exact text. Equal names under different parents therefore stay separate
// folders. The cast relies on every node added to the tree being a TYwlbNode.
TYwlbNode *TFrmXELBO_PLUS::FindOrAddFolder(const QString &name, TYwlbNode *parent)
{
    const int count = parent ? parent->childCount() : ui->tvYwlb->topLevelItemCount();
    for (int i = count - 1; i >= 0; --i) {
        QTreeWidgetItem *child = parent ? parent->child(i) : ui->tvYwlb->topLevelItem(i);
        if (child->text(0) == name)
            return static_cast<TYwlbNode *>(child);
    }
    auto *folder = new TYwlbNode(TYwlbNode::FolderImage, TYwlbNode::FolderImage, ilTreeView);
    folder->setText(0, name);
    // Folders cannot be selected, so a click on one leaves the selection alone.
    folder->setFlags(folder->flags() & ~Qt::ItemIsSelectable);
    if (parent)
        parent->addChild(folder);
    else
        ui->tvYwlb->addTopLevelItem(folder);
    return folder;
}

// Accepts nodes that have a page or can make one; folders have neither and are refused, also when
// reached by keyboard.
bool TFrmXELBO_PLUS::tvYwlbChanging(QTreeWidgetItem *node) const
{
    const auto *ywlb = static_cast<const TYwlbNode *>(node);
    return ywlb && (ywlb->Factory || ywlb->Frame);
}

void TFrmXELBO_PLUS::tvYwlbChange(TYwlbNode *node)
{
    if (FDestroying || !node)
        return;
    // Frame becomes null again when its page is destroyed, so selecting the node later makes a new
    // page.
    if (!node->Frame && node->Factory) {
        node->Frame = node->Factory(ui->ClientArea, node->Id, &TFrmXELBO_PLUS::GetQueryParamsProc, this);
        if (TBaseListFrame *page = node->Frame) {
            if (TAction *excel = PublishedAction(page, "acExcel")) {
                // The window supplies the enabling rule because the rights come from its account
                // set picker, which the page does not hold. This is set once, when the page is
                // made.
                excel->OnUpdate = [this](QObject *sender) { ExcelActionUpdate(sender); };
                excel->SetImageIndex(ExcelImage);
                excel->setIcon(ImageList->icon(ExcelImage));
            }
            if (TAction *import = PublishedAction(page, "acImport")) {
                import->OnUpdate = [this](QObject *sender) { ImportActionUpdate(sender); };
                import->SetImageIndex(ImportImage);
                import->setIcon(ImageList->icon(ImportImage));
            }
        }
    }
    // Pending events run here before the load and may destroy the page, so the pointer is read
    // from the node again afterwards.
    QCoreApplication::processEvents();
    TBaseListFrame *page = node->Frame;
    if (!page)
        return;
    page->SetZOrder(true);
    FExportAction->SetTarget(page);
    FExportAction->SetTitle(node->text(0));
    SetButtonAction(ui->btnClose, page->acClose);
    // A page that publishes no such action leaves the button with the action it had.
    if (TAction *excel = PublishedAction(page, "acExcel"))
        SetButtonAction(ui->btnExcel, excel);
    if (TAction *import = PublishedAction(page, "acImport"))
        SetButtonAction(ui->btnImport, import);
    page->RefreshList();
}

TYwlbNode *TFrmXELBO_PLUS::SelectedNode() const
{
    return static_cast<TYwlbNode *>(ui->tvYwlb->currentItem());
}

TBaseListFrame *TFrmXELBO_PLUS::SelectedPage() const
{
    const TYwlbNode *node = SelectedNode();
    return node ? node->Frame.data() : nullptr;
}

// Enables the export only while the data set found by name in the page is open and has rows, the
// action has a handler, and the account set grants the adjust right. An open but empty data set
// disables it. Without a selected page the state is left as it was.
void TFrmXELBO_PLUS::ExcelActionUpdate(QObject *sender)
{
    auto *action = qobject_cast<TAction *>(sender);
    TBaseListFrame *page = SelectedPage();
    if (!action || !page)
        return;
    const auto *pool = page->findChild<TDataSet *>(QStringLiteral("ADODataSet2"));
    action->setEnabled(pool && pool->Active() && !pool->IsEmpty() && action->OnExecute
                      && HasRight(ui->cbztbh->Grant(), GrantRight::Adjust));
}

void TFrmXELBO_PLUS::ImportActionUpdate(QObject *sender)
{
    auto *action = qobject_cast<TAction *>(sender);
    if (!action || !SelectedPage())
        return;
    // Tests the extended rights rather than Grant, and no data set: import stays available while
    // the lists are empty.
    action->setEnabled(action->OnExecute && HasRight(ui->cbztbh->GrantEx(), GrantExRight::Import));
}

bool TFrmXELBO_PLUS::eventFilter(QObject *watched, QEvent *event)
{
    // The label has no click signal of its own, so releasing the left button on it counts as the
    // click; the event is then consumed.
    if (watched == ui->lblImportInstruction && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        ErrorBoundary::Run([this] { lblImportInstructionClick(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmXELBO_PLUS::lblImportInstructionClick()
{
    if (TBaseListFrame *page = SelectedPage()) {
        if (TAction *instructions = PublishedAction(page, "acImportInstructe"))
            instructions->Execute();
    }
}

bool TFrmXELBO_PLUS::GetQueryParams(QString &Params)
{
    if (ui->cbztbh->BookID().isEmpty())
        return false;
    if (Params.isEmpty())
        Params = QStringLiteral("<param/>");
    TXMLOperator xml(Params);
    // Read from the controls at each call, so a page gets the state of the query bar at that
    // moment.
    const std::pair<const char *, QVariant> attributes[] = {
        {"FundID", ui->cbztbh->BookID()},
        {"FundName", ui->cbztbh->Text()},
        {"sclb", ui->ccbSC->Value()},
        {"zqdm", ui->edtCodePos->text()},
        {"Grant", ui->cbztbh->Grant()},
        {"dTZRQ", ui->dtpTzrq->DateTime()},
    };
    for (const auto &[name, value] : attributes)
        xml.SetElement(QString(), {QLatin1String(name)}, {value});
    Params = xml.XML();
    return true;
}

bool TFrmXELBO_PLUS::GetQueryParamsProc(void *window, QString &Params)
{
    // The pointer must have been made from a TFrmXELBO_PLUS pointer, as tvYwlbChange does with
    // this. With two base classes, an IModuleWindow pointer passed as void * could hold a
    // different address and the cast would not correct it.
    return static_cast<TFrmXELBO_PLUS *>(window)->GetQueryParams(Params);
}

void TFrmXELBO_PLUS::SetAdjustmentDate(TDateTime date)
{
    ui->dtpTzrq->SetDateTime(date);
    // Called directly, so the reload does not depend on the picker reporting a change made by
    // code.
    dtpTzrqChange();
}

void TFrmXELBO_PLUS::ReloadKeepingCode()
{
    TBaseListFrame *page = SelectedPage();
    if (!page)
        return;
    // Emptying the field drops the code filter before the reload; putting the text
    // back filters the fresh lists.
    const QString code = ui->edtCodePos->text();
    // With "600" in the field, clear() applies an empty filter, the reload sees an empty "zqdm",
    // and setText() then filters by "600" again. If the field was already empty, neither call
    // changes the text and no filter runs.
    ui->edtCodePos->clear();
    page->RefreshList();
    ui->edtCodePos->setText(code);
}

void TFrmXELBO_PLUS::cbztbhChange()
{
    ReloadKeepingCode();
}

void TFrmXELBO_PLUS::ccbSCChange()
{
    ReloadKeepingCode();
}

void TFrmXELBO_PLUS::edtCodePosChange()
{
    // Filters without a reload; a null page or one of another class fails the cast and is skipped.
    if (auto *page = qobject_cast<TFramXELBO_PLUS_List *>(SelectedPage()))
        page->ApplyCodeFilter(ui->edtCodePos->text());
}

void TFrmXELBO_PLUS::dtpTzrqChange()
{
    auto *page = qobject_cast<TFramXELBO_PLUS_List *>(SelectedPage());
    if (!page)
        return;
    // The page takes the date before it reloads, otherwise the refresh would run with its earlier
    // date. The code field is not emptied here, so "zqdm" still carries its text.
    page->SetAdjustmentDate(ui->dtpTzrq->DateTime());
    page->RefreshList();
}
