// How the frame presents its grid: title sorting, the column-visibility submenu,
// the host's row colours read back from painted pixels, check boxes and Ctrl+C.
#include "base_list_frame/TBaseListFrame.h"
#include "platform/ui/TMenuItem.h"
#include "tests/base_list_frame/FrameTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

namespace {

// A shown frame with titled columns over rows whose codes are not in id order.
struct Shown : Fixture {
    // Builds the state in dependency order: the rows and the look field go in before RefreshList()
    // loads them, and the captions come after it because the columns must exist by then.
    Shown()
    {
        // Codes in ascending order are c1, c2, c3, c4, c5, which belong to ids 2, 4, 1, 5, 3, so a
        // sort by CODE cannot be mistaken for load order or its reverse.
        rows = {{1, QStringLiteral("c3")}, {2, QStringLiteral("c1")}, {3, QStringLiteral("c5")},
                {4, QStringLiteral("c2")}, {5, QStringLiteral("c4")}};
        frame.SetLookField(QStringLiteral("ID"));
        frame.RefreshList();
        for (const auto &[field, title] : {std::pair{"ID", "编号"}, {"CODE", "代码"}, {"NAME", "名称"}})
            frame.ColumnByFieldName(QLatin1String(field), false)->Title.SetCaption(QString::fromUtf8(title));
        frame.resize(500, 300);
        frame.show();
        // QVERIFY would only return from the constructor and let the test run on with an unexposed
        // window, so a failure aborts the program instead.
        if (!QTest::qWaitForWindowExposed(&frame))
            qFatal("the frame did not show");
    }
    TDBGridEh *grid() { return frame.DBGridEh1; }
    // Grid cells count the indicator columns while Index() does not, hence the offset. The index
    // is looked up on each call because switching on columns such as _Select shifts the others.
    int cellOf(const QString &field) { return grid()->IndicatorOffset() + column(field)->Index(); }
    TColumnEh *column(const QString &field) { return frame.ColumnByFieldName(field, false); }
    QString ids()
    {
        // Reads field 0, the ID, by position in the dataset's present order, so a sort shows up
        // here without stepping a cursor through the records.
        QStringList shown;
        for (int i = 0; i < data.RecordCount(); ++i)
            shown << data.valueAt(i, 0).toString();
        return shown.join(u',');
    }
    // Opens the grid's popup menu and closes it again, as a user would look at it.
    void openMenu()
    {
        // The frame refreshes the submenu while the menu pops up, so the state the tests read
        // after hide() is the one that this popup left behind.
        frame.PopupMenu1->Popup(grid()->mapToGlobal(QPoint(20, 40)), grid());
        frame.PopupMenu1->hide();
    }
    TMenuItem *showItem()
    {
        // The submenu is recognised by being the last item with the expected caption. Null means
        // it has not been added yet; the empty check comes first because last() needs a non-empty
        // list.
        const QList<TMenuItem *> items = frame.PopupMenu1->Items();
        return items.isEmpty() || items.last()->Caption() != QStringLiteral("显示") ? nullptr : items.last();
    }
    // "编号+,代码-": the submenu's captions with their check marks.
    QString subitems()
    {
        // Call openMenu() with column visibility on beforehand: showItem() is dereferenced here
        // without a null check.
        QStringList shown;
        for (TMenuItem *item : showItem()->Items())
            shown << item->Caption() + (item->isChecked() ? u'+' : u'-');
        return shown.join(u',');
    }
    // Finds the first item with the caption and returns null if there is none. Callers trigger the
    // result directly, so the caption has to exist.
    TMenuItem *subitem(const QString &caption)
    {
        for (TMenuItem *item : showItem()->Items())
            if (item->Caption() == caption)
                return item;
        return nullptr;
    }
    // The colour painted at the left margin of a cell, where no text goes.
    QRgb background(int col, int row)
    {
        // grab() renders the grid afresh, so state set just before is already in the image. Cell
        // coordinates serve directly as pixel coordinates, which assumes a device pixel ratio of
        // 1.
        const QRect cell = grid()->CellRect(col, row);
        return grid()->grab().toImage().pixel(cell.left() + 1, cell.center().y());
    }
};

// Turns a pixel into a letter so that a whole grid reads as one string. The match is exact: a
// colour off by one step gives '?', and the failed comparison then shows which row it was.
char colourLetter(QRgb rgb)
{
    switch (rgb) {
    case HostColours::Ordinary: return 'O';
    case HostColours::Even: return 'E';
    case HostColours::Highlighted: return 'H';
    default: return '?';
    }
}

}  // namespace

