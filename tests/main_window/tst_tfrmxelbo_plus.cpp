/*
 * Drives the window through its widgets, messages and module interface, with a fake stock pool in
 * place of the services. Each test function builds its own Fixture, so no state passes from one
 * test to the next. Showing the window builds the navigation tree and makes the first page, and
 * choosing an account set then lets that page load its data. Results are read from the widgets,
 * from the page's data sets and from the calls the fake pool recorded.
 */
#include "main_window/TFrmXELBO_PLUS.h"
#include "module/qvXELBO_PLUS.h"

#include "constituents/TFramXELBO_PLUS_List.h"
#include "host/TRepExportExcel.h"
#include "host/TqvComboBook.h"
#include "host/TqvComboBoxValue.h"
#include "host/TqvfDateTimePicker.h"
#include "host/qvzoLib.h"
#include "platform/data/DataSet.h"
#include "platform/ui/TActionList.h"
#include "platform/ui/WindowMessage.h"
#include "reference_host/runtime/Runtime.h"
#include "reference_host/runtime/ScriptedPrompter.h"
#include "tests/constituents/FakeStockPool.h"
#include "tests/constituents/PageTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QXmlStreamReader>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

namespace {

// A day count in which whole numbers are midnight and 0 is 1899-12-30. On the same scale the 45400
// used further down is 2024-04-18.
constexpr double March1st2024 = 45352;

// Members are destroyed in reverse order, so the declaration order is a rule: the pool and the
// prompter come before the scopes that point at them, and the window comes last.
struct Fixture {
    FakeStockPool pool;
    ScriptedPrompter prompter;
    ProviderScope providerScope{&pool};
    PrompterScope prompterScope{&prompter};
    QTemporaryDir dir;
    std::unique_ptr<TFrmXELBO_PLUS> window;

    // The ini filename, the books and the stocks are set before the window is made, because its
    // constructor already fills the account set list: createdState finds both books without a
    // show. Both books get the same two rights, so a test may choose either.
    explicit Fixture(int grant = 1, int grantEx = 1)
    {
        Runtime::SetIniFilename(dir.filePath(QStringLiteral("host.ini")));
        pool.Books = {{QStringLiteral("12"), QStringLiteral("成长一号"), grant, grantEx},
                      {QStringLiteral("3"), QStringLiteral("稳健二号"), grant, grantEx}};
        pool.Stocks = FakeStockPool::MakeStocks(10);
        window = std::make_unique<TFrmXELBO_PLUS>();
    }
    ~Fixture()
    {
        // The window goes first, while the ini filename, the pool and the prompter it was built
        // with are still in place.
        window.reset();
        Runtime::SetIniFilename(QString());
    }

    // The QVERIFY here returns only from this helper. A window that is not exposed marks the test
    // as failed, but the calling test runs on.
    void show()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
    }

    template <class T>
    T *part(const char *name) const
    {
        return Part<T>(window.get(), name);
    }

    // Null when no page is selected or the selected one is of another class, so tests check it or
    // compare it before relying on it.
    TFramXELBO_PLUS_List *page() const { return qobject_cast<TFramXELBO_PLUS_List *>(window->SelectedPage()); }

    QList<TFramXELBO_PLUS_List *> pages() const
    {
        // Direct children only, so widgets nested inside a page are not counted. Hidden pages are
        // included, which is how showingAgainMakesAFurtherPage can find the earlier one.
        return part<QWidget>("ClientArea")->findChildren<TFramXELBO_PLUS_List *>(Qt::FindDirectChildrenOnly);
    }

    // The set travels as a number in the message, so "12" is sent as 12; an id that is not a
    // number would go out as 0.
    void chooseBook(const QString &id)
    {
        SendMessage(window.get(), XelboPlusMessage::SelectBook, XelboPlusMessage::SelectBookCommand, id.toInt());
    }

