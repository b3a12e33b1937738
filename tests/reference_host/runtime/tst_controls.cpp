/*
 * Exercises the value combo box, the book picker with its searchable list, the date picker and the
 * export action. Tests that fill the book picker create a RecordingProvider first, because
 * SetBookType calls the registered provider and builds the list from the XML it answers with.
 * Change handlers count into local variables, which separates silent changes made in code from key
 * presses and clicks; for the book picker a new choice through SelectBookID counts too. The modal
 * list dialog is driven by a timer queued before the click that blocks.
 */
#include "RecordingProvider.h"
#include "host/TRepExportExcel.h"
#include "host/TqvComboBook.h"
#include "host/TqvComboBoxValue.h"
#include "host/TqvfDateTimePicker.h"
#include "reference_host/runtime/BookListDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {
// The two grant columns are written as integers and the ids as text, which keeps the leading zeros
// of 001. Sets 001 and 002 carry opposite grants, 1/0 and 0/1, so a mix-up of the two columns
// shows.
QString bookRights()
{
    return adoXmlOf({"vc_bookid", "vc_bookname", "l_grant", "l_grantex"},
                    {{"001", "测试基金", 1, 0}, {"002", "成长基金", 0, 1}, {"12", "Alpha 基金", 3, 3}},
                    {"l_grant", "l_grantex"});
}
}  // namespace

// Qt Test runs the private slots as tests; a slot ending in _data supplies the rows for the slot
// of the same name.
class tst_Controls : public QObject {
    Q_OBJECT

private slots:
    void comboBoxValueKeepsItemsAndValuesInStep()
    {
        TqvComboBoxValue box;
        box.AddItemValue(QStringLiteral("上海"), QStringLiteral("1"));
        box.AddItemValue(QStringLiteral("深圳"), QStringLiteral("2"));
        box.InsertItemValue(0, QStringLiteral("<全部>"), QStringLiteral("0"));
        // An index past the end appends: with three entries present, 99 puts this one at 3, in the
        // items and in the values alike.
        box.InsertItemValue(99, QStringLiteral("深港通"), QStringLiteral("30"));
        QCOMPARE(box.Items(), (QStringList{"<全部>", "上海", "深圳", "深港通"}));
        QCOMPARE(box.Values(), (QStringList{"0", "1", "2", "30"}));
        box.SetValue(QStringLiteral("2"));
        QCOMPARE(box.ItemIndex(), 2);
        QCOMPARE(box.Value(), QStringLiteral("2"));
        box.SetValue(QStringLiteral("44"));  // no item carries it: none chosen
        QCOMPARE(box.ItemIndex(), -1);
        QCOMPARE(box.Value(), QString());
        // An index out of range means no choice: with four items, 7 gives -1 and not the last
        // item.
        box.SetItemIndex(7);
        QCOMPARE(box.ItemIndex(), -1);
        box.Clear();
        QCOMPARE(box.Count(), 0);
        QCOMPARE(box.Values(), QStringList());
    }

    // Setting the index or the value from code stays silent, so a window can fill the box without
    // running its own handler.
    void comboBoxValueRaisesOnChangeOnlyForTheUser()
    {
        TqvComboBoxValue box;
        box.AddItemValue(QStringLiteral("<全部>"), QStringLiteral("0"));
        box.AddItemValue(QStringLiteral("上海"), QStringLiteral("1"));
        int changes = 0;
        box.OnChange = [&](QObject *sender) {
            QCOMPARE(sender, &box);
            ++changes;
        };
        box.SetItemIndex(0);
        box.SetValue(QStringLiteral("1"));
        QCOMPARE(changes, 0);
        // Back to the first item, silently, so that Key_Down has a next one to move to. The step
        // from 0 to 1 is the one counted change.
        box.SetItemIndex(0);
        QTest::keyClick(&box, Qt::Key_Down);
        QCOMPARE(changes, 1);
        QCOMPARE(box.Value(), QStringLiteral("1"));
    }

    void bookPickerFillsFromTheHostsRights()
    {
        // Declared before the picker: it is then registered when SetBookType calls, and is
        // destroyed after the picker.
        RecordingProvider provider;
        provider.answers["Sys_GetBookRights"] = {0, bookRights(), {}};
        TqvComboBook book;
        book.SetBookType(QStringLiteral("基金账套"));
        // Exactly one call, with the book type as an attribute of the Param element.
        QCOMPARE(provider.calls, QStringList{"Sys_GetBookRights|<Param BookType=\"基金账套\"/>"});
        QCOMPARE(book.Books().size(), 3);
        // A list entry joins id and name with an underscore, while Text() of a chosen set is the
        // name alone.
        QCOMPARE(book.ComboBox()->itemText(0), QStringLiteral("001_测试基金"));
        // Nothing chosen yet.
        QCOMPARE(book.BookID(), QString());
        QCOMPARE(book.Text(), QString());
        QCOMPARE(book.Grant(), 0);
    }

