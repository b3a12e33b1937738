/*
 * Exercises the list frame from outside: the tests set its properties, run its actions or send it
 * clicks and keys, then check the current record, the node ids handed to handlers, the state of
 * actions and the columns. Most of them use a Fixture, whose OnRefresh builds a new recordset from
 * `rows`. A test therefore changes `rows` first and causes a reload afterwards, and until then the
 * dataset keeps the old records. Table-driven tests take their cases from the matching _data slot,
 * one run for each row. Every test builds its own frame, so none depends on what another left
 * behind.
 */
#include "base_list_frame/TBaseListFrame.h"
#include "tests/base_list_frame/FrameTestSupport.h"
#include "host/TVariantList.h"
#include "platform/data/DataSet.h"
#include "platform/data/EDatabaseError.h"
#include "platform/data/Field.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTestEventLoop>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>


// Qt Test finds the tests through the meta-object: a private slot is a test, and a slot of the
// same name ending in _data fills its table and is not run as a test. A new test therefore has to
// be declared here under "private slots". Since Q_OBJECT stands in a .cpp file, the .moc include
// at the end is needed as well.
class tst_TBaseListFrame : public QObject {
    Q_OBJECT

private slots:
    void construction();
    void lookField_data();
    void lookField();
    void blankLookFieldIsFilledByNextLoad();
    void columnSpec_data();
    void columnSpec();
    void columnByFieldName();
    void refreshData_data();
    void refreshData();
    void refreshWithoutHandlerChangesNothing();
    void refreshGuardsControlsAndCursor();
    void sortTextSurvivesReload_data();
    void sortTextSurvivesReload();
    void keyNeedsRecordset_data();
    void keyNeedsRecordset();
    void nodeIdThroughRecordsetCopy();
    void nodeRules_data();
    void nodeRules();
    void addNode_data();
    void addNode();
    void updateHandlers_data();
    void updateHandlers();
    void toolbarButtonFollowsActionWhenIdle();
    void openNodeShowsViewAction();
    void doubleClick_data();
    void doubleClick();
    void shortcutsWhenFocused();
    void twoFramesOnOneForm();
    void closeAction();
    void multiSelectSelectionLifecycle();
};

// Pins what a frame is before it has a dataset or handlers: images, actions, menu, grid options
// and property defaults.
void tst_TBaseListFrame::construction()
{
    Frame frame;
    QCOMPARE(frame.ImageList->Count(), 31);
    QCOMPARE(frame.ImageList->ImageSize(), QSize(36, 34));
    for (int i = 0; i < frame.ImageList->Count(); ++i) {
        const QImage img = frame.ImageList->icon(i).pixmap(36, 34).toImage();
        QVERIFY2(!img.isNull(), qPrintable(QString::number(i)));
        // A fully transparent image is not null, so the check above would let it pass. The scan
        // looks for one pixel with some opacity, and both loops stop as soon as it is found.
        bool painted = false;
        for (int y = 0; y < img.height() && !painted; ++y)
            for (int x = 0; x < img.width() && !painted; ++x)
                painted = qAlpha(img.pixel(x, y)) > 0;
        QVERIFY2(painted, qPrintable(QStringLiteral("image %1 is blank").arg(i)));
    }
    struct Expect {
        TAction *action;
        const char *caption;
        int image;
        QKeySequence keys;
        bool visible;
        bool enabled;
    };
    // Image numbers do not identify an action: acDel and acUndo share image 0, acOpen and acFind
    // share 17. The enabled column follows the visible one, so the four hidden actions expect
    // false twice.
    const Expect expected[] = {
        {frame.acAdd, "新建", 15, QKeySequence(Qt::Key_Insert), true, true},
        // A hidden QAction is also disabled: it cannot be triggered.
        {frame.acOpen, "查看", 17, QKeySequence(Qt::Key_Return), false, false},
        {frame.acEdit, "编辑", 8, QKeySequence(), true, true},
        {frame.acDel, "删除", 0, QKeySequence(Qt::Key_Delete), true, true},
        {frame.acUndo, "撤销", 0, QKeySequence(), false, false},
        {frame.acVerify, "复核", 1, QKeySequence(), false, false},
        {frame.acUnVerify, "取消复核", 2, QKeySequence(), false, false},
        {frame.acRefresh, "刷新", 20, QKeySequence(Qt::Key_F5), true, true},
        {frame.acFind, "查找", 17, QKeySequence(Qt::CTRL | Qt::Key_F), true, true},
        {frame.acClose, "关闭", 3, QKeySequence(), true, true},
    };
    // Ties the table to the list: an eleventh action fails here until this number is changed and a
    // row is added for it.
    QCOMPARE(frame.ActionList1->actions().size(), 10);
    for (const Expect &e : expected) {
        const QString name = e.action->objectName();
        QCOMPARE(e.action->Caption(), QString::fromUtf8(e.caption));
        QCOMPARE(e.action->Hint(), e.action->Caption());
        QCOMPARE(e.action->ImageIndex(), e.image);
        QVERIFY2(!e.action->icon().isNull(), qPrintable(name));
        QCOMPARE(e.action->shortcut(), e.keys);
        QCOMPARE(e.action->isVisible(), e.visible);
        QCOMPARE(e.action->isEnabled(), e.enabled);
        // The action must also be reachable as a property under its own object name, and it must
        // be the same object, not merely one that looks alike.
        QCOMPARE(frame.property(qPrintable(name)).value<TAction *>(), e.action);
    }
    QStringList items;
    for (TMenuItem *item : frame.PopupMenu1->Items())
        items << item->objectName();
    // The order counts, separators included. acClose has no item in this menu.
    QCOMPARE(items, QStringList({"NacOpen", "NacVerify", "Nac_Sep1", "NacAdd", "NacEdit", "NacDel", "NacUndo",
                                 "Nac_SepCheck", "NacUnVerify", "Nac_Sep2", "NacRefresh", "NacFind"}));
    QCOMPARE(frame.PopupMenu1->DefaultItem(), frame.NacOpen);
    QVERIFY(!frame.Nac_Sep1->isVisible());
    // A menu item can differ from its action. NacUndo has its own caption, while acUndo's is "撤销";
    // NacEdit has F2, while acEdit has no shortcut. NacAdd shows the plain case, with the action's
    // caption taken over.
    QCOMPARE(frame.NacUndo->text(), QString::fromUtf8("撤回"));
    QCOMPARE(frame.NacEdit->EffectiveShortCut(), QKeySequence(Qt::Key_F2));
    QCOMPARE(frame.NacAdd->text(), QString::fromUtf8("新建"));
    QCOMPARE(frame.DBGridEh1->PopupMenu(), frame.PopupMenu1);
    QCOMPARE(frame.DBGridEh1->DataSource(), frame.dsData);
    QVERIFY(frame.DBGridEh1->ReadOnly());
    QVERIFY(frame.DBGridEh1->Flat());
    QVERIFY(frame.DBGridEh1->Options().testFlags(TDBGridEhOption::dgTitles | TDBGridEhOption::dgIndicator
                                                 | TDBGridEhOption::dgColumnResize | TDBGridEhOption::dgColLines
                                                 | TDBGridEhOption::dgRowLines));
    QVERIFY(frame.DBGridEh1->OptionsEh().testFlag(TDBGridEhOptionEh::dghRowHighlight));
    QCOMPARE(frame.font().pixelSize(), 13);
    QVERIFY(!frame.MultiSelect());
    QVERIFY(frame.FindEnabled());
    // The unverify mode is set by default, yet acUnVerify is hidden in the table above: while
    // VerifyEnabled is off the mode alone does not show it.
    QVERIFY(!frame.VerifyEnabled());
    QCOMPARE(frame.VerifyModes(), TVerifyModes(TVerifyMode::vmUnVerify));
    QCOMPARE(frame.LookField(), QString());
    QVERIFY(frame.findChild<TDBGridEh *>(QStringLiteral("DBGridEh1")));
    // Published properties reach the writers.
    frame.setProperty("LookField", QStringLiteral(" a|b "));
    // The changed text proves that the setter ran: the outer blanks are gone and "|" has become
    // ";". A plain store would have kept " a|b ".
    QCOMPARE(frame.LookField(), QStringLiteral("a;b"));
    frame.setProperty("FindEnabled", false);
    // Switching find off takes the handler away from acFind, and switching it on puts it back, so
    // the handler's presence tells the state without running an update pass.
    QVERIFY(!frame.acFind->OnExecute);
    frame.setProperty("FindEnabled", true);
    QVERIFY(frame.acFind->OnExecute);
}

