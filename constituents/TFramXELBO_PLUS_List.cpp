#include "constituents/TFramXELBO_PLUS_List.h"

#include "ui_TFramXELBO_PLUS_List.h"

#include "common/qvPubUtils.h"
#include "constituents/Guarded.h"
#include "host/TXMLOperator.h"
#include "host/qvLib.h"
#include "host/qvzoLib.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/grid/TColumnEh.h"
#include "platform/grid/TDBGridEh.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/TAction.h"
#include "platform/ui/TActionList.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLayout>
#include <QScrollBar>
#include <utility>

// The glyphs and pictures live in a static library, whose resources need registering.
static void InitXelboResources()
{
    Q_INIT_RESOURCE(xelbo);
}

namespace {

// The halves keep the widths they have at this page width when the page is narrower.
constexpr int DesignWidth = 1024;
constexpr int StopIcon = MessageBoxStyle::IconStop;

// A business method's parameters: one empty "Param" element, attributes in the
// order given. Values are escaped so that no value can end its attribute.
QString ParamText(std::initializer_list<std::pair<QLatin1StringView, QString>> attributes)
{
    QString text = QStringLiteral("<Param");
    for (const auto &[name, value] : attributes)
        text += QLatin1Char(' ') + name + QStringLiteral("=\"") + value.toHtmlEscaped()
                + QLatin1Char('"');
    return text + QStringLiteral("/>");
}

QString CodeFilterText(const QString &prefix)
{
    // LIKE has no escape for its wildcards, and one inside the pattern is refused:
    // a prefix holding one begins no security code, so only the rows marked "xz" stay.
    if (prefix.contains(QLatin1Char('%')) || prefix.contains(QLatin1Char('*')))
        return QStringLiteral("xz=1");
    QString literal = prefix;
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("vc_zqdm like '") + literal + QStringLiteral("%' or xz=1");
}

qint64 KeyOf(const TDataSet *dataSet)
{
    return dataSet->FieldByName(QStringLiteral("l_zqnm"))->AsLargeInt();
}

bool ShiftHeld()
{
    return QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
}

bool CtrlHeld()
{
    return QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
}

}  // namespace

TDBGridEh *TFramXELBO_PLUS_List::TSide::Grid() const
{
    return Frame ? Frame->DBGridEh1 : nullptr;
}

TFramXELBO_PLUS_List::TFramXELBO_PLUS_List(QWidget *owner)
    : TBaseListFrame(owner), ui(std::make_unique<Ui::TFramXELBO_PLUS_List>())
{
    InitXelboResources();
    Panel2 = new QFrame(this);
    ui->setupUi(Panel2);
    DBGridEh1->hide();
    // The focus goes to the securities grid instead of the hidden one, where it
    // could not land: Tab would never leave the query bar for the page.
    setFocusProxy(ui->ListFrame_GPXX);
    layout()->addWidget(Panel2);
    Panel2->installEventFilter(this);

    ADODataSet1 = new TADODataSet(this);
    ADODataSet1->setObjectName(QStringLiteral("ADODataSet1"));
    ADODataSet2 = new TADODataSet(this);
    ADODataSet2->setObjectName(QStringLiteral("ADODataSet2"));

    acUndo->SetCaption(QStringLiteral("撤回"));
    acFind->setEnabled(false);
    acFind->setVisible(false);
    acFind->SetShortCut(0);
    const auto addAction = [this](TAction *&action, const char *name, const QString &caption) {
        action = new TAction(ActionList1);
        action->setObjectName(QLatin1String(name));
        action->SetCaption(caption);
        action->SetHint(caption);
    };
    addAction(actExcel, "actExcel", QStringLiteral("导出"));
    addAction(actImport, "actImport", QStringLiteral("导入"));
    addAction(actImportInstruction, "actImportInstruction", QStringLiteral("导入说明"));
    SetUpExport();
    SetUpImport();

    FGpxx = TSide(ui->ListFrame_GPXX, ADODataSet1, HostMethod::InsertStockPool, QStringLiteral("插入股票池"));
    FXelb = TSide(ui->ListFrame_XELB, ADODataSet2, HostMethod::DeleteStockPool, QStringLiteral("删除股票池"));
    FGpxx.Status = ui->lblGpxxStatus;
    FXelb.Status = ui->lblXelbStatus;
    SetUpGrid(FGpxx, false);
    SetUpGrid(FXelb, true);
    ui->ListFrame_XELB->dsData->OnDataChange = [this](TDataSource *, TField *) { ListFrame_XELBdsDataDataChange(); };

    // The buttons are Qt's: what a move raises is reported here, not passed into Qt.
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { ErrorBoundary::Run([this] { BitBtn1Click(); }); });
    connect(ui->BitBtn2, &QPushButton::clicked, this, [this] { ErrorBoundary::Run([this] { BitBtn2Click(); }); });
    OnRefresh = [this](TDataSet *&dataSet) { LoadData(dataSet); };
    for (TSide *side : {&FGpxx, &FXelb}) {
        connect(side->Frame->dsData, &TDataSource::dataSetChanged, this, [this, side] { ShowStatus(*side); });
        ShowStatus(*side);
    }
    ShowRights();
}

