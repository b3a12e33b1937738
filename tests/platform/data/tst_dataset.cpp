/*
 * Exercises a data set over an in-memory recordset: cursor movement, filtering, sorting, deletion,
 * bookmarks, searching, field text and the notifications sent to linked data sources. Most tests
 * load eight rows through securityRows(), whose l_zqnm values run from 1 to 8 in load order, so an
 * id tells which row the cursor is on whatever the current sort or filter. The table-driven tests
 * fetch their inputs from a matching _data slot. A Listener linked to the data set counts what a
 * data source hears, and is created or cleared just before the action being measured.
 */
#include "SecurityRows.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/EDatabaseError.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

using Ids = QList<int>;

namespace {

// Counts what one data source hears.
struct Listener {
    // The spies are built from the address of source, so source has to stay declared before them:
    // members are constructed in declaration order.
    explicit Listener(TDataSet *dataSet)
        : changed(&source, &TDataSource::dataSetChanged), scrolled(&source, &TDataSource::dataSetScrolled)
    {
        // Linking a data set emits dataSetChanged by itself. That is why the handler is assigned
        // only afterwards and the changed spy is emptied at the end: the counts start at zero for
        // the test.
        source.SetDataSet(dataSet);
        // The lambda captures this, so a Listener must stay where it was constructed. The null
        // field means that the whole record may differ, not one column.
        source.OnDataChange = [this](TDataSource *sender, TField *field) {
            QCOMPARE(sender, &source);
            QCOMPARE(field, nullptr);
            ++dataChanges;
        };
        changed.clear();
    }
    // Lets one test measure several actions in turn. It resets the three counters together, since
    // dataChanges is compared with the two spies.
    void clear()
    {
        changed.clear();
        scrolled.clear();
        dataChanges = 0;
    }
    TDataSource source;
    QSignalSpy changed;
    QSignalSpy scrolled;
    int dataChanges = 0;
};

// Identifies the current row by its key rather than its position. It needs an open data set,
// because FieldByName throws on a closed one.
int currentId(const TDataSet &ds)
{
    return ds.FieldByName(QStringLiteral("l_zqnm"))->AsInteger();
}

}  // namespace

// Qt Test runs the private slots in declaration order and calls a slot named with the _data suffix
// first, to fill the table for its partner. Each test builds its own data sets, so none depends on
// what an earlier one left behind.
class tst_DataSet : public QObject {
    Q_OBJECT

private slots:
    void navigation_data();
    void navigation();
    void closedAndEmpty();
    void filterAndFiltered();
    void badFilterKeepsPrevious();
    void setRecordsetAppliesFilter();
    void sortKeepsRecord();
    void deleteRecord_data();
    void deleteRecord();
    void deleteWalkFromLast();
    void deleteRecordsAtOnce();
    void bookmarks();
    void locate_data();
    void locate();
    void locateErrors();
    void notifications_data();
    void notifications();
    void disableControlsNesting();
    void dataSourceLinks();
    void fieldsAsText_data();
    void fieldsAsText();
};

void tst_DataSet::navigation_data()
{
    // Moves are written as text, with an argument after a colon where one is needed, such as
    // "MoveBy:3". They are applied in order to a freshly opened set standing on row 1.
    QTest::addColumn<QStringList>("moves");
    QTest::addColumn<int>("recNo");
    QTest::addColumn<bool>("bof");
    QTest::addColumn<bool>("eof");
    QTest::addColumn<int>("lastMoved");  // what the last MoveBy returned

    QTest::newRow("open") << QStringList{} << 1 << true << false << 0;
    QTest::newRow("next") << QStringList{"Next"} << 2 << false << false << 0;
    QTest::newRow("prior at first") << QStringList{"Prior"} << 1 << true << false << 0;
    // Bof is not the same as being on row 1. Stepping back from row 2 lands on row 1 with Bof off;
    // it takes First, or a Prior that finds no earlier row, to turn it on.
    QTest::newRow("next then prior") << QStringList{"Next", "Prior"} << 1 << false << false << 0;
    QTest::newRow("last") << QStringList{"Last"} << 8 << false << true << 0;
    QTest::newRow("last prior") << QStringList{"Last", "Prior"} << 7 << false << false << 0;
    QTest::newRow("last next") << QStringList{"Last", "Next"} << 8 << false << true << 0;
    QTest::newRow("first after last") << QStringList{"Last", "First"} << 1 << true << false << 0;
    QTest::newRow("move by") << QStringList{"MoveBy:3"} << 4 << false << false << 3;
    // MoveBy returns the rows really travelled, not those asked for: from row 1 of 8 only 7 steps
    // are possible. Running out of rows also turns Eof on.
    QTest::newRow("move by past end") << QStringList{"MoveBy:100"} << 8 << false << true << 7;
    // The result is signed: going from row 8 to row 1 gives -7.
    QTest::newRow("move back past start") << QStringList{"Last", "MoveBy:-100"} << 1 << true << false << -7;
    // A move of zero leaves the flags alone, so the Eof set by Last survives.
    QTest::newRow("move by zero") << QStringList{"Last", "MoveBy:0"} << 8 << false << true << 0;
    QTest::newRow("recno") << QStringList{"RecNo:5"} << 5 << false << false << 0;
    // SetRecNo clamps its argument into 1 to 8 but leaves both flags off, even when it lands on an
    // end row. This differs from MoveBy, which sets Eof when it overshoots.
    QTest::newRow("recno clamped high") << QStringList{"RecNo:50"} << 8 << false << false << 0;
    QTest::newRow("recno clamped low") << QStringList{"Last", "RecNo:-3"} << 1 << false << false << 0;
}