// The stored text and the key list are two separate results of one value. For ",ID|CODE," the
// separators become ";ID;CODE;", one separator is dropped at each end to store "ID;CODE", and the
// list is ID and CODE.
void tst_TBaseListFrame::lookField_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("one") << "ID" << "ID" << QStringList{"ID"};
    QTest::newRow("trimmed") << "  ID\t" << "ID" << QStringList{"ID"};
    QTest::newRow("separators mixed") << ",ID|CODE," << "ID;CODE" << QStringList{"ID", "CODE"};
    // Dropping just one separator at each end turns ";;ID;;" into ";ID;", which splits into three
    // names, the first and last of them empty.
    QTest::newRow("one separator removed at each end") << ";;ID;;" << ";ID;" << QStringList{"", "ID", ""};
    // The blank stays in the stored text but splits the key list. A name that contains blanks
    // needs quotes, as in the next row, and the quotes are kept in the stored text but not in the
    // list.
    QTest::newRow("blank ends a name") << "ID CODE" << "ID CODE" << QStringList{"ID", "CODE"};
    QTest::newRow("quoted name keeps blanks") << "\"my id\";CODE" << "\"my id\";CODE" << QStringList{"my id", "CODE"};
    // A value that reduces to nothing clears LookField but leaves the key list as it was. An empty
    // LookField therefore does not mean that there are no key fields.
    QTest::newRow("blanks only") << "   " << "" << QStringList{"OLD"};
    QTest::newRow("separator only") << ";" << "" << QStringList{"OLD"};
    QTest::newRow("separators only") << "|," << "" << QStringList{"OLD"};
}

void tst_TBaseListFrame::lookField()
{
    QFETCH(QString, value);
    QFETCH(QString, stored);
    QFETCH(QStringList, keys);
    Frame frame;
    // Gives the key list a known earlier content, so that the rows which reduce to nothing can
    // tell "left alone" from "emptied".
    frame.SetLookField(QStringLiteral("OLD"));
    frame.SetLookField(value);
    QCOMPARE(frame.LookField(), stored);
    QCOMPARE(frame.FKeyFields, keys);
}

void tst_TBaseListFrame::blankLookFieldIsFilledByNextLoad()
{
    Fixture f;
    // The blanks are stored as an empty LookField, and the load fills it with the dataset's first
    // field, ID. The cursor is on the first record after this load, hence node id 4.
    f.load(rowsOf({4, 5, 6}), QStringLiteral("  "));
    QCOMPARE(f.frame.LookField(), QStringLiteral("ID"));
    QCOMPARE(f.frame.GetCurrentNodeID(), QVariant(4));
    // Two key fields give a two-element node id in LookField order.
    f.frame.SetLookField(QStringLiteral(",CODE|ID,"));
    // Record 2 holds ID 5 and CODE "c5". The fields were named as CODE, then ID, so the id is
    // [c5,5] and not [5,c5], although ID comes first in the dataset.
    f.data.SetRecNo(2);
    QCOMPARE(nodeText(f.frame.GetCurrentNodeID()), QStringLiteral("[c5,5]"));
}