// Qt Test runs the private slots in declaration order and calls a slot once per row of its _data
// partner. Each run builds its own frame, so no selection, sort or menu state passes from one to
// the next.
class tst_TBaseListFramePresentation : public QObject {
    Q_OBJECT

private slots:
    void sortByTitleClicks_data();
    void sortByTitleClicks();
    void sortKeepsAcrossReload();
    void columnMenu();
    void lastVisibleColumnStays();
    void columnMenuOffAndOn();
    void rowColours_data();
    void rowColours();
    void verifyFontColour_data();
    void verifyFontColour();
    void verifyFontPainted();
    void checkBoxRect_data();
    void checkBoxRect();
    void checkBoxPainting_data();
    void checkBoxPainting();
    void serialNumbersArePainted();
    void ctrlCCopiesShownText();

private:
    // As a member it is constructed before the first test slot runs and outlives the last one, so
    // it spans every frame that the tests create.
    HostColours colours;
};

void tst_TBaseListFramePresentation::sortByTitleClicks_data()
{
    QTest::addColumn<QString>("clicks");  // titles by field, in turn
    QTest::addColumn<QString>("sort");
    // Ascending pairs with 2 and descending with 1, so "020" means that CODE alone carries a
    // marker and is sorted ascending.
    QTest::addColumn<QString>("markers");  // per column ID, CODE, NAME: 0 none, 1 down, 2 up
    QTest::addColumn<QString>("order");

    QTest::newRow("first click ascends") << "CODE" << "CODE ASC" << "020" << "2,4,1,5,3";
    QTest::newRow("second click descends") << "CODE CODE" << "CODE DESC" << "010" << "3,5,1,4,2";
    // The direction belongs to the grid's sort as a whole: moving from CODE DESC to NAME keeps
    // DESC, and only a repeated click on the same title flips it.
    QTest::newRow("another column goes the same way") << "CODE CODE NAME" << "NAME DESC" << "001" << "5,4,3,2,1";
    QTest::newRow("and back up") << "CODE CODE NAME NAME" << "NAME ASC" << "002" << "1,2,3,4,5";
    // The click on _Select must leave both the sort and the CODE marker from the first click as
    // they were.
    QTest::newRow("a column without a field sorts nothing") << "CODE _Select" << "CODE ASC" << "020" << "2,4,1,5,3";
}

void tst_TBaseListFramePresentation::sortByTitleClicks()
{
    QFETCH(QString, clicks);
    Shown f;
    // Creates the _Select column, which cellOf() dereferences in the row that clicks its title.
    f.frame.SetMultiSelect(true);
    f.frame.SetSortEnabled(true);
    // Record numbers start at 1 and nothing is sorted yet, so this is id 3. After CODE ASC that
    // record stands fifth, which separates keeping the record from keeping the position.
    f.data.SetRecNo(3);  // id 3
    // Row 0 is the title row. cellOf() takes each field in turn, so repeated names are repeated
    // clicks on one title.
    for (const QString &field : clicks.split(u' '))
        GridGestures::Click(f.grid(), f.cellOf(field), 0);
    QTEST(f.data.Sort(), "sort");
    QString markers;
    for (const char *field : {"ID", "CODE", "NAME"})
        markers += QString::number(int(f.column(QLatin1String(field))->Title.SortMarker()));
    QTEST(markers, "markers");
    QTEST(f.ids(), "order");
    QCOMPARE(f.currentId(), 3);  // the record stays current
}

