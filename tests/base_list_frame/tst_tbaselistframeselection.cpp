// The frame's check-box, serial-number and verify-state columns and the
// selection that the check boxes show, driven through the grid's mouse events.
#include "base_list_frame/TBaseListFrame.h"
#include "tests/base_list_frame/FrameTestSupport.h"

#include <QTest>

namespace {

// The grid's columns by field name, in order.
QString columnOrder(TDBGridEh *grid)
{
    // Walks the columns in their current grid order, so the result checks both which columns exist
    // and where they stand.
    QStringList names;
    for (TColumnEh *column : *grid->Columns())
        names << column->FieldName();
    return names.join(QLatin1Char(','));
}

// A shown frame over rows 1..count, LookField ID, MultiSelect on.
struct Gestures : Fixture {
    // Eight rows by default because gestures() finishes with a Shift+click on record 8. The frame
    // is shown because the tests send real mouse events to cells.
    explicit Gestures(int count = 8)
    {
        Rows r;
        for (int id = 1; id <= count; ++id)
            r.append({id, QStringLiteral("c%1").arg(id)});
        load(r);
        frame.resize(500, 400);
        frame.show();
        // A constructor cannot report a test failure to its caller, so an unexposed window ends
        // the program.
        if (!QTest::qWaitForWindowExposed(&frame))
            qFatal("the frame did not show");
    }
    TDBGridEh *grid() { return frame.DBGridEh1; }
    int cellOf(const char *field)
    {
        // Adds the indicator columns that Index() leaves out. The field must exist, since the
        // lookup result is dereferenced unchecked.
        return grid()->IndicatorOffset() + frame.ColumnByFieldName(QLatin1String(field), false)->Index();
    }
    QString selection() { return selectionText(*frame.FSelection); }
};

}  // namespace

// Tests that only switch properties use a plain Fixture, and those that click use Gestures, which
// is shown. Every data row starts from a new frame.
class tst_TBaseListFrameSelection : public QObject {
    Q_OBJECT

private slots:
    void columnGroups_data();
    void columnGroups();
    void serialNumberLeavesIndicatorAndSortingOff();
    void verifyModes_data();
    void verifyModes();
    void gestures_data();
    void gestures();
    void selectAll_data();
    void selectAll();
    void pruneAfterReload_data();
    void pruneAfterReload();
};

void tst_TBaseListFrameSelection::columnGroups_data()
{
    // Steps are separated by spaces and applied from left to right, so a row can also describe
    // switching something off again.
    QTest::addColumn<QString>("steps");  // S serial, M multi-select, V verify; + on, - off; F0 frozen := 0
    QTest::addColumn<QString>("columns");
    QTest::addColumn<int>("frozen");

    const QString all = QStringLiteral("_SerialNO,_Select,state,ID,CODE,NAME,VC_LLR,VC_FHR");
    // Runs all six orders of switching the three features on. The layout must not depend on the
    // order: serial number, check box and state lead, and the two user columns close the list.
    for (const char *order : {"S+ M+ V+", "S+ V+ M+", "M+ S+ V+", "M+ V+ S+", "V+ S+ M+", "V+ M+ S+"})
        QTest::newRow(order) << order << all << 3;
    // The frozen count covers the leading special columns that are present, here one. The data
    // columns and the trailing VC_ columns are not frozen.
    QTest::newRow("serial alone") << "S+" << "_SerialNO,ID,CODE,NAME" << 1;
    QTest::newRow("verify after serial") << "S+ V+" << "_SerialNO,state,ID,CODE,NAME,VC_LLR,VC_FHR" << 2;
    QTest::newRow("verify after select") << "M+ V+" << "_Select,state,ID,CODE,NAME,VC_LLR,VC_FHR" << 2;
    QTest::newRow("select off again") << "S+ M+ V+ M-" << "_SerialNO,state,ID,CODE,NAME,VC_LLR,VC_FHR" << 2;
    QTest::newRow("serial off again") << "S+ M+ V+ S-" << "_Select,state,ID,CODE,NAME,VC_LLR,VC_FHR" << 2;
    // Switching verification off takes out three columns, but only state was frozen, so the count
    // drops from 3 to 2.
    QTest::newRow("verify off again") << "S+ M+ V+ V-" << "_SerialNO,_Select,ID,CODE,NAME" << 2;
    QTest::newRow("all off") << "V+ M+ S+ S- M- V-" << "ID,CODE,NAME" << 0;
    // Switching on what is already on must neither add a second column nor raise the frozen count
    // again.
    QTest::newRow("switched on twice") << "M+ M+ V+ V+" << "_Select,state,ID,CODE,NAME,VC_LLR,VC_FHR" << 2;
    // S+ raises the frozen count to 1 and F0 sets it back to 0, so removing the serial column must
    // stop at 0 and not go to -1.
    QTest::newRow("serial off at frozen 0") << "S+ F0 S-" << "ID,CODE,NAME" << 0;
}