// Where a row expects a starting value, the item had no effect. Titles come out in upper case, so
// "old" in lower case means that the title was not touched.
void tst_TBaseListFrame::columnSpec_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("wordWrap");
    QTest::addColumn<bool>("checkboxes");
    QTest::addColumn<bool>("autoWidth");
    QTest::addColumn<int>("index");
    const int L = int(Qt::AlignLeft), C = int(Qt::AlignHCenter), R = int(Qt::AlignRight);
    // The column starts as: width 64, title "old", left, all flags off, index 2 of 5.
    QTest::newRow("serial no") << QString::fromUtf8("Width=30;Title=序号;Index=0") << 30 << QString::fromUtf8("序号") << L
                               << false << false << false << 0;
    QTest::newRow("comma separator, upper case") << "width=80,title=Name" << 80 << "NAME" << L << false << false << false << 2;
    // Once the text contains a semicolon, a comma is an ordinary character: the title is "A,B" and
    // not "A" followed by a stray item.
    QTest::newRow("semicolon wins over comma") << "Title=a,b;Width=5" << 5 << "A,B" << L << false << false << false << 2;
    // With five columns the valid positions are 0 to 4. Both 99 and -1 leave the column at 2
    // instead of being moved to the nearest end; 4 is the last position that is accepted.
    QTest::newRow("index out of range") << "Index=99" << 64 << "old" << L << false << false << false << 2;
    QTest::newRow("index negative") << "Index=-1" << 64 << "old" << L << false << false << false << 2;
    QTest::newRow("index last") << "Index=4" << 64 << "old" << L << false << false << false << 4;
    QTest::newRow("align centered") << "Align=Centered" << 64 << "old" << C << false << false << false << 2;
    QTest::newRow("alignment right") << "ALIGNMENT=taRightJustify" << 64 << "old" << R << false << false << false << 2;
    // The value is searched for the words and "left" is tried before "right", so a value that
    // contains both aligns left.
    QTest::newRow("left before right") << "align=leftright" << 64 << "old" << L << false << false << false << 2;
    QTest::newRow("align unknown") << "align=middle" << 64 << "old" << L << false << false << false << 2;
    QTest::newRow("empty title skipped") << "Title=;Width=40" << 40 << "old" << L << false << false << false << 2;
    // The quotes keep the blanks inside the items. The value " x " is trimmed and becomes "X", but
    // the key "Width " keeps its blank, matches no known key and leaves the width at 64.
    QTest::newRow("value trimmed, key not") << "\"Title= x \";\"Width =9\"" << 64 << "X" << L << false << false << false << 2;
    QTest::newRow("width unparsable") << "Width=abc" << 64 << "old" << L << false << false << false << 2;
    // Any number other than 0 counts as true, as the 2 shows. A word other than true, such as
    // "yes" below, leaves the flag unchanged.
    QTest::newRow("booleans as numbers") << "WordWrap=1;Checkbox=2;AutoWidth=0" << 64 << "old" << L << true << true << false << 2;
    QTest::newRow("booleans as words") << "wordwrap=True;checkboxs=TRUE;autowidth=true" << 64 << "old" << L << true << true
                                       << true << 2;
    QTest::newRow("boolean unknown keeps") << "Checkbox=yes" << 64 << "old" << L << false << false << false << 2;
    // Unquoted, the text splits into "Title=Fund", "Name" and "Width=50". The middle item has no
    // "=" and is ignored, so the title is "FUND" while the width still applies.
    QTest::newRow("blank ends an item") << "Title=Fund Name;Width=50" << 50 << "FUND" << L << false << false << false << 2;
    QTest::newRow("quoted item keeps blanks") << "\"Title=Fund Name\";Width=50" << 50 << "FUND NAME" << L << false << false
                                              << false << 2;
    QTest::newRow("doubled quote") << "\"Title=a\"\"b\"" << 64 << "A\"B" << L << false << false << false << 2;
    QTest::newRow("item without = ignored") << "Width=30;Index;Title" << 30 << "old" << L << false << false << false << 2;
    QTest::newRow("empty items") << ";;Width=31;;" << 31 << "old" << L << false << false << false << 2;
    QTest::newRow("unknown key") << "Color=red;Width=7" << 7 << "old" << L << false << false << false << 2;
    // Items are applied from left to right, so a repeated key ends with its last value, here 20.
    QTest::newRow("later item wins") << "Width=10;Width=20" << 20 << "old" << L << false << false << false << 2;
    QTest::newRow("status column") << QString::fromUtf8("Width=30;Title=状态;align=center;Index=1") << 30
                                   << QString::fromUtf8("状态") << C << false << false << false << 1;
}

void tst_TBaseListFrame::columnSpec()
{
    QFETCH(QString, spec);
    Frame frame;
    // X goes in as the third of five columns, so its index is 2 and an Index item can move it
    // either way.
    for (const char *name : {"A", "B", "X", "D", "E"})
        frame.ColumnByFieldName(QLatin1String(name), true);
    TColumnEh *column = frame.ColumnByFieldName(QStringLiteral("X"), false);
    // The caption is set directly and stays in lower case, which shows that the upper case comes
    // from ApplyColumnSpec. Width, flags and index are left as the new column has them.
    column->Title.SetCaption(QStringLiteral("old"));
    column->SetAlignment(Qt::AlignLeft);
    frame.ApplyColumnSpec(column, spec);
    QTEST(column->Width(), "width");
    QTEST(column->Title.Caption(), "title");
    QTEST(int(column->Alignment()), "alignment");
    QTEST(column->WordWrap(), "wordWrap");
    QTEST(column->Checkboxes(), "checkboxes");
    QTEST(column->AutoFitColWidth(), "autoWidth");
    QTEST(column->Index(), "index");
}

void tst_TBaseListFrame::columnByFieldName()
{
    Frame frame;
    // With false the call is a pure lookup and gives null for a missing column. With true it
    // creates the column, centres its title and returns it.
    QCOMPARE(frame.ColumnByFieldName(QStringLiteral("l_sclb"), false), nullptr);
    TColumnEh *added = frame.ColumnByFieldName(QStringLiteral("l_sclb"), true);
    QVERIFY(added);
    QCOMPARE(added->FieldName(), QStringLiteral("l_sclb"));
    QCOMPARE(added->Title.Alignment(), Qt::Alignment(Qt::AlignHCenter));
    // The name is matched without regard to case, so asking for L_SCLB gives the existing column
    // back even though creation is allowed. The count of 1 confirms that no second column was
    // added.
    QCOMPARE(frame.ColumnByFieldName(QStringLiteral("L_SCLB"), true), added);
    QCOMPARE(frame.DBGridEh1->Columns()->Count(), 1);
    frame.ApplyColumnSpec(nullptr, QStringLiteral("Width=1"));  // nothing to apply to
    frame.ApplyColumnSpec(added, QString());
    QCOMPARE(added->Width(), 64);
}

