/*
 * Checks the filter-condition dialog, whose rows each hold a field, an operator code and one of
 * three editors for text, number or date. Prepare() loads the fields before show(), because
 * showing the dialog restores saved rows by matching their names against those fields; OK writes
 * the rows in use back to the [LastSelect] section and Cancel leaves it alone. The tests share one
 * settings path, set in Runtime before the first of them, and init() deletes the file before each
 * run. Rows are compared as "field|operator|value" strings.
 */
#include "common/qvPubUtils.h"
#include "dialogs/TSelectForm.h"
#include "host/TCurrencyEdit.h"
#include "host/TqvComboBoxValue.h"
#include "host/TqvIniFile.h"
#include "host/TqvfDateTimePicker.h"
#include "host/qvLib.h"
#include "platform/ui/ErrorBoundary.h"
#include "reference_host/runtime/Runtime.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// caption is what the user reads and name is the value behind it. type selects the row's operators
// and editor.
struct Field {
    QString caption;
    QString name;
    QString type;
};

// What a grid offers: one field of each type, and one whose name holds a blank.
const QList<Field> Fields = {{"证券代码", "CODE", "string"}, {"金额", "AMOUNT", "number"},
                             {"日期", "DAY", "date"}, {"名称", "NAME X", "string"}};

// Prepares the dialog as the find does before showing it.
void Prepare(TSelectForm &dlg, const QList<Field> &fields = Fields)
{
    // Types and combo items are added in the same order, so a field's position in the combo is
    // also the position of its type.
    for (const Field &f : fields) {
        dlg.FieldTypes() << f.type;
        for (int n = 1; n <= TSelectForm::MaxRows; ++n)
            dlg.zd(n)->AddItemValue(f.caption, f.name);
    }
    // The first field is selected in all rows, including those not yet in use, so a row added
    // later starts with it.
    for (int n = 1; n <= TSelectForm::MaxRows; ++n)
        dlg.zd(n)->SetItemIndex(0);
    dlg.zdChange(1);
}

// Row N as "field|operator|value" with the value of the editor that shows.
QString RowText(const TSelectForm &dlg, int n)
{
    // Asks isHidden() rather than isVisible(), so the answer is right even before the dialog is
    // shown. The date editor is the fallback when the other two are hidden; its tick does not
    // appear in the text.
    QString value;
    if (!dlg.Edit(n)->isHidden())
        value = dlg.Edit(n)->text();
    else if (!dlg.cEdit(n)->isHidden())
        value = dlg.cEdit(n)->PlainText();
    else
        value = qvDateToStr(dlg.dEdit(n)->DateTime());
    return dlg.zd(n)->Value() + u'|' + dlg.tj(n)->Value() + u'|' + value;
}

QStringList RowsInUse(const TSelectForm &dlg)
{
    // Rows are numbered from 1, and RowCount() bounds those in use; the spare ones behind them are
    // left out.
    QStringList rows;
    for (int n = 1; n <= dlg.RowCount(); ++n)
        rows << RowText(dlg, n);
    return rows;
}

// Picks field `name` in row n as the user would.
void Choose(TSelectForm &dlg, int n, const QString &name)
{
    // The value comes first, since zdChange() sets the operators and the editor by the field now
    // selected.
    dlg.zd(n)->SetValue(name);
    dlg.zdChange(n);
}

}  // namespace