    void selectBookIdChoosesAndRaisesOnChange()
    {
        RecordingProvider provider;
        provider.answers["Sys_GetBookRights"] = {0, bookRights(), {}};
        TqvComboBook book;
        book.SetBookType(QStringLiteral("基金账套"));
        int changes = 0;
        book.OnChange = [&](QObject *) { ++changes; };
        QVERIFY(book.SelectBookID(QStringLiteral("12")));
        QCOMPARE(book.BookID(), QStringLiteral("12"));
        QCOMPARE(book.Text(), QStringLiteral("Alpha 基金"));
        QCOMPARE(book.Grant(), 3);
        QCOMPARE(book.GrantEx(), 3);
        QCOMPARE(changes, 1);
        QVERIFY(book.SelectBookID(QStringLiteral("12")));  // already chosen: no change
        QCOMPARE(changes, 1);
        // An unknown id returns false and leaves the earlier choice, 12, and the count as they
        // were.
        QVERIFY(!book.SelectBookID(QStringLiteral("999")));
        QCOMPARE(book.BookID(), QStringLiteral("12"));
        QCOMPARE(changes, 1);
        // A reload keeps the chosen set.
        book.Refresh();
        QCOMPARE(book.BookID(), QStringLiteral("12"));
    }

    void userChoiceRaisesOnChange()
    {
        RecordingProvider provider;
        provider.answers["Sys_GetBookRights"] = {0, bookRights(), {}};
        TqvComboBook book;
        book.SetBookType(QStringLiteral("基金账套"));
        // Chosen before the handler is attached, so the counts below come from the user's actions
        // alone.
        book.SelectBookID(QStringLiteral("001"));
        int changes = 0;
        book.OnChange = [&](QObject *) { ++changes; };
        QTest::keyClick(book.ComboBox(), Qt::Key_Down);
        QCOMPARE(changes, 1);
        QCOMPARE(book.BookID(), QStringLiteral("002"));
        QCOMPARE(book.GrantEx(), 1);
        // Picking the chosen set again from the list changes nothing.
        emit book.ComboBox()->activated(book.ComboBox()->currentIndex());
        // Qt sends activated even when the user picks the current item, so the picker has to
        // notice by itself that the set is the same. The count stays at 1.
        QCOMPARE(changes, 1);
        QTest::keyClick(book.ComboBox(), Qt::Key_Up);
        QCOMPARE(changes, 2);
        QCOMPARE(book.BookID(), QStringLiteral("001"));
    }

    // The provider answers -1 with an error text. The picker then holds no sets, keeps the text in
    // LastError, and a later selection returns false instead of throwing.
    void failingRightsLeaveAnEmptyPicker()
    {
        RecordingProvider provider;
        provider.answers["Sys_GetBookRights"] = {-1, {}, QStringLiteral("未登录")};
        TqvComboBook book;
        book.SetBookType(QStringLiteral("基金账套"));
        QCOMPARE(book.Books().size(), 0);
        QCOMPARE(book.LastError(), QStringLiteral("未登录"));
        QVERIFY(!book.SelectBookID(QStringLiteral("001")));
    }

    void bookPickerIsSingleSelection()
    {
        TqvComboBook book;
        book.SetMultiSelect(false);
        // Asking for several sets throws instead of being ignored, so a form that needs them
        // learns it at once; false is accepted because it is how the picker works anyway.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, book.SetMultiSelect(true));
        book.SetShowEditButton(false);
        QVERIFY(!book.ShowEditButton());
    }