// Where the cursor lands depends on the id. A given id is looked up, and if it is missing the old
// record number is kept, limited to the new count. A null id stands for the record that was
// current; if that one is gone, the cursor stays where the reload put it, on the first record.
void tst_TBaseListFrame::refreshData_data()
{
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<int>("currentRecNo");
    QTest::addColumn<QList<int>>("after");
    QTest::addColumn<QVariant>("nodeId");
    QTest::addColumn<int>("expectedId");
    const QVariant null;
    QTest::newRow("explicit id found") << QList<int>{1, 2, 3, 4, 5} << 2 << QList<int>{1, 2, 3, 4, 5} << QVariant(4) << 4;
    QTest::newRow("list keeps record that moved") << QList<int>{1, 2, 3, 4, 5} << 2 << QList<int>{5, 4, 3, 2, 1} << null << 2;
    QTest::newRow("list: current gone, reload's cursor")
        << QList<int>{1, 2, 3, 4, 5} << 4 << QList<int>{1, 2, 3, 5} << null << 1;
    QTest::newRow("deleted last of seven") << QList<int>{1, 2, 3, 4, 5, 6, 7} << 7 << QList<int>{1, 2, 3, 4, 5, 6}
                                           << QVariant(7) << 6;
    // Record 3 was deleted, so id 3 is not found. The cursor stays at record number 3, which now
    // holds id 4, the neighbour that moved up.
    QTest::newRow("deleted in the middle") << QList<int>{1, 2, 3, 4, 5, 6, 7} << 3 << QList<int>{1, 2, 4, 5, 6, 7}
                                           << QVariant(3) << 4;
    // Id 99 does not exist and the old record number was 6. With three rows left, 6 is limited to
    // 3.
    QTest::newRow("clamped to new last") << QList<int>{1, 2, 3, 4, 5, 6, 7} << 6 << QList<int>{1, 2, 3}
                                         << QVariant(99) << 3;
    QTest::newRow("id found elsewhere") << QList<int>{1, 2, 3} << 1 << QList<int>{9, 8, 3} << QVariant(9) << 9;
    QTest::newRow("emptied") << QList<int>{1, 2, 3} << 2 << QList<int>{} << QVariant(2) << 0;
}

void tst_TBaseListFrame::refreshData()
{
    QFETCH(QList<int>, before);
    QFETCH(int, currentRecNo);
    QFETCH(QList<int>, after);
    QFETCH(QVariant, nodeId);
    QFETCH(int, expectedId);
    Fixture f;
    Rows rows;
    for (int id : before)
        rows.append({id, QString::number(id)});
    f.load(rows);
    f.data.SetRecNo(currentRecNo);
    // Changes what the next reload will deliver. The dataset still holds the old records, with
    // currentRecNo current, when RefreshData begins.
    f.rows.clear();
    for (int id : after)
        f.rows.append({id, QString::number(id)});
    f.frame.RefreshData(nodeId);
    // One load comes from the fixture and one from RefreshData, so the handler must not be called
    // twice for a single refresh.
    QCOMPARE(f.loads, 2);
    // An empty dataset has no current id to read, so 0 stands for "no record" here and in the
    // "emptied" row.
    QCOMPARE(f.data.IsEmpty() ? 0 : f.currentId(), expectedId);
    // The grid shows the reloaded rows with the current record marked.
    QCOMPARE(f.frame.DBGridEh1->model()->rowCount(), after.size());
    // Grid rows count from 0 and record numbers from 1.
    if (!after.isEmpty())
        QCOMPARE(f.frame.DBGridEh1->currentIndex().row(), f.data.RecNo() - 1);
}

void tst_TBaseListFrame::refreshWithoutHandlerChangesNothing()
{
    Fixture f;
    f.load(rowsOf({1, 2, 3}));
    f.data.SetRecNo(2);
    f.frame.OnRefresh = nullptr;
    f.frame.LookField();
    // Empties LookField so that a reload would leave a trace, since it would fill in "ID". Id 3
    // exists as well, so a move to it would show in the record number.
    f.frame.SetLookField(QString());
    f.frame.RefreshData(QVariant(3));
    QCOMPARE(f.data.RecNo(), 2);
    QCOMPARE(f.frame.LookField(), QString());  // not filled: no reload happened
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QVERIFY(!f.data.ControlsDisabled());
}