void tst_TBaseListFrameSelection::columnGroups()
{
    QFETCH(QString, steps);
    Fixture f;
    f.load(rowsOf({1, 2, 3}));
    for (const QString &step : steps.split(u' ')) {
        // For F0 the flag comes out false and is not used.
        const bool on = step.endsWith(u'+');
        switch (step[0].toLatin1()) {
        case 'S': f.frame.SetbShowSerialNO(on); break;
        case 'M': f.frame.SetMultiSelect(on); break;
        case 'V': f.frame.SetVerifyEnabled(on); break;
        case 'F': f.frame.DBGridEh1->SetFrozenCols(0); break;
        }
    }
    QTEST(columnOrder(f.frame.DBGridEh1), "columns");
    QTEST(f.frame.DBGridEh1->FrozenCols(), "frozen");

    // The lookup gives null when verification ended up off, so these checks apply only to rows
    // that finish with the state column present.
    if (TColumnEh *state = f.frame.ColumnByFieldName(QStringLiteral("state"), false)) {
        QCOMPARE(state->Title.Caption(), QStringLiteral("状态"));
        QCOMPARE(state->Alignment(), Qt::AlignHCenter);
        // Keys and texts are parallel lists: 0 shows as 未复核, 1 as 复核, and so on up to 5 as 作废.
        // Changing one list without the other would shift the meanings.
        QCOMPARE(state->KeyList(), QStringLiteral("0,1,2,3,4,5").split(u','));
        QCOMPARE(state->PickList(), QStringLiteral("未复核,复核,新增,修改,删除,作废").split(u','));
        QCOMPARE(f.frame.ColumnByFieldName(QStringLiteral("VC_LLR"), false)->Title.Caption(), QStringLiteral("修改人"));
        QCOMPARE(f.frame.ColumnByFieldName(QStringLiteral("VC_FHR"), false)->Title.Caption(), QStringLiteral("复核人"));
    }
    if (TColumnEh *serial = f.frame.ColumnByFieldName(QStringLiteral("_SerialNO"), false)) {
        QCOMPARE(serial->Title.Caption(), QStringLiteral("序号"));
        QCOMPARE(serial->Width(), 30);
        serial->SetWidth(80);
        QCOMPARE(serial->Width(), 30);  // held at 30
    }
}

void tst_TBaseListFrameSelection::serialNumberLeavesIndicatorAndSortingOff()
{
    Fixture f;
    f.load(rowsOf({1, 2, 3}));
    // Sorting goes on first, and the two checks confirm that title buttons and handler were in
    // place before the serial column is switched on and off.
    f.frame.SetSortEnabled(true);
    QVERIFY(f.frame.DBGridEh1->TitleButtons());
    QVERIFY(f.frame.DBGridEh1->OnTitleBtnClick);
    f.frame.SetbShowSerialNO(true);
    f.frame.SetbShowSerialNO(false);
    QVERIFY(!f.frame.DBGridEh1->Options().testFlag(TDBGridEhOption::dgIndicator));
    QVERIFY(!f.frame.DBGridEh1->TitleButtons());
    QVERIFY(!f.frame.DBGridEh1->OnTitleBtnClick);
    // The property keeps its value although the title buttons and the handler are gone, so it does
    // not tell whether title clicks sort at the moment.
    QVERIFY(f.frame.SortEnabled());
}

void tst_TBaseListFrameSelection::verifyModes_data()
{
    // Held as a plain int so that the data table needs no flag type; verifyModes() converts it
    // back.
    QTest::addColumn<int>("modes");  // written while verification is on
    QTest::addColumn<bool>("verifyOn");
    QTest::addColumn<bool>("undo");
    QTest::addColumn<bool>("unVerify");
    // Three data columns and the check box make 4, and verification adds another 3 for 7.
    QTest::addColumn<int>("columns");  // with the check-box column

    QTest::newRow("default modes") << int(TVerifyMode::vmUnVerify) << true << false << true << 7;
    QTest::newRow("undo only") << int(TVerifyMode::vmUndo) << true << true << false << 7;
    QTest::newRow("both") << int(TVerifyMode::vmUndo | TVerifyMode::vmUnVerify) << true << true << true << 7;
    // Writing an empty set of modes switches verification itself off and takes its columns away.
    QTest::newRow("emptied") << 0 << false << false << false << 4;
}