void tst_DataSet::navigation()
{
    QFETCH(QStringList, moves);
    QFETCH(int, recNo);
    QFETCH(bool, bof);
    QFETCH(bool, eof);
    QFETCH(int, lastMoved);
    TADODataSet ds;
    ds.SetRecordset(securityRows());
    int moved = 0;
    for (const QString &move : moves) {
        const QString name = move.section(u':', 0, 0);
        // For a move without a colon the section is empty and toInt gives 0, which those moves
        // ignore.
        const int arg = move.section(u':', 1).toInt();
        if (name == u"Next") ds.Next();
        else if (name == u"Prior") ds.Prior();
        else if (name == u"First") ds.First();
        else if (name == u"Last") ds.Last();
        else if (name == u"MoveBy") moved = ds.MoveBy(arg);
        else if (name == u"RecNo") ds.SetRecNo(arg);
        else QFAIL("unknown move");
    }
    QCOMPARE(ds.RecNo(), recNo);
    QCOMPARE(ds.Bof(), bof);
    QCOMPARE(ds.Eof(), eof);
    QCOMPARE(moved, lastMoved);
    QCOMPARE(currentId(ds), recNo);  // load order: row n has l_zqnm n
    // The recordset beneath keeps a cursor of its own, which has to follow the data set's.
    QCOMPARE(ds.Recordset()->AbsolutePosition(), recNo);
}

void tst_DataSet::closedAndEmpty()
{
    // A data set that never had a recordset answers queries with neutral values, while actions
    // that need rows or fields throw.
    TADODataSet ds;
    QVERIFY(!ds.Active());
    QVERIFY(ds.Bof() && ds.Eof() && ds.IsEmpty());
    QCOMPARE(ds.RecordCount(), 0);
    QCOMPARE(ds.RecNo(), 0);
    QCOMPARE(ds.FieldCount(), 0);
    QCOMPARE(ds.GetBookmark(), InvalidBookmark);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Open());  // no recordset
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Next());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.FieldByName(QStringLiteral("l_zqnm")));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.SetSort(QStringLiteral("l_zqnm")));

    RecordsetPtr rs = securityRows();
    ds.SetRecordset(rs);
    // The field is fetched before the filter hides the rows, to show that the same pointer stays
    // usable when there is no current record. The upper-case name also shows that lookup ignores
    // case.
    TField *code = ds.FieldByName(QStringLiteral("VC_ZQDM"));
    ds.SetFilter(QStringLiteral("l_zqnm = 99"));
    ds.SetFiltered(true);
    QVERIFY(ds.Active());
    QVERIFY(ds.IsEmpty() && ds.Bof() && ds.Eof());
    QCOMPARE(ds.RecNo(), 0);
    QVERIFY(code->IsNull());
    QCOMPARE(code->AsString(), QString());
    // On an open but empty set, moves do nothing, whereas on a closed one Next throws. Delete
    // still throws here, as it has no row to act on.
    ds.Next();
    ds.Last();
    QVERIFY(ds.Bof() && ds.Eof());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Delete());
    QCOMPARE(ds.GetBookmark(), InvalidBookmark);

    ds.Close();
    QVERIFY(!ds.Active());
    // FindField reports an unknown name with null, where FieldByName throws.
    QCOMPARE(ds.FindField(QStringLiteral("vc_zqdm")), nullptr);
    QVERIFY(ds.FieldDefs().isEmpty());
    // The same call threw at the top of the test because no recordset had been given. Close keeps
    // the recordset, so a sort can be set on it.
    ds.SetSort(QStringLiteral("l_zqnm desc"));  // kept by the recordset while closed
    ds.Open();  // reopens on the same recordset with the filter
    QVERIFY(ds.IsEmpty());
    ds.SetFiltered(false);
    QCOMPARE(ds.RecordCount(), 8);
    // The descending sort set while closed is in force, so the first row is id 8.
    QCOMPARE(currentId(ds), 8);
}

