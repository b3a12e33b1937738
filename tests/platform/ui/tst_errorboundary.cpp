/*
 * Checks that an exception thrown by a form's event handler is turned into a report instead of
 * passing into Qt's event dispatch, and that the form keeps working afterwards. Fixture builds the
 * form, and its arm() pairs a handler with the gesture that sets it off, while ReportRecorder
 * stands in as the reporter and collects the messages. Errors of user gestures are reported at
 * once; those of painting and idle updates wait for the event loop and are not repeated. A handler
 * called directly from code still throws to its caller.
 */
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/grid/TColumnEh.h"
#include "platform/grid/TDBGridEh.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/TAction.h"
#include "platform/ui/TActionList.h"
#include "platform/ui/TMenuItem.h"
#include "platform/ui/TPopupMenu.h"

#include <QHeaderView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <stdexcept>

// Runs under a plain QApplication, as any Qt host would load the module: nothing
// here catches what passes Qt's event dispatch.

namespace {

// Records the reports while it lives.
struct ReportRecorder {
    QStringList Reports;
    ReportRecorder()
    {
        // The reporter holds this object's address, so the recorder has to stay where it was built
        // until its destructor clears the reporter.
        ErrorBoundary::SetReporter([this](const QString &message) { Reports.append(message); });
    }
    // Without this the reporter would point at a dead object, and withoutReporterTheErrorIsWritten
    // would not start without one.
    ~ReportRecorder() { ErrorBoundary::SetReporter({}); }
};

// A form with a tool button bound to an action, a menu item, a popup menu and a
// grid over three rows.
struct Fixture {
    // Declared first, as the members below are built with its address; it is therefore also
    // destroyed last.
    QWidget form;
    TActionList list{&form};
    TAction *action = new TAction(&list);
    QToolButton *button = new QToolButton(&form);
    TMenuItem *item = new TMenuItem(&form);
    TPopupMenu *popup = new TPopupMenu(&form);
    TADODataSet dataSet;
    TDataSource source;
    TDBGridEh *grid = new TDBGridEh(&form);

    Fixture()
    {
        auto *layout = new QVBoxLayout(&form);
        layout->addWidget(button);
        layout->addWidget(grid);
        // Makes a click on the button trigger the action, which is how the "tool button" gesture
        // reaches OnExecute.
        button->setDefaultAction(action);
        RecordsetPtr rows = Recordset::create({{QStringLiteral("CODE"), TFieldType::WideString}});
        for (const char *code : {"600000", "600001", "600002"})
            rows->appendRow({QString::fromLatin1(code)});
        dataSet.SetRecordset(rows);
        source.SetDataSet(&dataSet);
        grid->SetDataSource(&source);
        grid->Columns()->Add()->SetFieldName(QStringLiteral("CODE"));
        form.resize(300, 300);
        form.show();
        // The gestures need a shown and laid-out window: cell and header positions are taken from
        // the real geometry.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }

    // Rows count from 0, so cellCentre(1) is the cell with 600001. The point is in viewport
    // coordinates, which is why the clicks go to the viewport.
    QPoint cellCentre(int row) const { return grid->visualRect(grid->model()->index(row, 0)).center(); }

    // Installs handler where the gesture's event runs it, and returns the gesture.
    std::function<void()> arm(const QString &gesture, const std::function<void()> &handler)
    {
        // Handlers are assigned, not added, so arming the same gesture again replaces the earlier
        // handler. The returned function uses this fixture and must not outlive it.
        if (gesture == QLatin1String("tool button")) {
            action->OnExecute = [handler](QObject *) { handler(); };
            return [this] { QTest::mouseClick(button, Qt::LeftButton); };
        }
        if (gesture == QLatin1String("menu item")) {
            item->OnClick = [handler](QObject *) { handler(); };
            return [this] { item->trigger(); };
        }
        if (gesture == QLatin1String("popup menu")) {
            popup->OnPopup = [handler](QObject *) { handler(); };
            return [this] {
                popup->Popup(form.mapToGlobal(QPoint(10, 10)), &form);
                // Closed again so that the open menu does not take the input of what follows.
                popup->close();
            };
        }
        if (gesture == QLatin1String("grid cell click")) {
            grid->OnCellClick = [handler](TColumnEh *) { handler(); };
            return [this] { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(1)); };
        }
        if (gesture == QLatin1String("grid double click")) {
            grid->OnDblClick = [handler](TDBGridEh *) { handler(); };
            return [this] { QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(1)); };
        }
        if (gesture == QLatin1String("grid key")) {
            grid->OnKeyDown = [handler](TDBGridEh *, int &, TShiftState) { handler(); };
            return [this] { QTest::keyClick(grid, Qt::Key_Down); };
        }
        if (gesture == QLatin1String("grid title click")) {
            grid->OnTitleClick = [handler](TColumnEh *) { handler(); };
            return [this] {
                QHeaderView *header = grid->horizontalHeader();
                // Aims 5 pixels right of the left edge of the first column's title, at half the
                // header's height.
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                  QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
            };
        }
        // Ends the program, so a gesture name mistyped in a data table can't pass as a test that
        // did nothing.
        qFatal("unknown gesture %s", qPrintable(gesture));
    }
};

}  // namespace