void tst_TBaseListFramePresentation::sortKeepsAcrossReload()
{
    Shown f;
    f.frame.SetSortEnabled(true);
    GridGestures::Click(f.grid(), f.cellOf(QStringLiteral("CODE")), 0);
    // Reloading fetches the rows again, and the sort chosen by the click has to survive it.
    f.frame.RefreshList();
    QCOMPARE(f.data.Sort(), QStringLiteral("CODE ASC"));
    // Switching sorting off stops further title clicks from having an effect but does not undo the
    // sort in force, so CODE ASC is still expected after the click on NAME.
    f.frame.SetSortEnabled(false);
    QVERIFY(!f.grid()->TitleButtons());
    GridGestures::Click(f.grid(), f.cellOf(QStringLiteral("NAME")), 0);
    QCOMPARE(f.data.Sort(), QStringLiteral("CODE ASC"));
}

void tst_TBaseListFramePresentation::columnMenu()
{
    Shown f;
    int earlierHook = 0;
    // Installed before column visibility is switched on, so the frame has to keep calling a
    // handler it finds in place. The counter rises by one for each opening.
    f.frame.PopupMenu1->OnPopup = [&earlierHook](QObject *) { ++earlierHook; };
    f.frame.SetColVisibility(true);
    f.column(QStringLiteral("NAME"))->SetVisible(false);
    // Counted after switching visibility on but before the first opening, because the separator
    // and the submenu are added only when the menu opens.
    const int designItems = f.frame.PopupMenu1->Items().size();
    f.openMenu();
    QCOMPARE(earlierHook, 1);
    // Stops the test here if the submenu is missing, since subitems() below would dereference a
    // null pointer.
    QVERIFY(f.showItem());
    QList<TMenuItem *> items = f.frame.PopupMenu1->Items();
    QCOMPARE(items.size(), designItems + 2);
    QCOMPARE(items[items.size() - 2]->Caption(), QStringLiteral("-"));
    QVERIFY(items[items.size() - 2]->isVisible());
    QCOMPARE(f.subitems(), QStringLiteral("编号+,代码+,名称-"));

    // Opened again: nothing doubles; the check marks follow the columns.
    f.column(QStringLiteral("NAME"))->SetVisible(true);
    f.openMenu();
    QCOMPARE(earlierHook, 2);
    QCOMPARE(f.frame.PopupMenu1->Items().size(), designItems + 2);
    QCOMPARE(f.subitems(), QStringLiteral("编号+,代码+,名称+"));

    // A new title gets a new item; the old one stays behind.
    f.column(QStringLiteral("CODE"))->Title.SetCaption(QStringLiteral("证券代码"));
    // Items are matched to columns by caption. The renamed CODE column finds no match and is
    // appended as a fourth item, while 代码 keeps its place and its check mark.
    f.openMenu();
    QCOMPARE(f.subitems(), QStringLiteral("编号+,代码+,名称+,证券代码+"));

    // A click hides a shown column and shows a hidden one.
    f.subitem(QStringLiteral("名称"))->trigger();
    QVERIFY(!f.column(QStringLiteral("NAME"))->Visible());
    // Opening the menu again brings the check marks in line with the columns before the second
    // click.
    f.openMenu();
    f.subitem(QStringLiteral("名称"))->trigger();
    QVERIFY(f.column(QStringLiteral("NAME"))->Visible());
}

void tst_TBaseListFramePresentation::lastVisibleColumnStays()
{
    Shown f;
    f.frame.SetColVisibility(true);
    // Leaves CODE as the only visible column, so the first click below would empty the grid and
    // has to be refused.
    f.column(QStringLiteral("ID"))->SetVisible(false);
    f.column(QStringLiteral("NAME"))->SetVisible(false);
    f.openMenu();
    f.subitem(QStringLiteral("代码"))->trigger();
    QVERIFY(f.column(QStringLiteral("CODE"))->Visible());
    // Showing a column is allowed at any time. The visible set goes from CODE to ID and CODE,
    // after which hiding CODE leaves ID and is accepted.
    f.subitem(QStringLiteral("编号"))->trigger();
    QVERIFY(f.column(QStringLiteral("ID"))->Visible());
    f.openMenu();
    f.subitem(QStringLiteral("代码"))->trigger();  // now another one shows
    QVERIFY(!f.column(QStringLiteral("CODE"))->Visible());
}

