/*
 * Implements the common dialog frame: setup, main area, tab order, show handling and a key filter.
 * A descendant uses the DesignOnly constructor, adds its area with AddClientArea and then runs
 * FormCreate, which fixes the size and orders the tab stops, so the area must be in place by then.
 * Showing the dialog reaches OnShow through showEvent. Typed characters reach OnKeyPress through
 * an event filter on the whole application, installed while key preview is on.
 */
#include "dialogs/TBaseDialogForm.h"

#include "common/qvPubUtils.h"
#include "host/qvLib.h"
#include "ui_TBaseDialogForm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QSvgRenderer>
#include <QTextEdit>

// Registers the resources that hold the tools picture. It stands outside the unnamed namespace
// because Q_INIT_RESOURCE cannot be used inside a namespace.
static void InitDialogResources()
{
    Q_INIT_RESOURCE(dialogs);
}

namespace {

// The tools picture of the head strip: 48 x 47, on a transparent ground.
QPixmap ToolsPicture()
{
    QImage image(48, 47, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/dialogs/MAP_TOOLS.svg"));
    QPainter painter(&image);
    renderer.render(&painter);
    return QPixmap::fromImage(image);
}

// Labels, pictures and bevels are drawn on their parent and take no tab place.
bool IsWindowedControl(const QWidget *w)
{
    // A QLabel is also a QFrame, so it is ruled out first; otherwise a label without a line shape
    // would pass the frame test below.
    if (w->isWindow() || qobject_cast<const QLabel *>(w))
        return false;
    const auto *frame = qobject_cast<const QFrame *>(w);
    return !frame || (frame->frameShape() != QFrame::HLine && frame->frameShape() != QFrame::VLine);
}

bool AcceptsTab(const QWidget *w)
{
    return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

bool AcceptsReturn(const QWidget *w)
{
    if (const auto *memo = qobject_cast<const QPlainTextEdit *>(w))
        return !memo->isReadOnly();
    if (const auto *memo = qobject_cast<const QTextEdit *>(w))
        return !memo->isReadOnly();
    return false;
}

}  // namespace

TBaseDialogForm::TBaseDialogForm(QWidget *AOwner) : TBaseDialogForm(AOwner, DesignOnly{})
{
    FormCreate();
}

TBaseDialogForm::TBaseDialogForm(QWidget *AOwner, DesignOnly)
    : QDialog(AOwner), ui(std::make_unique<Ui::TBaseDialogForm>())
{
    InitDialogResources();
    ui->setupUi(this);
    QFont designFont = font();
    designFont.setPixelSize(12);
    setFont(designFont);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui->BBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    OnShow = [this] { FormShow(); };
}

TBaseDialogForm::~TBaseDialogForm() = default;

QFrame *TBaseDialogForm::PanelFoot() const { return ui->PanelFoot; }
QPushButton *TBaseDialogForm::BBtnOK() const { return ui->BBtnOK; }
QPushButton *TBaseDialogForm::BBtnCancel() const { return ui->BBtnCancel; }
QFrame *TBaseDialogForm::PanelHead() const { return ui->PanelHead; }
QLabel *TBaseDialogForm::ImageTool() const { return ui->ImageTool; }
QLabel *TBaseDialogForm::LabelTitle() const { return ui->LabelTitle; }
QLabel *TBaseDialogForm::LabelDesc() const { return ui->LabelDesc; }
QLabel *TBaseDialogForm::imgbg() const { return ui->imgbg; }
QFrame *TBaseDialogForm::Bevel1() const { return ui->Bevel1; }
QFrame *TBaseDialogForm::Bevel2() const { return ui->Bevel2; }
QLabel *TBaseDialogForm::lblSubTitleBottomLine() const { return ui->lblSubTitleBottomLine; }

void TBaseDialogForm::AddClientArea(QWidget *area)
{
    auto *box = static_cast<QVBoxLayout *>(layout());
    const int at = box->indexOf(ui->clientSpacer);
    // removeItem only takes the spacer out of the layout and does not free it, hence the delete.
    // With the spacer gone nothing marks the place for another area, so this is for one call per
    // dialog.
    box->removeItem(ui->clientSpacer);
    delete ui->clientSpacer;
    ui->clientSpacer = nullptr;
    box->insertWidget(at, area, 1);
}

void TBaseDialogForm::FormCreate()
{
    if (ui->ImageTool->pixmap().isNull()) {
        ui->ImageTool->setGeometry(10, 3, 32, 40);
        ui->ImageTool->setPixmap(ToolsPicture());
        ui->ImageTool->setScaledContents(true);
    }
    // A fixed border: the user does not resize a dialog; its code still may.
    setFixedSize(size());
    ArrangeTabOrder();
    SkinDialog(this, 0);
}

void TBaseDialogForm::FormShow()
{
    ui->LabelTitle->hide();
    ui->ImageTool->hide();
    ui->Bevel1->hide();
    ui->Bevel2->hide();
    // The window frame is the window system's here; it follows the form by itself.
}

int CompareControlPos(const QWidget *a, const QWidget *b)
{
    if (!a || !b || a == b)
        return 0;
    // Tops 10 and 40 give -30, so a comes first however far right it stands; with equal tops,
    // lefts 120 and 8 give 112 and b comes first.
    const int byTop = a->y() - b->y();
    return byTop != 0 ? byTop : a->x() - b->x();
}

void TBaseDialogForm::ArrangeTabOrder()
{
    // Positions are those of the design laid out at the dialog's size.
    if (layout())
        layout()->activate();
    QList<QWidget *> controls;
    for (QObject *child : children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (w && IsWindowedControl(w))
            controls << w;
    }
    if (controls.size() > 1)
        doListSort(controls, CompareControlPos);

    // The focus chain is the tab order: chain the controls' tab stops area by
    // area, each area's stops in the order they already had.
    QList<QWidget *> chain;
    // The focus chain is a ring, so the walk ends when it comes back to the dialog.
    for (QWidget *w = nextInFocusChain(); w != this; w = w->nextInFocusChain())
        chain << w;
    // With a chain of OK, Cancel, edit and a body standing above the foot strip, the stops become
    // edit, OK, Cancel.
    QList<QWidget *> stops;
    for (QWidget *control : std::as_const(controls))
        for (QWidget *w : std::as_const(chain))
            if ((w == control || control->isAncestorOf(w)) && AcceptsTab(w))
                stops << w;
    for (qsizetype i = 1; i < stops.size(); ++i)
        setTabOrder(stops[i - 1], stops[i]);
}

void TBaseDialogForm::FormKeyPress(QObject *, QChar &Key)
{
    QWidget *focused = focusWidget();
    if (Key == QChar(u'\r')) {
        if (!(focused && AcceptsReturn(focused))) {
            Key = QChar();
            focusNextChild();
        }
        return;
    }
    static const QString refused = QStringLiteral("\"&'<>");
    if (refused.contains(Key) && qobject_cast<QLineEdit *>(focused))
        Key = QChar();
}

void TBaseDialogForm::SetKeyPreview(bool value)
{
    if (value == FKeyPreview)
        return;
    FKeyPreview = value;
    // Key events go to the focused child and not to the dialog, so the filter sits on the
    // application to see them first.
    if (value)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool TBaseDialogForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && OnKeyPress) {
        // A key nobody accepts travels up to the parents: look at it once, where
        // it is first delivered.
        QWidget *target = QApplication::focusWidget();
        const QString text = static_cast<QKeyEvent *>(event)->text();
        // watched is not null, so the match also rules out a missing focus widget; isAncestorOf
        // leaves out keys for other windows. Keys such as the arrows carry no text and pass by.
        if (watched == target && isAncestorOf(target) && text.size() == 1) {
            QChar key = text.at(0);
            OnKeyPress(watched, key);
            // key is a copy: a null value stops the event, while any other change has no effect on
            // what the control receives.
            if (key.isNull())
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TBaseDialogForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance on restoring a minimized
    // window, and must not run the handler again.
    if (!event->spontaneous() && OnShow)
        OnShow();
}