    // The market as a user chooses it.
    void chooseMarket(int index)
    {
        auto *markets = part<TqvComboBoxValue>("ccbSC");
        // The index is set before the handler is called by hand, so the handler already sees the
        // new market.
        markets->SetItemIndex(index);
        markets->OnChange(markets);
    }

    // Gives the parameters of the latest load only, or an empty string when there has been none.
    QString lastStockinfoParams() const
    {
        const auto calls = pool.CallsOf(QStringLiteral("qvXELBO_PLUS_StockPool_GetStockinfo"));
        return calls.isEmpty() ? QString() : calls.last().params;
    }
};

// The root element's attributes as name=value, in document order, after
// checking the element's name.
QStringList rootAttributes(const QString &xml, const char *rootName)
{
    // An element of another name gives an empty list, so the caller's comparison fails on it
    // without a check of its own.
    QXmlStreamReader reader(xml);
    reader.readNextStartElement();
    QStringList found;
    if (reader.name() != QLatin1String(rootName))
        return found;
    for (const QXmlStreamAttribute &a : reader.attributes())
        found.append(a.name().toString() + QLatin1Char('=') + a.value().toString());
    return found;
}

// Lists the rows left by the data set's filter, in their current order: RecordCount drops when a
// prefix is typed, as typingFiltersWithoutServiceCalls shows.
QStringList codes(TDataSet *dataSet)
{
    QStringList shown;
    const int field = dataSet->FieldByName(QStringLiteral("vc_zqdm"))->Index();
    for (int i = 0; i < dataSet->RecordCount(); ++i)
        shown.append(dataSet->valueAt(i, field).toString());
    return shown;
}

}  // namespace

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data is
// not a test; it supplies the rows for the function it is named after, which then runs once for
// each row.
class tst_TFrmXELBO_PLUS : public QObject {
    Q_OBJECT
private slots:
    void createdState();
    void showBuildsTreeAndMakesThePage();
    void reselectingReloadsTheSamePage();
    void showingAgainMakesAFurtherPage();
    void selectFirstPageMessage();
    void selectBookMessage_data();
    void selectBookMessage();
    void enablingRules_data();
    void enablingRules();
    void queryParameters();
    void queryParametersReadBackByThePage();
    void codePrefixKeptAcrossMarketChange();
    void typingFiltersWithoutServiceCalls();
    void importInstructionLink();
};

// Looks at the window before it is shown: the lists, the date and the export action are ready, but
// there is neither a tree node nor a page.
void tst_TFrmXELBO_PLUS::createdState()
{
    Fixture f;
    TFrmXELBO_PLUS *w = f.window.get();
    QCOMPARE(w->windowTitle(), QStringLiteral("FrmXELBO_PLUS"));
    const auto *markets = Part<TqvComboBoxValue>(w, "ccbSC");
    QCOMPARE(markets->Items(), (QStringList{QStringLiteral("<全部>"), QStringLiteral("上海"), QStringLiteral("深圳"),
                                            QStringLiteral("沪港通"), QStringLiteral("深港通")}));
    // Captions and values run in parallel, so an index stands for both: index 3 is 沪港通 with the
    // value "44", which queryParametersReadBackByThePage expects as sclb.
    QCOMPARE(markets->Values(), (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                             QStringLiteral("44"), QStringLiteral("30")}));
    QCOMPARE(markets->ItemIndex(), 0);
    // Checked ahead of the date itself, so that a missing host function is reported as such and
    // not as a wrong date.
    QVERIFY2(GetLibProcAddress(QStringLiteral("qvCommon.dll"), QStringLiteral("GetDatabaseDate")),
             "the host DLL qvCommon is needed for the account date");
    QCOMPARE(Part<TqvfDateTimePicker>(w, "dtpTzrq")->DateTime(), March1st2024);  // the database date at midnight
    QVERIFY(Part<TqvComboBook>(w, "cbztbh")->BookID().isEmpty());
    QCOMPARE(Part<TqvComboBook>(w, "cbztbh")->Books().size(), 2);
    QCOMPARE(Part<QLineEdit>(w, "edtCodePos")->maxLength(), 64);
    // Measured against the toolbar's own size hint, so the check holds whatever the style and font
    // of the machine.
    QCOMPARE(Part<QFrame>(w, "Panel3")->height(), Part<QFrame>(w, "ToolBar1")->sizeHint().height() - 2);

    TRepExportExcel *exporter = w->ExportAction();
    // The button starts with the window's own exporter; once a page exists, its acExcel takes this
    // place, as the next test checks.
    QCOMPARE(Part<QToolButton>(w, "btnExcel")->defaultAction(), exporter);
    QCOMPARE(exporter->objectName(), QStringLiteral("actExportExcel"));
    QCOMPARE(exporter->Caption(), QStringLiteral("导出"));
    QCOMPARE(exporter->Hint(), QStringLiteral("导出|导出到Excel文件"));
    QCOMPARE(exporter->ImageIndex(), 9);
    QVERIFY(exporter->IncludeTitle());
    QVERIFY(exporter->VisibleColumnsOnly());
    QVERIFY(f.pages().isEmpty());
    QCOMPARE(Part<QTreeWidget>(w, "tvYwlb")->topLevelItemCount(), 0);
}

