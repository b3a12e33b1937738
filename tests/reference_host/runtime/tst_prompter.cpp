/*
 * Follows prompts from the host functions and the file dialog to the installed prompter.
 * PrompterScope installs one for its lifetime; ScriptedPrompter records the requests and takes its
 * answers from lists instead of showing windows. The QtPrompter tests open real message boxes,
 * which whenBoxIsUp answers from a timer queued beforehand. main() also has a second role: started
 * with one special argument, it is the child process that ends while the wait window is up.
 */
#include "host/TqvFileDialog.h"
#include "host/qvLib.h"
#include "reference_host/runtime/QtPrompter.h"
#include "reference_host/runtime/ScriptedPrompter.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class tst_Prompter : public QObject {
    Q_OBJECT

    struct SeenBox {
        // -1 is no QMessageBox icon, so a box that never came up cannot pass for NoIcon, which is
        // 0.
        int icon = -1;
        QString title, text;
    };
    // Presses button on the modal message box as soon as it is up, noting what it showed.
    static void whenBoxIsUp(SeenBox &seen, QMessageBox::StandardButton button)
    {
        // The message box call blocks, so this has to be queued before it and fires in the box's
        // own loop. seen is held by reference and must live until then; button is copied because
        // the parameter is gone by that time.
        QTimer::singleShot(0, [&seen, button] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Read before the click, which closes the box.
            seen = {int(box->icon()), box->windowTitle(), box->text()};
            box->button(button)->click();
        });
    }