TFramXELBO_PLUS_List::~TFramXELBO_PLUS_List() = default;

TFramXELBO_PLUS_List *TFramXELBO_PLUS_List::CreatePage(QWidget *Container, int32_t,
                                                       TGetParamsEvent::Proc OnGetParamsCode,
                                                       void *OnGetParamsData)
{
    auto *frame = new TFramXELBO_PLUS_List(Container);
    frame->setObjectName(QString());
    frame->FOnGetParams = {OnGetParamsCode, OnGetParamsData};
    if (Container) {
        QLayout *layout = Container->layout();
        if (!layout) {
            layout = new QGridLayout(Container);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        if (auto *grid = qobject_cast<QGridLayout *>(layout))
            grid->addWidget(frame, 0, 0);
        else
            layout->addWidget(frame);
        frame->show();
        frame->raise();
    }
    return frame;
}

void TFramXELBO_PLUS_List::SetUpGrid(TSide &side, bool withProcessingFlag)
{
    TBaseListFrame *frame = side.Frame;
    frame->dsData->SetDataSet(side.DataSet);
    TDBGridEh *grid = side.Grid();
    grid->SetOptions(TDBGridEhOption::dgTitles | TDBGridEhOption::dgColumnResize | TDBGridEhOption::dgColLines
                     | TDBGridEhOption::dgRowLines);
    grid->SetReadOnly(true);
    grid->SetPopupMenu(nullptr);

    struct ColumnSpec {
        const char *field;
        const char *spec;
    };
    static const ColumnSpec columns[] = {
        {"xz", "Width=54;Title=选择;Checkbox=true"},
        {"vc_zqdm", "Width=120;Title=证券代码"},
        {"vc_zqjc", "Width=120;Title=证券名称"},
        {"l_sclb", "Width=80;Title=交易市场;Align=center"},
        {"L_CLBZName", "Width=80;Title=处理标志;Align=center"},
    };
    for (const ColumnSpec &c : columns) {
        if (!withProcessingFlag && QLatin1String(c.field) == QLatin1String("L_CLBZName"))
            continue;
        TColumnEh *column = frame->ColumnByFieldName(QLatin1String(c.field), true);
        frame->ApplyColumnSpec(column, QString::fromUtf8(c.spec));
    }
    frame->ColumnByFieldName(QStringLiteral("xz"), true)->SetKeyList({QStringLiteral("1"), QStringLiteral("0")});
    TColumnEh *market = frame->ColumnByFieldName(QStringLiteral("l_sclb"), true);
    FillDictionary(QStringLiteral("交易市场"), &market->KeyList(), &market->PickList());

    grid->OnCellClick = [this, &side](TColumnEh *column) { GridCellClick(side, column); };
    grid->OnTitleClick = [this, &side](TColumnEh *column) { GridTitleClick(side, column); };
    grid->OnDblClick = [this, &side](TDBGridEh *) { GridDblClick(side); };
    grid->OnKeyDown = [this, &side](TDBGridEh *, int &key, TShiftState shift) {
        GridKeyDown(side, key, shift.testFlag(TShiftStateFlag::ssCtrl));
    };
    grid->OnMouseMove = [this, &side](TDBGridEh *, TShiftState, int x, int y) { GridMouseMove(side, x, y); };
    grid->Columns()->Items(0)->OnGetCellParams = [this, &side](TColumnEh *, bool, TColCellParamsEh &params) {
        GridColumn0GetCellParams(side, params.CheckboxState);
    };
    // The list the user works in takes the shortcuts (Ctrl+F finds in it).
    connect(qApp, &QApplication::focusChanged, frame, [frame, grid](QWidget *, QWidget *now) {
        if (now == grid)
            frame->SetZOrder(true);
    });
}

void TFramXELBO_PLUS_List::LoadData(TDataSet *&)
{
    if (!FOnGetParams.assigned())
        return;
    QString params;
    if (!FOnGetParams(params))
        return;
    // Asked twice on purpose, the second time with its own answer: containers
    // complete the query from the text they are handed, and the load goes on with
    // what the second call leaves.
    FOnGetParams(params);

    const TXMLOperator query(params);
    const auto attribute = [&query](const char *name) {
        return query.GetElementAttr(QString(), QLatin1String(name)).toString();
    };
    FFundID = attribute("FundID");
    FGrant = attribute("Grant").toInt();
    FTzrq = attribute("dTZRQ").toDouble();
    FFundName = attribute("FundName");
    const QString codePrefix = attribute("zqdm");
    const QString market = attribute("sclb");

    // The code prefix only filters the loaded rows; the services always get it empty.
    const QString request = ParamText({{HostParam::Market, market},
                                       {HostParam::CodePrefix, QString()},
                                       {HostParam::FundID, FFundID},
                                       {HostParam::BusinessDate, qvDateToStr(FTzrq)}});
    LoadList(FGpxx, HostMethod::GetStockinfo, request, QStringLiteral("获取股票信息"));
    LoadList(FXelb, HostMethod::GetStockPool, request, QStringLiteral("获取股票池信息"));
    ApplyCodeFilter(codePrefix);
    ShowRights();
}

void TFramXELBO_PLUS_List::LoadList(TSide &side, const QString &method, const QString &params,
                                    const QString &errorCaption)
{
    QVariant result;
    QString errorText;
    if (BussinessMethod(method, params, result, errorText) < 0) {
        if (!errorText.isEmpty())
            qvMsgBox(errorText, errorCaption, StopIcon);
        return;
    }
    RecordsetPtr recordset;
    // The answer's text goes as soon as the recordset holds its rows. Read as
    // UTF-8 bytes, the form the services write it in: no text of twice the size
    // made on the way.
    XmlToRecordSet(std::exchange(result, QVariant()).toByteArray(), recordset);
    if (!recordset)
        return;
    side.Keys.clear();
    side.Anchor = -1;
    side.DataSet->SetRecordset(recordset);
}

void TFramXELBO_PLUS_List::ApplyCodeFilter(const QString &prefix)
{
    for (TADODataSet *dataSet : {ADODataSet1, ADODataSet2}) {
        if (prefix.isEmpty()) {
            dataSet->SetFiltered(false);
            continue;
        }
        dataSet->SetFilter(CodeFilterText(prefix));
        dataSet->SetFiltered(true);
    }
}

void TFramXELBO_PLUS_List::ListFrame_XELBdsDataDataChange()
{
    QString caption = QStringLiteral("指数成份股");
    if (ADODataSet2->Active() && !ADODataSet2->IsEmpty())
        caption += QStringLiteral("-共计[") + QString::number(ADODataSet2->RecordCount()) + QStringLiteral("]支 ");
    ui->GBoxgpc->setText(caption);
}

void TFramXELBO_PLUS_List::Panel2Resize()
{
    // The halves are placed by hand, as edge-aligned panels: Panel3 and Panel5 from
    // the left, Panel4 after them.
    const int buttons = ui->Panel5->width();
    int left = 0;
    int right = 0;
    if (width() >= DesignWidth) {
        left = (Panel2->width() - buttons) / 2;
        right = Panel2->width() - left - buttons;
    } else {
        left = (DesignWidth - buttons) / 2;
        right = DesignWidth - left - buttons;
    }
    const int height = Panel2->height();
    ui->Panel3->setGeometry(0, 0, left, height);
    ui->Panel5->setGeometry(left, 0, buttons, height);
    ui->Panel4->setGeometry(left + buttons, 0, qMax(right, 0), height);
}

bool TFramXELBO_PLUS_List::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Panel2 && event->type() == QEvent::Resize)
        Panel2Resize();
    return TBaseListFrame::eventFilter(watched, event);
}