void tst_TBaseListFrameSelection::verifyModes()
{
    QFETCH(int, modes);
    Fixture f;
    f.load(rowsOf({1, 2, 3}));
    QVERIFY(!f.frame.acVerify->isVisible());
    f.frame.SetMultiSelect(true);
    f.frame.SetVerifyEnabled(true);
    // Has to follow SetVerifyEnabled(true), because modes written while verification is off are
    // ignored.
    f.frame.SetVerifyModes(TVerifyModes(modes));
    QTEST(f.frame.VerifyEnabled(), "verifyOn");
    QTEST(f.frame.acVerify->isVisible(), "verifyOn");
    QTEST(f.frame.acUndo->isVisible(), "undo");
    QTEST(f.frame.acUnVerify->isVisible(), "unVerify");
    QTEST(int(f.frame.DBGridEh1->Columns()->Count()), "columns");

    // Modes change only while verification is on; once emptied, it stays off.
    f.frame.SetVerifyEnabled(false);
    // Ignored, since verification is off. In the emptied row the modes therefore stay empty, and
    // the next attempt to enable has no effect.
    f.frame.SetVerifyModes(TVerifyMode::vmUndo);
    f.frame.SetVerifyEnabled(true);
    QCOMPARE(f.frame.VerifyEnabled(), modes != 0);
    QCOMPARE(f.frame.acVerify->isVisible(), modes != 0);
    // The check-box column is frozen either way, and the state column adds the second one if
    // verification came back on.
    QCOMPARE(f.frame.DBGridEh1->FrozenCols(), modes != 0 ? 2 : 1);
}

void tst_TBaseListFrameSelection::gestures_data()
{
    // Steps: c plain click, s Shift+click, x Ctrl+Shift+click, k Ctrl+click, b click
    // in the check-box column, r right click, each on a record number; e switches
    // MultiSelectEx on. Node ids equal record numbers; MultiSelect goes on with the
    // cursor on record 1, which is selected at once.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("refused");  // ids OnCanSelect refuses
    QTest::addColumn<QString>("selection");
    // The record from which the next Shift+click ranges; -1 stands for none and skips the final
    // check.
    QTest::addColumn<int>("anchor");

    QTest::newRow("switched on") << "" << "" << "1" << -1;
    QTest::newRow("click 3, Shift+click 6") << "c3 s6" << "" << "3,4,5,6" << 3;
    // A range replaces the previous one and runs from the unchanged anchor, here downwards from 3
    // to 1, so 4 to 6 drop out.
    QTest::newRow("then Shift+click 1") << "c3 s6 s1" << "" << "1,2,3" << 3;
    QTest::newRow("some refused") << "c3 s6" << "4,6" << "3,5" << 3;
    // Without an anchor there is nothing to range from: record 5 becomes the anchor and the
    // initial selection of 1 stays.
    QTest::newRow("first Shift+click sets the anchor only") << "s5" << "" << "1" << 5;
    QTest::newRow("Ctrl+Shift is a range") << "c3 x6" << "" << "3,4,5,6" << 3;
    // c2 selects 2, k5 adds 5 and moves the anchor there, and s6 then replaces the lot with 5 to
    // 6, which drops 2.
    QTest::newRow("Ctrl adds and moves the anchor") << "c2 k5 s6" << "" << "5,6" << 5;
    QTest::newRow("Ctrl removes") << "c2 k5 k2" << "" << "5" << 2;
    // b5 gives 2,5 and b2 leaves 5. The anchor is still 2 from the plain click, so s4 selects 2 to
    // 4.
    QTest::newRow("check box toggles, anchor stays") << "c2 b5 b2 s4" << "" << "2,3,4" << 2;
    QTest::newRow("check box refused") << "b5" << "5" << "1" << -1;
    QTest::newRow("right click resets the anchor") << "c3 r5" << "" << "3" << -1;
    // After the right click s6 finds no anchor and only sets it, and s2 then ranges between 6 and
    // 2.
    QTest::newRow("Shift after a right click") << "c3 r5 s6 s2" << "" << "2,3,4,5,6" << 6;
    QTest::newRow("plain click replaces") << "c2 c4" << "" << "4" << 4;
    // A refused click leaves the selection alone but still moves the anchor to 4.
    QTest::newRow("plain click refused keeps") << "c2 c4" << "4" << "2" << 4;
    // Plain clicks toggle in this mode and build on the initial selection: 1,2 then 1,2,4 then
    // 1,4.
    QTest::newRow("MultiSelectEx toggles") << "e c2 c4 c2" << "" << "1,4" << 2;
}