void tst_TBaseListFrame::refreshGuardsControlsAndCursor()
{
    Fixture f;
    f.load(rowsOf({1, 2, 3}));
    // During the reload the hourglass shows and the controls are off.
    bool hourglass = false;
    bool disabled = false;
    // The dataset on show comes in through `ds`, here f.data, so the handler can see its state. It
    // throws after noting both flags, to show that cursor and controls are restored when the
    // reload fails and not just when it succeeds.
    f.frame.OnRefresh = [&](TDataSet *&ds) {
        hourglass = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        disabled = ds->ControlsDisabled();
        throw EDatabaseError(QStringLiteral("refused"));
    };
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, f.frame.RefreshList());
    QVERIFY(hourglass);
    QVERIFY(disabled);
    QVERIFY(!f.data.ControlsDisabled());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

    // A handler that hands over another dataset: the new one is shown and the old
    // one gets its controls back.
    TADODataSet other;
    // The controls were switched off on the old dataset, but `ds` points to another one when the
    // handler returns. The frame has to switch them on again on the dataset where it switched them
    // off.
    f.frame.OnRefresh = [&](TDataSet *&ds) {
        other.SetRecordset(recordsetOf(rowsOf({7, 8})));
        ds = &other;
    };
    f.frame.RefreshList();
    QCOMPARE(f.frame.dsData->DataSet(), &other);
    QVERIFY(!f.data.ControlsDisabled());
    QVERIFY(!other.ControlsDisabled());
    QCOMPARE(f.frame.DBGridEh1->model()->rowCount(), 2);

    // A missing key field is the data layer's error, and still restores everything.
    f.frame.SetLookField(QStringLiteral("NOPE"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, f.frame.RefreshList());
    QVERIFY(!other.ControlsDisabled());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void tst_TBaseListFrame::sortTextSurvivesReload_data()
{
    QTest::addColumn<bool>("sortEnabled");
    QTest::addColumn<QString>("sortAfter");
    QTest::newRow("sort enabled") << true << "CODE DESC";
    QTest::newRow("sort disabled") << false << "";
}

void tst_TBaseListFrame::sortTextSurvivesReload()
{
    QFETCH(bool, sortEnabled);
    Fixture f;
    f.frame.SetSortEnabled(sortEnabled);
    f.load(rowsOf({1, 2, 3}));
    f.data.SetSort(QStringLiteral("CODE DESC"));
    // The codes run c3, c2, c1 in this order, so record 3 is id 1. With sorting disabled the
    // reloaded rows are back in the order 1, 2, 3 and id 1 is record 1: the record is found by its
    // key, not by its position.
    f.data.SetRecNo(3);  // id 1
    f.frame.RefreshList();
    QTEST(f.data.Sort(), "sortAfter");
    QCOMPARE(f.currentId(), 1);
}

// One key field that needs the recordset is enough for the whole key, as the row with two names
// shows. The fields that need it here are the decimal of scale 6 and the hidden one.
void tst_TBaseListFrame::keyNeedsRecordset_data()
{
    QTest::addColumn<QString>("lookField");
    QTest::addColumn<bool>("expected");
    QTest::newRow("integer key") << "L_ID" << false;
    QTest::newRow("decimal of scale 6") << "N_WIDE" << true;
    QTest::newRow("decimal of scale 2") << "N_NARROW" << false;
    QTest::newRow("hidden text key") << "VC_HIDDEN" << true;
    QTest::newRow("second key counts") << "L_ID;VC_HIDDEN" << true;
    QTest::newRow("empty LookField: first field") << "" << true;
}

void tst_TBaseListFrame::keyNeedsRecordset()
{
    QFETCH(QString, lookField);
    FieldDef wide{QStringLiteral("N_WIDE"), TFieldType::FMTBCD, 0, 18, 6};
    FieldDef narrow{QStringLiteral("N_NARROW"), TFieldType::BCD, 0, 10, 2};
    FieldDef id{QStringLiteral("L_ID"), TFieldType::Integer};
    FieldDef hidden{QStringLiteral("VC_HIDDEN"), TFieldType::WideString};
    hidden.hidden = true;
    // N_WIDE has to stay first: the row with an empty LookField falls back on the first field and
    // expects true because of it.
    RecordsetPtr rs = Recordset::create({wide, narrow, id, hidden});
    rs->appendRow({1.123456, 2.5, 3, QStringLiteral("h")});
    TADODataSet ds;
    ds.SetRecordset(rs);
    Frame frame;
    frame.SetLookField(lookField);
    QTEST(frame.KeyNeedsRecordset(&ds), "expected");
}

void tst_TBaseListFrame::nodeIdThroughRecordsetCopy()
{
    RecordsetPtr rs = Recordset::create({{QStringLiteral("N_KEY"), TFieldType::FMTBCD, 0, 18, 6},
                                         {QStringLiteral("FLAG"), TFieldType::Integer}});
    // The last decimal is the point of these keys: reading 3.000001 with fewer than six decimals
    // would give 3 and fail the comparison below. FLAG is 1 for the odd numbers.
    for (int i = 1; i <= 6; ++i)
        rs->appendRow({i + 0.000001, i % 2});
    TADODataSet ds;
    Frame frame;
    frame.OnRefresh = [&](TDataSet *&d) {
        ds.SetRecordset(rs);
        d = &ds;
    };
    frame.SetLookField(QStringLiteral("N_KEY"));
    frame.RefreshList();
    // The load itself chose this way of reading the key, because N_KEY has scale 6.
    QVERIFY(frame.FKeyViaRecordset);
    ds.SetFilter(QStringLiteral("FLAG = 1"));
    ds.SetFiltered(true);
    ds.SetSort(QStringLiteral("N_KEY DESC"));
    ds.SetRecNo(2);  // 5, 3, 1: the second is 3.000001
    // The id must belong to the record as filtered and sorted. Record 2 of the bare recordset
    // would give 2.000001, and sorted but unfiltered it would give 5.000001.
    const QVariant id = frame.GetCurrentNodeID();
    QCOMPARE(id.toDouble(), 3.000001);
    QCOMPARE(ds.RecNo(), 2);  // the grid's cursor did not move
}

// Four cases for each of the six actions. Without multi-select the current record counts, and an
// empty dataset raises nothing. With multi-select the first selected id counts, so the selection
// 3, 1, 2 gives one event for id 3 although record 2 is current.
void tst_TBaseListFrame::nodeRules_data()
{
    QTest::addColumn<bool>("multiSelect");
    QTest::addColumn<QList<int>>("selection");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("raised");  // "event:id", or "" when nothing is raised
    // Current record: id 2.
    for (const char *a : {"open", "edit", "del", "verify", "undo", "unverify"}) {
        const QString act = QLatin1String(a);
        QTest::addRow("off, current: %s", a) << false << QList<int>{} << false << act << act + ":2";
        QTest::addRow("off, empty dataset: %s", a) << false << QList<int>{} << true << act << QString();
        QTest::addRow("on, c a b selected: %s", a) << true << QList<int>{3, 1, 2} << false << act << act + ":3";
        // With nothing selected, open and edit use the current record. The other four change
        // something about the node and do nothing without a selection.
        const bool fallsBackOnCurrent = act == QLatin1String("open") || act == QLatin1String("edit");
        QTest::addRow("on, nothing selected: %s", a)
            << true << QList<int>{} << false << act << (fallsBackOnCurrent ? act + ":2" : QString());
    }
}

void tst_TBaseListFrame::nodeRules()
{
    QFETCH(bool, multiSelect);
    QFETCH(QList<int>, selection);
    QFETCH(bool, empty);
    QFETCH(QString, action);
    Fixture f;
    f.load(empty ? Rows{} : rowsOf({1, 2, 3}));
    if (!empty)
        f.data.SetRecNo(2);
    f.frame.SetMultiSelect(multiSelect);
    if (multiSelect) {
        // Switching multi-select on selects the current record at once, so the selection is
        // emptied before the case's own ids go in. FSelection exists only while multi-select is
        // on, hence the condition around this.
        f.frame.FSelection->Clear();
        for (int id : selection)
            f.frame.FSelection->Add(id);
    }
    QStringList raisedEvents;
    auto handler = [&](const char *name) {
        return [&raisedEvents, name](const QVariant &id) {
            raisedEvents << QLatin1String(name) + QLatin1Char(':') + nodeText(id);
            return true;
        };
    };
    // All six handlers are set, so an action that raised the wrong event, or a second one, would
    // show up in the list.
    f.frame.SetOnOpenNode(handler("open"));
    f.frame.OnEditNode = handler("edit");
    f.frame.OnDelNode = handler("del");
    f.frame.OnVerifyNode = handler("verify");
    f.frame.OnUndoNode = handler("undo");
    f.frame.OnUnVerifyNode = handler("unverify");
    const int loadsBefore = f.loads;
    // The methods are called directly and not through their actions, because undo, verify and
    // unverify are hidden by default and a hidden action cannot be triggered.
    const QHash<QString, void (TBaseListFrame::*)(QObject *)> run = {
        {"open", &TBaseListFrame::acOpenExecute},     {"edit", &TBaseListFrame::acEditExecute},
        {"del", &TBaseListFrame::acDelExecute},       {"verify", &TBaseListFrame::acVerifyExecute},
        {"undo", &TBaseListFrame::acUndoExecute},     {"unverify", &TBaseListFrame::acUnVerifyExecute}};
    (f.frame.*run.value(action))(nullptr);
    QFETCH(QString, raised);
    QCOMPARE(raised.isEmpty() ? QStringList() : QStringList{raised}, raisedEvents);
    // True from the handler reloads, except for the view action, whose answer is ignored.
    const bool reloads = !raised.isEmpty() && action != QLatin1String("open");
    QCOMPARE(f.loads, loadsBefore + (reloads ? 1 : 0));
    // The reload also goes to the node that was acted on: with id 3 selected and id 2 current, the
    // cursor ends on 3.
    if (reloads)
        QCOMPARE(f.currentId(), raised.section(QLatin1Char(':'), 1).toInt());
}

// The handler's answer decides about the reload and the id decides about the cursor. With false
// there is no reload, so the id 9 it handed over has no effect.
void tst_TBaseListFrame::addNode_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QVariant>("newId");
    QTest::addColumn<int>("loads");
    QTest::addColumn<int>("currentId");
    QTest::newRow("added with id") << true << QVariant(9) << 1 << 9;
    QTest::newRow("added without id: back to current") << true << QVariant() << 1 << 2;
    QTest::newRow("nothing added") << false << QVariant(9) << 0 << 2;
}

