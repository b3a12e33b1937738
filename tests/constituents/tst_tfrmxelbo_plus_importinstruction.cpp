/*
 * Opens the import instruction dialog and checks its layout, its text and the template workbook it
 * writes when the download link is clicked. The prompter stands in for the save dialog and the
 * message boxes, so file names and answers are queued before the click. A chosen path leads to a
 * question if something of that name exists, then to the saved workbook or to a message that
 * saving failed. The results are read back from a temporary folder, by raw bytes and through the
 * workbook classes.
 */
#include "constituents/TFrmXELBO_PLUS_ImportInstruction.h"

#include "host/qvLib.h"
#include "reference_host/runtime/ScriptedPrompter.h"
#include "tests/constituents/WorkbookTestSupport.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace {

const QString Question = QStringLiteral("该文件已经存在,要覆盖吗？");
// The template is this one row, the same two titles that the import demands in the first row of a
// sheet.
const WorkbookTestSupport::Rows TemplateRows = {{QStringLiteral("市场"), QStringLiteral("证券代码")}};

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same to
// the callers.
QByteArray Contents(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A compound file: how an .xls workbook begins.
bool IsXls(const QString &fileName)
{
    return Contents(fileName).startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"));
}

// Sheets are counted from 1, so the loop runs up to and including SheetCount().
QStringList SheetNames(const QString &fileName)
{
    ExcelApplication excel;
    Workbook &book = excel.WorkBooks().Open(fileName);
    QStringList names;
    for (int i = 1; i <= book.SheetCount(); ++i)
        names.append(book.WorkSheets(i).Name());
    return names;
}

// Members are built in this order and destroyed in reverse: the prompter is in force before the
// dialog exists and until it is gone.
struct DialogFixture {
    ScriptedPrompter prompter;
    PrompterScope scope{&prompter};
    QTemporaryDir dir;
    TFrmXELBO_PLUS_ImportInstruction dialog;

    DialogFixture()
    {
        dialog.show();
        // The link is clicked with a real mouse event, so the window has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    }

    // An empty answer stands for a cancelled save dialog. The link is a label, so it gets a mouse
    // click and has no click() to call.
    void clickLink(const QString &answer)
    {
        prompter.FileNames = {answer};
        QTest::mouseClick(dialog.lblDownLoadTempleF(), Qt::LeftButton);
    }
};

}  // namespace

class tst_TFrmXELBO_PLUS_ImportInstruction : public QObject {
    Q_OBJECT
private slots:
    void design();
    void instructionText_data();
    void instructionText();
    void showImportInstructionIsModalAndFreed();
    void cancelledWritesNothing();
    void writesTheTemplate_data();
    void writesTheTemplate();
    void overwriteQuestion_data();
    void overwriteQuestion();
    void failedSaveIsTold();
    void missingSheetPassesOn();
};

void tst_TFrmXELBO_PLUS_ImportInstruction::design()
{
    DialogFixture f;
    TFrmXELBO_PLUS_ImportInstruction &d = f.dialog;
    QCOMPARE(d.size(), QSize(702, 456));
    // Nothing is to be confirmed here, so the OK button is hidden and only the one that closes the
    // dialog is left.
    QVERIFY(!d.BBtnOK()->isVisible());
    QVERIFY(d.BBtnCancel()->isVisible());
    QCOMPARE(d.BBtnCancel()->text(), QStringLiteral("关闭"));
    QCOMPARE(d.BBtnCancel()->x(), 602);
    QCOMPARE(d.LabelDesc()->text(), QStringLiteral("导入接口信息"));
    QLabel *link = d.lblDownLoadTempleF();
    QCOMPARE(link->parent(), d.PanelHead());
    QCOMPARE(link->geometry(), QRect(601, 6, 73, 12));
    QCOMPARE(link->text(), QStringLiteral("下载格式文件"));
    QVERIFY(link->font().underline());
    QVERIFY(link->isVisible());
    // The body lies between the strips and takes no input.
    QCOMPARE(d.pnl2()->geometry().top(), d.PanelHead()->geometry().bottom() + 1);
    // QRect::bottom() is the last row inside the rectangle, top plus height minus 1, so strips
    // that touch differ by 1.
    QCOMPARE(d.pnl2()->geometry().bottom() + 1, d.PanelFoot()->geometry().top());
    QVERIFY(!d.pnl2()->isEnabled());
    QVERIFY(!d.redtImport()->isEnabled());
    // A disabled widget does not take the focus, so asking for it must change nothing.
    d.redtImport()->setFocus();
    QVERIFY(!d.redtImport()->hasFocus());
    QCOMPARE(d.redtImport()->frameShape(), QFrame::NoFrame);
    QCOMPARE(d.redtImport()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(d.redtImport()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The text is disabled but must stay as readable as active text, so the two colours have to be
    // equal and not greyed.
    QCOMPARE(d.redtImport()->palette().color(QPalette::Disabled, QPalette::Text),
             d.redtImport()->palette().color(QPalette::Active, QPalette::Text));
    // Esc closes, as the one button does.
    QTest::keyClick(&d, Qt::Key_Escape);
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Rejected));
}

// The row names count lines from 1, while the line column is the index into the split text, from
// 0.
void tst_TFrmXELBO_PLUS_ImportInstruction::instructionText_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("text");
    QTest::newRow("1") << 0 << "指数成份股信息导入功能支持EXCEL的数据导入";
    QTest::newRow("2 empty") << 1 << "";
    QTest::newRow("3") << 2 << "一、指数成份股数据信息";
    QTest::newRow("4 empty") << 3 << "";
    QTest::newRow("5") << 4 << " 1、EXCEL文件---按列数读取行情";
    // The blank runs counted out.
    const auto blanks = [](int n) { return QString(n, QLatin1Char(' ')); };
    // Trailing blanks are part of the text as well. Writing the runs as numbers keeps them visible
    // and out of reach of editors that trim lines.
    QTest::newRow("6") << 5 << QStringLiteral(" 第一字段：市场") + blanks(11) + QStringLiteral("格式：") + blanks(1)
                                   + QStringLiteral("上海") + blanks(5);
    QTest::newRow("7") << 6 << QStringLiteral(" 第二字段：证券代码") + blanks(8) + QStringLiteral("格式：") + blanks(2)
                                   + QStringLiteral("600000") + blanks(7);
    QTest::newRow("8") << 7 << " 请按要求填写EXCEL内容";
    QTest::newRow("9 empty") << 8 << "";
    QTest::newRow("10") << 9 << "二、详细解释";
    QTest::newRow("11") << 10 << " 1、第一字段：市场 ，不能为空，系统会根据市场从数据库中进行匹配";
    QTest::newRow("12") << 11 << " 2、第二字段：证券代码 ，不能为空";
    QTest::newRow("13 one blank") << 12 << " ";
}