void tst_TBaseListFrameSelection::gestures()
{
    QFETCH(QString, steps);
    QFETCH(QString, refused);
    Gestures g;
    // The lambda keeps its own copy of the split ids. It is installed before multi-select goes on,
    // so the initial selection is already subject to it.
    g.frame.OnCanSelect = [refused = refused.split(u',', Qt::SkipEmptyParts)](const QVariant &id, bool &can) {
        can = !refused.contains(id.toString());
    };
    g.frame.SetMultiSelect(true);
    // Taken after SetMultiSelect(true), because the new check-box column moves the data columns
    // along.
    const int dataCol = g.cellOf("CODE");
    const int boxCol = g.cellOf("_Select");
    for (const QString &step : steps.split(u' ', Qt::SkipEmptyParts)) {
        // Row 0 is the title and the rows are unsorted, so a grid row equals its record number.
        // For e the number is 0 and unused.
        const int row = step.mid(1).toInt();
        switch (step[0].toLatin1()) {
        case 'c': GridGestures::Click(g.grid(), dataCol, row); break;
        case 's': GridGestures::Click(g.grid(), dataCol, row, Qt::ShiftModifier); break;
        case 'x':
            GridGestures::Click(g.grid(), dataCol, row, Qt::ShiftModifier | Qt::ControlModifier);
            break;
        case 'k': GridGestures::Click(g.grid(), dataCol, row, Qt::ControlModifier); break;
        case 'b': GridGestures::Click(g.grid(), boxCol, row); break;
        case 'r': GridGestures::Click(g.grid(), dataCol, row, Qt::NoModifier, Qt::RightButton); break;
        case 'e': g.frame.SetMultiSelectEx(true); break;
        }
    }
    QTEST(g.selection(), "selection");
    // The anchor shows in the next Shift+click: it ranges from there.
    QFETCH(int, anchor);
    if (anchor > 0) {
        // Lifts the refusals so that the range comes out whole. With 4 and 6 still refused, a
        // range from 3 would give 3,5,7,8.
        g.frame.OnCanSelect = nullptr;
        GridGestures::Click(g.grid(), dataCol, 8, Qt::ShiftModifier);
        QStringList expected;
        // With anchor 5, for instance, the selection must be exactly 5,6,7,8; another anchor would
        // change its first id.
        for (int id = anchor; id <= 8; ++id)
            expected << QString::number(id);
        QCOMPARE(g.selection(), expected.join(u','));
    }
}

void tst_TBaseListFrameSelection::selectAll_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("selection");  // after clearing and selecting all

    QTest::newRow("every row") << "" << "" << "" << "1,2,3,4,5,6";
    QTest::newRow("filtered rows stay out") << "ID > 2 AND ID < 6" << "" << "" << "3,4,5";
    QTest::newRow("refused rows stay out") << "" << "" << "2,5" << "1,3,4,6";
    // Sorting descending shows 6 first, yet the ids are added as loaded, with the filtered 3 left
    // out.
    QTest::newRow("in load order, not sort order") << "ID <> 3" << "ID DESC" << "" << "1,2,4,5,6";
}

void tst_TBaseListFrameSelection::selectAll()
{
    QFETCH(QString, filter);
    QFETCH(QString, sort);
    QFETCH(QString, refused);
    Gestures g(6);
    if (!filter.isEmpty()) {
        // The filter goes in before multi-select is switched on, so the record selected at that
        // moment is one that passes it.
        g.data.SetFilter(filter);
        g.data.SetFiltered(true);
    }
    if (!sort.isEmpty())
        g.data.SetSort(sort);
    g.frame.SetMultiSelect(true);
    g.frame.OnCanSelect = [refused = refused.split(u',', Qt::SkipEmptyParts)](const QVariant &id, bool &can) {
        can = !refused.contains(id.toString());
    };
    const int current = g.data.RecNo();
    const int title = g.cellOf("_Select");
    // The title click either clears or selects all, depending on whether anything is selected, so
    // the first click clears only if the selection is not empty here.
    QVERIFY(g.frame.FSelection->Count() > 0);
    GridGestures::Click(g.grid(), title, 0);  // a selection: cleared
    QCOMPARE(g.selection(), QString());
    GridGestures::Click(g.grid(), title, 0);
    QTEST(g.selection(), "selection");
    // Selecting all has to visit the rows without moving the user's current record.
    QCOMPARE(g.data.RecNo(), current);  // the grid's cursor did not move
    // A click on another title selects nothing.
    GridGestures::Click(g.grid(), title, 0);
    GridGestures::Click(g.grid(), g.cellOf("CODE"), 0);
    QCOMPARE(g.selection(), QString());
}