void tst_TBaseListFramePresentation::columnMenuOffAndOn()
{
    Shown f;
    f.frame.SetColVisibility(true);
    f.openMenu();
    // These pointers are used across switching off and on, so the frame must hide and show the
    // same two items rather than delete and recreate them.
    TMenuItem *show = f.showItem();
    QList<TMenuItem *> items = f.frame.PopupMenu1->Items();
    TMenuItem *separator = items[items.size() - 2];
    f.frame.SetColVisibility(false);
    QVERIFY(!show->isVisible());
    QVERIFY(!separator->isVisible());
    // Opening the menu while the feature is off must not bring the hidden submenu back.
    f.openMenu();
    QVERIFY(!show->isVisible());
    f.frame.SetColVisibility(true);
    f.openMenu();
    QVERIFY(show->isVisible());
    QVERIFY(separator->isVisible());
    // An equal count shows that switching on again reused the old items instead of adding a second
    // pair.
    QCOMPARE(f.frame.PopupMenu1->Items().size(), items.size());
}

void tst_TBaseListFramePresentation::rowColours_data()
{
    QTest::addColumn<bool>("multiSelect");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("colours");  // rows 1 to 5: O ordinary, E even, H highlighted

    // Record 2 is current. Rows alternate O and E from row 1, and the highlight replaces row 2's
    // E, giving OHOEO.
    QTest::newRow("the current row highlighted") << false << "" << "OHOEO";
    // With multi-select on, the highlight follows the selection and not the cursor: rows 1 and 4
    // turn H, while row 2, though current, keeps its E.
    QTest::newRow("the selected rows highlighted") << true << "1,4" << "HEOHO";
    QTest::newRow("nothing selected") << true << "" << "OEOEO";
}

void tst_TBaseListFramePresentation::rowColours()
{
    QFETCH(bool, multiSelect);
    QFETCH(QString, selected);
    Shown f;
    f.data.SetRecNo(2);
    f.frame.SetMultiSelect(multiSelect);
    if (multiSelect) {
        // Switching multi-select on selects the current record at once, so the selection is
        // emptied before the wanted ids go in.
        f.frame.FSelection->Clear();
        // Splitting an empty string otherwise yields one empty part, which toInt() would turn into
        // a selected id 0.
        for (const QString &id : selected.split(u',', Qt::SkipEmptyParts))
            f.frame.FSelection->Add(id.toInt());
    }
    QString painted;
    for (int row = 1; row <= 5; ++row)
        painted += QLatin1Char(colourLetter(f.background(f.cellOf(QStringLiteral("NAME")), row)));
    QTEST(painted, "colours");
}

void tst_TBaseListFramePresentation::verifyFontColour_data()
{
    QTest::addColumn<bool>("verify");
    QTest::addColumn<bool>("withState");
    QTest::addColumn<QVariant>("state");
    QTest::addColumn<bool>("unverified");

    // State 1 is verified and keeps the default font, as do 6 and -1, which lie outside the known
    // range 0 to 5. The remaining five states count as unverified.
    for (int state : {0, 2, 3, 4, 5})
        QTest::addRow("state %d", state) << true << true << QVariant(state) << true;
    for (int state : {1, 6, -1})
        QTest::addRow("state %d", state) << true << true << QVariant(state) << false;
    QTest::newRow("a Null state reads as 0") << true << true << QVariant() << true;
    QTest::newRow("no state field") << true << false << QVariant() << false;
    QTest::newRow("verification off") << false << true << QVariant(0) << false;
}

void tst_TBaseListFramePresentation::verifyFontColour()
{
    QFETCH(bool, verify);
    QFETCH(bool, withState);
    QFETCH(QVariant, state);
    // No window is needed, because the cell-parameter handler is called directly further down.
    Fixture f;
    QVector<FieldDef> fields = {{QStringLiteral("ID"), TFieldType::Integer}};
    if (withState)
        fields.append({QStringLiteral("state"), TFieldType::Integer});
    RecordsetPtr rs = Recordset::create(fields);
    // The row must have as many values as there are fields, so the state is left out along with
    // its field.
    rs->appendRow(withState ? QVector<QVariant>{1, state} : QVector<QVariant>{1});
    // The handler supplies its own recordset in place of the fixture's rows and hands the dataset
    // back through the reference parameter.
    f.frame.OnRefresh = [&](TDataSet *&ds) {
        f.data.SetRecordset(rs);
        ds = &f.data;
    };
    f.frame.RefreshList();
    f.frame.SetVerifyEnabled(verify);
    TFont font;
    QColor background;
    // Font and colour start at their defaults and the cell state is empty, so what comes back is
    // the handler's own choice for the record.
    f.frame.DBGridEh1GetCellParams(f.frame.DBGridEh1, f.frame.DBGridEh1->Columns()->Items(0), font, background, {});
    QFETCH(bool, unverified);
    QCOMPARE(font.Color.rgb(), unverified ? HostColours::Unverified : QColor(Qt::black).rgb());
    QCOMPARE(background.rgb(), HostColours::Ordinary);  // record 1, not selected
}