void tst_TFrmXELBO_PLUS_ImportInstruction::instructionText()
{
    QFETCH(int, line);
    QFETCH(QString, text);
    TFrmXELBO_PLUS_ImportInstruction dialog;
    const QStringList lines = dialog.redtImport()->toPlainText().split(QLatin1Char('\n'));
    // Checked for each row, so an added or lost line fails at once and the index below stays in
    // range.
    QCOMPARE(lines.size(), 13);
    QCOMPARE(lines.at(line), text);
}

void tst_TFrmXELBO_PLUS_ImportInstruction::showImportInstructionIsModalAndFreed()
{
    QPointer<QWidget> shown;
    QString title;
    bool modal = false;
    // The timer has to be set before the call below, which blocks in the dialog's own event loop.
    // The loop runs the lambda, and its click on the close button lets the call return.
    QTimer::singleShot(0, [&] {
        shown = QApplication::activeModalWidget();
        // Without a modal window modal stays false, and the check after the call fails.
        if (!shown)
            return;
        title = shown->windowTitle();
        modal = shown->isModal();
        static_cast<TFrmXELBO_PLUS_ImportInstruction *>(shown.data())->BBtnCancel()->click();
    });
    ShowImportInstruction();
    QVERIFY(modal);
    QCOMPARE(title, QStringLiteral("指数成份股导入说明"));
    // A QPointer turns null when its object is deleted, which shows that the dialog was freed and
    // not merely hidden.
    QVERIFY(shown.isNull());
}

void tst_TFrmXELBO_PLUS_ImportInstruction::cancelledWritesNothing()
{
    DialogFixture f;
    f.clickLink(QString());
    QCOMPARE(f.prompter.FileRequests.size(), 1);
    const IPrompter::FileRequest &request = f.prompter.FileRequests.first();
    QVERIFY(request.save);
    QCOMPARE(request.fileName, QStringLiteral("指数成份股数据导入模板.xls"));
    QCOMPARE(request.filter, QStringLiteral("Excel文件(*.xls)|*.xls"));
    QCOMPARE(request.title, QStringLiteral("选择文件存放路径"));
    QVERIFY(request.defaultExt.isEmpty());
    // The save dialog is told not to ask about existing files, because the form asks that question
    // itself; otherwise the user would be asked twice.
    QVERIFY(!request.overwritePrompt);
    QVERIFY(f.prompter.Messages.isEmpty());
    QVERIFY(QDir(f.dir.path()).isEmpty());
    QVERIFY(f.dialog.isVisible());
}

// The extension does not choose the format: both names must give a compound file.
void tst_TFrmXELBO_PLUS_ImportInstruction::writesTheTemplate_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow(".xls") << "模板.xls";
    QTest::newRow(".xlsx name, .xls workbook") << "模板.xlsx";
}