void tst_DataSet::filterAndFiltered()
{
    TADODataSet ds;
    RecordsetPtr rs = securityRows();
    ds.SetRecordset(rs);
    // Id 8 does not match the coming filter, so turning Filtered on has to move the cursor; it
    // goes to the first match, with Bof on.
    ds.Last();
    ds.SetFilter(QStringLiteral("vc_zqdm like '60%' or xz=1"));
    QCOMPARE(ds.RecordCount(), 8);  // not in force until Filtered
    QCOMPARE(rs->Filter(), QString());
    ds.SetFiltered(true);
    QCOMPARE(ds.RecordCount(), 4);
    QCOMPARE(rs->Filter(), QStringLiteral("vc_zqdm like '60%' or xz=1"));
    QCOMPARE(ds.RecNo(), 1);
    QVERIFY(ds.Bof());
    ds.Last();
    QCOMPARE(currentId(ds), 7);
    // With Filtered already on, new text takes effect at once. A quote inside a literal is written
    // twice, so this compares with a'b.
    ds.SetFilter(QStringLiteral("vc_zqdm = 'a''b' and l_sclb = 44"));
    QCOMPARE(ds.RecordCount(), 1);
    QCOMPARE(currentId(ds), 5);
    ds.SetFiltered(false);
    QCOMPARE(ds.RecordCount(), 8);
    // Turning Filtered off empties the recordset's filter but keeps the text in the data set,
    // ready to be switched on again.
    QCOMPARE(ds.Filter(), QStringLiteral("vc_zqdm = 'a''b' and l_sclb = 44"));
    QCOMPARE(rs->Filter(), QString());
}

void tst_DataSet::badFilterKeepsPrevious()
{
    TADODataSet ds;
    ds.SetRecordset(securityRows());
    ds.SetFilter(QStringLiteral("xz = 1"));
    ds.SetFiltered(true);
    // Ids 2 and 7 have xz = 1, so this puts the cursor on 7. The checks after the failed call then
    // show that text, rows and position are unchanged.
    ds.Next();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.SetFilter(QStringLiteral("nosuch = 1")));
    QCOMPARE(ds.Filter(), QStringLiteral("xz = 1"));
    QCOMPARE(ds.RecordCount(), 2);
    QCOMPARE(currentId(ds), 7);

    ds.SetFiltered(false);
    ds.SetFilter(QStringLiteral("(xz = 1 or l_sclb = 2) and l_zqnm > 1"));  // stored, not yet parsed
    // While Filtered is off any text is accepted, so the error surfaces only here. The switch
    // stays off and the eight rows stay visible.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.SetFiltered(true));
    QVERIFY(!ds.Filtered());
    QCOMPARE(ds.RecordCount(), 8);
}

void tst_DataSet::setRecordsetAppliesFilter()
{
    TADODataSet ds;
    Listener listener(&ds);
    ds.SetFilter(QStringLiteral("xz = 1"));
    ds.SetFiltered(true);
    QCOMPARE(listener.changed.count(), 0);  // closed: nothing to tell
    ds.SetRecordset(securityRows());
    QCOMPARE(ds.RecordCount(), 2);
    QCOMPARE(listener.changed.count(), 1);
    RecordsetPtr second = securityRows();
    // The incoming recordset's own position is not kept. After the swap the cursor is on id 2, the
    // first row that passes the filter.
    second->MoveLast();
    ds.SetRecordset(second);
    QCOMPARE(ds.Recordset(), second);
    QCOMPARE(second->Filter(), QStringLiteral("xz = 1"));
    QCOMPARE(currentId(ds), 2);
    QCOMPARE(listener.changed.count(), 2);  // one notification for the swap

    RecordsetPtr other = Recordset::create({FieldDef{QStringLiteral("name")}});
    // The old recordset is already gone when the filter fails on the new one, so the data set ends
    // up closed, and listeners are told of it once.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.SetRecordset(other));  // no xz to filter on
    QVERIFY(!ds.Active());
    QCOMPARE(listener.changed.count(), 3);
    ds.SetRecordset(nullptr);
    QVERIFY(!ds.Active());
}