void tst_TFrmXELBO_PLUS::showBuildsTreeAndMakesThePage()
{
    Fixture f;
    f.show();
    TFrmXELBO_PLUS *w = f.window.get();
    QVERIFY(Part<QFrame>(w, "Panel1")->isHidden());
    QCOMPARE(Part<QTreeWidget>(w, "tvYwlb")->topLevelItemCount(), 1);
    // Tree items are not QObjects, so qobject_cast cannot be used; the cast relies on the tree's
    // top item having been made as a TYwlbNode.
    auto *node = static_cast<TYwlbNode *>(Part<QTreeWidget>(w, "tvYwlb")->topLevelItem(0));
    QCOMPARE(node->text(0), QStringLiteral("指数成份股"));
    QCOMPARE(node->Id, 1);
    QVERIFY(node->Factory);
    QCOMPARE(node->ImageIndex(), 2);
    QCOMPARE(node->SelectedIndex(), 3);
    QCOMPARE(w->FirstPageNode(), node);
    QCOMPARE(Part<QTreeWidget>(w, "tvYwlb")->currentItem(), node);

    TFramXELBO_PLUS_List *page = f.page();
    QVERIFY(page);
    // The node holds on to the page made for it, and selecting it again brings back that page, as
    // reselectingReloadsTheSamePage checks.
    QCOMPARE(node->Frame.data(), page);
    QCOMPARE(f.pages().size(), 1);
    QCOMPARE(page->parentWidget(), Part<QWidget>(w, "ClientArea"));
    QVERIFY(page->isVisible());
    QCOMPARE(Part<QToolButton>(w, "btnExcel")->defaultAction(), page->acExcel());
    QCOMPARE(Part<QToolButton>(w, "btnImport")->defaultAction(), page->acImport());
    QCOMPARE(Part<QToolButton>(w, "btnClose")->defaultAction(), page->acClose);
    // The export action it replaced is gone from the button, which so offers no menu.
    QCOMPARE(Part<QToolButton>(w, "btnExcel")->actions(), QList<QAction *>{page->acExcel()});
    QCOMPARE(page->acExcel()->ImageIndex(), 9);
    QCOMPARE(page->acImport()->ImageIndex(), 10);
    // The window's exporter is kept although its button was taken over: it now exports this page,
    // under the title of the node.
    QCOMPARE(w->ExportAction()->Target(), page);
    QCOMPARE(w->ExportAction()->Title(), QStringLiteral("指数成份股"));
    // Without an account set the page's load stops at the callback.
    QVERIFY(f.pool.CallsOf(QStringLiteral("qvXELBO_PLUS_StockPool_GetStockinfo")).isEmpty());
    QVERIFY(!page->Securities()->Active());
}