void tst_TBaseListFramePresentation::verifyFontPainted()
{
    // States 0..5 on rows 1..6: the text of every row but the verified one (state 1)
    // is painted in the host's colour for unverified rows.
    Fixture f;
    RecordsetPtr rs = Recordset::create({{QStringLiteral("ID"), TFieldType::Integer},
                                         {QStringLiteral("CODE"), TFieldType::WideString},
                                         {QStringLiteral("state"), TFieldType::Integer}});
    // The id is the state plus one, so grid row 2 holds the verified state 1. The run of X gives
    // each row plenty of painted strokes to detect.
    for (int state = 0; state <= 5; ++state)
        rs->appendRow({state + 1, QStringLiteral("XXXXXX"), state});
    f.frame.OnRefresh = [&](TDataSet *&ds) {
        f.data.SetRecordset(rs);
        ds = &f.data;
    };
    f.frame.RefreshList();
    f.frame.SetVerifyEnabled(true);
    f.frame.resize(500, 300);
    f.frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.frame));
    f.data.SetRecNo(2);  // the verified row highlighted: its amber is no text colour
    const QImage image = f.frame.DBGridEh1->grab().toImage();
    const int col = f.frame.DBGridEh1->IndicatorOffset() + f.frame.ColumnByFieldName(QStringLiteral("CODE"), false)->Index();
    QString reddish;
    for (int row = 1; row <= 6; ++row) {
        const QRect cell = f.frame.DBGridEh1->CellRect(col, row);
        bool red = false;
        for (int y = cell.top(); y < cell.bottom() && !red; ++y)
            for (int x = cell.left(); x < cell.right() && !red; ++x) {
                const QRgb rgb = image.pixel(x, y);
                // Red must exceed both green and blue by more than 80. A pixel of 200,30,30 passes
                // with 170, while black, white and grey text edges give 0.
                red = qRed(rgb) - qGreen(rgb) > 80 && qRed(rgb) - qBlue(rgb) > 80;
            }
        reddish += red ? u'R' : u'-';
    }
    // Row 2 is the only one without red text, matching state 1. The scan stops at the first red
    // pixel in a row, so one is enough for an R.
    QCOMPARE(reddish, QStringLiteral("R-RRRR"));
}

void tst_TBaseListFramePresentation::checkBoxRect_data()
{
    QTest::addColumn<QRect>("cell");
    QTest::addColumn<QRect>("box");

    // A height of 18 leaves 5 spare pixels around 13. Half of that is 2.5 and is rounded up, so
    // the box starts at 20 + 3 = 23.
    QTest::newRow("10 wide: the whole width") << QRect(40, 20, 10, 18) << QRect(40, 23, 10, 13);
    // The 17 spare pixels across split as 9 on the left and 8 on the right, so the box starts at
    // 40 + 9 = 49.
    QTest::newRow("30 wide: 13 centred") << QRect(40, 20, 30, 18) << QRect(49, 23, 13, 13);
    QTest::newRow("13 wide") << QRect(0, 0, 13, 13) << QRect(0, 0, 13, 13);
    // Both sides are below 13, so the box shrinks to the cell instead of reaching past it.
    QTest::newRow("low and narrow") << QRect(5, 5, 8, 6) << QRect(5, 5, 8, 6);
}

void tst_TBaseListFramePresentation::checkBoxRect()
{
    QFETCH(QRect, cell);
    QTEST(TBaseListFrame::CheckBoxRect(cell), "box");
}