void tst_DataSet::sortKeepsRecord()
{
    TADODataSet ds;
    ds.SetRecordset(securityRows());
    // The sort follows the row, not the position: id 3 goes from RecNo 3 to RecNo 7, and neither
    // flag is set.
    ds.SetRecNo(3);
    ds.SetSort(QStringLiteral("vc_zqdm desc"));
    QCOMPARE(ds.Sort(), QStringLiteral("vc_zqdm desc"));
    QCOMPARE(currentId(ds), 3);
    QCOMPARE(ds.RecNo(), 7);
    QVERIFY(!ds.Bof() && !ds.Eof());
    ds.First();
    QCOMPARE(currentId(ds), 5);
    // A sort on an unknown field throws and leaves the previous order in place.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.SetSort(QStringLiteral("nosuch")));
    QCOMPARE(ds.Sort(), QStringLiteral("vc_zqdm desc"));
}

void tst_DataSet::deleteRecord_data()
{
    // After a delete the cursor takes the following visible row, which moves up into the same
    // RecNo; if there is none, the one before. With 1, 2, 4, 7 visible, deleting at RecNo 3
    // removes id 4 and lands on 7, still at 3; deleting at RecNo 4 removes id 7 and lands on 4, at
    // 3.
    QTest::addColumn<QString>("filter");  // empty: not filtered
    QTest::addColumn<int>("recNo");
    QTest::addColumn<int>("currentAfter");  // -1: empty
    QTest::addColumn<int>("recNoAfter");

    const QString prefix = QStringLiteral("vc_zqdm like '60%' or xz=1");  // 1, 2, 4, 7
    QTest::newRow("first") << QString() << 1 << 2 << 1;
    QTest::newRow("middle") << QString() << 5 << 6 << 5;
    QTest::newRow("last") << QString() << 8 << 7 << 7;
    QTest::newRow("filtered first") << prefix << 1 << 2 << 1;
    QTest::newRow("filtered middle") << prefix << 3 << 7 << 3;
    QTest::newRow("filtered last") << prefix << 4 << 4 << 3;
    QTest::newRow("filtered only") << QStringLiteral("l_zqnm = 6") << 1 << -1 << 0;
}

void tst_DataSet::deleteRecord()
{
    QFETCH(QString, filter);
    QFETCH(int, recNo);
    QFETCH(int, currentAfter);
    QFETCH(int, recNoAfter);
    TADODataSet ds;
    ds.SetRecordset(securityRows());
    ds.SetFilter(filter);
    ds.SetFiltered(!filter.isEmpty());
    ds.SetRecNo(recNo);
    const int deleted = currentId(ds);
    const int before = ds.RecordCount();
    // Created after the filter and positioning, so that only the Delete is counted.
    Listener listener(&ds);
    ds.Delete();
    QCOMPARE(ds.RecordCount(), before - 1);
    QCOMPARE(ds.RecNo(), recNoAfter);
    // Both flags come on only when no visible row is left. Deleting the last of several rows moves
    // the cursor back without setting Eof.
    QCOMPARE(ds.Bof(), currentAfter < 0);
    QCOMPARE(ds.Eof(), currentAfter < 0);
    if (currentAfter >= 0)
        QCOMPARE(currentId(ds), currentAfter);
    else
        QVERIFY(ds.FieldByName(QStringLiteral("l_zqnm"))->IsNull());
    // The cursor may land on another row, but a delete is reported once as a change and not also
    // as a scroll.
    QCOMPARE(listener.changed.count(), 1);
    QCOMPARE(listener.scrolled.count(), 0);
    QCOMPARE(listener.dataChanges, 1);
    // With the filter off, 7 of the 8 rows must remain and the missing one must be the row that
    // was current, not one the filter was hiding.
    ds.SetFiltered(false);
    QCOMPARE(ds.RecordCount(), 7);
    QVERIFY(!ds.Locate(QStringLiteral("l_zqnm"), deleted));
}