private slots:
    void hostPromptsGoToTheInstalledPrompter()
    {
        ScriptedPrompter script;
        PrompterScope scope(&script);
        QWidget owner;
        // Without an owner argument the prompter receives a null owner; the call below hands its
        // widget through unchanged.
        qvMsgBox(QStringLiteral("获取股票信息失败"), QStringLiteral("导入"), 16);
        qvMsgBox(&owner, QStringLiteral("请先选择账套"), QStringLiteral("系统提示"), 48);
        QCOMPARE(script.Messages.size(), 2);
        QCOMPARE(script.Messages[0].text, QStringLiteral("获取股票信息失败"));
        QCOMPARE(script.Messages[0].caption, QStringLiteral("导入"));
        QCOMPARE(script.Messages[0].flags, 16);
        QCOMPARE(script.Messages[0].owner, nullptr);
        QCOMPARE(script.Messages[1].owner, &owner);
        QCOMPARE(script.Messages[1].flags, 48);
    }

    void yesNoAnswersFromTheScript()
    {
        ScriptedPrompter script;
        PrompterScope scope(&script);
        // One answer for three boxes: the first uses it up and the other two fall back on what
        // their flags offer. 36 asks for Yes and No, 64 for OK alone.
        script.Answers = {MessageBoxAnswer::Yes};
        QCOMPARE(AppMessageBox(nullptr, QStringLiteral("该文件已经存在,要覆盖吗？"), QStringLiteral("询问"), 36),
                 MessageBoxAnswer::Yes);
        // Script used up: a Yes/No box counts as No, a plain box as OK.
        QCOMPARE(AppMessageBox(nullptr, QStringLiteral("q"), QStringLiteral("询问"), 36), MessageBoxAnswer::No);
        QCOMPARE(AppMessageBox(nullptr, QStringLiteral("i"), QStringLiteral("提示"), 64), MessageBoxAnswer::Ok);
    }

    void scopeRestoresThePrompterBefore()
    {
        ScriptedPrompter outer, inner;
        PrompterScope outerScope(&outer);
        {
            // The inner scope puts the outer prompter back at the end of its block, so "a" is
            // recorded by inner and "b" by outer.
            PrompterScope innerScope(&inner);
            qvMsgBox(QStringLiteral("a"), QString(), 64);
        }
        qvMsgBox(QStringLiteral("b"), QString(), 64);
        QCOMPARE(inner.Messages.size(), 1);
        QCOMPARE(outer.Messages.size(), 1);
        QCOMPARE(outer.Messages[0].text, QStringLiteral("b"));
    }

    void waitFormIsRecorded()
    {
        ScriptedPrompter script;
        PrompterScope scope(&script);
        CloseWaitForm();  // not up: nothing to count
        ShowWaitForm(QStringLiteral("正在导出..."));
        // Calling again while the form is up replaces its text: two texts are recorded but one
        // close, and the early close above is not counted.
        ShowWaitForm(QStringLiteral("导出完成"));
        CloseWaitForm();
        QCOMPARE(script.WaitTexts, (QStringList{"正在导出...", "导出完成"}));
        QCOMPARE(script.WaitCloses, 1);
        QVERIFY(!script.WaitUp);
    }

    void fileDialogKeepsTheChoiceAndAddsTheDefaultExtension()
    {
        ScriptedPrompter script;
        PrompterScope scope(&script);
        TqvFileDialog dialog(TFileDialogKind::Open);
        dialog.Filter = QStringLiteral("Excel文档(*.xls)|*.xls|Excel文档(*.xlsx)|*.xlsx");
        dialog.DefaultExt = QStringLiteral("xls");
        // FileName is the proposed name before Execute() and the chosen one after it.
        dialog.FileName = QStringLiteral("指数成份股_测试基金_20240331");
        // One name for each Execute(). The third call finds none left, which counts as cancelled.
        script.FileNames = {QStringLiteral("/tmp/out"), QStringLiteral("/tmp/in.xlsx")};
        QVERIFY(dialog.Execute());
        // /tmp/out has no extension and gets .xls from DefaultExt, while /tmp/in.xlsx below keeps
        // its own.
        QCOMPARE(dialog.FileName, QStringLiteral("/tmp/out.xls"));
        QCOMPARE(script.FileRequests[0].fileName, QStringLiteral("指数成份股_测试基金_20240331"));
        QCOMPARE(script.FileRequests[0].save, false);
        QVERIFY(dialog.Execute());
        QCOMPARE(dialog.FileName, QStringLiteral("/tmp/in.xlsx"));
        // Cancelled: the last choice stays.
        QVERIFY(!dialog.Execute());
        QCOMPARE(dialog.FileName, QStringLiteral("/tmp/in.xlsx"));
    }

    void qtFilterFromTheFormsFilter()
    {
        // The form's filter alternates label and pattern between bars; Qt wants "label (pattern)"
        // entries joined by two semicolons. The label is kept whole, so the pattern it already
        // names appears twice.
        QCOMPARE(QtPrompter::QtFilter(QStringLiteral("Excel文档(*.xls)|*.xls|Excel文档(*.xlsx)|*.xlsx")),
                 QStringLiteral("Excel文档(*.xls) (*.xls);;Excel文档(*.xlsx) (*.xlsx)"));
        // Inside one Qt entry the patterns are separated by blanks, so *.a;*.b becomes *.a *.b.
        QCOMPARE(QtPrompter::QtFilter(QStringLiteral("All|*.a;*.b")), QStringLiteral("All (*.a *.b)"));
    }

    void qtMessageBoxShowsTheIconTheFlagsAskFor_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("icon");
        QTest::newRow("16 stop") << 16 << int(QMessageBox::Critical);
        QTest::newRow("48 warning") << 48 << int(QMessageBox::Warning);
        QTest::newRow("64 information") << 64 << int(QMessageBox::Information);
        QTest::newRow("0 none") << 0 << int(QMessageBox::NoIcon);
    }
    void qtMessageBoxShowsTheIconTheFlagsAskFor()
    {
        QFETCH(int, flags);
        QFETCH(int, icon);
        QtPrompter prompter;
        SeenBox seen;
        // These flags ask for no Yes/No choice, so OK is the button to press.
        whenBoxIsUp(seen, QMessageBox::Ok);
        QCOMPARE(prompter.MessageBox(nullptr, QStringLiteral("导出失败"), QStringLiteral("导出"), flags),
                 MessageBoxAnswer::Ok);
        QCOMPARE(seen.icon, icon);
        QCOMPARE(seen.title, QStringLiteral("导出"));
        QCOMPARE(seen.text, QStringLiteral("导出失败"));
    }

    void qtYesNoQuestion()
    {
        QtPrompter prompter;
        SeenBox seen;
        whenBoxIsUp(seen, QMessageBox::Yes);
        QCOMPARE(prompter.MessageBox(nullptr, QStringLiteral("覆盖吗？"), QStringLiteral("询问"), 36), MessageBoxAnswer::Yes);
        QCOMPARE(seen.icon, int(QMessageBox::Question));
        // The first timer fired once and is spent, so the second box needs its own.
        whenBoxIsUp(seen, QMessageBox::No);
        QCOMPARE(prompter.MessageBox(nullptr, QStringLiteral("覆盖吗？"), QStringLiteral("询问"), 36), MessageBoxAnswer::No);
    }

    void qtWaitWindowIsOneModelessWindowWhoseTextChanges()
    {
        QtPrompter prompter;
        // No window exists before the first ShowWait().
        QCOMPARE(prompter.WaitWindow(), nullptr);
        prompter.ShowWait(QStringLiteral("正在努力为您筛选数据，请稍候..."));
        QWidget *window = prompter.WaitWindow();
        QVERIFY(window && window->isVisible());
        // A modal window would block the caller's other windows while the work goes on.
        QVERIFY(!window->isModal());
        prompter.ShowWait(QStringLiteral("筛选完成"));
        // The same pointer as before: the second ShowWait() reuses the window and changes its
        // label.
        QCOMPARE(prompter.WaitWindow(), window);
        QCOMPARE(window->findChild<QLabel *>()->text(), QStringLiteral("筛选完成"));
        prompter.CloseWait();
        QCOMPARE(prompter.WaitWindow(), nullptr);
        // Closing again with no window up has to do nothing.
        prompter.CloseWait();
    }

    void anApplicationEndingWithTheWaitWindowUpEndsCleanly()
    {
        QProcess child;
        child.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        // Starts this same executable with the argument that main() looks for, since a crash
        // during shutdown can only be observed from another process.
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(endWithWaitWindowUp)});
        // Gives up after 30 seconds by default, so a child that hangs fails here.
        QVERIFY(child.waitForFinished());
        // Checked before the exit code, which has no meaning after a crash.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }

public:
    // Run as a child: an application that ends while the runtime's wait window is up.
    static constexpr const char *endWithWaitWindowUp = "--end-with-wait-window-up";
};

int main(int argc, char **argv)
{
    // Tested before Qt Test sees the arguments, as it would refuse an option it does not know.
    if (argc == 2 && qstrcmp(argv[1], tst_Prompter::endWithWaitWindowUp) == 0) {
        QApplication app(argc, argv);
        // Returning without CloseWaitForm() destroys app while the wait window is still up, which
        // is the case the parent process checks.
        ShowWaitForm(QStringLiteral("正在导出..."));
        return 0;
    }
    QApplication app(argc, argv);
    tst_Prompter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_prompter.moc"