void tst_TBaseListFramePresentation::checkBoxPainting_data()
{
    // The two widths lie on either side of the 13-pixel box, covering the shrunken and the centred
    // case.
    QTest::addColumn<int>("width");
    QTest::newRow("10 wide") << 10;
    QTest::newRow("30 wide") << 30;
}

void tst_TBaseListFramePresentation::checkBoxPainting()
{
    QFETCH(int, width);
    Shown f;
    f.frame.SetMultiSelect(true);
    TColumnEh *select = f.column(QStringLiteral("_Select"));
    select->SetWidth(width);
    // Lets pending layout and paint events run before cell rectangles are read.
    QCoreApplication::processEvents();
    const int row = 3;  // odd and not selected: the ordinary colour around the box
    // Drops the cell's last pixel column and row from the check, so paint on the right and bottom
    // edges is not judged. The expected box is computed from the same reduced rectangle.
    const QRect cell = f.grid()->CellRect(f.cellOf(QStringLiteral("_Select")), row).adjusted(0, 0, -1, -1);
    const QRect box = TBaseListFrame::CheckBoxRect(cell);
    const QImage image = f.grid()->grab().toImage();
    int outside = 0;
    int inked = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QRgb rgb = image.pixel(x, y);
            if (!box.contains(x, y)) {
                // A single stray pixel outside the box ends the test, which catches a check box
                // painted wider than its cell allows.
                QCOMPARE(rgb, HostColours::Ordinary);
                ++outside;
            } else if (rgb != HostColours::Ordinary) {
                ++inked;
            }
        }
    QVERIFY(inked > 0);
    // The sum only works out if the box lies wholly inside the cell. A full 13 by 13 box must take
    // exactly 169 pixels away from the outside count.
    QCOMPARE(outside, cell.width() * cell.height() - box.width() * box.height());
}

void tst_TBaseListFramePresentation::serialNumbersArePainted()
{
    Shown f;
    f.frame.SetbShowSerialNO(true);
    QCoreApplication::processEvents();
    // The serial column shows no field, so only the frame's painting puts ink there.
    const QImage image = f.grid()->grab().toImage();
    const int col = f.cellOf(QStringLiteral("_SerialNO"));
    for (int row = 1; row <= 5; ++row) {
        const QRect cell = f.grid()->CellRect(col, row).adjusted(0, 0, -1, -1);
        int dark = 0;
        // Counts pixels in the darker half of the grey scale, where black is 0 and white 255, so
        // row backgrounds do not count as ink as long as they are light.
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        QVERIFY2(dark > 0, qPrintable(QStringLiteral("row %1 shows no number").arg(row)));
    }
}

void tst_TBaseListFramePresentation::ctrlCCopiesShownText()
{
    Shown f;
    TColumnEh *market = f.frame.ColumnByFieldName(QStringLiteral("ID"), false);
    // Keys and pick texts pair up by position. Record 2 has ID 2, the second key, so the cell
    // shows the second text and Ctrl+C must copy that rather than the stored 2.
    market->SetKeyList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    market->SetPickList({QStringLiteral("上海"), QStringLiteral("深圳"), QStringLiteral("沪港通")});
    f.data.SetRecNo(2);
    f.grid()->setFocus();
    // Takes the column's own index without the indicator offset, unlike the cell numbers used for
    // mouse clicks.
    f.grid()->SetSelectedIndex(market->Index());
    QTest::keyClick(f.grid(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("深圳"));

    f.grid()->SetSelectedIndex(f.column(QStringLiteral("CODE"))->Index());
    QTest::keyClick(f.grid(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("c1"));

    // A focused column without a field copies nothing.
    f.frame.SetMultiSelect(true);
    // Puts a known text on the clipboard first, so that both overwriting and clearing it would be
    // noticed.
    QGuiApplication::clipboard()->setText(QStringLiteral("unchanged"));
    f.grid()->SetSelectedIndex(f.column(QStringLiteral("_Select"))->Index());
    QTest::keyClick(f.grid(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("unchanged"));
}

// Supplies main(). The moc include below is needed because the Q_OBJECT class is declared in a
// .cpp file.
QTEST_MAIN(tst_TBaseListFramePresentation)
#include "tst_tbaselistframepresentation.moc"