// The find's walk: from the last row back, deleting the rows that fail.
void tst_DataSet::deleteWalkFromLast()
{
    TADODataSet ds;
    ds.SetRecordset(securityRows());
    ds.Last();
    ds.DisableControls();
    int steps = 0;
    // Deletes 8, 7, 6 and 5, each time falling back to the row before, and keeps 4. Deleting 3
    // then lands on 4 again, as the following row, so 4 is tested twice before the walk goes on to
    // 2 and 1. Prior on row 1 sets Bof and ends the loop. The step limit stops a hang should Bof
    // never come.
    while (!ds.Bof() && ++steps < 50) {
        if (ds.FieldByName(QStringLiteral("l_sclb"))->AsInteger() == 1)
            ds.Prior();
        else
            ds.Delete();
    }
    ds.EnableControls();
    QCOMPARE(visibleIds(*ds.Recordset()), (Ids{1, 2, 4}));

    ds.SetFilter(QStringLiteral("l_zqnm = 4"));
    ds.SetFiltered(true);
    ds.Delete();  // the only visible row
    QVERIFY(ds.IsEmpty() && ds.Bof() && ds.Eof());
    QCOMPARE(ds.RecNo(), 0);
    ds.SetFiltered(false);
    QCOMPARE(ds.RecordCount(), 2);
}

void tst_DataSet::deleteRecordsAtOnce()
{
    TADODataSet ds;
    ds.SetRecordset(securityRows());
    ds.SetFilter(QStringLiteral("l_zqnm <> 2"));
    ds.SetFiltered(true);  // ids 1, 3, 4, 5, 6, 7, 8
    ds.SetRecNo(3);        // id 4
    Listener listener(&ds);
    // The numbers are zero-based places among the visible rows, unlike RecNo, which counts from 1.
    // They may come in any order and refer to the rows as they stand before the call: 6 is id 8, 0
    // is id 1 and 2 is id 4. The current row is among them, so the cursor goes to id 5, the next
    // survivor.
    ds.DeleteRecords({6, 0, 2});  // ids 8, 1, 4
    QCOMPARE(visibleIds(*ds.Recordset()), (Ids{3, 5, 6, 7}));
    QCOMPARE(currentId(ds), 5);
    QVERIFY(!ds.Bof() && !ds.Eof());
    QCOMPARE(listener.changed.count(), 1);
    QCOMPARE(listener.dataChanges, 1);

    listener.clear();
    // The list is checked before anything is removed: place 0 is valid, yet its row stays because
    // 4 is out of range for four rows.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.DeleteRecords({0, 4}));  // 4 is past the end
    QCOMPARE(visibleIds(*ds.Recordset()), (Ids{3, 5, 6, 7}));
    ds.DeleteRecords({});
    // Covers both calls above: neither the refused list nor the empty one notifies.
    QCOMPARE(listener.changed.count(), 0);
    ds.DeleteRecords({0, 1, 2, 3});
    QVERIFY(ds.IsEmpty() && ds.Bof() && ds.Eof());
    ds.Close();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.DeleteRecords({0}));
}

void tst_DataSet::bookmarks()
{
    TADODataSet ds;
    ds.SetRecordset(securityRows());
    ds.SetRecNo(4);
    // A bookmark names a row, not a position: it still leads to id 4 after the sort has moved that
    // row to RecNo 6.
    const TBookmark mark = ds.GetBookmark();
    ds.SetSort(QStringLiteral("vc_zqdm"));
    ds.First();
    QVERIFY(ds.BookmarkValid(mark));
    ds.GotoBookmark(mark);
    QCOMPARE(currentId(ds), 4);
    QCOMPARE(ds.RecNo(), 6);
    ds.SetFilter(QStringLiteral("xz = 1"));
    ds.SetFiltered(true);
    // A row hidden by the filter makes its bookmark invalid for as long as the filter is on. It
    // works again below once Filtered is off, until the row itself is deleted.
    QVERIFY(!ds.BookmarkValid(mark));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.GotoBookmark(mark));
    QCOMPARE(currentId(ds), 7);  // no move on failure: sorted 7, 2
    ds.SetFiltered(false);
    ds.GotoBookmark(mark);
    ds.FreeBookmark(mark);
    ds.Delete();
    QVERIFY(!ds.BookmarkValid(mark));
    QVERIFY(!ds.BookmarkValid(InvalidBookmark));
}