void tst_TBaseListFrameSelection::pruneAfterReload_data()
{
    QTest::addColumn<QString>("lookField");
    QTest::addColumn<QString>("reloaded");  // the ids the reload brings, "closed" for none
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("selection");  // of 5,1,4,2,3 selected in that order

    QTest::newRow("all still there") << "ID" << "1,2,3,4,5" << "" << "5,1,4,2,3";
    // Ids 2 and 4 are gone and drop out, the rest keep their order, and the new id 6 is not
    // selected.
    QTest::newRow("another user deleted two") << "ID" << "1,3,5,6" << "" << "5,1,3";
    QTest::newRow("refused after the reload") << "ID" << "1,2,3,4,5" << "1,2" << "5,4,3";
    // The reload drops 5 and 1, the refusal drops 3, and 4,2 remain in the order they were
    // selected.
    QTest::newRow("both") << "ID" << "2,3,4" << "3" << "4,2";
    // The upper-case ids match the lower-case codes, and the selection keeps its own spelling
    // instead of taking over the reloaded one.
    QTest::newRow("text keys ignore case") << "CODE" << "1,2,3,4,5" << "" << "C5,C1,C4,C2,C3";
    // With two key fields a node id holds both values, and a row must match in both to stay
    // selected.
    QTest::newRow("two key fields") << "ID;CODE" << "1,3,5" << "" << "[5,c5],[1,c1],[3,c3]";
    QTest::newRow("dataset closed") << "ID" << "closed" << "" << "";
}

void tst_TBaseListFrameSelection::pruneAfterReload()
{
    QFETCH(QString, lookField);
    QFETCH(QString, reloaded);
    QFETCH(QString, refused);
    Fixture f;
    f.load(rowsOf({1, 2, 3, 4, 5}), lookField);
    f.frame.SetMultiSelect(true);
    // Removes the record selected by switching multi-select on, so that the order starts with 5.
    f.frame.FSelection->Clear();
    for (int id : {5, 1, 4, 2, 3}) {
        // Moves the cursor to the record, since GetCurrentNodeID() builds the id from the current
        // record and the look field.
        QVERIFY(f.data.Locate(QStringLiteral("ID"), id));
        // Text keys were selected in upper case: the reloaded rows have them in lower.
        QVariant nodeId = f.frame.GetCurrentNodeID();
        if (lookField == QLatin1String("CODE"))
            nodeId = nodeId.toString().toUpper();
        f.frame.FSelection->Add(nodeId);
    }
    // Installed after the selection is made, so the refusals are met for the first time during the
    // reload.
    f.frame.OnCanSelect = [refused = refused.split(u',', Qt::SkipEmptyParts)](const QVariant &id, bool &can) {
        can = !refused.contains(id.toString());
    };
    if (reloaded == QLatin1String("closed")) {
        // Replaces the fixture's refresh handler: the dataset is handed back closed, and the frame
        // must then empty its selection.
        f.frame.OnRefresh = [&f](TDataSet *&ds) {
            f.data.Close();
            ds = &f.data;
        };
    } else {
        Rows rows;
        for (const QString &id : reloaded.split(u','))
            rows.append({id.toInt(), QStringLiteral("c") + id});
        // Only stores the rows; they reach the dataset when RefreshList() runs the fixture's
        // refresh handler.
        f.rows = rows;
    }
    f.frame.RefreshList();
    QTEST(selectionText(*f.frame.FSelection), "selection");
}

// Supplies main() for a separate test program. The moc include has to follow the class, whose
// Q_OBJECT code it defines.
QTEST_MAIN(tst_TBaseListFrameSelection)
#include "tst_tbaselistframeselection.moc"