// Selecting a node that already has a page must reload that page and not make a second one.
void tst_TFrmXELBO_PLUS::reselectingReloadsTheSamePage()
{
    Fixture f;
    f.show();
    f.chooseBook(QStringLiteral("12"));
    TFramXELBO_PLUS_List *page = f.page();
    QCOMPARE(page->FundID(), QStringLiteral("12"));
    // Counted after the account set is chosen, so the loads that choice caused are left out of the
    // comparison.
    const qsizetype loads = f.pool.CallsOf(QStringLiteral("qvXELBO_PLUS_StockPool_GetStockinfo")).size();

    QTreeWidgetItem *node = f.part<QTreeWidget>("tvYwlb")->topLevelItem(0);
    // The selection is cleared first, because making the current item current again raises no
    // change signal. The single extra load expected below also shows that clearing loads nothing.
    f.part<QTreeWidget>("tvYwlb")->setCurrentItem(nullptr);
    f.part<QTreeWidget>("tvYwlb")->setCurrentItem(node);
    QCOMPARE(f.page(), page);
    QCOMPARE(f.pages().size(), 1);
    QCOMPARE(f.pool.CallsOf(QStringLiteral("qvXELBO_PLUS_StockPool_GetStockinfo")).size(), loads + 1);
}

// Showing the window again does not reuse the page: a second one is made beside the first, which
// stays in ClientArea, and the toolbar buttons move on to the new page's actions.
void tst_TFrmXELBO_PLUS::showingAgainMakesAFurtherPage()
{
    Fixture f;
    f.show();
    TFramXELBO_PLUS_List *first = f.page();
    f.window->hide();
    f.show();
    QCOMPARE(f.pages().size(), 2);
    QVERIFY(f.page() != first);
    QCOMPARE(f.part<QToolButton>("btnClose")->defaultAction(), f.page()->acClose);
}

// The window is never shown here, so building the tree and making the page can be seen as two
// separate steps.
void tst_TFrmXELBO_PLUS::selectFirstPageMessage()
{
    Fixture f;
    auto *module = qobject_cast<IModuleWindow *>(f.window.get());
    QVERIFY(module);
    QCOMPARE(module->Reserved(), 0);

    // Without a tree the message selects nothing.
    SendMessage(f.window.get(), TFrmXELBO_PLUS::SelectFirstPageMessage);
    QVERIFY(f.pages().isEmpty());

    // The tree alone makes no page; only the message that follows selects the first node and so
    // creates one.
    module->BuildNavigationTree();
    QCOMPARE(f.part<QTreeWidget>("tvYwlb")->topLevelItemCount(), 1);
    QVERIFY(f.pages().isEmpty());
    SendMessage(f.window.get(), TFrmXELBO_PLUS::SelectFirstPageMessage);
    QCOMPARE(f.pages().size(), 1);
    QCOMPARE(f.part<QTreeWidget>("tvYwlb")->currentItem(), f.window->FirstPageNode());
}

void tst_TFrmXELBO_PLUS::selectBookMessage_data()
{
    QTest::addColumn<qintptr>("wParam");
    QTest::addColumn<qintptr>("lParam");
    QTest::addColumn<QString>("bookId");

    // The command is written out as 9999 and not taken from XelboPlusMessage, so a changed
    // constant fails here, while chooseBook would simply follow it.
    QTest::newRow("9999 chooses set 12") << qintptr(9999) << qintptr(12) << QStringLiteral("12");
    QTest::newRow("9999 chooses set 3") << qintptr(9999) << qintptr(3) << QStringLiteral("3");
    QTest::newRow("another command is ignored") << qintptr(0) << qintptr(12) << QString();
    // The fixture offers only sets 12 and 3, so 77 is not found and the choice stays empty.
    QTest::newRow("a set the user may not see") << qintptr(9999) << qintptr(77) << QString();
}