void tst_DataSet::locate_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QVariant>("values");
    // Options travel as an int so that they fit a plain table column; the test turns them back
    // into flags.
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("found");  // l_zqnm, -1 when not found

    const int ci = int(TLocateOption::CaseInsensitive);
    QTest::newRow("integer") << "l_zqnm" << QVariant(6) << 0 << 6;
    // The value is converted to the field's type, so the text "44" finds the number 44.
    QTest::newRow("integer from text") << "l_sclb" << QVariant(u"44"_qs) << 0 << 5;
    QTest::newRow("text exact") << "vc_zqdm" << QVariant(u"A'B"_qs) << 0 << 6;
    QTest::newRow("text case differs") << "vc_zqdm" << QVariant(u"a'B"_qs) << 0 << -1;
    // Ids 5 and 6 both match once case is ignored; the earlier row wins.
    QTest::newRow("text case-insensitive") << "vc_zqdm" << QVariant(u"a'B"_qs) << ci << 5;
    QTest::newRow("partial key") << "vc_zqdm" << QVariant(u"6013"_qs) << int(TLocateOption::PartialKey) << 4;
    // Several fields are separated by semicolons and take a list with one value per field, in the
    // same order.
    QTest::newRow("two fields") << "l_sclb;vc_zqdm" << QVariant(QVariantList{2, u"a'b"_qs}) << ci << 6;
    QTest::newRow("two fields case matters") << "l_sclb;vc_zqdm" << QVariant(QVariantList{2, u"a'b"_qs}) << 0 << -1;
    QTest::newRow("field names any case") << "L_ZQNM; XZ" << QVariant(QVariantList{7, 1}) << 0 << 7;
    // An invalid QVariant stands for Null and finds the row whose code is Null.
    QTest::newRow("Null") << "vc_zqdm" << QVariant() << 0 << 8;
    QTest::newRow("chinese") << "vc_zqjc" << QVariant(u"中国平安"_qs) << ci << 4;
    QTest::newRow("no such value") << "l_zqnm" << QVariant(99) << 0 << -1;
    // Text that cannot become a number counts as not found rather than as an error.
    QTest::newRow("value not of the type") << "l_zqnm" << QVariant(u"x"_qs) << 0 << -1;
}

void tst_DataSet::locate()
{
    QFETCH(QString, fields);
    QFETCH(QVariant, values);
    QFETCH(int, options);
    QFETCH(int, found);
    TADODataSet ds;
    ds.SetRecordset(securityRows());
    // Starting on id 7 puts most of the expected hits behind the cursor, so a search that only
    // looked forward from the current row would fail. A miss has to leave the cursor on 7.
    ds.Last();
    ds.Prior();  // on 7, Bof and Eof off
    Listener listener(&ds);
    const bool ok = ds.Locate(fields, values, TLocateOptions::fromInt(options));
    QCOMPARE(ok, found >= 0);
    QCOMPARE(currentId(ds), ok ? found : 7);
    // Finding the row that is already current returns true but does not scroll.
    QCOMPARE(listener.scrolled.count(), ok && found != 7 ? 1 : 0);
}

void tst_DataSet::locateErrors()
{
    TADODataSet ds;
    ds.SetRecordset(securityRows());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Locate(QStringLiteral("nosuch"), 1));
    // The number of values must equal the number of fields, in both directions: two fields with
    // one value and one field with two values are refused.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Locate(QStringLiteral("l_zqnm;xz"), 1));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Locate(QStringLiteral("l_zqnm"), QVariantList{1, 2}));
    // No l_zqnm can equal "x", so a row-by-row search would never reach the second field. The
    // throw shows that names are resolved before any row is compared.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Locate(QStringLiteral("l_zqnm;nosuch"), QVariantList{u"x"_qs, 1}));
    ds.SetFilter(QStringLiteral("l_sclb = 1"));
    ds.SetFiltered(true);
    QVERIFY(!ds.Locate(QStringLiteral("l_zqnm"), 3));  // hidden by the filter
}

void tst_DataSet::notifications_data()
{
    // Changes to the set of rows or their order count as changed, moves within it as scrolled. A
    // call that moves nothing, such as First on row 1, gives neither.
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("changed");
    QTest::addColumn<int>("scrolled");

    QTest::newRow("close") << "Close" << 1 << 0;
    QTest::newRow("next") << "Next" << 0 << 1;
    QTest::newRow("first on first") << "First" << 0 << 0;
    QTest::newRow("prior on first") << "Prior" << 0 << 0;
    QTest::newRow("last") << "Last" << 0 << 1;
    QTest::newRow("recno") << "RecNo" << 0 << 1;
    QTest::newRow("filter") << "Filter" << 1 << 0;
    QTest::newRow("filter not in force") << "FilterText" << 0 << 0;
    QTest::newRow("sort") << "Sort" << 1 << 0;
    QTest::newRow("delete") << "Delete" << 1 << 0;
    QTest::newRow("locate found") << "LocateFound" << 0 << 1;
    QTest::newRow("locate missed") << "LocateMissed" << 0 << 0;
    QTest::newRow("bookmark") << "Bookmark" << 0 << 1;
}