void TFramXELBO_PLUS_List::ToggleKey(TSide &side)
{
    side.Keys.toggle(KeyOf(side.DataSet));
}

void TFramXELBO_PLUS_List::GridCellClick(TSide &side, TColumnEh *column)
{
    TDataSet *dataSet = side.DataSet;
    if (!CanTick() || !dataSet->Active() || dataSet->IsEmpty())
        return;
    const bool shift = ShiftHeld();
    const bool ctrl = CtrlHeld();
    if (column && column->FieldName().compare(QLatin1String("xz"), Qt::CaseInsensitive) == 0) {
        ToggleKey(side);
    } else {
        if (!shift || side.Anchor == -1)
            side.Anchor = dataSet->RecNo();
        if (shift) {
            // By position through the visible rows: the cursor stays on the clicked
            // row, so the grid neither scrolls nor repaints during the walk.
            const int cur = dataSet->RecNo();
            TickRows(side, qMin(side.Anchor, cur), qMax(side.Anchor, cur));
        } else {
            if (!ctrl)
                side.Keys.clear();
            ToggleKey(side);
        }
    }
    side.Grid()->Invalidate();
    ShowStatus(side);
}

void TFramXELBO_PLUS_List::TickRows(TSide &side, int first, int last)
{
    const TDataSet *dataSet = side.DataSet;
    const int field = dataSet->FieldByName(QStringLiteral("l_zqnm"))->Index();
    last = qMin(last, dataSet->RecordCount());
    side.Keys.clear();
    side.Keys.reserve(last - first + 1);
    for (int recNo = qMax(first, 1); recNo <= last; ++recNo)
        side.Keys.append(dataSet->valueAt(recNo - 1, field).toLongLong());
}