class tst_TSelectForm : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QTemporaryDir noDlls;  // no qvCommon: the account date is today plus the step
    QString ini() const { return dir.filePath(QStringLiteral("host.ini")); }
    // Replaces the whole file, so a test's settings are exactly the text given.
    void writeIni(const QByteArray &text)
    {
        QFile f(ini());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

private slots:
    void initTestCase()
    {
        Runtime::SetIniFilename(ini());
        Runtime::SetHostLibraryFolder(noDlls.path());
    }
    // Runs before each data row as well as each plain test, so a row that writes no settings
    // really has no file.
    void init() { QFile::remove(ini()); }

    void design()
    {
        TSelectForm dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("筛选条件设置"));
        QVERIFY(dlg.PanelHead()->isHidden());
        QCOMPARE(dlg.height(), 150);
        QCOMPARE(dlg.RowCount(), 1);
        QCOMPARE(dlg.ToolButton1()->text(), QStringLiteral("新增筛选项"));
        for (int n = 1; n <= TSelectForm::MaxRows; ++n) {
            // Rows lie 30 pixels apart from y 40, so row 3 is at 100.
            QCOMPARE(dlg.zd(n)->geometry(), QRect(22, 40 + 30 * (n - 1), 114, 21));
            QCOMPARE(dlg.tj(n)->x(), 150);
            QCOMPARE(dlg.Edit(n)->x(), 237);
            QCOMPARE(dlg.cEdit(n)->DisplayFormat(), QStringLiteral(",0.00;-,0.00"));
            QCOMPARE(dlg.cEdit(n)->MaxLength(), 21);
            QCOMPARE(dlg.zd(n)->isHidden(), n > 1);
        }
        // Row numbers run from 1 to 10; outside that range the accessor gives null.
        QVERIFY(!dlg.zd(0) && !dlg.zd(11));

        // Tab goes through the middle area before the foot's buttons.
        Prepare(dlg);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.Edit(1)->setFocus();
        // One stop lies between the value editor and OK, hence two Tabs. The nine spare rows are
        // hidden and take no focus.
        QTest::keyClick(dlg.Edit(1), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dlg.BBtnOK());
    }

    void configureRow_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("operators");  // word=code
        QTest::addColumn<QString>("editor");
        // The entry with code 99 has no word, so joining word and code gives "=99". It is offered
        // for all types.
        QTest::newRow("string") << "string"
                                << QStringList{"=99", "等于=0", "不等于=1", "开头是=2", "结尾是=3", "包含=4", "不包含=5"}
                                << "Edit1";
        QTest::newRow("number") << "number" << QStringList{"=99", "等于=0", "不等于=1", "大于=6", "小于=7"} << "cEdit1";
        QTest::newRow("date") << "date" << QStringList{"=99", "等于=0", "不等于=1", "大于=6", "小于=7"} << "dEdit1";
        QTest::newRow("no field chosen reads as text")
            << "" << QStringList{"=99", "等于=0", "不等于=1", "开头是=2", "结尾是=3", "包含=4", "不包含=5"} << "Edit1";
    }
    void configureRow()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, operators);
        QFETCH(QString, editor);
        // Three days back makes the account date differ from today, so the date check below cannot
        // pass on the plain current date.
        writeIni("[SysInfo]\nAccountDateStep=-3\n");
        TSelectForm dlg;
        if (type.isEmpty()) {
            // With no items the combo's position is -1, for which there is no type; the row must
            // then behave like a text row.
            dlg.ConfigureRow(QStringLiteral("1"));  // no fields at all: position -1
        } else {
            Prepare(dlg, {{"字段", "F", type}});
            // Unticked and given a far-off date first, so ConfigureRow() has to put back both the
            // tick and the account date.
            dlg.dEdit(1)->SetChecked(false);
            dlg.dEdit(1)->SetDateTime(1.0);
            dlg.ConfigureRow(QStringLiteral("1"));
        }
        QStringList shown;
        const QStringList words = dlg.tj(1)->Items(), codes = dlg.tj(1)->Values();
        for (int i = 0; i < words.size(); ++i)
            shown << words[i] + u'=' + codes[i];
        QCOMPARE(shown, operators);
        // Code 0 is preselected although the blank entry stands first in the list.
        QCOMPARE(dlg.tj(1)->Value(), QStringLiteral("0"));
        // Exactly one of the three editors may show, the one the data row names.
        QCOMPARE(dlg.Edit(1)->isHidden(), editor != QLatin1String("Edit1"));
        QCOMPARE(dlg.cEdit(1)->isHidden(), editor != QLatin1String("cEdit1"));
        QCOMPARE(dlg.dEdit(1)->isHidden(), editor != QLatin1String("dEdit1"));
        if (editor == QLatin1String("dEdit1")) {
            QCOMPARE(dlg.dEdit(1)->DateTime(), GetAccountDate());
            QVERIFY(dlg.dEdit(1)->ShowCheckbox());
            QVERIFY(dlg.dEdit(1)->Checked());
        }
    }

    void anotherFieldKeepsWhatWasTyped()
    {
        TSelectForm dlg;
        Prepare(dlg);
        // Code 4 exists for text but not for numbers, so it cannot be carried over to the AMOUNT
        // field.
        dlg.tj(1)->SetValue(QStringLiteral("4"));
        dlg.Edit(1)->setText(QStringLiteral("abc"));
        // The number editor is filled while hidden, to show that its content, too, survives the
        // change of field.
        dlg.cEdit(1)->SetValue(*Decimal::fromText(u"12.5"));
        Choose(dlg, 1, QStringLiteral("AMOUNT"));
        QVERIFY(dlg.Edit(1)->isHidden());
        QCOMPARE(dlg.Edit(1)->text(), QStringLiteral("abc"));
        QCOMPARE(dlg.tj(1)->Value(), QStringLiteral("0"));  // back to "等于"
        QCOMPARE(RowText(dlg, 1), QStringLiteral("AMOUNT|0|12.5"));
        // Back on the text field, abc is still there but the operator is 0, not the 4 chosen at
        // first.
        Choose(dlg, 1, QStringLiteral("CODE"));
        QCOMPARE(RowText(dlg, 1), QStringLiteral("CODE|0|abc"));
    }

    void addingRows()
    {
        TSelectForm dlg;
        Prepare(dlg);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const int top = dlg.y();
        for (int k = 2; k <= TSelectForm::MaxRows; ++k) {
            QVERIFY(dlg.ToolButton1()->isEnabled());
            QTest::mouseClick(dlg.ToolButton1(), Qt::LeftButton);
            QCOMPARE(dlg.RowCount(), k);
            QCOMPARE(dlg.height(), 150 + 30 * (k - 1));
            // Each row adds 30 pixels of height and lifts the window by half of that, so its
            // middle stays put: with three rows it is 210 high and 30 further up.
            QCOMPARE(dlg.y(), top - 15 * (k - 1));
            QVERIFY(dlg.zd(k)->isVisible() && dlg.tj(k)->isVisible() && dlg.Edit(k)->isVisible());
            QCOMPARE(RowText(dlg, k), QStringLiteral("CODE|0|"));
        }
        // Ten rows are the limit, and the button is switched off as soon as the tenth is in use.
        QVERIFY(!dlg.ToolButton1()->isEnabled());
        QVERIFY(dlg.zd(TSelectForm::MaxRows)->isVisible());
    }

    void restore_data()
    {
        QTest::addColumn<QByteArray>("settings");  // "" for no file
        QTest::addColumn<QStringList>("rows");     // rows in use after showing
        QTest::addColumn<bool>("canAdd");
        // With no date step in these settings this is today's date, the expected fallback for a
        // saved date that does not read.
        const QString today = qvDateToStr(GetAccountDate());
        QTest::newRow("no settings file") << QByteArray() << QStringList{"CODE|0|"} << true;
        QTest::newRow("no section") << QByteArray("[Other]\na=1\n") << QStringList{"CODE|0|"} << true;
        // The count rules: an entry is there, but with iCount 0 it is not looked at.
        QTest::newRow("iCount 0") << QByteArray("[LastSelect]\niCount=0\nFieldName1=AMOUNT\n")
                                  << QStringList{"CODE|0|"} << true;
        QTest::newRow("iCount negative") << QByteArray("[LastSelect]\niCount=-2\nFieldName1=AMOUNT\n")
                                         << QStringList{"CODE|0|"} << true;
        // The types come in another order than the grid's fields, and the blanks around 60 are
        // dropped.
        QTest::newRow("one of each type")
            << QByteArray("[LastSelect]\niCount=3\nFieldName1=DAY\nFieldTJ1=6\nFieldValue1=2024-02-29\n"
                          "FieldName2=AMOUNT\nFieldTJ2=7\nFieldValue2=-1234.5\n"
                          "FieldName3=CODE\nFieldTJ3=4\nFieldValue3= 60 \n")
            << QStringList{"DAY|6|2024-02-29", "AMOUNT|7|-1234.5", "CODE|4|60"} << true;
        // The first two values have more digits than a double can hold, so a detour through one
        // would change them.
        QTest::newRow("numbers keep every digit, a float's exponent form reads")
            << QByteArray("[LastSelect]\niCount=3\nFieldName1=AMOUNT\nFieldTJ1=0\nFieldValue1=12345678901234.5678\n"
                          "FieldName2=AMOUNT\nFieldTJ2=7\nFieldValue2=-9999999999999999999.9\n"
                          "FieldName3=AMOUNT\nFieldTJ3=6\nFieldValue3=1.5e+15\n")
            << QStringList{"AMOUNT|0|12345678901234.5678", "AMOUNT|7|-9999999999999999999.9", "AMOUNT|6|1500000000000000"}
            << true;
        // Entries 2 to 4 have no name and yield no rows, so one row is left.
        QTest::newRow("iCount beyond the entries")
            << QByteArray("[LastSelect]\niCount=4\nFieldName1=AMOUNT\nFieldTJ1=1\nFieldValue1=3\n")
            << QStringList{"AMOUNT|1|3"} << true;
        // GONE is not offered, NAME X is offered but holds a blank, and CODE,AMOUNT is no single
        // field. Entry 4 therefore lands in row 1.
        QTest::newRow("left-out names: later ones move up")
            << QByteArray("[LastSelect]\niCount=4\nFieldName1=GONE\nFieldTJ1=1\nFieldName2=NAME X\nFieldTJ2=1\n"
                          "FieldName3=CODE,AMOUNT\nFieldName4=CODE\nFieldTJ4=5\nFieldValue4=x\n")
            << QStringList{"CODE|5|x"} << true;
        // The comma in 1,000 and the 29th of February 2023 do not read, so they become 0 and the
        // account date. A missing operator becomes 0.
        QTest::newRow("what does not read")
            << QByteArray("[LastSelect]\niCount=3\nFieldName1=AMOUNT\nFieldTJ1=6\nFieldValue1=1,000\n"
                          "FieldName2=DAY\nFieldTJ2=0\nFieldValue2=2023-02-29\n"
                          "FieldName3=CODE\n")
            << QStringList{"AMOUNT|6|0", "DAY|0|" + today, "CODE|0|"} << true;
        // Code 4 is for text only and 6 for numbers and dates, so both rows fall back to the blank
        // operator 99.
        QTest::newRow("a code the type does not offer sets no condition")
            << QByteArray("[LastSelect]\niCount=2\nFieldName1=AMOUNT\nFieldTJ1=4\nFieldName2=CODE\nFieldTJ2=6\n")
            << QStringList{"AMOUNT|99|0", "CODE|99|"} << true;
        QByteArray twelve = "[LastSelect]\niCount=12\n";
        QStringList ten;
        for (int i = 1; i <= 12; ++i) {
            // arg() replaces every %1, so one call numbers the names and the value alike.
            twelve += QStringLiteral("FieldName%1=CODE\nFieldTJ%1=2\nFieldValue%1=v%1\n").arg(i).toUtf8();
            if (i <= 10)
                ten << QStringLiteral("CODE|2|v%1").arg(i);
        }
        QTest::newRow("more than ten") << twelve << ten << false;
    }
    void restore()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, rows);
        if (!settings.isEmpty())
            writeIni(settings);
        TSelectForm dlg;
        Prepare(dlg);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(RowsInUse(dlg), rows);
        QTEST(dlg.ToolButton1()->isEnabled(), "canAdd");
        // Every restored row, the first too, makes the window taller.
        const bool restored = rows.first() != QLatin1String("CODE|0|");
        // Three restored rows give 150 + 90 = 240, while three reached with the button give 210.
        // "CODE|0|" as the first row stands for nothing restored, which holds for this table.
        QCOMPARE(dlg.height(), 150 + (restored ? 30 * int(rows.size()) : 0));
        for (int n = 1; n <= TSelectForm::MaxRows; ++n)
            QCOMPARE(dlg.zd(n)->isVisible(), n <= rows.size());
    }

    void okSavesTheRowsInUse()
    {
        // Five saved by a grid that offered two more fields than this one does.
        writeIni("[LastSelect]\niCount=5\nFieldName1=CODE\nFieldTJ1=2\nFieldValue1=60\n"
                 "FieldName2=AMOUNT\nFieldTJ2=0\nFieldValue2=1\nFieldName3=DAY\nFieldTJ3=6\nFieldValue3=2020-01-01\n"
                 "FieldName4=GONE\nFieldTJ4=1\nFieldValue4=a\nFieldName5=OTHER\nFieldTJ5=1\nFieldValue5=b\n");
        {
            TSelectForm dlg;
            Prepare(dlg);
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            // GONE and OTHER are not among this grid's fields, so two of the five entries are left
            // out.
            QCOMPARE(dlg.RowCount(), 3);
            dlg.tj(1)->SetValue(QStringLiteral("3"));
            dlg.Edit(1)->setText(QStringLiteral("01"));
            dlg.tj(2)->SetValue(QStringLiteral("6"));
            // Typed, with more digits than a double holds: saved and offered again as typed.
            dlg.cEdit(2)->selectAll();
            QTest::keyClick(dlg.cEdit(2), Qt::Key_Delete);
            QTest::keyClicks(dlg.cEdit(2), QStringLiteral("-12345678901234.5677"));
            dlg.dEdit(3)->SetDateTime(qvStrToDateTime(QStringLiteral("2024-03-01"), 0));
            dlg.dEdit(3)->SetChecked(false);  // the tick is not saved
            QTest::mouseClick(dlg.BBtnOK(), Qt::LeftButton);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        const TqvIniFile file(ini());
        const QString s = QStringLiteral("LastSelect");
        QCOMPARE(file.ReadInteger(s, QStringLiteral("iCount"), 0), 3);
        QStringList saved;
        // Reads all five entries although the count is now 3: saving overwrites the first three
        // and leaves the text of the others in the file.
        for (int i = 1; i <= 5; ++i)
            saved << file.ReadString(s, QStringLiteral("FieldName%1").arg(i), QString()) + u'|'
                         + file.ReadString(s, QStringLiteral("FieldTJ%1").arg(i), QString()) + u'|'
                         + file.ReadString(s, QStringLiteral("FieldValue%1").arg(i), QString());
        QCOMPARE(saved, (QStringList{"CODE|3|01", "AMOUNT|6|-12345678901234.5677", "DAY|6|2024-03-01", "GONE|1|a",
                                  "OTHER|1|b"}));

        // Offered again, ticked, and only the three, even to a grid with all five fields.
        TSelectForm again;
        // This grid does offer GONE and OTHER, so only the count of 3 can keep their old entries
        // from coming back.
        Prepare(again, Fields + QList<Field>{{"甲", "GONE", "string"}, {"乙", "OTHER", "string"}});
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(RowsInUse(again), (QStringList{"CODE|3|01", "AMOUNT|6|-12345678901234.5677", "DAY|6|2024-03-01"}));
        // The tick was taken off before saving; a restored date starts ticked.
        QVERIFY(again.dEdit(3)->Checked());
    }

    void withoutSettingsFileNothingIsSaved()
    {
        TSelectForm dlg;
        Prepare(dlg);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTest::mouseClick(dlg.BBtnOK(), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // Accepting the dialog must not create a settings file where there was none.
        QVERIFY(!QFile::exists(ini()));
    }

    void okClosesEvenWhenTheSaveFails()
    {
        // A settings "file" that is a folder exists but takes no writes.
        QTemporaryDir folder;
        Runtime::SetIniFilename(folder.path());
        QStringList reported;
        // Collects the messages, so the failed write shows up as a report while the dialog still
        // closes.
        ErrorBoundary::SetReporter([&reported](const QString &message) { reported << message; });
        TSelectForm dlg;
        Prepare(dlg);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTest::mouseClick(dlg.BBtnOK(), Qt::LeftButton);
        // The reporter refers to the local list and the path is shared by all tests, so both are
        // put back before the comparisons, which return at once on failure.
        ErrorBoundary::SetReporter(nullptr);
        Runtime::SetIniFilename(ini());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(reported.size(), 1);
    }

    void cancelSavesNothing()
    {
        const QByteArray before = "[LastSelect]\niCount=1\nFieldName1=AMOUNT\nFieldTJ1=6\nFieldValue1=5\n";
        writeIni(before);
        TSelectForm dlg;
        Prepare(dlg);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // Changes the operator from 6 to 7, so a save on Cancel would show in the file.
        dlg.tj(1)->SetValue(QStringLiteral("7"));
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QFile f(ini());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Compared byte for byte, so rewriting the same values in another layout would fail as
        // well.
        QCOMPARE(f.readAll(), before);
    }
};

QTEST_MAIN(tst_TSelectForm)
#include "tst_tselectform.moc"