void tst_DataSet::notifications()
{
    QFETCH(QString, action);
    QFETCH(int, changed);
    QFETCH(int, scrolled);
    TADODataSet ds;
    RecordsetPtr rs = securityRows();
    ds.SetRecordset(rs);
    // Two sources on one data set show that a notification reaches each of them, not just the
    // latest one linked.
    Listener first(&ds);
    Listener second(&ds);
    if (action == u"Close") ds.Close();
    else if (action == u"Next") ds.Next();
    else if (action == u"First") ds.First();
    else if (action == u"Prior") ds.Prior();
    else if (action == u"Last") ds.Last();
    else if (action == u"RecNo") ds.SetRecNo(3);
    else if (action == u"Filter") ds.SetFiltered(true);
    else if (action == u"FilterText") ds.SetFilter(QStringLiteral("xz = 1"));
    else if (action == u"Sort") ds.SetSort(QStringLiteral("vc_zqdm"));
    else if (action == u"Delete") ds.Delete();
    else if (action == u"LocateFound") ds.Locate(QStringLiteral("l_zqnm"), 5);
    else if (action == u"LocateMissed") ds.Locate(QStringLiteral("l_zqnm"), 55);
    else if (action == u"Bookmark") ds.GotoBookmark(rs->bookmarkAt(6));
    else QFAIL("unknown action");
    for (Listener *l : {&first, &second}) {
        QCOMPARE(l->changed.count(), changed);
        QCOMPARE(l->scrolled.count(), scrolled);
        // OnDataChange fires once for either kind of signal, hence the sum.
        QCOMPARE(l->dataChanges, changed + scrolled);
    }
}

void tst_DataSet::disableControlsNesting()
{
    TADODataSet ds;
    Listener listener(&ds);
    ds.DisableControls();
    ds.SetRecordset(securityRows());
    ds.DisableControls();
    ds.Next();
    ds.SetSort(QStringLiteral("vc_zqdm"));
    // Brings the depth from 2 to 1, so the sources stay silent. The next call reaches 0 and sends
    // a single change that stands for the load, the step and the sort together; the step is not
    // reported as a scroll.
    ds.EnableControls();
    QVERIFY(ds.ControlsDisabled());
    QCOMPARE(listener.changed.count() + listener.scrolled.count() + listener.dataChanges, 0);
    ds.EnableControls();
    QVERIFY(!ds.ControlsDisabled());
    QCOMPARE(listener.changed.count(), 1);
    QCOMPARE(listener.scrolled.count(), 0);
    QCOMPARE(listener.dataChanges, 1);

    listener.clear();
    ds.DisableControls();
    ds.First();  // the sort left the cursor on id 2, away from the first row
    ds.First();
    listener.clear();
    ds.EnableControls();
    QCOMPARE(listener.changed.count(), 1);  // the First above moved while disabled

    listener.clear();
    ds.DisableControls();
    ds.First();  // nothing moves
    ds.EnableControls();
    QCOMPARE(listener.changed.count() + listener.dataChanges, 0);

    // A walk that comes back to where it started (a painter reading rows) is no change.
    listener.clear();
    ds.DisableControls();
    // Position is compared between the outer disable and enable, not each move recorded, so going
    // to the last row and back leaves nothing to report.
    const int recNo = ds.RecNo();
    ds.Last();
    ds.SetRecNo(recNo);
    ds.EnableControls();
    QCOMPARE(listener.changed.count() + listener.dataChanges, 0);

    // The depth is already 0. If these two calls took it to -2, the following DisableControls
    // would leave it negative and Next would be heard.
    ds.EnableControls();  // never below zero
    ds.EnableControls();
    ds.DisableControls();
    QVERIFY(ds.ControlsDisabled());
    ds.Next();
    QCOMPARE(listener.scrolled.count(), 0);
    ds.EnableControls();
    QCOMPARE(listener.changed.count(), 1);
}

