#pragma once

#include "dialogs/TBaseDialogForm.h"

#include <QString>
#include <memory>

class ExcelApplication;
class QLabel;
class QTextEdit;
namespace Ui { class TFrmXELBO_PLUS_ImportInstruction; }

// The import-instructions dialog: how a workbook for the page's import must look,
// and the link "下载格式文件" that saves a blank template of it. One button, "关闭".
class TFrmXELBO_PLUS_ImportInstruction : public TBaseDialogForm {
    Q_OBJECT
public:
    explicit TFrmXELBO_PLUS_ImportInstruction(QWidget *AOwner = nullptr);
    ~TFrmXELBO_PLUS_ImportInstruction() override;

    QFrame *pnl2() const;
    QTextEdit *redtImport() const;
    QLabel *lblDownLoadTempleF() const;

    // The base's show handler, then captions the one button "关闭".
    void FormShow();
    // Asks where to save the template ("指数成份股数据导入模板.xls" proposed) and
    // writes it there; the dialog stays open.
    void lblDownLoadTempleFClick();

    // Writes a new template workbook to FileName: the sheet "Sheet1" alone, columns
    // 1 and 2 formatted as text under the titles "市场" and "证券代码", as an
    // .xls workbook whatever the name's extension. An existing file is replaced only
    // when the user says Yes (answering No leaves it untouched); a failed save is
    // told in a message box and leaves the old file as it was.
    static void WriteTemplateFile(const QString &FileName);
    // Of the sheet named SheetName: columns 1 and 2 as text; then the titles into
    // cells (1, 1) and (1, 2) of the active sheet. Throws EWorkbookError when the
    // sheet is not there.
    static void FormatTemplateSheet(ExcelApplication &Excel, const QString &SheetName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TFrmXELBO_PLUS_ImportInstruction> ui;
    QFrame *FBody = nullptr;
};

// Shows the dialog modally, owned by the application, captioned "指数成份股导入说明",
// and destroys it when it closes.
void ShowImportInstruction();
