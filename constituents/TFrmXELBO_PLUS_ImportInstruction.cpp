/*
 * Builds the dialog that explains how an import workbook must look and offers a link to save a
 * blank one. The constructor fills a body frame, has the base place it between the head and foot
 * strips, and ends with the base's FormCreate. Clicks on the link label come in through
 * eventFilter, which calls lblDownLoadTempleFClick; that asks for a path and passes it to
 * WriteTemplateFile.
 */
#include "constituents/TFrmXELBO_PLUS_ImportInstruction.h"

#include "ui_TFrmXELBO_PLUS_ImportInstruction.h"

#include "host/TqvFileDialog.h"

#include <QMouseEvent>

namespace {

QFont PixelFont(const QString &family, int pixels, bool underline = false)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setUnderline(underline);
    return font;
}

}  // namespace

TFrmXELBO_PLUS_ImportInstruction::TFrmXELBO_PLUS_ImportInstruction(QWidget *AOwner)
    : TBaseDialogForm(AOwner, DesignOnly{}), ui(std::make_unique<Ui::TFrmXELBO_PLUS_ImportInstruction>())
{
    setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11));
    // Set before the foot margin below, which reads width(), and before FormCreate, which fixes
    // whatever size the dialog has by then.
    resize(702, 456);
    FBody = new QFrame(this);
    ui->setupUi(FBody);
    AddClientArea(FBody);
    // The link is designed with the body; it belongs in the head strip, at the
    // right edge.
    ui->lblDownLoadTempleF->setParent(PanelHead());
    // Changing a widget's parent hides it, so it must be shown again.
    ui->lblDownLoadTempleF->show();
    ui->lblDownLoadTempleF->setFont(PixelFont(QStringLiteral("宋体"), 12, true));
    ui->lblDownLoadTempleF->installEventFilter(this);
    ui->redtImport->setFont(PixelFont(QStringLiteral("MS Sans Serif"), 13));
    // The disabled body would grey its text; the instructions are meant to be read.
    QPalette readable = ui->redtImport->palette();
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::Base, QPalette::WindowText})
        readable.setColor(QPalette::Disabled, role, readable.color(QPalette::Active, role));
    ui->redtImport->setPalette(readable);
    LabelDesc()->setText(QStringLiteral("导入接口信息"));
    BBtnOK()->hide();
    // Cancel, the one button left, stands 602 pixels from the left edge.
    QMargins foot = PanelFoot()->layout()->contentsMargins();
    // With a button 75 pixels wide the margin is 702 - 602 - 75 = 25.
    foot.setRight(width() - 602 - BBtnCancel()->minimumWidth());
    PanelFoot()->layout()->setContentsMargins(foot);
    // FormShow is not virtual: the handler set by the base constructor would run the base's
    // version and leave Cancel with its old caption.
    OnShow = [this] { FormShow(); };
    FormCreate();
}

TFrmXELBO_PLUS_ImportInstruction::~TFrmXELBO_PLUS_ImportInstruction() = default;

QFrame *TFrmXELBO_PLUS_ImportInstruction::pnl2() const { return FBody; }
QTextEdit *TFrmXELBO_PLUS_ImportInstruction::redtImport() const { return ui->redtImport; }
QLabel *TFrmXELBO_PLUS_ImportInstruction::lblDownLoadTempleF() const { return ui->lblDownLoadTempleF; }

void TFrmXELBO_PLUS_ImportInstruction::FormShow()
{
    TBaseDialogForm::FormShow();
    BBtnCancel()->setText(QStringLiteral("关闭"));
}

bool TFrmXELBO_PLUS_ImportInstruction::eventFilter(QObject *watched, QEvent *event)
{
    // The event type is tested before the cast, which is valid for mouse events only.
    if (watched == ui->lblDownLoadTempleF && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        lblDownLoadTempleFClick();
        return true;
    }
    return TBaseDialogForm::eventFilter(watched, event);
}

void TFrmXELBO_PLUS_ImportInstruction::lblDownLoadTempleFClick()
{
    TqvFileDialog dialog(TFileDialogKind::Save);
    dialog.FileName = QStringLiteral("指数成份股数据导入模板.xls");
    dialog.Filter = QStringLiteral("Excel文件(*.xls)|*.xls");
    dialog.Title = QStringLiteral("选择文件存放路径");
    // Nothing is written when the user cancels or the name is empty.
    if (dialog.Execute() && !dialog.FileName.isEmpty())
        WriteTemplateFile(dialog.FileName);
}

void ShowImportInstruction()
{
    const auto dialog = std::make_unique<TFrmXELBO_PLUS_ImportInstruction>();
    dialog->setWindowTitle(QStringLiteral("指数成份股导入说明"));
    dialog->exec();
}