void tst_TFrmXELBO_PLUS::selectBookMessage()
{
    QFETCH(qintptr, wParam);
    QFETCH(qintptr, lParam);
    QFETCH(QString, bookId);

    Fixture f;
    f.show();
    SendMessage(f.window.get(), XelboPlusMessage::SelectBook, wParam, lParam);
    QCOMPARE(f.part<TqvComboBook>("cbztbh")->BookID(), bookId);
    // Choosing a set reloads the page with it.
    QCOMPARE(f.page()->FundID(), bookId);
    // With no set chosen the page still exists but has loaded nothing, so its data set is closed.
    QCOMPARE(f.page()->Securities()->Active(), !bookId.isEmpty());
}

// The rows pin down that export needs the lowest bit of grant and import the lowest bit of
// grantEx. 2, 6 and 0xFE all have that bit clear, so they refuse however many other bits are set.
// Export also needs a pool with rows, which import does not, and both need a handler.
void tst_TFrmXELBO_PLUS::enablingRules_data()
{
    QTest::addColumn<int>("grant");
    QTest::addColumn<int>("grantEx");
    QTest::addColumn<int>("poolRows");
    QTest::addColumn<bool>("handlers");
    QTest::addColumn<bool>("excel");
    QTest::addColumn<bool>("import");

    QTest::newRow("all rights, a pool") << 1 << 1 << 2 << true << true << true;
    QTest::newRow("empty pool") << 1 << 1 << 0 << true << false << true;
    QTest::newRow("no export right") << 2 << 1 << 2 << true << false << true;
    QTest::newRow("no import right") << 1 << 6 << 2 << true << true << false;
    QTest::newRow("other bits only") << 0xFE << 0xFE << 2 << true << false << false;
    QTest::newRow("no execute handlers") << 1 << 1 << 2 << false << false << false;
}

void tst_TFrmXELBO_PLUS::enablingRules()
{
    QFETCH(int, grant);
    QFETCH(int, grantEx);
    QFETCH(int, poolRows);
    QFETCH(bool, handlers);
    QFETCH(bool, excel);
    QFETCH(bool, import);

    Fixture f(grant, grantEx);
    for (int i = 1; i <= poolRows; ++i)
        f.pool.Pool.append(i);
    f.show();
    TFramXELBO_PLUS_List *page = f.page();
    // The page's own handlers, or none.
    if (!handlers) {
        // Possible only after the show, since the page that owns these actions does not exist
        // before it. An action without a handler must stay disabled even with every right granted.
        page->acExcel()->OnExecute = nullptr;
        page->acImport()->OnExecute = nullptr;
    }
    // Wired but not loaded yet: no export.
    page->ActionList1->UpdateActions();
    QVERIFY(!page->acExcel()->isEnabled());

    f.chooseBook(QStringLiteral("12"));
    page->ActionList1->UpdateActions();
    QCOMPARE(page->acExcel()->isEnabled(), excel);
    QCOMPARE(page->acImport()->isEnabled(), import);
    // The buttons have no state of their own to set; they follow the page actions that are their
    // default actions.
    QCOMPARE(f.part<QToolButton>("btnExcel")->isEnabled(), excel);
    QCOMPARE(f.part<QToolButton>("btnImport")->isEnabled(), import);

    // Without a selected node the states stay as they are.
    f.part<QTreeWidget>("tvYwlb")->setCurrentItem(nullptr);
    // Both actions are set to the opposite of what the rules gave, so an update that still worked
    // the rules out without a node would flip them back and be noticed.
    page->acExcel()->setEnabled(!excel);
    page->acImport()->setEnabled(!import);
    page->ActionList1->UpdateActions();
    QCOMPARE(page->acExcel()->isEnabled(), !excel);
    QCOMPARE(page->acImport()->isEnabled(), !import);
}