void TFramXELBO_PLUS_List::GridTitleClick(TSide &side, TColumnEh *column)
{
    TDataSet *dataSet = side.DataSet;
    TDBGridEh *grid = side.Grid();
    if (!column || column->Title.Caption() != QStringLiteral("选择") || !grid || !dataSet->Active()
        || dataSet->IsEmpty())
        return;
    if (side.Keys.size() == dataSet->RecordCount())
        side.Keys.clear();
    else
        TickRows(side, 1, dataSet->RecordCount());
    grid->Invalidate();
    ShowStatus(side);
}

void TFramXELBO_PLUS_List::GridKeyDown(TSide &side, int &key, bool ctrl)
{
    if (key != Qt::Key_A || !ctrl || !CanTick())
        return;
    TDBGridEh *grid = side.Grid();
    GridTitleClick(side, grid->Columns()->Count() > 0 ? grid->Columns()->Items(0) : nullptr);
    key = 0;
}

void TFramXELBO_PLUS_List::GridMouseMove(TSide &side, int x, int y)
{
    const TGridCoord cell = side.Grid()->MouseCoord(x, y);
    side.MouseCol = cell.X;
    side.MouseRow = cell.Y;
}

void TFramXELBO_PLUS_List::GridColumn0GetCellParams(TSide &side, Qt::CheckState &state)
{
    state = side.Keys.contains(KeyOf(side.DataSet)) ? Qt::Checked : Qt::Unchecked;
}

void TFramXELBO_PLUS_List::GridDblClick(TSide &side)
{
    TDataSet *dataSet = side.DataSet;
    if (!CanTick() || side.MouseCol <= 0 || side.MouseRow <= 0 || !dataSet->Active() || dataSet->IsEmpty())
        return;
    if (dataSet->FieldByName(QStringLiteral("l_zqnm"))->AsLargeInt() <= 0)
        return;
    side.Keys.clear();
    side.Keys.append(KeyOf(dataSet));
    const int rec = dataSet->RecNo();
    QScrollBar *rows = side.Grid()->verticalScrollBar();
    const int top = rows->value();
    Transfer(side);
    if (!dataSet->Active() || dataSet->IsEmpty())
        return;
    if (rec > dataSet->RecordCount())
        dataSet->Last();
    else
        dataSet->SetRecNo(rec);
    // The reload showed the list from its start and the move scrolled the row to an
    // edge; put the rows back where they were, so that a further double click at the
    // same place takes the row that moved up under the mouse, not one further up.
    rows->setValue(top);
}

void TFramXELBO_PLUS_List::BitBtn1Click()
{
    Transfer(FGpxx);
}

void TFramXELBO_PLUS_List::BitBtn2Click()
{
    Transfer(FXelb);
}

void TFramXELBO_PLUS_List::Transfer(TSide &side)
{
    if (!CanTick() || side.Keys.isEmpty())
        return;
    const QString ywrq = qvDateToStr(FTzrq);
    const QStringList keys = side.Keys.List();
    for (qsizetype first = 0; first < keys.size(); first += TransferBatchSize) {
        const QString zqnm = QLatin1Char('(') + keys.mid(first, TransferBatchSize).join(QLatin1Char(','))
                             + QLatin1Char(')');
        const QString params = ParamText(
            {{HostParam::FundID, FFundID}, {HostParam::SecurityNumbers, zqnm}, {HostParam::BusinessDate, ywrq}});
        QVariant result;
        QString errorText;
        if (BussinessMethod(QByteArray(side.TransferMethod.data(), side.TransferMethod.size()), params.toUtf8(),
                            result, errorText) < 0)
            qvMsgBox(errorText, side.TransferCaption, StopIcon);
    }
    side.Keys.clear();
    ADODataSet1->SetFiltered(false);
    ADODataSet2->SetFiltered(false);
    RefreshList();
}