class tst_ErrorBoundary : public QObject {
    Q_OBJECT
private slots:
    void handlerErrorIsReportedAndTheFormGoesOn_data();
    void handlerErrorIsReportedAndTheFormGoesOn();
    void repeatingHandlerReportsEachErrorOnce_data();
    void repeatingHandlerReportsEachErrorOnce();
    void withoutReporterTheErrorIsWritten();
    void directCallStillSeesTheError();
};

void tst_ErrorBoundary::handlerErrorIsReportedAndTheFormGoesOn_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("standard");  // a std::exception, else something else thrown
    for (const char *gesture : {"tool button", "menu item", "popup menu", "grid cell click", "grid double click",
                                "grid key", "grid title click"})
        QTest::newRow(gesture) << QString::fromLatin1(gesture) << true;
    // The thrown int carries no text, so a fixed message is expected in place of what().
    QTest::newRow("grid cell click, not a std::exception") << QStringLiteral("grid cell click") << false;
}

void tst_ErrorBoundary::handlerErrorIsReportedAndTheFormGoesOn()
{
    QFETCH(QString, gesture);
    QFETCH(bool, standard);
    ReportRecorder recorder;
    Fixture f;
    const std::function<void()> fail = f.arm(gesture, [standard] {
        if (standard)
            throw std::runtime_error("记录集已关闭");
        throw 42;
    });
    // Returning normally is part of the test: an exception that got through the event dispatch
    // would come out here or end the program.
    fail();
    // Compared without running the event loop, so the report must have been made during the
    // gesture itself.
    QCOMPARE(recorder.Reports, QStringList{standard ? QStringLiteral("记录集已关闭") : QStringLiteral("未知错误")});

    int runs = 0;
    // The same gesture on the same form now has a handler that works; one run and an unchanged
    // report count show that the earlier error left nothing blocked or pending.
    const std::function<void()> succeed = f.arm(gesture, [&runs] { ++runs; });
    succeed();
    QCOMPARE(runs, 1);
    QCOMPARE(recorder.Reports.size(), 1);
}

void tst_ErrorBoundary::repeatingHandlerReportsEachErrorOnce_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("grid painting") << QStringLiteral("grid painting");
    QTest::newRow("idle update") << QStringLiteral("idle update");
}

void tst_ErrorBoundary::repeatingHandlerReportsEachErrorOnce()
{
    QFETCH(QString, source);
    ReportRecorder recorder;
    Fixture f;
    // The handler refers to this variable, so changing the text later changes the error without
    // installing a new handler.
    QString error = QStringLiteral("字段 CODE 不存在");
    const auto handler = [&error] { throw std::runtime_error(error.toStdString()); };
    std::function<void()> run;
    if (source == QLatin1String("grid painting")) {
        f.grid->Columns()->Items(0)->OnGetCellParams = [handler](TColumnEh *, bool, TColCellParamsEh &) {
            handler();
        };
        // repaint() paints before it returns, whereas update() would only ask for painting later.
        // With three rows, one pass may call the handler more than once.
        run = [&f] { f.grid->viewport()->repaint(); };
    } else {
        f.action->OnUpdate = [handler](QObject *) { handler(); };
        // Called by hand, so the test need not wait for the application to become idle.
        run = [&f] { f.list.UpdateActions(); };
    }

    run();
    // Painting must not run a message box's event loop: the report waits for the loop.
    QVERIFY(recorder.Reports.isEmpty());
    // A second failure with the same text before the loop has run must not queue a second report.
    run();
    QCoreApplication::processEvents();
    QCOMPARE(recorder.Reports, QStringList{QStringLiteral("字段 CODE 不存在")});

    // A different text counts as a new error, though it comes from the same handler: two more runs
    // add exactly one report, making two in all.
    error = QStringLiteral("记录集已关闭");
    run();
    run();
    QCoreApplication::processEvents();
    QCOMPARE(recorder.Reports, (QStringList{QStringLiteral("字段 CODE 不存在"), QStringLiteral("记录集已关闭")}));
}

void tst_ErrorBoundary::withoutReporterTheErrorIsWritten()
{
    Fixture f;
    const std::function<void()> fail = f.arm(QStringLiteral("tool button"), [] {
        throw std::runtime_error("无法连接数据库");
    });
    // Must come before the gesture. It also makes the test fail if this exact critical message is
    // not written.
    QTest::ignoreMessage(QtCriticalMsg, "无法连接数据库");
    fail();
}

// The boundary lies where events call the handlers, not in Execute() itself: code that calls the
// action gets the exception, and nothing is reported besides.
void tst_ErrorBoundary::directCallStillSeesTheError()
{
    ReportRecorder recorder;
    Fixture f;
    f.action->OnExecute = [](QObject *) { throw std::runtime_error("参数文本无法解析"); };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.action->Execute());
    QVERIFY(recorder.Reports.isEmpty());
}

// Widgets need a QApplication, which this macro creates; the guiless variant would not do.
QTEST_MAIN(tst_ErrorBoundary)
#include "tst_errorboundary.moc"