    void bookListSearchesIdAndName_data()
    {
        // The text typed into the search box and the ids that stay listed, in list order.
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("nothing typed") << "" << QStringList{"001", "002", "12"};
        QTest::newRow("part of a name") << "成长" << QStringList{"002"};
        QTest::newRow("part of an id") << "00" << QStringList{"001", "002"};
        // Lower-case alpha finds "Alpha 基金", so the search ignores case.
        QTest::newRow("other case") << "alpha" << QStringList{"12"};
        QTest::newRow("no match") << "xyz" << QStringList{};
    }
    void bookListSearchesIdAndName()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        const QVector<TqvBookEntry> books{{"001", "测试基金", 1, 0}, {"002", "成长基金", 0, 1}, {"12", "Alpha 基金", 3, 3}};
        // The second argument is the id marked when the dialog opens. 002 is not the first row, so
        // a dialog that simply marked the first one would fail here.
        BookListDialog dialog(books, QStringLiteral("002"));
        QCOMPARE(dialog.ChosenId(), QStringLiteral("002"));
        // No event loop runs between this line and the check, so the filter has to act directly on
        // the text change.
        dialog.SearchEdit()->setText(search);
        QCOMPARE(dialog.ShownIds(), shown);
    }

    void bookListConfirmsWithEnterOnTheMarkedSet()
    {
        const QVector<TqvBookEntry> books{{"001", "测试基金", 1, 0}, {"12", "Alpha 基金", 3, 3}};
        // No id is given at the start. The search leaves one row, 12, and ChosenId() reports it
        // without a click, so Enter has a set to confirm.
        BookListDialog dialog(books, QString());
        dialog.SearchEdit()->setText(QStringLiteral("alpha"));
        QCOMPARE(dialog.ChosenId(), QStringLiteral("12"));
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        // show() returns at once, unlike exec(), so the test can send the key itself.
        dialog.show();
        QTest::keyClick(dialog.List(), Qt::Key_Return);
        QCOMPARE(accepted.size(), 1);
    }

    void editButtonChoosesFromTheSearchableList()
    {
        RecordingProvider provider;
        provider.answers["Sys_GetBookRights"] = {0, bookRights(), {}};
        TqvComboBook book;
        book.SetBookType(QStringLiteral("基金账套"));
        int changes = 0;
        book.OnChange = [&](QObject *) { ++changes; };
        QString shownAtFirst;
        // click() below does not return until the dialog closes, so this timer is queued first and
        // fires inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<BookListDialog *>(QApplication::activeModalWidget());
            // With no list dialog up, shownAtFirst stays empty and the comparison after the click
            // fails.
            if (!dialog)
                return;
            shownAtFirst = dialog->ShownIds().join(QLatin1Char(','));
            dialog->SearchEdit()->setText(QStringLiteral("成长"));
            // Accepting takes the set that the search left, 002, and the picker raises OnChange
            // once for it.
            dialog->accept();
        });
        book.EditButton()->click();
        QCOMPARE(shownAtFirst, QStringLiteral("001,002,12"));
        QCOMPARE(book.BookID(), QStringLiteral("002"));
        QCOMPARE(changes, 1);
    }

    void datePickerKeepsTheTimeAndRaisesOnChangeForTheUser()
    {
        TqvfDateTimePicker picker;
        int changes = 0;
        picker.OnChange = [&](QObject *) { ++changes; };
        // Whole days count from 1899-12-30 and the fraction is the time of day: 15.5 / 24 is
        // 15:30. Setting it from code raises no OnChange.
        picker.SetDateTime(45352.0 + 15.5 / 24);  // 2024-03-01 15:30
        QCOMPARE(changes, 0);
        QCOMPARE(picker.DateTime(), 45352.0 + 15.5 / 24);
        QCOMPARE(picker.DateValue(), QVariant(QDate(2024, 3, 1)));
        picker.DateEdit()->setFocus();
        // Key_Up steps the selected section, so the day is selected first. 45352 becomes 45353,
        // and the fraction for 15:30 has to survive although the edit changes the date.
        picker.DateEdit()->setSelectedSection(QDateTimeEdit::DaySection);
        QTest::keyClick(picker.DateEdit(), Qt::Key_Up);
        QCOMPARE(changes, 1);
        QCOMPARE(picker.DateTime(), 45353.0 + 15.5 / 24);
    }

    void datePickerKeysAsOnWindows_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("focus");  // object name of the focus widget afterwards
        QTest::addColumn<int>("section");    // the section chosen, when the picker keeps the focus
        QTest::addColumn<QDate>("date");
        const QDate start(2024, 3, 1);
        // The 0 is a filler: the section is compared only in rows where the picker keeps the
        // focus.
        QTest::newRow("tab leaves") << "Tab" << "after" << 0 << start;
        QTest::newRow("back tab leaves") << "Backtab" << "before" << 0 << start;
        // The sections run year, month, day and the focus arrives on the year, so one Right
        // reaches the month.
        QTest::newRow("right to the month") << "Right" << "edtDate" << int(QDateTimeEdit::MonthSection) << start;
        // Two steps reach the day. The third has nowhere to go and must neither wrap round to the
        // year nor leave the picker.
        QTest::newRow("right stops at the day") << "Right Right Right" << "edtDate" << int(QDateTimeEdit::DaySection) << start;
        QTest::newRow("left back to the year") << "Right Left" << "edtDate" << int(QDateTimeEdit::YearSection) << start;
        QTest::newRow("up steps the chosen section") << "Right Up" << "edtDate" << int(QDateTimeEdit::MonthSection) << QDate(2024, 4, 1);
        // A plain QDateTimeEdit uses Tab to walk through its sections; here Tab has to leave even
        // from the month in the middle.
        QTest::newRow("tab after a section move") << "Right Tab" << "after" << 0 << start;
    }

    void datePickerKeysAsOnWindows()
    {
        QFETCH(QString, keys);
        QFETCH(QString, focus);
        QFETCH(int, section);
        QFETCH(QDate, date);
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        // The three widgets are created in the order before, picker, after, which gives the tab
        // order that the focus column relies on.
        auto *before = new QLineEdit(&window);
        before->setObjectName(QStringLiteral("before"));
        auto *picker = new TqvfDateTimePicker(&window);
        auto *after = new QLineEdit(&window);
        after->setObjectName(QStringLiteral("after"));
        for (QWidget *w : {static_cast<QWidget *>(before), static_cast<QWidget *>(picker), static_cast<QWidget *>(after)})
            layout->addWidget(w);
        picker->SetDateTime(QDateToDateTime(QDate(2024, 3, 1)));
        window.show();
        window.activateWindow();
        // Keyboard focus needs an active window; without the wait focusWidget() could still be
        // null.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);  // into the picker, on its first section
        QCOMPARE(QApplication::focusWidget(), picker->DateEdit());
        static const QHash<QString, Qt::Key> named{{"Tab", Qt::Key_Tab}, {"Backtab", Qt::Key_Backtab},
                                                   {"Left", Qt::Key_Left}, {"Right", Qt::Key_Right}, {"Up", Qt::Key_Up}};
        // The focus widget is looked up anew for each key, as the key before may have moved the
        // focus.
        for (const QString &key : keys.split(u' '))
            QTest::keyClick(QApplication::focusWidget(), named.value(key));
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        if (focus == picker->DateEdit()->objectName())
            QCOMPARE(int(picker->DateEdit()->currentSection()), section);
        // Compared in every row, so moving between sections or leaving the picker must not alter
        // the date.
        QCOMPARE(picker->DateEdit()->date(), date);
    }

    void datePickerCheckBoxDecidesTheDateValue()
    {
        TqvfDateTimePicker picker;
        // 45351 is 2024-02-29.
        picker.SetDateTime(45351.0);
        QVERIFY(picker.Checked());
        QCOMPARE(picker.DateValue(), QVariant(QDate(2024, 2, 29)));
        picker.SetChecked(false);  // without a shown box the value still counts
        QCOMPARE(picker.DateValue(), QVariant(QDate(2024, 2, 29)));
        // Once the box is shown, the unchecked state set earlier takes effect: DateValue() is an
        // invalid variant and the edit is disabled.
        picker.SetShowCheckbox(true);
        QVERIFY(!picker.DateValue().isValid());
        QVERIFY(!picker.DateEdit()->isEnabled());
        int changes = 0;
        picker.OnChange = [&](QObject *) { ++changes; };
        // A click counts as the user's change. It raises OnChange once and brings back the date
        // kept meanwhile.
        picker.CheckBox()->click();
        QCOMPARE(changes, 1);
        QVERIFY(picker.Checked());
        QCOMPARE(picker.DateValue(), QVariant(QDate(2024, 2, 29)));
    }

    void exportActionHoldsWhatTheWindowSets()
    {
        TRepExportExcel action;
        QVERIFY(!action.IncludeTitle() && !action.VisibleColumnsOnly());
        action.SetIncludeTitle(true);
        action.SetVisibleColumnsOnly(true);
        // Created without a parent, so the test can destroy the page while the action still has it
        // as its target.
        auto *page = new QWidget;
        action.SetTarget(page);
        action.SetTitle(QStringLiteral("指数成份股"));
        QCOMPARE(action.Target(), page);
        delete page;
        QCOMPARE(action.Target(), nullptr);  // a destroyed page is no target
        QVERIFY(!action.Execute());           // no export handler yet
    }
};

// The controls are widgets and need a QApplication, which this macro creates together with main().
QTEST_MAIN(tst_Controls)
#include "tst_controls.moc"
