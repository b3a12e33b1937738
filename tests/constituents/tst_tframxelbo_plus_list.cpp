/*
 * Drives the whole page through its grids, buttons and public methods and checks what it shows and
 * what it sends to the business provider. A Fixture supplies the page and the fake pool; a test
 * typically loads, ticks rows, moves them and then compares the recorded calls, the ticks, the row
 * counts and the prompter's messages. Moves change the fake pool, and the reload after them brings
 * the change back into both lists. Generated securities have their load position as key, so record
 * numbers and keys can be compared directly as long as no row has been moved or hidden.
 */
#include "constituents/TFramXELBO_PLUS_List.h"

#include "platform/data/DataSet.h"
#include "platform/grid/TColumnEh.h"
#include "platform/grid/TDBGridEh.h"
#include "platform/ui/ErrorBoundary.h"
#include "reference_host/runtime/ScriptedPrompter.h"
#include "tests/constituents/FakeStockPool.h"
#include "tests/constituents/PageFixture.h"
#include "tests/constituents/PageTestSupport.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <memory>

namespace {

QString joined(const QStringList &keys)
{
    return keys.join(QLatin1Char(','));
}

// The keys first to last as joined() writes them: range(3, 6) gives "3,4,5,6".
QString range(int first, int last)
{
    QStringList keys;
    for (int i = first; i <= last; ++i)
        keys.append(QString::number(i));
    return joined(keys);
}

}  // namespace

// QtTest runs the slots in the order declared here. A slot whose name ends in _data is not a test
// itself: it fills the table for the slot of the same name without the ending, which then runs
// once for each row.
class tst_TFramXELBO_PLUS_List : public QObject {
    Q_OBJECT
private slots:
    void constructionLeavesEverythingEmpty();
    void loadSendsExactParameters();
    void decliningCallbackLoadsNothing();
    void serviceErrors_data();
    void serviceErrors();
    void codeFilter_data();
    void codeFilter();
    void countCaption_data();
    void countCaption();
    void resizeKeepsHalves_data();
    void resizeKeepsHalves();
    void tickingGestures_data();
    void tickingGestures();
    void statusLines_data();
    void statusLines();
    void moveNeedsTheRight_data();
    void moveNeedsTheRight();
    void rangeKeepsTheRowsInView();
    void tickBoxesShowTheKeys();
    void transferInBatches();
    void failedBatchIsReportedAndReloads();
    void transferWithoutRightsDoesNothing();
    void errorOfAMoveIsReportedNotThrown();
    void doubleClickMovesOneRow_data();
    void doubleClickMovesOneRow();
    void doubleClicksAtOnePlaceMoveTheRowsInTurn();
    void doubleClickReleaseTicksNothing_data();
    void doubleClickReleaseTicksNothing();
    void publishedActions();
    void focusEntersTheSecuritiesGrid();
};

// A page that has not been loaded has inactive data sets, no ticks and an anchor of -1, which
// stands for no anchor.
void tst_TFramXELBO_PLUS_List::constructionLeavesEverythingEmpty()
{
    Fixture f;
    QVERIFY(!f.page->Securities()->Active());
    QVERIFY(!f.page->Constituents()->Active());
    QVERIFY(f.page->GpxxKeys().isEmpty());
    QVERIFY(f.page->XelbKeys().isEmpty());
    QCOMPARE(f.page->GpxxAnchor(), -1);
    QCOMPARE(f.page->XelbAnchor(), -1);
    QVERIFY(f.page->objectName().isEmpty());
    QVERIFY(!f.page->DBGridEh1->isVisible());
    // Calls holds the module's methods only. The market dictionary is a "Sys_" method and lands in
    // HostCalls, so fetching it while the page is built does not count here.
    QVERIFY(f.pool.Calls.isEmpty());

    // Columns of both grids, in order; the constituents add the processing flag.
    const auto titles = [](TDBGridEh *grid) {
        QStringList shown;
        for (TColumnEh *column : *grid->Columns())
            shown.append(column->FieldName() + QLatin1Char('=') + column->Title.Caption() + QLatin1Char('/')
                         + QString::number(column->Width()));
        return shown;
    };
    const QStringList common = {QStringLiteral("xz=选择/54"), QStringLiteral("vc_zqdm=证券代码/120"),
                                QStringLiteral("vc_zqjc=证券名称/120"), QStringLiteral("l_sclb=交易市场/80")};
    QCOMPARE(titles(f.left()), common);
    QCOMPARE(titles(f.right()), common + QStringList{QStringLiteral("L_CLBZName=处理标志/80")});
    QVERIFY(f.left()->Columns()->Items(0)->Checkboxes());
    QCOMPARE(f.left()->Columns()->Items(0)->KeyList(), (QStringList{QStringLiteral("1"), QStringLiteral("0")}));
    // The market shows as its name, from the host's dictionary.
    for (TDBGridEh *grid : {f.left(), f.right()}) {
        const TColumnEh *market = grid->Columns()->Items(3);
        // The keys stand in the order in which the host gave them, 44 before 30, and pair with the
        // names by position: 44 is the third key and 沪港通 the third name.
        QCOMPARE(market->KeyList(), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("44"),
                                                 QStringLiteral("30")}));
        QCOMPARE(market->PickList(), (QStringList{QStringLiteral("上海"), QStringLiteral("深圳"),
                                                  QStringLiteral("沪港通"), QStringLiteral("深港通")}));
        QCOMPARE(market->Alignment(), Qt::AlignHCenter);
        QCOMPARE(market->Title.Alignment(), Qt::AlignHCenter);
    }
    QVERIFY(!f.left()->Options().testFlag(TDBGridEhOption::dgIndicator));
    QVERIFY(!f.left()->Options().testFlag(TDBGridEhOption::dgEditing));
    QCOMPARE(f.page->acUndo->Caption(), QStringLiteral("撤回"));
    QVERIFY(!f.page->acFind->isVisible());
    QVERIFY(!f.page->acFind->isEnabled());
    QCOMPARE(f.page->acFind->ShortCut(), 0);
}