void tst_TBaseListFrame::addNode()
{
    QFETCH(bool, answer);
    QFETCH(QVariant, newId);
    Fixture f;
    f.load(rowsOf({1, 2, 3}));
    f.data.SetRecNo(2);
    // Starts with a value, so that the later check proves the frame passed in an empty id and not
    // that the handler was never called.
    QVariant entered = QStringLiteral("not null");
    f.frame.OnAddNode = [&](QVariant &id) {
        entered = id;
        id = newId;
        // Done whatever the answer is. After a reload id 2 is record 3, so going back to it takes
        // a search by key; without a reload the dataset keeps its old rows.
        f.rows = rowsOf({9, 1, 2, 3});
        return answer;
    };
    const int before = f.loads;
    f.frame.acAdd->Execute();
    QVERIFY(!entered.isValid());
    QTEST(f.loads - before, "loads");
    QTEST(f.currentId(), "currentId");
}

// An empty dataset switches off find as well as the node actions, while an empty selection
// switches off the node actions alone.
void tst_TBaseListFrame::updateHandlers_data()
{
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("multiSelect");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("findEnabled");
    QTest::addColumn<bool>("selectActions");  // acOpen, acEdit, acDel
    QTest::addColumn<bool>("find");
    QTest::newRow("rows") << false << false << 0 << true << true << true;
    QTest::newRow("empty dataset") << true << false << 0 << true << false << false;
    QTest::newRow("multi-select, none selected") << false << true << 0 << true << false << true;
    QTest::newRow("multi-select, one selected") << false << true << 1 << true << true << true;
    QTest::newRow("find switched off") << false << false << 0 << false << true << false;
}

void tst_TBaseListFrame::updateHandlers()
{
    QFETCH(bool, empty);
    QFETCH(bool, multiSelect);
    QFETCH(int, selected);
    QFETCH(bool, findEnabled);
    Fixture f;
    f.load(empty ? Rows{} : rowsOf({1, 2}));
    f.frame.SetMultiSelect(multiSelect);
    if (multiSelect) {
        f.frame.FSelection->Clear();
        for (int i = 0; i < selected; ++i)
            f.frame.FSelection->Add(i + 1);
    }
    f.frame.SetFindEnabled(findEnabled);
    f.frame.SetOnOpenNode([](const QVariant &) { return false; });  // shows acOpen
    // Runs the update handlers by hand, since no event loop is going idle in this test.
    f.frame.ActionList1->UpdateActions();
    QTEST(f.frame.acOpen->isEnabled(), "selectActions");
    QTEST(f.frame.acEdit->isEnabled(), "selectActions");
    QTEST(f.frame.acDel->isEnabled(), "selectActions");
    QTEST(f.frame.acFind->isEnabled(), "find");
    QVERIFY(f.frame.acAdd->isEnabled() && f.frame.acRefresh->isEnabled() && f.frame.acClose->isEnabled());
    // These three are hidden from the start and nothing here shows them, so they stay disabled
    // even when there are rows.
    QVERIFY(!f.frame.acVerify->isEnabled() && !f.frame.acUndo->isEnabled() && !f.frame.acUnVerify->isEnabled());
    // The menu items show their actions' state.
    QCOMPARE(f.frame.NacDel->isEnabled(), f.frame.acDel->isEnabled());
}