// No page is needed: the answer is put together from the window's own controls, so the window is
// never shown.
void tst_TFrmXELBO_PLUS::queryParameters()
{
    Fixture f;
    // With no account set chosen the call answers false and must leave the caller's text alone.
    QString params = QStringLiteral("untouched");
    QVERIFY(!f.window->GetQueryParams(params));
    QCOMPARE(params, QStringLiteral("untouched"));

    f.chooseBook(QStringLiteral("12"));
    f.part<QLineEdit>("edtCodePos")->setText(QStringLiteral("60"));
    f.part<TqvfDateTimePicker>("dtpTzrq")->SetDateTime(45400);
    params.clear();
    QVERIFY(f.window->GetQueryParams(params));
    const QStringList expected = {QStringLiteral("FundID=12"), QStringLiteral("FundName=成长一号"),
                                  QStringLiteral("sclb=0"),      QStringLiteral("zqdm=60"),
                                  QStringLiteral("Grant=1"),     QStringLiteral("dTZRQ=45400")};
    QCOMPARE(rootAttributes(params, "param"), expected);
    // Handed its own answer, it answers the same.
    QVERIFY(f.window->GetQueryParams(params));
    QCOMPARE(rootAttributes(params, "param"), expected);
    // Other attributes of the text given are kept; the six are replaced in place or added.
    params = QStringLiteral("<query extra=\"x\" sclb=\"9\"/>");
    QVERIFY(f.window->GetQueryParams(params));
    // sclb keeps its second place while its value goes from 9 to 0, the other five follow in their
    // usual order, and the root stays "query" instead of becoming "param".
    QCOMPARE(rootAttributes(params, "query"),
             (QStringList{QStringLiteral("extra=x"), QStringLiteral("sclb=0"), QStringLiteral("FundID=12"),
                          QStringLiteral("FundName=成长一号"), QStringLiteral("zqdm=60"), QStringLiteral("Grant=1"),
                          QStringLiteral("dTZRQ=45400")}));
}

void tst_TFrmXELBO_PLUS::queryParametersReadBackByThePage()
{
    // A grant of 5 differs from the default of 1, so the page can only have got it from the
    // window.
    Fixture f(5, 1);
    f.show();
    f.chooseBook(QStringLiteral("12"));
    f.chooseMarket(3);
    // A quarter of a day is 06:00. The page keeps the fraction, but ywrq in the service call
    // carries the date alone. The date is set last, so finding it in the latest call shows that
    // changing it reloads the page with the market still in force.
    f.window->SetAdjustmentDate(45400.25);

    TFramXELBO_PLUS_List *page = f.page();
    QCOMPARE(page->FundID(), QStringLiteral("12"));
    QCOMPARE(page->FundName(), QStringLiteral("成长一号"));
    QCOMPARE(page->Grant(), 5);
    QCOMPARE(page->AdjustmentDate(), 45400.25);
    QCOMPARE(f.lastStockinfoParams(),
             QStringLiteral("<Param sclb=\"44\" zqdm=\"\" FundID=\"12\" ywrq=\"2024-04-18\"/>"));

    f.chooseMarket(0);
    QCOMPARE(FakeStockPool::attribute(f.lastStockinfoParams(), QStringLiteral("sclb")), QStringLiteral("0"));
}