void tst_TFramXELBO_PLUS_List::loadSendsExactParameters()
{
    Fixture f(10, 1, QStringLiteral("60"));
    f.query.Xml = QStringLiteral(
        "<param FundID=\"007\" FundName=\"基金A\" sclb=\"44\" zqdm=\"60\" Grant=\"5\" dTZRQ=\"45352.75\"/>");
    f.load();

    // The callback is asked twice, the second time with its own first answer.
    QCOMPARE(f.query.Inputs, (QStringList{QString(), f.query.Xml}));
    // Two values are not passed on as they came: the code prefix 60 is left empty, since the page
    // filters by it itself, and the date 45352.75 is sent as its day alone. AdjustmentDate() below
    // keeps the fraction.
    const QString expected = QStringLiteral("<Param sclb=\"44\" zqdm=\"\" FundID=\"007\" ywrq=\"2024-03-01\"/>");
    QCOMPARE(f.pool.Calls.size(), 2);
    QCOMPARE(f.pool.Calls[0].method, QStringLiteral("qvXELBO_PLUS_StockPool_GetStockinfo"));
    QCOMPARE(f.pool.Calls[0].params, expected);
    QCOMPARE(f.pool.Calls[1].method, QStringLiteral("qvXELBO_PLUS_StockPool_GetStockPool"));
    QCOMPARE(f.pool.Calls[1].params, expected);
    QCOMPARE(f.page->FundID(), QStringLiteral("007"));
    QCOMPARE(f.page->FundName(), QStringLiteral("基金A"));
    QCOMPARE(f.page->Grant(), 5);
    QCOMPARE(f.page->AdjustmentDate(), 45352.75);

    // Values cannot end their attribute.
    f.pool.Calls.clear();
    // The entities are decoded when the query is read and written again when the request is built.
    // A quote passed on bare would end FundID after the a.
    f.query.Xml = QStringLiteral("<param FundID=\"a&quot;b&amp;&lt;\" sclb=\"1\" Grant=\"1\" dTZRQ=\"45352\"/>");
    f.load();
    QCOMPARE(f.pool.Calls[0].params,
             QStringLiteral("<Param sclb=\"1\" zqdm=\"\" FundID=\"a&quot;b&amp;&lt;\" ywrq=\"2024-03-01\"/>"));
}

void tst_TFramXELBO_PLUS_List::decliningCallbackLoadsNothing()
{
    Fixture f;
    f.load();
    GridGestures::Click(f.left(), 1, 3);
    QCOMPARE(joined(f.page->GpxxKeys()), QStringLiteral("3"));

    // A reload would now give 9 rows, so the 10 found below prove that the old list stayed.
    f.pool.Stocks.removeLast();
    f.query.Ready = false;
    f.pool.Calls.clear();
    f.query.Inputs.clear();
    f.load();
    QCOMPARE(f.query.Inputs.size(), 1);  // no second call after a refusal
    QVERIFY(f.pool.Calls.isEmpty());
    QCOMPARE(f.page->Securities()->RecordCount(), 10);
    QCOMPARE(joined(f.page->GpxxKeys()), QStringLiteral("3"));

    // A page without a callback loads nothing either.
    TFramXELBO_PLUS_List *bare = TFramXELBO_PLUS_List::CreatePage(f.container.get(), 1, nullptr, nullptr);
    // Ready again, so that the lack of calls comes from the missing callback and not from a
    // refusal.
    f.query.Ready = true;
    bare->RefreshList();
    QVERIFY(f.pool.Calls.isEmpty());
}

void tst_TFramXELBO_PLUS_List::serviceErrors_data()
{
    // The dash is needed as a mark of its own, because the empty text stands for a failure without
    // a text, which must bring up no message.
    QTest::addColumn<QString>("infoError");   // "-" : the call succeeds
    QTest::addColumn<QString>("poolError");
    QTest::addColumn<QStringList>("messages");  // "caption:text"
    QTest::addColumn<int>("leftRows");
    QTest::addColumn<int>("rightRows");

    // Before: 10 securities on the left, 2 in the pool; then one more goes into the pool.
    QTest::newRow("both succeed") << "-" << "-" << QStringList() << 9 << 3;
    // The failed list keeps its 10 rows although security 1 is now in the pool, while the other
    // one is still loaded and grows to 3.
    QTest::newRow("securities fail with a text")
        << "数据库不可用" << "-" << QStringList{QStringLiteral("获取股票信息:数据库不可用")} << 10 << 3;
    QTest::newRow("securities fail silently") << "" << "-" << QStringList() << 10 << 3;
    QTest::newRow("pool fails with a text")
        << "-" << "无权限" << QStringList{QStringLiteral("获取股票池信息:无权限")} << 9 << 2;
    QTest::newRow("pool fails silently") << "-" << "" << QStringList() << 9 << 2;
    // Neither failure stops the other request, so both messages appear, in the order of the calls.
    QTest::newRow("both fail")
        << "甲" << "乙" << QStringList{QStringLiteral("获取股票信息:甲"), QStringLiteral("获取股票池信息:乙")} << 10 << 2;
}