void tst_TFrmXELBO_PLUS_ImportInstruction::writesTheTemplate()
{
    QFETCH(QString, name);
    DialogFixture f;
    const QString file = f.dir.filePath(name);
    f.clickLink(file);

    QVERIFY(f.prompter.Messages.isEmpty());
    QVERIFY(f.dialog.isVisible());
    QVERIFY(IsXls(file));
    QCOMPARE(SheetNames(file), QStringList{QStringLiteral("Sheet1")});
    QCOMPARE(WorkbookTestSupport::Read(file),
             TemplateRows);
    // Codes typed into the template keep their leading zeros.
    {
        // The block ends the application's life, and with it its hold on the book, before the file
        // is read again below.
        ExcelApplication excel;
        Workbook &book = excel.WorkBooks().Open(file);
        Worksheet &sheet = book.WorkSheets(1);
        // "@" is the text format. In a General cell 000001 would become the number 1, and the
        // import would not find it. Only the two columns of the template are set so.
        QCOMPARE(sheet.Columns(1).NumberFormat(), QStringLiteral("@"));
        QCOMPARE(sheet.Columns(2).NumberFormat(), QStringLiteral("@"));
        QCOMPARE(sheet.Columns(3).NumberFormat(), QStringLiteral("General"));
        sheet.Cells(2, 1).SetValue(QStringLiteral("深圳"));
        sheet.Cells(2, 2).SetValue(QStringLiteral("000001"));
        book.SaveAs(file);
    }
    QCOMPARE(WorkbookTestSupport::Read(file).last(),
             (QStringList{QStringLiteral("深圳"), QStringLiteral("000001")}));
}

void tst_TFrmXELBO_PLUS_ImportInstruction::overwriteQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes replaces") << int(MessageBoxAnswer::Yes);
    QTest::newRow("No leaves the file") << int(MessageBoxAnswer::No);
}

void tst_TFrmXELBO_PLUS_ImportInstruction::overwriteQuestion()
{
    QFETCH(int, answer);
    DialogFixture f;
    const QString file = f.dir.filePath(QStringLiteral("old.xls"));
    // The old workbook has a second row and other titles, so anything left of it after a Yes would
    // show in the comparison.
    WorkbookTestSupport::Write(file, {{QStringLiteral("mine"), QStringLiteral("1")}, {QStringLiteral("x")}});
    const QByteArray before = Contents(file);
    f.prompter.Answers = {answer};
    f.clickLink(file);

    QCOMPARE(f.prompter.Messages.size(), 1);
    QCOMPARE(f.prompter.Messages.first().text, Question);
    QCOMPARE(f.prompter.Messages.first().caption, QStringLiteral("询问"));
    QCOMPARE(f.prompter.Messages.first().flags, 36);
    // After a No the file must be the same byte for byte, not merely hold the same cells.
    if (answer == MessageBoxAnswer::No) {
        QCOMPARE(Contents(file), before);
    } else {
        QCOMPARE(SheetNames(file), QStringList{QStringLiteral("Sheet1")});
        QCOMPARE(WorkbookTestSupport::Read(file),
                 TemplateRows);
    }
}

void tst_TFrmXELBO_PLUS_ImportInstruction::failedSaveIsTold()
{
    DialogFixture f;
    // A folder of that name: it exists, so the user is asked, and it cannot be saved over.
    const QString folder = f.dir.filePath(QStringLiteral("taken.xls"));
    QVERIFY(QDir().mkdir(folder));
    f.prompter.Answers = {MessageBoxAnswer::Yes};
    f.clickLink(folder);

    // The first message is the question whether to overwrite, the second the failure.
    QCOMPARE(f.prompter.Messages.size(), 2);
    const ScriptedPrompter::Message &told = f.prompter.Messages.last();
    // The fixed part is six characters and a line break of two, eight in all, so a size above 8
    // means that a reason follows.
    QVERIFY2(told.text.startsWith(QStringLiteral("模板保存失败\r\n")) && told.text.size() > 8, qPrintable(told.text));
    QCOMPARE(told.caption, QStringLiteral("系统提示"));
    QCOMPARE(told.flags, 48);
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(f.dialog.isVisible());
}

void tst_TFrmXELBO_PLUS_ImportInstruction::missingSheetPassesOn()
{
    ExcelApplication excel;
    // A new book is added first, so that the call fails for the sheet name and not for want of a
    // book. The error must reach the caller and not be swallowed.
    excel.WorkBooks().Add();
    QVERIFY_THROWS_EXCEPTION(EWorkbookError,
                             TFrmXELBO_PLUS_ImportInstruction::FormatTemplateSheet(excel, QStringLiteral("表1")));
}

QTEST_MAIN(tst_TFrmXELBO_PLUS_ImportInstruction)
#include "tst_tfrmxelbo_plus_importinstruction.moc"