void tst_TBaseListFrame::toolbarButtonFollowsActionWhenIdle()
{
    Fixture f;
    QToolButton button;
    button.setDefaultAction(f.frame.acDel);
    button.setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QCOMPARE(button.text(), QString::fromUtf8("删除"));
    QVERIFY(!button.icon().isNull());
    f.load(Rows{});
    f.frame.ActionList1->UpdateActions();
    QVERIFY(!button.isEnabled());
    f.rows = rowsOf({1});
    f.frame.RefreshList();
    // The refresh brought a row, but the button keeps its old state until the next update pass.
    // Code that reads an action's state right after a reload sees the earlier answer.
    QVERIFY(!button.isEnabled());
    // Nothing runs the updates here but the event loop going idle once.
    QTimer::singleShot(50, &QTestEventLoop::instance(), &QTestEventLoop::exitLoop);
    // The 1 is a limit in seconds; the timer above ends the loop after 50 ms, which leaves it time
    // to go idle.
    QTestEventLoop::instance().enterLoop(1);
    QVERIFY(button.isEnabled());
}

// Setting an open handler shows the view action, its menu item and the separator, and makes that
// item the default. A null handler leaves them hidden.
void tst_TBaseListFrame::openNodeShowsViewAction()
{
    Frame frame;
    frame.SetOnOpenNode(nullptr);
    QVERIFY(!frame.acOpen->isVisible());
    QVERIFY(!frame.Nac_Sep1->isVisible());
    // Makes edit the default first, so the test can see that the open handler takes the default
    // over and that edit loses it.
    frame.NacOpen->SetDefault(false);
    frame.NacEdit->SetDefault(true);
    frame.SetOnOpenNode([](const QVariant &) { return false; });
    QVERIFY(frame.acOpen->isVisible());
    QVERIFY(frame.NacOpen->isVisible());
    QVERIFY(frame.Nac_Sep1->isVisible());
    QCOMPARE(frame.PopupMenu1->DefaultItem(), frame.NacOpen);
    QVERIFY(!frame.NacEdit->Default());
}

// A double click runs the default menu item for the clicked record, and it has to land on a data
// row.
void tst_TBaseListFrame::doubleClick_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("data row") << "row" << QStringList{"open:3"};
    QTest::newRow("title row") << "title" << QStringList{};
    QTest::newRow("below the last row") << "below" << QStringList{};
    QTest::newRow("edit is the default item") << "row, edit default" << QStringList{"edit:3"};
}

void tst_TBaseListFrame::doubleClick()
{
    QFETCH(QString, where);
    Fixture f;
    f.frame.resize(400, 300);
    f.frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.frame));
    f.load(rowsOf({1, 2, 3, 4}));
    QStringList events;
    f.frame.SetOnOpenNode([&](const QVariant &id) {
        events << QStringLiteral("open:") + nodeText(id);
        return true;
    });
    f.frame.OnEditNode = [&](const QVariant &id) {
        events << QStringLiteral("edit:") + nodeText(id);
        return false;
    };
    if (where.contains(QLatin1String("edit default"))) {
        // Has to come after SetOnOpenNode, which would make NacOpen the default again.
        f.frame.NacOpen->SetDefault(false);
        f.frame.NacEdit->SetDefault(true);
    }
    TDBGridEh *g = f.frame.DBGridEh1;
    // Row 2 and column 1, counted from 0: the CODE cell of the record with id 3.
    const QRect third = g->visualRect(g->model()->index(2, 1));
    const QRect last = g->visualRect(g->model()->index(3, 1));
    // A double click comes after the press of its first click.
    auto dclick = [](QWidget *w, QPoint p) {
        QTest::mouseClick(w, Qt::LeftButton, {}, p);
        QTest::mouseDClick(w, Qt::LeftButton, {}, p);
    };
    if (where.startsWith(QLatin1String("row")))
        dclick(g->viewport(), third.center());
    else if (where == QLatin1String("title"))
        dclick(g->horizontalHeader()->viewport(), QPoint(third.center().x(), 5));
    else
        dclick(g->viewport(), QPoint(last.center().x(), last.bottom() + 25));
    QTEST(events, "events");
}

// The handlers answer false, so they cause no reload and the one extra load counted below can be
// put down to F5 alone.
void tst_TBaseListFrame::shortcutsWhenFocused()
{
    Fixture f;
    f.frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.frame));
    f.load(rowsOf({1, 2, 3}));
    f.data.SetRecNo(2);
    QStringList events;
    f.frame.OnAddNode = [&](QVariant &) { events << QStringLiteral("add"); return false; };
    f.frame.OnDelNode = [&](const QVariant &id) { events << QStringLiteral("del:") + nodeText(id); return false; };
    f.frame.OnEditNode = [&](const QVariant &id) { events << QStringLiteral("edit:") + nodeText(id); return false; };
    // Needed for the Return key too: without an open handler acOpen stays hidden, and a hidden
    // action does not react to its shortcut.
    f.frame.SetOnOpenNode([&](const QVariant &id) { events << QStringLiteral("open:") + nodeText(id); return false; });
    f.frame.DBGridEh1->setFocus();
    const int loads = f.loads;
    QTest::keyClick(f.frame.DBGridEh1, Qt::Key_Insert);
    QTest::keyClick(f.frame.DBGridEh1, Qt::Key_Delete);
    QTest::keyClick(f.frame.DBGridEh1, Qt::Key_F2);      // the menu item's own shortcut
    QTest::keyClick(f.frame.DBGridEh1, Qt::Key_Return);
    QTest::keyClick(f.frame.DBGridEh1, Qt::Key_F5);
    QCOMPARE(events, (QStringList{"add", "del:2", "edit:2", "open:2"}));
    QCOMPARE(f.loads, loads + 1);
    // An empty list: the node actions are disabled, so their keys do nothing.
    f.rows.clear();
    f.frame.RefreshList();
    events.clear();
    QTest::keyClick(f.frame.DBGridEh1, Qt::Key_Delete);
    QVERIFY(events.isEmpty());
}