void tst_TFramXELBO_PLUS_List::serviceErrors()
{
    QFETCH(QString, infoError);
    QFETCH(QString, poolError);
    QFETCH(QStringList, messages);
    QFETCH(int, leftRows);
    QFETCH(int, rightRows);

    // 12 securities less the 2 in the pool leave the 10 rows on the left.
    Fixture f(12);
    f.pool.Pool = {11, 12};
    f.load();
    // One tick in each grid, so that the last two checks can tell a kept list from a fresh one.
    GridGestures::Click(f.left(), 1, 2);
    GridGestures::Click(f.right(), 1, 1);

    f.pool.Pool.append(1);
    if (infoError != QLatin1String("-"))
        f.pool.Failures.insert(QStringLiteral("qvXELBO_PLUS_StockPool_GetStockinfo"), infoError);
    if (poolError != QLatin1String("-"))
        f.pool.Failures.insert(QStringLiteral("qvXELBO_PLUS_StockPool_GetStockPool"), poolError);
    f.load();

    QStringList shown;
    for (const ScriptedPrompter::Message &m : f.prompter.Messages) {
        shown.append(m.caption + QLatin1Char(':') + m.text);
        QCOMPARE(m.flags, 16);
    }
    QCOMPARE(shown, messages);
    QCOMPARE(f.page->Securities()->RecordCount(), leftRows);
    QCOMPARE(f.page->Constituents()->RecordCount(), rightRows);
    // A list that failed keeps its ticks; a fresh one drops them.
    QCOMPARE(f.page->GpxxKeys().isEmpty(), infoError == QLatin1String("-"));
    QCOMPARE(f.page->XelbKeys().isEmpty(), poolError == QLatin1String("-"));
}

void tst_TFramXELBO_PLUS_List::codeFilter_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QStringList>("right");

    const QStringList all = {QStringLiteral("600001"), QStringLiteral("000002"), QStringLiteral("6'0003"),
                             QStringLiteral("000004")};
    QTest::newRow("no prefix") << QString() << all << QStringList{QStringLiteral("601005"), QStringLiteral("300006")};
    // 000004 has xz set to 1, and such a row passes whatever the prefix; that is why it is in each
    // list on the left.
    QTest::newRow("60 plus rows marked xz")
        << QStringLiteral("60") << QStringList{QStringLiteral("600001"), QStringLiteral("000004")}
        << QStringList{QStringLiteral("601005")};
    // The quote belongs to the code 6'0003. A filter that pasted the prefix into a quoted
    // expression without escaping it would break here.
    QTest::newRow("a quote is a literal character")
        << QStringLiteral("6'") << QStringList{QStringLiteral("6'0003"), QStringLiteral("000004")} << QStringList();
    QTest::newRow("a quote inside")
        << QStringLiteral("6'0") << QStringList{QStringLiteral("6'0003"), QStringLiteral("000004")} << QStringList();
    QTest::newRow("nothing matches") << QStringLiteral("9") << QStringList{QStringLiteral("000004")} << QStringList();
    QTest::newRow("a wildcard is no pattern") << QStringLiteral("60*") << QStringList{QStringLiteral("000004")}
                                              << QStringList();
    QTest::newRow("a percent sign neither") << QStringLiteral("6%") << QStringList{QStringLiteral("000004")}
                                            << QStringList();
}

void tst_TFramXELBO_PLUS_List::codeFilter()
{
    QFETCH(QString, prefix);
    QFETCH(QStringList, left);
    QFETCH(QStringList, right);

    Fixture f(0, 1, prefix);
    // Replaces the empty list that MakeStocks(0) gave. Only the fourth security sets the last
    // field, xz; the others have its default of 0.
    f.pool.Stocks = {{1, QStringLiteral("600001"), QStringLiteral("甲"), 1},
                     {2, QStringLiteral("000002"), QStringLiteral("乙"), 2},
                     {3, QStringLiteral("6'0003"), QStringLiteral("丙"), 1},
                     {4, QStringLiteral("000004"), QStringLiteral("丁"), 2, 1},
                     {5, QStringLiteral("601005"), QStringLiteral("戊"), 1},
                     {6, QStringLiteral("300006"), QStringLiteral("己"), 2}};
    f.pool.Pool = {5, 6};
    f.load();  // the query's code prefix filters the fresh lists
    QCOMPARE(f.codes(f.page->Securities()), left);
    QCOMPARE(f.codes(f.page->Constituents()), right);
    QCOMPARE(FakeStockPool::attribute(f.pool.Calls.last().params, QStringLiteral("zqdm")), QString());

    // Typing the prefix later filters the same way, without a service call; emptying it shows all again.
    const qsizetype calls = f.pool.Calls.size();
    f.page->ApplyCodeFilter(QString());
    QCOMPARE(f.codes(f.page->Securities()).size(), 4);
    f.page->ApplyCodeFilter(prefix);
    QCOMPARE(f.codes(f.page->Securities()), left);
    QCOMPARE(f.pool.Calls.size(), calls);
}