void tst_DataSet::dataSourceLinks()
{
    // Held by pointer so that it can be destroyed while the listener's source is still linked to
    // it.
    auto first = std::make_unique<TADODataSet>();
    TADODataSet second;
    first->SetRecordset(securityRows());
    second.SetRecordset(securityRows());
    Listener listener(first.get());
    QCOMPARE(listener.source.DataSet(), first.get());

    listener.source.SetDataSet(&second);
    QCOMPARE(listener.changed.count(), 1);  // the view resets on a new dataset
    QCOMPARE(listener.dataChanges, 0);
    listener.clear();
    // The source has moved to the other data set, so moves in the old one must no longer reach it.
    first->Next();
    QCOMPARE(listener.scrolled.count(), 0);
    second.Next();
    QCOMPARE(listener.scrolled.count(), 1);

    listener.source.SetDataSet(first.get());
    // A data set that is destroyed clears the link in its sources, which then report null instead
    // of a dangling pointer.
    first.reset();
    QCOMPARE(listener.source.DataSet(), nullptr);
    {
        // The opposite case: the source dies first and has to remove itself from the data set, or
        // the later Next would call into a dead object.
        TDataSource gone;
        gone.SetDataSet(&second);
    }
    listener.clear();
    second.Next();  // must not reach the destroyed source
    QCOMPARE(listener.dataChanges, 0);
}

void tst_DataSet::fieldsAsText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("integer") << int(TFieldType::Integer) << QVariant(-42) << "-42";
    // This is 2^53 + 1, which a double cannot hold, so any detour through floating point would
    // change the last digit.
    QTest::newRow("large") << int(TFieldType::LargeInt) << QVariant(qlonglong(9007199254740993)) << "9007199254740993";
    // Floats use the shortest text that reads back to the same value; here that takes 17
    // significant digits.
    QTest::newRow("float shortest") << int(TFieldType::Float) << QVariant(0.1 + 0.2) << "0.30000000000000004";
    QTest::newRow("float whole") << int(TFieldType::Float) << QVariant(1e6) << "1000000";
    QTest::newRow("bcd") << int(TFieldType::BCD) << QVariant(12.5) << "12.5";
    QTest::newRow("bcd trailing zeros") << int(TFieldType::FMTBCD) << QVariant(u"1.2300"_qs) << "1.23";
    // The lowest value of a 64-bit integer scaled by 10000. It has too many digits for a double,
    // so it is passed as text and must come back digit for digit.
    QTest::newRow("currency lowest") << int(TFieldType::Currency) << QVariant(u"-922337203685477.5808"_qs)
                                     << "-922337203685477.5808";
    // The highest unsigned 64-bit value, beyond the range of a signed one.
    QTest::newRow("ui8 highest") << int(TFieldType::LargeUInt) << QVariant(u"18446744073709551615"_qs)
                                 << "18446744073709551615";
    QTest::newRow("tiny") << int(TFieldType::Float) << QVariant(1.5e-9) << "1.5e-09";
    QTest::newRow("date") << int(TFieldType::Date) << QVariant(QDate(2024, 3, 9)) << "2024-03-09";
    QTest::newRow("time") << int(TFieldType::Time) << QVariant(QTime(7, 5, 3)) << "07:05:03";
    QTest::newRow("datetime") << int(TFieldType::DateTime) << QVariant(QDateTime(QDate(2024, 3, 9), QTime(7, 5, 3)))
                              << "2024-03-09 07:05:03";
    // A time of exactly midnight is left out, so the text is the same as for a plain date.
    QTest::newRow("datetime midnight") << int(TFieldType::DateTime)
                                       << QVariant(QDateTime(QDate(2024, 3, 9), QTime(0, 0))) << "2024-03-09";
    QTest::newRow("true") << int(TFieldType::Boolean) << QVariant(true) << "True";
    QTest::newRow("false") << int(TFieldType::Boolean) << QVariant(false) << "False";
    QTest::newRow("Null") << int(TFieldType::Integer) << QVariant() << "";
    QTest::newRow("text") << int(TFieldType::WideString) << QVariant(u"证券 A"_qs) << "证券 A";
}

void tst_DataSet::fieldsAsText()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    // A single-column recordset is made for each type. The name is declared as "Value" but looked
    // up as "value": the search ignores case, while FieldName returns the declared spelling.
    RecordsetPtr rs = Recordset::create({FieldDef{QStringLiteral("Value"), TFieldType(type)}});
    rs->appendRow({value});
    TADODataSet ds;
    ds.SetRecordset(rs);
    TField *field = ds.FieldByName(QStringLiteral("value"));
    QCOMPARE(field->FieldName(), QStringLiteral("Value"));
    QCOMPARE(field->DataType(), TFieldType(type));
    QCOMPARE(field->AsString(), text);
    QCOMPARE(field->IsNull(), !value.isValid());
    // The static conversion must agree with the field's own text, so callers holding only a value
    // and a type get the same result.
    QCOMPARE(TField::textOf(value, TFieldType(type)), text);
}

// Supplies main with a QCoreApplication, so no display is needed. The moc include after it is
// required because a class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(tst_DataSet)
#include "tst_dataset.moc"