// Both frames register the same shortcuts in one window. The frame brought to the front last gets
// the key, and the numbered event names show which one answered.
void tst_TBaseListFrame::twoFramesOnOneForm()
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *edit = new QLineEdit(&form);
    layout->addWidget(edit);
    QStringList events;
    TADODataSet data[2];
    Frame *frames[2];
    for (int i = 0; i < 2; ++i) {
        frames[i] = new Frame(&form);
        layout->addWidget(frames[i]);
        // The index is captured by value because the handlers run long after the loop variable is
        // gone; the rest is captured by reference.
        frames[i]->OnRefresh = [&, i](TDataSet *&ds) {
            events << QStringLiteral("refresh%1").arg(i + 1);
            data[i].SetRecordset(recordsetOf(rowsOf({1})));
            ds = &data[i];
        };
        frames[i]->OnAddNode = [&, i](QVariant &) {
            events << QStringLiteral("add%1").arg(i + 1);
            return false;
        };
    }
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Clears the events first, so the result holds what this one key caused. The key goes to the
    // widget with the focus, as it would from the keyboard, or to the form when there is none.
    auto press = [&](Qt::Key key) {
        events.clear();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, key);
        return events;
    };
    frames[0]->SetZOrder(true);
    QCOMPARE(press(Qt::Key_Insert), QStringList{"add1"});
    frames[1]->SetZOrder(true);
    // Bringing a frame to the front also moves the focus into its grid.
    QCOMPARE(QApplication::focusWidget(), frames[1]->DBGridEh1);
    QCOMPARE(press(Qt::Key_Insert), QStringList{"add2"});
    QCOMPARE(press(Qt::Key_F5), QStringList{"refresh2"});
    // The key goes by the form's order, not by which frame's grid has it.
    frames[0]->DBGridEh1->setFocus();
    QCOMPARE(press(Qt::Key_F5), QStringList{"refresh2"});
    frames[0]->SetZOrder(true);
    QCOMPARE(press(Qt::Key_F5), QStringList{"refresh1"});
    // An edit box keeps the keys it edits with.
    edit->setFocus();
    edit->setText(QStringLiteral("ab"));
    edit->setCursorPosition(0);
    QCOMPARE(press(Qt::Key_Delete), QStringList{});
    // The text is the proof that the key reached the edit box: with the cursor at 0, Delete
    // removes the "a" from "ab".
    QCOMPARE(edit->text(), QStringLiteral("b"));
}

// The action closes the form the frame stands on, not the frame itself, so a frame shown without a
// parent stays open.
void tst_TBaseListFrame::closeAction()
{
    QWidget form;
    auto *frame = new Frame(&form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    frame->acClose->Execute();
    QVERIFY(!form.isVisible());

    Frame alone;
    alone.show();
    alone.acClose->Execute();
    QVERIFY(alone.isVisible());  // on no form: nothing to close
}

void tst_TBaseListFrame::multiSelectSelectionLifecycle()
{
    Fixture f;
    f.load(rowsOf({1, 2, 3, 4, 5}));
    f.data.SetRecNo(3);
    f.frame.SetMultiSelect(true);
    QVERIFY(f.frame.MultiSelect());
    QCOMPARE(f.frame.FSelection->Count(), 1);
    QCOMPARE(f.frame.FSelection->Get(0), QVariant(3));  // the current record at once
    TColumnEh *select = f.frame.ColumnByFieldName(QStringLiteral("_Select"), false);
    QVERIFY(select);
    QCOMPARE(select->Index(), 0);
    QVERIFY(select->Checkboxes());
    QCOMPARE(f.frame.DBGridEh1->FrozenCols(), 1);
    // The selection is now 3, 1, 5, 4, with the current record still in first place.
    for (int id : {1, 5, 4})
        f.frame.FSelection->Add(id);
    // Another user deletes two selected records; OnCanSelect refuses one more.
    f.rows = rowsOf({1, 2, 3});
    f.frame.OnCanSelect = [](const QVariant &id, bool &can) { can = id.toInt() != 1; };
    // The reload checks the selection against the new rows: 4 and 5 no longer exist and 1 is
    // refused by OnCanSelect, which leaves 3.
    f.frame.RefreshList();
    QCOMPARE(f.frame.FSelection->Count(), 1);
    QCOMPARE(f.frame.FSelection->Get(0), QVariant(3));
    QCOMPARE(f.currentId(), 3);
    // The "_Select" column shows the selection.
    TColCellParamsEh params;
    f.data.SetRecNo(3);
    // The row argument counts from 0 and the record number from 1, so both are set together: row 2
    // goes with record 3, and row 1 with record 2 below.
    select->GetColCellParams(2, false, params);
    QCOMPARE(params.CheckboxState, Qt::Checked);
    f.data.SetRecNo(2);
    select->GetColCellParams(1, false, params);
    QCOMPARE(params.CheckboxState, Qt::Unchecked);
    f.frame.SetMultiSelect(false);
    // The selection object itself is gone, not just emptied, so code that uses FSelection must
    // first make sure that multi-select is on. The column and the frozen position go with it.
    QVERIFY(!f.frame.FSelection);
    QCOMPARE(f.frame.ColumnByFieldName(QStringLiteral("_Select"), false), nullptr);
    QCOMPARE(f.frame.DBGridEh1->FrozenCols(), 0);
}

// Supplies main() with an application object, which has to exist before the first widget is made,
// and runs the tests of the class.
QTEST_MAIN(tst_TBaseListFrame)
#include "tst_tbaselistframe.moc"