void tst_TFramXELBO_PLUS_List::countCaption_data()
{
    QTest::addColumn<int>("poolSize");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("load");
    QTest::addColumn<QString>("caption");

    QTest::newRow("not loaded") << 0 << QString() << false << QStringLiteral("指数成份股");
    QTest::newRow("empty pool") << 0 << QString() << true << QStringLiteral("指数成份股");
    // The text with a count ends in a blank, which belongs to the caption.
    QTest::newRow("300 constituents") << 300 << QString() << true << QStringLiteral("指数成份股-共计[300]支 ");
    // Odd numbers carry Shanghai codes "60....": half of 10 pass the filter.
    QTest::newRow("counts what the filter shows") << 10 << QStringLiteral("60") << true
                                                   << QStringLiteral("指数成份股-共计[5]支 ");
}

void tst_TFramXELBO_PLUS_List::countCaption()
{
    QFETCH(int, poolSize);
    QFETCH(QString, prefix);
    QFETCH(bool, load);
    QFETCH(QString, caption);

    // More securities than the largest pool of 300, since the fake pool looks up each pool number
    // among them and must find it.
    Fixture f(400, 1, prefix);
    for (int i = 1; i <= poolSize; ++i)
        f.pool.Pool.append(i);
    if (load)
        f.load();
    QCOMPARE(Part<QLabel>(f.page, "GBoxgpc")->text(), caption);
}

void tst_TFramXELBO_PLUS_List::resizeKeepsHalves_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");

    // The halves do not shrink below those of a width of 1024: 490 + 43 + 491 = 1024, so at 900
    // the right part runs past the page's edge.
    QTest::newRow("900 keeps the halves of 1024") << 900 << 490 << 491;
    QTest::newRow("1023") << 1023 << 490 << 491;
    QTest::newRow("1024") << 1024 << 490 << 491;
    // 1200 less the 43 of the middle panel leaves 1157; half of it, cut to 578, goes to the left
    // and the remaining 579 to the right.
    QTest::newRow("1200 halves truncated") << 1200 << 578 << 579;
}

void tst_TFramXELBO_PLUS_List::resizeKeepsHalves()
{
    QFETCH(int, width);
    QFETCH(int, left);
    QFETCH(int, right);

    Fixture f;
    QCOMPARE(Part<QFrame>(f.page, "Panel5")->width(), 43);
    f.container->resize(width, 500);
    // Lets the layout that follows the resize happen before anything is measured.
    QCoreApplication::processEvents();
    QCOMPARE(f.page->width(), width);
    QCOMPARE(Part<QFrame>(f.page, "Panel3")->width(), left);
    QCOMPARE(Part<QFrame>(f.page, "Panel5")->x(), left);
    QCOMPARE(Part<QFrame>(f.page, "Panel4")->x(), left + 43);
    QCOMPARE(Part<QFrame>(f.page, "Panel4")->width(), right);
}

void tst_TFramXELBO_PLUS_List::tickingGestures_data()
{
    // Steps on the securities grid of 10 rows whose keys are their record numbers:
    // cN click row N, sN Shift-click, kN Ctrl-click, xN click row N's check box,
    // t click the "选择" title, a Ctrl+A, f60 filter on the prefix 60 (odd rows stay).
    QTest::addColumn<int>("grant");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("anchor");

    QTest::newRow("shift after load ticks one row") << 1 << "s5" << "5" << 5;
    // Without an anchor the first Shift-click acts as a plain one and sets it to 5; the second
    // ticks from there back to 2, and the keys still come in list order.
    QTest::newRow("shift back from the anchor") << 1 << "s5 s2" << range(2, 5) << 5;
    QTest::newRow("click then shift-click") << 1 << "c3 s7" << range(3, 7) << 3;
    // c1 k9 ticks 1 and 9, c3 leaves only 3, and s7 extends from the anchor 3 to 7; the anchor
    // does not follow the Shift-click.
    QTest::newRow("range drops earlier ticks") << 1 << "c1 k9 c3 s7" << range(3, 7) << 3;
    QTest::newRow("plain click after a range") << 1 << "c3 s7 c9" << "9" << 9;
    // Ticks 2, then 5, then 7, and the second k5 takes 5 away again. The anchor still goes to 5,
    // since a Ctrl-click sets it also when it unticks.
    QTest::newRow("ctrl adds and removes") << 1 << "c2 k5 k7 k5" << "2,7" << 5;
    QTest::newRow("ctrl then shift") << 1 << "k3 s6" << range(3, 6) << 3;
    // The range is 3, 4, 5; the check box takes out 4 alone and leaves the anchor at 3.
    QTest::newRow("check box unticks one row") << 1 << "c3 s5 x4" << "3,5" << 3;
    QTest::newRow("check box leaves the anchor") << 1 << "x4 x6 x4" << "6" << -1;
    QTest::newRow("click leaves only that row") << 1 << "x4 x6 c4" << "4" << 4;
    QTest::newRow("plain click on a ticked row keeps it") << 1 << "c4 c4" << "4" << 4;
    QTest::newRow("title ticks all") << 1 << "c2 t" << range(1, 10) << 2;
    QTest::newRow("title again unticks all") << 1 << "t t" << "" << -1;
    QTest::newRow("ctrl+a ticks all") << 1 << "a" << range(1, 10) << -1;
    QTest::newRow("ctrl+a again unticks all") << 1 << "a a" << "" << -1;
    // Row 2 is ticked, then hidden by the filter. The title replaces the ticks by the visible
    // rows, so 2 is lost; the filter alone, as two rows below, would have kept it.
    QTest::newRow("title drops hidden ticks") << 1 << "c2 f60 t" << "1,3,5,7,9" << 2;
    QTest::newRow("title unticks when all visible ticked") << 1 << "f60 t t" << "" << -1;
    QTest::newRow("hidden ticks stay") << 1 << "c2 k4 f60" << "2,4" << 4;
    // Without the right, clicks on rows and check boxes and Ctrl+A are refused, but the title is
    // not; transferWithoutRightsDoesNothing relies on that to have ticks.
    QTest::newRow("no rights: clicks change nothing") << 0 << "c3 s5 k7 x2 a" << "" << -1;
    QTest::newRow("no rights: the title still ticks") << 0 << "t" << range(1, 10) << -1;
}

