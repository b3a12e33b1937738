/*
 * Drives the module's window from outside, as a host program would, and checks each move twice: in
 * the grids and in the service database. The services and the prompter are put in place first,
 * then the library is loaded and its exported function makes the window. The book and date are
 * chosen before the window is shown, and the posted messages are run before any page widget is
 * looked up. From then on clicks change the pool, and the codes read from the left grid at the
 * start are the yardstick for every later list.
 */
#include "host/TqvfDateTimePicker.h"
#include "main_window/TFrmXELBO_PLUS.h"
#include "module/qvXELBO_PLUS.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/grid/TDBGridEh.h"
#include "platform/ui/WindowMessage.h"
#include "reference_host/runtime/ScriptedPrompter.h"
#include "reference_host/runtime/ServiceGateway.h"
#include "reference_host/services/BusinessServices.h"
#include "reference_host/services/ServiceDatabase.h"
#include "reference_host/services/StockPool.h"
#include "tests/constituents/PageTestSupport.h"

#include <QDateEdit>
#include <QLibrary>
#include <QPushButton>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {

// Demo account set 2 starts with an empty pool.
const QString Book = QStringLiteral("2");
const QDate Day(2025, 1, 6);

// Reads the rows straight from the grid's data set, in its order. A grid without an open data set
// gives the same empty list as one without rows.
QStringList codesShown(TDBGridEh *grid)
{
    QStringList codes;
    TDataSet *dataSet = grid->DataSet();
    if (!dataSet || !dataSet->Active())
        return codes;
    const int field = dataSet->FieldByName(QStringLiteral("vc_zqdm"))->Index();
    for (int i = 0; i < dataSet->RecordCount(); ++i)
        codes.append(dataSet->valueAt(i, field).toString());
    return codes;
}

// Asks the stock pool directly, past the window, so a match with codesShown proves that a move was
// stored and not just drawn.
QStringList codesInPool(const ServiceDatabase &db, const QDate &date)
{
    QStringList codes;
    for (const PoolSecurity &row : StockPool(db.connection()).members(Book, date))
        codes.append(row.code);
    return codes;
}

// Clears the provider on every way out of the test, including the early return of a failed
// QVERIFY. It has to be declared after the services, so that it is destroyed before them and no
// dangling pointer stays registered.
struct ProviderRegistration {
    explicit ProviderRegistration(IBusinessProvider *provider) { RegisterBusinessProvider(provider); }
    ~ProviderRegistration() { RegisterBusinessProvider(nullptr); }
};

}  // namespace

class tst_EndToEnd : public QObject {
    Q_OBJECT
private slots:
    void moveThreeInAndOneBack();
};

void tst_EndToEnd::moveThreeInAndOneBack()
{
    QTemporaryDir dir;
    ServiceDatabase db(dir.filePath(QStringLiteral("e2e.db")));
    BusinessServices services(db, QStringLiteral("admin"));
    ProviderRegistration registration(&services);
    ScriptedPrompter prompter;
    PrompterScope prompterScope(&prompter);

    QLibrary module(QStringLiteral(QV_BINARY_DIR "/lib/qvXELBO_PLUS"));
    QVERIFY2(module.load(), qPrintable(module.errorString()));
    const auto show = reinterpret_cast<TShowXelboPlus>(module.resolve("SHOW_XELBO_PLUS"));
    QVERIFY2(show, qPrintable(module.errorString()));
    // Starts at -1 so that the 0 checked below can only have been written by the call.
    int32_t resultCode = -1;
    std::unique_ptr<QWidget> window(show(u"", 0, &resultCode));
    QVERIFY(window);
    QCOMPARE(resultCode, 0);

    auto *picker = window->findChild<TqvfDateTimePicker *>(QStringLiteral("dtpTzrq"));
    QVERIFY(picker);
    picker->SetDateTime(QDateToDateTime(Day));
    SendMessage(window.get(), XelboPlusMessage::SelectBook, XelboPlusMessage::SelectBookCommand, Book.toInt());
    window->resize(1100, 600);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The window selects its page by a posted message; the page loads on selection.
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents();

    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    const auto page = std::find_if(widgets.begin(), widgets.end(), [](QWidget *w) { return w->inherits("TFramXELBO_PLUS_List"); });
    QVERIFY2(page != widgets.end(), "the constituent page was not made");
    // Both frames name their grid DBGridEh1, so the search goes through the frame first. A missing
    // frame gives null, which the check below catches.
    auto gridOf = [&](const char *frame) {
        QWidget *listFrame = (*page)->findChild<QWidget *>(QLatin1String(frame));
        return listFrame ? listFrame->findChild<TDBGridEh *>(QStringLiteral("DBGridEh1")) : nullptr;
    };
    TDBGridEh *left = gridOf("ListFrame_GPXX");
    TDBGridEh *right = gridOf("ListFrame_XELB");
    QVERIFY(left && right);
    auto *moveIn = (*page)->findChild<QPushButton *>(QStringLiteral("BitBtn1"));
    auto *moveOut = (*page)->findChild<QPushButton *>(QStringLiteral("BitBtn2"));
    QVERIFY(moveIn && moveOut);

    const QStringList available = codesShown(left);
    QVERIFY2(available.size() > 3000, qPrintable(QString::number(available.size())));
    QCOMPARE(codesShown(right), QStringList());

    // Tick three securities by their check boxes and move them into the pool.
    for (int row = 1; row <= 3; ++row)
        GridGestures::Click(left, 0, row);
    QTest::mouseClick(moveIn, Qt::LeftButton);
    // Grid rows 1 to 3 are the list's indexes 0 to 2.
    const QStringList three = available.mid(0, 3);
    QCOMPARE(codesInPool(db, Day), three);
    QCOMPARE(codesShown(right), three);
    QCOMPARE(codesShown(left).size(), available.size() - 3);
    QVERIFY(!codesShown(left).contains(three[1]));

    // Move the middle one back.
    GridGestures::Click(right, 0, 2);
    QTest::mouseClick(moveOut, Qt::LeftButton);
    // Row 2 of the right grid is three[1], so the first and third codes stay.
    const QStringList two = {three[0], three[2]};
    QCOMPARE(codesInPool(db, Day), two);
    QCOMPARE(codesShown(right), two);
    QVERIFY(codesShown(left).contains(three[1]));

    // The day before keeps its (empty) list, in the database and on the screen once
    // the user picks that date; a later date shows the list in force.
    QCOMPARE(codesInPool(db, Day.addDays(-1)), QStringList());
    // The grids are read right after the call with no events processed between, so the reload must
    // happen within setDate.
    picker->DateEdit()->setDate(Day.addDays(-1));
    QCOMPARE(codesShown(right), QStringList());
    QCOMPARE(codesShown(left).size(), available.size());
    picker->DateEdit()->setDate(Day.addDays(30));
    QCOMPARE(codesShown(right), two);
    QCOMPARE(prompter.Messages.size(), 0);
}

QTEST_MAIN(tst_EndToEnd)
#include "tst_end_to_end.moc"