void tst_TFrmXELBO_PLUS::codePrefixKeptAcrossMarketChange()
{
    Fixture f;
    f.pool.Stocks[1].xz = 1;  // "000002" stays visible whatever the prefix
    f.show();
    f.chooseBook(QStringLiteral("12"));
    QTest::keyClicks(f.part<QLineEdit>("edtCodePos"), QStringLiteral("60"));
    TFramXELBO_PLUS_List *page = f.page();
    // The ten stocks alternate, odd numbers with "60" codes and even ones with "00" codes. The
    // prefix lets the five odd ones through, and 000002 joins them only because its xz is 1.
    QCOMPARE(codes(page->Securities()), (QStringList{QStringLiteral("600001"), QStringLiteral("000002"),
                                                    QStringLiteral("600003"), QStringLiteral("600005"),
                                                    QStringLiteral("600007"), QStringLiteral("600009")}));

    const qsizetype before = f.pool.Calls.size();
    f.chooseMarket(2);  // 深圳: only even numbers, "00...." codes
    QVERIFY(f.pool.Calls.size() > before);
    QCOMPARE(FakeStockPool::attribute(f.lastStockinfoParams(), QStringLiteral("sclb")), QStringLiteral("2"));
    QCOMPARE(f.part<QLineEdit>("edtCodePos")->text(), QStringLiteral("60"));
    // 深圳 has no "60" codes, so 000002 alone remains. Had the reload dropped the prefix, the other
    // even numbers would be listed too.
    QCOMPARE(codes(page->Securities()), QStringList{QStringLiteral("000002")});
    QCOMPARE(page->Securities()->Filter(), QStringLiteral("vc_zqdm like '60%' or xz=1"));

    // The same when the account set changes.
    f.chooseBook(QStringLiteral("3"));
    QCOMPARE(f.page()->FundID(), QStringLiteral("3"));
    QCOMPARE(f.part<QLineEdit>("edtCodePos")->text(), QStringLiteral("60"));
    // The market is still 深圳 after the change of set, so the same single row is expected.
    QCOMPARE(codes(page->Securities()), QStringList{QStringLiteral("000002")});
}

void tst_TFrmXELBO_PLUS::typingFiltersWithoutServiceCalls()
{
    Fixture f;
    // Stocks 1 and 2 become the constituents, which leaves the other eight of the ten in the
    // securities list.
    f.pool.Pool = {1, 2};
    f.show();
    f.chooseBook(QStringLiteral("12"));
    const qsizetype calls = f.pool.Calls.size();
    TFramXELBO_PLUS_List *page = f.page();
    QTest::keyClicks(f.part<QLineEdit>("edtCodePos"), QStringLiteral("60"));
    // One prefix filters both lists: of the constituents only 600001 fits, and of the eight
    // securities 600003, 600005, 600007 and 600009.
    QCOMPARE(codes(page->Constituents()), QStringList{QStringLiteral("600001")});
    QCOMPARE(page->Securities()->RecordCount(), 4);
    f.part<QLineEdit>("edtCodePos")->clear();
    QCOMPARE(page->Securities()->RecordCount(), 8);
    QCOMPARE(page->Constituents()->RecordCount(), 2);
    // Neither typing nor clearing may reach the pool; both only filter rows that are already
    // loaded.
    QCOMPARE(f.pool.Calls.size(), calls);
}

void tst_TFrmXELBO_PLUS::importInstructionLink()
{
    Fixture f;
    int runs = 0;
    QTest::mouseClick(f.part<QLabel>("lblImportInstruction"), Qt::LeftButton);  // no page: nothing
    f.show();
    // The page's action shows the instructions, modally.
    QString shown;
    // The timer has to be set before the click, because the click does not return while the modal
    // dialog is open. It fires in the dialog's own event loop, notes the title and closes it. If
    // no dialog appears, the title stays empty and the comparison below fails.
    QTimer::singleShot(0, [&shown] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            shown = dialog->windowTitle();
            dialog->close();
        }
    });
    QTest::mouseClick(f.part<QLabel>("lblImportInstruction"), Qt::LeftButton);
    QCOMPARE(shown, QStringLiteral("指数成份股导入说明"));
    // With the handler replaced by a counter, a single run shows that the link goes through the
    // page's action and does not open the dialog by itself.
    f.page()->acImportInstructe()->OnExecute = [&runs](QObject *) { ++runs; };
    QTest::mouseClick(f.part<QLabel>("lblImportInstruction"), Qt::LeftButton);
    QCOMPARE(runs, 1);
}

// QTEST_MAIN creates the QApplication that widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_TFrmXELBO_PLUS)
#include "tst_tfrmxelbo_plus.moc"