void tst_TFramXELBO_PLUS_List::tickingGestures()
{
    QFETCH(int, grant);
    QFETCH(QString, steps);
    QFETCH(QString, keys);
    QFETCH(int, anchor);

    Fixture f(10, grant);
    f.load();
    QCOMPARE(f.page->Securities()->RecordCount(), 10);
    f.tick(steps);
    QCOMPARE(joined(f.page->GpxxKeys()), keys);
    QCOMPARE(f.page->GpxxAnchor(), anchor);
    // Each grid has its own ticks, so work on the left must leave the right alone.
    QVERIFY(f.page->XelbKeys().isEmpty());
}

void tst_TFramXELBO_PLUS_List::statusLines_data()
{
    // Steps as in tickingGestures on 10 securities; the pool holds an 11th.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("left");

    QTest::newRow("loaded") << "" << "显示 10 行，共 10 行；已勾选 0 行";
    QTest::newRow("a range") << "c2 s5" << "显示 10 行，共 10 行；已勾选 4 行";
    QTest::newRow("all") << "a" << "显示 10 行，共 10 行；已勾选 10 行";
    QTest::newRow("filtered, nothing hidden") << "f60 c1" << "显示 5 行，共 10 行；已勾选 1 行";
    // c1 s4 ticks 1 to 4; the prefix 60 keeps the odd rows, so 2 and 4 are hidden: 5 rows of 10
    // shown, 4 ticked, 2 of them out of sight.
    QTest::newRow("ticks the filter hides")
        << "c1 s4 f60" << "显示 5 行，共 10 行；已勾选 4 行，其中 2 行被代码过滤隐藏，也会一起移动";
    QTest::newRow("filter off again") << "c1 s4 f60 f" << "显示 10 行，共 10 行；已勾选 4 行";
}

void tst_TFramXELBO_PLUS_List::statusLines()
{
    QFETCH(QString, steps);
    Fixture f(11);
    f.pool.Pool = {11};  // 600011: shown with the prefix 60 as well
    f.load();
    f.tick(steps.endsWith(QLatin1String(" f")) ? steps.chopped(2) : steps);
    if (steps.endsWith(QLatin1String(" f")))
        f.page->ApplyCodeFilter(QString());
    QTEST(Part<QLabel>(f.page, "lblGpxxStatus")->text(), "left");
    // Security 11 has an odd number and thus a code with 60, so the right line stays the same
    // whatever the steps do.
    QCOMPARE(Part<QLabel>(f.page, "lblXelbStatus")->text(), QStringLiteral("显示 1 行，共 1 行；已勾选 0 行"));
}

void tst_TFramXELBO_PLUS_List::moveNeedsTheRight_data()
{
    QTest::addColumn<int>("grant");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("reason");

    QTest::newRow("with the right") << 1 << true << "";
    // 6 is not 0 and still refuses: the check for the right must look at more than whether some
    // right is there.
    QTest::newRow("other rights only") << 6 << true << "您没有调整账套“基金7”指数成份股的权限，不能勾选和移动证券";
    // The query text grants the right, but the page has not read it yet, so the reason names the
    // missing account set and not the right.
    QTest::newRow("before the first load") << 1 << false << "未选择账套，不能勾选和移动证券";
}

void tst_TFramXELBO_PLUS_List::moveNeedsTheRight()
{
    QFETCH(int, grant);
    QFETCH(bool, loaded);
    QFETCH(QString, reason);
    Fixture f(10, grant);
    if (loaded)
        f.load();
    for (const char *name : {"BitBtn1", "BitBtn2"}) {
        auto *button = Part<QPushButton>(f.page, name);
        QCOMPARE(button->isEnabled(), reason.isEmpty());
        QCOMPARE(button->toolTip(), reason);
    }
    QCOMPARE(f.left()->toolTip(), reason);
    QCOMPARE(f.right()->toolTip(), reason);
    if (loaded)  // over the rows as well
        QCOMPARE(f.left()->model()->index(0, 1).data(Qt::ToolTipRole).toString(), reason);
}

void tst_TFramXELBO_PLUS_List::rangeKeepsTheRowsInView()
{
    // The anchor lies above the rows in view; the range walk passes it and comes
    // back, and the row under the mouse must still be the one clicked.
    Fixture f(300);
    f.load();
    TDBGridEh *grid = f.left();
    GridGestures::Click(grid, 1, 5);
    grid->verticalScrollBar()->setValue(100);
    QCoreApplication::processEvents();
    const int top = grid->rowAt(0);
    QCOMPARE(top, 100);
    // rowAt counts from 0 and records from 1: row 100 at the top is record 101, and 10 further
    // down is 111.
    const int clicked = top + 1 + 10;  // record number, 11th row in view
    GridGestures::Click(grid, 1, clicked, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    QCOMPARE(joined(f.page->GpxxKeys()), range(5, clicked));
    QCOMPARE(f.page->Securities()->RecNo(), clicked);
    QCOMPARE(grid->rowAt(0), top);
    // A further Shift-click at the same place picks the same row.
    GridGestures::Click(grid, 1, clicked + 3, Qt::ShiftModifier);
    QCOMPARE(joined(f.page->GpxxKeys()), range(5, clicked + 3));
    QCOMPARE(grid->rowAt(0), top);
}

void tst_TFramXELBO_PLUS_List::tickBoxesShowTheKeys()
{
    Fixture f(5);
    f.load();
    GridGestures::Click(f.left(), 1, 2);
    GridGestures::Click(f.left(), 1, 4, Qt::ControlModifier);
    TColumnEh *box = f.left()->Columns()->Items(0);
    QList<Qt::CheckState> states;
    for (int position = 0; position < 5; ++position) {
        // Puts the cursor on the record whose box is asked for. Records count from 1 and positions
        // from 0, so position 3 is record 4, which is ticked.
        f.page->Securities()->SetRecNo(position + 1);
        TColCellParamsEh params;
        box->GetColCellParams(position, false, params);
        states.append(params.CheckboxState);
    }
    QCOMPARE(states, (QList<Qt::CheckState>{Qt::Unchecked, Qt::Checked, Qt::Unchecked, Qt::Checked, Qt::Unchecked}));
    // The "xz" values themselves are never touched.
    const int xz = f.page->Securities()->FieldByName(QStringLiteral("xz"))->Index();
    for (int position = 0; position < 5; ++position)
        QCOMPARE(f.page->Securities()->valueAt(position, xz).toInt(), 0);
}

void tst_TFramXELBO_PLUS_List::transferInBatches()
{
    Fixture f(2000);
    f.load();
    QTest::keyClick(f.left(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(f.page->GpxxKeys().size(), 2000);
    f.pool.Calls.clear();
    QTest::mouseClick(Part<QPushButton>(f.page, "BitBtn1"), Qt::LeftButton);

    const QList<FakeStockPool::Request> inserts = f.pool.CallsOf(QStringLiteral("qvXELBO_PLUS_StockPool_InsertStockPool"));
    // One call takes 899 keys at most: 2000 = 899 + 899 + 202. The third batch thus begins with
    // key 2 * 899 + 1 = 1799.
    QCOMPARE(inserts.size(), 3);
    QList<int> sizes;
    QList<int> sent;
    for (const FakeStockPool::Request &call : inserts) {
        const QList<int> keys = FakeStockPool::keys(call.params);
        sizes.append(int(keys.size()));
        sent += keys;
    }
    QCOMPARE(sizes, (QList<int>{899, 899, 202}));
    QList<int> all;
    for (int i = 1; i <= 2000; ++i)
        all.append(i);
    // The batches joined together must give each key once and in order, so nothing is lost or sent
    // twice where one batch ends.
    QCOMPARE(sent, all);
    QVERIFY(inserts[2].params.startsWith(QStringLiteral("<Param FundID=\"7\" zqnm=\"(1799,1800,")));
    QVERIFY(inserts[2].params.endsWith(QStringLiteral(",2000)\" ywrq=\"2024-03-01\"/>")));

    // Then one reload, after the last batch.
    QCOMPARE(f.pool.Calls.size(), 5);
    QCOMPARE(f.pool.Calls[3].method, QStringLiteral("qvXELBO_PLUS_StockPool_GetStockinfo"));
    QVERIFY(f.page->GpxxKeys().isEmpty());
    QVERIFY(f.page->Securities()->IsEmpty());
    QCOMPARE(f.page->Constituents()->RecordCount(), 2000);
    QVERIFY(f.prompter.Messages.isEmpty());

    // And back out of the pool.
    GridGestures::Click(f.right(), 1, 3);
    f.pool.Calls.clear();
    QTest::mouseClick(Part<QPushButton>(f.page, "BitBtn2"), Qt::LeftButton);
    // Looks at the first call only, as the reload's two requests follow it.
    QCOMPARE(f.pool.Calls.first().method, QStringLiteral("qvXELBO_PLUS_StockPool_DeleteStockPool"));
    QCOMPARE(f.pool.Calls.first().params, QStringLiteral("<Param FundID=\"7\" zqnm=\"(3)\" ywrq=\"2024-03-01\"/>"));
    QCOMPARE(f.page->Securities()->RecordCount(), 1);
    QCOMPARE(f.page->Constituents()->RecordCount(), 1999);
}

void tst_TFramXELBO_PLUS_List::failedBatchIsReportedAndReloads()
{
    // 1000 keys make two batches, 899 and 101.
    Fixture f(1000);
    f.load();
    QTest::keyClick(f.left(), Qt::Key_A, Qt::ControlModifier);
    // The fake pool records a call before it refuses it, so the tries can be counted below.
    f.pool.Failures.insert(QStringLiteral("qvXELBO_PLUS_StockPool_InsertStockPool"), QString());
    f.pool.Calls.clear();
    f.page->BitBtn1Click();

    // Both batches are tried and both failures shown, an empty text included.
    QCOMPARE(f.pool.CallsOf(QStringLiteral("qvXELBO_PLUS_StockPool_InsertStockPool")).size(), 2);
    QCOMPARE(f.prompter.Messages.size(), 2);
    for (const ScriptedPrompter::Message &m : f.prompter.Messages) {
        QCOMPARE(m.caption, QStringLiteral("插入股票池"));
        QCOMPARE(m.text, QString());
        QCOMPARE(m.flags, 16);
    }
    // One reload in spite of two failures. It succeeds, and a fresh list drops its ticks, so the
    // keys of the failed batches are not kept.
    QCOMPARE(f.pool.CallsOf(QStringLiteral("qvXELBO_PLUS_StockPool_GetStockPool")).size(), 1);
    QVERIFY(f.page->GpxxKeys().isEmpty());
}

// Under a plain QApplication nothing would catch an error that passed the button's
// signal into Qt.
void tst_TFramXELBO_PLUS_List::errorOfAMoveIsReportedNotThrown()
{
    Fixture f;
    f.load();
    QStringList reports;
    ErrorBoundary::SetReporter([&reports](const QString &message) { reports.append(message); });
    // Declared after reports, so it runs first at the end: the reporter holds a reference to
    // reports and must be gone before the list is. It also runs when a failed check returns early.
    const auto restore = qScopeGuard([] { ErrorBoundary::SetReporter({}); });
    QTest::keyClick(f.left(), Qt::Key_A, Qt::ControlModifier);
    // The request itself succeeds, but its XML breaks off in the middle, so the error arises while
    // the page reads the answer.
    f.pool.Answers.insert(HostMethod::GetStockinfo, QStringLiteral("<xml><s:Schema"));
    QTest::mouseClick(Part<QPushButton>(f.page, "BitBtn1"), Qt::LeftButton);
    QCOMPARE(reports.size(), 1);
    QVERIFY(!reports.first().isEmpty());
    QCOMPARE(f.pool.Pool.size(), 10);  // the move itself was made; its reload failed

    f.pool.Answers.clear();
    // The page must still be usable after the error: a good answer fills both lists from the pool
    // as it now is.
    f.load();
    QCOMPARE(f.page->Constituents()->RecordCount(), 10);
    QCOMPARE(f.page->Securities()->RecordCount(), 0);
}

void tst_TFramXELBO_PLUS_List::transferWithoutRightsDoesNothing()
{
    Fixture f(10, 0);
    f.load();
    GridGestures::Click(f.left(), 0, 0);  // the title ticks without rights
    QCOMPARE(f.page->GpxxKeys().size(), 10);
    f.pool.Calls.clear();
    QTest::mouseClick(Part<QPushButton>(f.page, "BitBtn1"), Qt::LeftButton);
    // Ticks are there, so only the missing right can be what stops the move.
    QVERIFY(f.pool.Calls.isEmpty());
    QCOMPARE(f.page->GpxxKeys().size(), 10);

    // With rights but nothing ticked: no call and no reload either.
    Fixture g(10, 1);
    g.load();
    g.pool.Calls.clear();
    g.page->BitBtn1Click();
    g.page->BitBtn2Click();
    QVERIFY(g.pool.Calls.isEmpty());
}

void tst_TFramXELBO_PLUS_List::doubleClickMovesOneRow_data()
{
    QTest::addColumn<int>("grant");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("moved");  // 0: nothing moves
    QTest::addColumn<int>("recNo");  // the cursor afterwards

    // Record 10 is gone from a list that now has 9, so the cursor falls back to the new last
    // record.
    QTest::newRow("last of 10 rows") << 1 << 1 << 10 << 10 << 9;
    // The cursor stays at record 4, which is now security 5.
    QTest::newRow("a middle row keeps its place") << 1 << 2 << 4 << 4 << 4;
    QTest::newRow("the check-box column") << 1 << 0 << 4 << 0 << 4;
    // The title has no record, so the cursor stays where the first click put it, on record 2.
    QTest::newRow("the title row") << 1 << 1 << 0 << 0 << 2;
    QTest::newRow("without rights") << 0 << 1 << 4 << 0 << 4;
}

void tst_TFramXELBO_PLUS_List::doubleClickMovesOneRow()
{
    QFETCH(int, grant);
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(int, moved);
    QFETCH(int, recNo);

    Fixture f(10, grant);
    f.load();
    GridGestures::Click(f.left(), 1, 2, Qt::NoModifier);  // an earlier tick is dropped by the move
    // A double click begins with a plain click on the same place. Row 0 is left out, since a click
    // on the title would tick all rows.
    if (row > 0)
        GridGestures::Click(f.left(), 1, row);
    GridGestures::DoubleClick(f.left(), col, row);

    const QList<FakeStockPool::Request> inserts = f.pool.CallsOf(QStringLiteral("qvXELBO_PLUS_StockPool_InsertStockPool"));
    if (moved == 0) {
        QVERIFY(inserts.isEmpty());
        QVERIFY(f.pool.Pool.isEmpty());
        QCOMPARE(f.page->Securities()->RecordCount(), 10);
    } else {
        QCOMPARE(inserts.size(), 1);
        QCOMPARE(FakeStockPool::keys(inserts[0].params), QList<int>{moved});
        QCOMPARE(f.pool.Pool, QList<int>{moved});
        QCOMPARE(f.page->Securities()->RecordCount(), 9);
        QCOMPARE(f.page->Constituents()->RecordCount(), 1);
    }
    QCOMPARE(f.page->Securities()->RecNo(), recNo);
}

void tst_TFramXELBO_PLUS_List::doubleClicksAtOnePlaceMoveTheRowsInTurn()
{
    // Moving securities one by one: each double click at the same place on the
    // screen takes the row shown there, the one after the last moved.
    Fixture f(300);
    f.load();
    TDBGridEh *grid = f.left();
    grid->verticalScrollBar()->setValue(100);
    QCoreApplication::processEvents();
    const int top = grid->rowAt(0);
    QCOMPARE(top, 100);
    // Taken once as a point on the screen, 11 rows down, at record 111. It is not worked out again
    // after a move, because the test is about the same place, not the same security.
    const QPoint place = GridGestures::CellCentre(grid, 1, top + 1 + 10);
    // Puts the cursor on a row in view, so that going to it need not scroll.
    GridGestures::Click(grid, 1, top + 1);
    for (int i = 0; i < 3; ++i) {
        // One pixel away and back, so that the grid gets a mouse move at the place before each
        // press, also when the pointer already rests there.
        QTest::mouseMove(grid->viewport(), place + QPoint(0, 1));
        QTest::mouseMove(grid->viewport(), place);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, place);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, place);
        QCoreApplication::processEvents();
        QCOMPARE(grid->rowAt(0), top);
        // The record number stays 111 while the security there changes: with 111 moved, 112 takes
        // its place, then 113.
        QCOMPARE(f.page->Securities()->RecNo(), top + 1 + 10);
    }
    QCOMPARE(f.pool.Pool, (QList<int>{111, 112, 113}));
}

void tst_TFramXELBO_PLUS_List::doubleClickReleaseTicksNothing_data()
{
    QTest::addColumn<int>("secondRow");  // the row of the double click's second press
    QTest::newRow("both clicks on row 3") << 3;
    // Near the rows' border the second click lands on the next row, still a double
    // click: the row under it moves, not the one the first click ticked.
    QTest::newRow("the second click on row 4") << 4;
}

void tst_TFramXELBO_PLUS_List::doubleClickReleaseTicksNothing()
{
    QFETCH(int, secondRow);
    // What a real display delivers for a double click: press, release, the double
    // click (in place of the second press), release. The move reloads the list
    // before the last release, which then lies over the row that took the moved
    // one's place.
    Fixture f(10);
    f.load();
    TDBGridEh *grid = f.left();
    const QPoint first = GridGestures::CellCentre(grid, 1, 3);
    const QPoint second = GridGestures::CellCentre(grid, 1, secondRow);
    // Sent straight, so that no earlier test's pointer position can swallow them.
    const auto moveTo = [grid](const QPoint &place) {
        QMouseEvent move(QEvent::MouseMove, place, grid->viewport()->mapToGlobal(place), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(grid->viewport(), &move);
    };
    moveTo(first);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, first);
    // In the second data row this crosses to row 4 between the two presses; in the first it stays
    // at the same point.
    moveTo(second);
    // QTest sends a double click as that event alone, as Qt's widgets get it.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, second);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, second);
    QCOMPARE(f.pool.Pool, QList<int>{secondRow});
    QCOMPARE(f.page->Securities()->RecNo(), secondRow);  // on the row now there
    QVERIFY(f.page->GpxxKeys().isEmpty());
    // Nothing stray for the move button to carry along.
    f.page->BitBtn1Click();
    // Still the one insert of the double click: with no ticks BitBtn1Click sends nothing.
    QCOMPARE(f.pool.CallsOf(QStringLiteral("qvXELBO_PLUS_StockPool_InsertStockPool")).size(), 1);
    QCOMPARE(f.pool.Pool, QList<int>{secondRow});
    // The next click ticks as ever.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, second);
    // With security 3 moved, record 3 is security 4, hence the key one above the row; for row 4 it
    // is 5.
    QCOMPARE(f.page->GpxxKeys(), QStringList{QString::number(secondRow + 1)});
}

void tst_TFramXELBO_PLUS_List::publishedActions()
{
    Fixture f;
    const struct {
        const char *property;
        TAction *action;
        const char *caption;
    } published[] = {{"acExcel", Part<TAction>(f.page, "actExcel"), "导出"},
                     {"acImport", Part<TAction>(f.page, "actImport"), "导入"},
                     {"acImportInstructe", Part<TAction>(f.page, "actImportInstruction"), "导入说明"}};
    for (const auto &p : published) {
        // The name of the property differs from the component's, acExcel against actExcel, but
        // both must lead to the same object. A property that does not exist would give null here,
        // and Part never returns null.
        QCOMPARE(f.page->property(p.property).value<TAction *>(), p.action);
        QCOMPARE(p.action->Caption(), QString::fromUtf8(p.caption));
    }
}

void tst_TFramXELBO_PLUS_List::focusEntersTheSecuritiesGrid()
{
    // The page's own grid is hidden; the focus (Tab into the page) must land on one that shows.
    Fixture f;
    f.container->activateWindow();
    // QApplication knows a focus widget only while one of its windows is active, so the check
    // below needs this wait.
    QVERIFY(QTest::qWaitForWindowActive(f.container.get()));
    f.page->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), f.left());
}

QTEST_MAIN(tst_TFramXELBO_PLUS_List)
#include "tst_tframxelbo_plus_list.moc"
