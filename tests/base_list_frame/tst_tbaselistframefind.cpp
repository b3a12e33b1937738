/*
 * Drives the find of a list frame end to end: it opens the condition dialog, answers it from
 * script, and checks which rows stay in the dataset. Two static matching functions are first
 * tested alone, on plain strings; the later tests go through a fixture whose frame loads a fresh
 * copy of a few fixed rows. A find removes the rows that fail from the loaded dataset, so the
 * tests read the surviving ids, and a reload brings everything back. The dialog is modal, so its
 * answer must be scheduled before the find is started.
 */
#include "base_list_frame/TBaseListFrame.h"
#include "host/TCurrencyEdit.h"
#include "host/TVariantList.h"
#include "host/TqvIniFile.h"
#include "host/TqvComboBoxValue.h"
#include "host/TqvfDateTimePicker.h"
#include "host/qvLib.h"
#include "platform/data/DataSet.h"
#include "platform/data/EDatabaseError.h"
#include "reference_host/runtime/Runtime.h"
#include "reference_host/runtime/ScriptedPrompter.h"
#include "tests/dialogs/SelectFormScript.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// One record of the test data. The amount and the two dates are variants so that a row can hold
// Null there.
struct Row {
    int id;
    QString code;
    QVariant amount;
    QVariant day;
    QVariant stamp;
    int market;
    // Exact numbers at the edges a double blurs, as their texts: currency, numeric
    // of scale 4 and of scale 10, a 64-bit integer ("" for Null).
    const char *price;
    const char *qty;
    const char *big;
    const char *large;
};

// The expected ids further down rest on these values. Rows 1 and 2 have prices 0.0001 apart; row 3
// holds the smallest currency and 64-bit values; row 4 has no dates; row 5 has a code with a
// leading blank, Null numbers, and the market 44, for which the pick list has no key.
const QList<Row> Rows = {
    {1, "600001", 999.5, QDate(2024, 2, 28), QDateTime(QDate(2024, 2, 28), QTime(0, 0)), 1,
     "12345678901234.5678", "12345678901234.5678", "123456789012345678.0000000001", "9007199254740993"},
    {2, "600002", 1000.0, QDate(2024, 3, 1), QDateTime(QDate(2024, 3, 1), QTime(9, 30)), 2,
     "12345678901234.5677", "12345678901234.5677", "123456789012345678", "9007199254740992"},
    {3, "000003", 12.5, QDate(2024, 3, 2), QDateTime(QDate(2024, 3, 2), QTime(0, 0)), 12,
     "-922337203685477.5808", "-0.0001", "-0.0000000001", "-9223372036854775808"},
    {4, "A00004", 1500.25, QVariant(), QVariant(), 1, "1000", "1000", "999999999999999999.9999999999", "1000"},
    {5, " 00005", QVariant(), QDate(2023, 12, 31), QDateTime(QDate(2023, 12, 31), QTime(0, 0)), 44, "", "", "",
     ""},
};

// Keeps the numbers as text up to the recordset, so that no double comes between the literal and
// the field. An empty text becomes Null; the pointer itself is dereferenced and must not be null.
QVariant ValueOrNull(const char *text)
{
    return *text ? QVariant(QString::fromLatin1(text)) : QVariant();
}

// Builds a new recordset at each call, so rows deleted by one find are there again at the next
// load.
RecordsetPtr RowsRecordset()
{
    RecordsetPtr rs = Recordset::create({{"ID", TFieldType::Integer},
                                         {"CODE", TFieldType::WideString},
                                         {"AMOUNT", TFieldType::Float},
                                         {"DAY", TFieldType::Date},
                                         {"STAMP", TFieldType::DateTime},
                                         {"MARKET", TFieldType::Integer},
                                         {"PRICE", TFieldType::Currency},
                                         {"QTY", TFieldType::BCD, 0, 19, 4},
                                         {"SEQ", TFieldType::AutoInc},
                                         {"OK", TFieldType::Boolean},
                                         {"TICK", TFieldType::SmallInt},
                                         {"HIDDEN", TFieldType::WideString},
                                         {"BIG", TFieldType::FMTBCD, 0, 28, 10},
                                         {"LARGE", TFieldType::LargeInt}});
    // Values go in by position, in the order of the field list above; a new field needs its value
    // at the same place here. SEQ repeats the id, which lets the AutoInc field be checked against
    // known numbers.
    for (const Row &r : Rows)
        rs->appendRow({r.id, r.code, r.amount, r.day, r.stamp, r.market, ValueOrNull(r.price), ValueOrNull(r.qty),
                       r.id, true, 0, "h", ValueOrNull(r.big), ValueOrNull(r.large)});
    return rs;
}

// Makes the selection reachable from the tests, which fill it and count it directly.
class Frame : public TBaseListFrame {
public:
    using TBaseListFrame::FSelection;
};

// A frame over the rows above, with columns of every kind the find meets.
struct Fixture {
    QTemporaryDir dir;     // an empty one: no settings file, nothing restored
    QTemporaryDir noDlls;  // no qvCommon: the account date comes from the clock
    ScriptedPrompter prompter;
    // Holds a pointer to the prompter, so it must be declared after it: members are destroyed in
    // reverse order, and the scope then ends while the prompter still exists.
    PrompterScope prompterScope{&prompter};
    Frame frame;
    TADODataSet data;
    bool readOnly = false;  // the next loads refuse deletions

    // Points the runtime at the empty folders, then sets up the columns, and loads last, so the
    // first load already meets the complete grid.
    Fixture()
    {
        Runtime::SetIniFilename(dir.filePath(QStringLiteral("none.ini")));
        Runtime::SetHostLibraryFolder(noDlls.path());
        // Runs at each RefreshList. The flag is read at load time, so setting readOnly has no
        // effect on rows already loaded. The lambda captures the fixture's address, so the fixture
        // must stay where it was built.
        frame.OnRefresh = [this](TDataSet *&ds) {
            data.SetRecordset(readOnly ? RowsRecordset()->Clone(TLockType::ReadOnly) : RowsRecordset());
            ds = &data;
        };
        const auto add = [this](const QString &field, const QString &caption) {
            TColumnEh *column = frame.DBGridEh1->Columns()->Add();
            column->SetFieldName(field);
            column->Title.SetCaption(caption);
            return column;
        };
        add("TICK", "选")->SetCheckboxes(true);
        // No field of this name is in the recordset, which makes this a column the find must leave
        // out.
        add("_SerialNO", "序号");
        add("ID", "编号");
        add("CODE", "代码");
        add("AMOUNT", "金额");
        add("DAY", "日期");
        add("STAMP", "时间");
        TColumnEh *market = add("MARKET", "市场");
        // 12 before 2: the code 2 must not be taken for the end of 12.
        market->SetPickList({"上海B", "上海", "深圳B", "深港通"});
        // Keys pair with the pick words by position: 12 is 上海B, 1 is 上海, 2 is 深圳B, 30 is 深港通. No
        // row has market 30, and row 5's 44 has no word.
        market->SetKeyList({"12", "1", "2", "30"});
        // Without a caption the dialog falls back on the field name, so this column is offered as
        // PRICE.
        add("PRICE", "");
        add("QTY", "数量");
        add("SEQ", "序");
        add("OK", "对");
        add("BIG", "大数");
        add("LARGE", "长整");
        add("HIDDEN", "隐")->SetVisible(false);
        frame.SetLookField(QStringLiteral("ID"));
        frame.RefreshList();
    }

    // The library folder is a process-wide setting, and its temporary directory goes away with the
    // fixture, so the path is cleared before the members are destroyed.
    ~Fixture() { Runtime::SetHostLibraryFolder(QString()); }

    // Lists the ids still in the dataset, in dataset order, so a comparison also notices rows that
    // changed places.
    QList<int> ids()
    {
        QList<int> shown;
        const int field = data.FieldByName(QStringLiteral("ID"))->Index();
        for (int i = 0; i < data.RecordCount(); ++i)
            shown << data.valueAt(i, field).toInt();
        return shown;
    }

    // Runs the find; `answer` gets the dialog once it is up.
    void find(const std::function<void(TSelectForm &)> &answer)
    {
        // Must come before the next line: the find does not return until the modal dialog is
        // closed, so an answer scheduled afterwards would never run.
        WhenDialogUp(answer);
        frame.acFindExecute(frame.acFind);
    }

    // Fills in the conditions and confirms, where find() leaves it to the caller how the dialog
    // ends.
    void findWith(const Conditions &conditions)
    {
        ConfirmWhenDialogUp(conditions);
        frame.acFindExecute(frame.acFind);
    }
};

}  // namespace

// Qt Test runs a slot once for each row its _data twin adds, and each run builds its own fixture
// or grid, so no run sees rows removed by another.
class tst_TBaseListFrameFind : public QObject {
    Q_OBJECT

private slots:
    // The condition codes, as these rows pin them: 0 equal, 1 different, 2 starts with, 3 ends
    // with, 4 contains, 5 does not contain, 6 greater, 7 less. The field is measured against the
    // value, so code 6 with value 1000 and field 1000.01 holds. Other codes set no condition and
    // hold for everything.
    void matchCondition_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("isDate");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("holds");
        QTest::newRow("0 equal") << "abc" << "abc" << false << "0" << true;
        QTest::newRow("0 differs") << "abc" << "abd" << false << "0" << false;
        QTest::newRow("0 case counts") << "ABC" << "abc" << false << "0" << false;
        // Both sides are trimmed at their ends, of control characters as well as blanks, and both
        // become abc; the next row shows that a blank inside the text still counts.
        QTest::newRow("0 blanks and control characters trimmed") << " \tabc\x01" << "\nabc  " << false << "0" << true;
        QTest::newRow("0 inner blanks count") << "a c" << "ac" << false << "0" << false;
        QTest::newRow("0 empty value, empty field") << "" << "  " << false << "0" << true;
        QTest::newRow("0 empty value, text") << "" << "x" << false << "0" << false;
        QTest::newRow("1 differs") << "abc" << "abd" << false << "1" << true;
        QTest::newRow("1 equal") << "abc" << " abc" << false << "1" << false;
        QTest::newRow("1 empty value, text") << "" << "x" << false << "1" << true;
        QTest::newRow("2 starts with") << "60" << "600001" << false << "2" << true;
        QTest::newRow("2 not at the start") << "00" << "600001" << false << "2" << false;
        // An empty value is not treated alike by the text conditions: starts with and contains
        // fail, while ends with and does not contain hold.
        QTest::newRow("2 empty never") << "" << "600001" << false << "2" << false;
        QTest::newRow("3 ends with") << "01" << "600001" << false << "3" << true;
        QTest::newRow("3 empty always") << "" << "600001" << false << "3" << true;
        QTest::newRow("3 longer than the field") << "x600001" << "600001" << false << "3" << false;
        QTest::newRow("4 contains") << "海" << "上海" << false << "4" << true;
        QTest::newRow("4 empty never") << "" << "上海" << false << "4" << false;
        QTest::newRow("4 absent") << "深" << "上海" << false << "4" << false;
        QTest::newRow("5 absent") << "深" << "上海" << false << "5" << true;
        QTest::newRow("5 present") << "海" << "上海" << false << "5" << false;
        QTest::newRow("5 empty always") << "" << "上海" << false << "5" << true;
        QTest::newRow("6 greater") << "1000" << "1000.01" << false << "6" << true;
        QTest::newRow("6 equal is not greater") << "1000" << "1000" << false << "6" << false;
        QTest::newRow("6 negative and exponent") << "-1e3" << "-999" << false << "6" << true;
        // 1,500 would be above 1000, but a grouped text is not read as a number, and a side that
        // cannot be read makes greater and less fail.
        QTest::newRow("6 grouping does not read") << "1000" << "1,500" << false << "6" << false;
        QTest::newRow("6 value not a number") << "abc" << "5" << false << "6" << false;
        QTest::newRow("6 empty value") << "" << "5" << false << "6" << false;
        QTest::newRow("6 infinity is no number") << "1" << "inf" << false << "6" << false;
        QTest::newRow("7 less") << "12.5" << "12.49" << false << "7" << true;
        QTest::newRow("7 field not a number") << "12.5" << "" << false << "7" << false;
        // With the date flag the dashes do not count, so both sides come to 20240301; the next row
        // has the same texts without the flag, and they differ.
        QTest::newRow("date equal without dashes") << "2024-03-01" << "20240301" << true << "0" << true;
        QTest::newRow("no date flag: dashes count") << "2024-03-01" << "20240301" << false << "0" << false;
        QTest::newRow("date greater") << "2024-02-29" << "2024-03-01" << true << "6" << true;
        QTest::newRow("date less across a year") << "2024-01-01" << "2023-12-31" << true << "7" << true;
        // The day is later than the value, yet the condition fails, because a text with a time of
        // day is not read as a date.
        QTest::newRow("date with a time does not read") << "2024-01-01" << "2024-03-01 09:30:00" << true << "6"
                                                        << false;
        QTest::newRow("unticked date equals only empty") << "" << "" << true << "0" << true;
        QTest::newRow("unticked date differs from a date") << "" << "2024-03-01" << true << "1" << true;
        QTest::newRow("unticked date never greater") << "" << "2024-03-01" << true << "6" << false;
        QTest::newRow("99 always") << "x" << "y" << false << "99" << true;
        QTest::newRow("code not an integer") << "x" << "y" << false << "abc" << true;
        // Value and field are equal here on purpose: if 1.0 were taken for code 1, different, the
        // result would be false.
        QTest::newRow("code 1.0 is not an integer") << "x" << "x" << false << "1.0" << true;
        QTest::newRow("empty code") << "x" << "y" << false << "" << true;
        QTest::newRow("unknown code") << "x" << "y" << false << "8" << true;
        QTest::newRow("negative code") << "x" << "y" << false << "-1" << true;
    }
    void matchCondition()
    {
        QFETCH(QString, value);
        QFETCH(QString, field);
        QFETCH(bool, isDate);
        QFETCH(QString, code);
        QTEST(TBaseListFrame::MatchCondition(value, field, isDate, code), "holds");
    }

    // The condition is tested against each pick word, and the keys of the words that hold are
    // joined, each followed by a semicolon. 上海 contains 海 and 深圳 does not, so the first row gives
    // only 1 and its semicolon.
    void matchingPickKeys_data()
    {
        QTest::addColumn<QStringList>("picks");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("matching");
        const QStringList markets{"上海", "深圳"};
        QTest::newRow("contains 海") << markets << QStringList{"1", "2"} << "4" << "海" << "1;";
        QTest::newRow("equal") << markets << QStringList{"1", "2"} << "0" << "深圳" << "2;";
        QTest::newRow("no word matches") << markets << QStringList{"1", "2"} << "4" << "港" << "";
        QTest::newRow("no condition: every key") << markets << QStringList{"1", "2"} << "99" << "" << "1;2;";
        // Keys come out in pick list order. The text 2; is also the tail of 12; so whoever
        // searches the result for a key must compare whole keys; the two rows try both orders.
        QTest::newRow("12 before 2") << QStringList{"上海", "海口"} << QStringList{"12", "2"} << "4" << "海" << "12;2;";
        QTest::newRow("2 before 12") << QStringList{"海口", "上海"} << QStringList{"2", "12"} << "4" << "海" << "2;12;";
        QTest::newRow("words without keys add none") << QStringList{"上海", "海口", "海南"} << QStringList{"1"} << "4"
                                                     << "海" << "1;";
    }
    void matchingPickKeys()
    {
        QFETCH(QStringList, picks);
        QFETCH(QStringList, keys);
        QFETCH(QString, code);
        QFETCH(QString, value);
        TDBGridEh grid;
        // A blank column in front, so that the tested one has index 1 and a function that ignored
        // its index argument would find no words.
        grid.Columns()->Add();
        TColumnEh *column = grid.Columns()->Add();
        column->SetPickList(picks);
        column->SetKeyList(keys);
        QTEST(TBaseListFrame::MatchingPickKeys(&grid, 1, code, value), "matching");
    }

    void fieldListsAndTypes()
    {
        Fixture f;
        QStringList offered, types, firstRow;
        bool sameInEveryRow = true;
        // The lambda only collects, and the checks come after the find: a failing QCOMPARE returns
        // from the function it stands in, which here would leave the lambda with the dialog still
        // open.
        f.find([&](TSelectForm &dialog) {
            for (int i = 0; i < dialog.zd(1)->Count(); ++i)
                offered << dialog.zd(1)->Items().at(i) + u'=' + dialog.zd(1)->Values().at(i);
            // The other condition rows must offer the same fields as row 1 and stand on the first
            // of them.
            for (int n = 2; n <= TSelectForm::MaxRows; ++n)
                sameInEveryRow = sameInEveryRow && dialog.zd(n)->Values() == dialog.zd(1)->Values()
                                 && dialog.zd(n)->ItemIndex() == 0;
            types = dialog.FieldTypes();
            firstRow = dialog.tj(1)->Values();
            dialog.reject();
        });
        // Not offered: the check-box column, the one without a field, the hidden one.
        QCOMPARE(offered, (QStringList{"编号=ID", "代码=CODE", "金额=AMOUNT", "日期=DAY", "时间=STAMP", "市场=MARKET",
                                       "PRICE=PRICE", "数量=QTY", "序=SEQ", "对=OK", "大数=BIG", "长整=LARGE"}));
        // One type for each offered field, in the same order. MARKET is an integer but counts as
        // string, since its pick words are compared; PRICE, SEQ and OK are strings too, so their
        // values are typed as plain text.
        QCOMPARE(types, (QStringList{"number", "string", "number", "date", "date", "string", "string", "number",
                                     "string", "string", "number", "number"}));
        QVERIFY(sameInEveryRow);
        // A number field is offered no condition, equal, different, greater and less, but none of
        // the text conditions 2 to 5.
        QCOMPARE(firstRow, (QStringList{"99", "0", "1", "6", "7"}));  // configured for the first field
    }

    // Each condition is a field, a code and a value; the ids listed are the rows that must remain.
    void walk_data()
    {
        QTest::addColumn<Conditions>("conditions");
        QTest::addColumn<QList<int>>("kept");
        const QList<int> all{1, 2, 3, 4, 5};
        QTest::newRow("no condition keeps everything") << Conditions{{"CODE", "99", "x"}, {"ID", "99", ""}} << all;
        QTest::newRow("text starts with") << Conditions{{"CODE", "2", "60"}} << QList<int>{1, 2};
        QTest::newRow("text trimmed before comparing") << Conditions{{"CODE", "0", "00005"}} << QList<int>{5};
        QTest::newRow("text equal to nothing") << Conditions{{"CODE", "0", ""}} << QList<int>{};
        QTest::newRow("text contains nothing removes all") << Conditions{{"CODE", "4", ""}} << QList<int>{};
        QTest::newRow("text ends with nothing keeps all") << Conditions{{"CODE", "3", ""}} << all;
        // Only row 4 with 1500.25 is above. Row 2 is exactly 1000 and row 5 is Null, so both go;
        // the separator the box puts into 1,000 must not reach the comparison.
        QTest::newRow("number above a thousand, the box grouping it")
            << Conditions{{"AMOUNT", "6", "1000"}} << QList<int>{4};
        QTest::newRow("number below a thousand") << Conditions{{"AMOUNT", "7", "1000"}} << QList<int>{1, 3};
        QTest::newRow("number equal as the dataset writes it") << Conditions{{"AMOUNT", "0", "12.5"}}
                                                               << QList<int>{3};
        QTest::newRow("integer field") << Conditions{{"ID", "1", "3"}} << QList<int>{1, 2, 4, 5};
        QTest::newRow("date after") << Conditions{{"DAY", "6", "2024-02-29"}} << QList<int>{2, 3};
        QTest::newRow("date equal") << Conditions{{"DAY", "0", "2023-12-31"}} << QList<int>{5};
        QTest::newRow("date unticked equal: only empty dates") << Conditions{{"DAY", "0", ""}} << QList<int>{4};
        QTest::newRow("date unticked differs") << Conditions{{"DAY", "1", ""}} << QList<int>{1, 2, 3, 5};
        QTest::newRow("date unticked after: none") << Conditions{{"DAY", "6", ""}} << QList<int>{};
        // Row 2 has a time of 9:30, so its text does not read as a date and it goes although it is
        // after 2020. The rows at midnight compare as dates, and row 4 is Null.
        QTest::newRow("date-time with a time of day does not compare")
            << Conditions{{"STAMP", "6", "2020-01-01"}} << QList<int>{1, 3, 5};
        QTest::newRow("pick list: the words decide") << Conditions{{"MARKET", "0", "上海"}} << QList<int>{1, 4};
        // B is in 上海B and 深圳B, so the keys 12 and 2 match: row 3 has market 12, row 2 has market
        // 2.
        QTest::newRow("pick list: codes 12 and 2 both match") << Conditions{{"MARKET", "4", "B"}}
                                                              << QList<int>{2, 3};
        // Row 5's market 44 is in no key, so looking it up among the matching keys would drop it;
        // without a condition it has to stay. The next case does set a condition, and there row 5
        // goes.
        QTest::newRow("pick list: no condition keeps a code no word has") << Conditions{{"MARKET", "99", ""}}
                                                                          << all;
        QTest::newRow("pick list: every word but one") << Conditions{{"MARKET", "1", "深港通"}}
                                                       << QList<int>{1, 2, 3, 4};
        QTest::newRow("two conditions, both must hold")
            << Conditions{{"CODE", "5", "A"}, {"AMOUNT", "6", "500"}} << QList<int>{1, 2};
        // Nine conditions exclude the letters A to I, of which A removes row 4. The tenth is
        // replaced by a date before 2 March, which removes row 3 and shows that the last condition
        // is applied too.
        Conditions ten;
        for (int i = 0; i < 10; ++i)
            ten << Condition{"CODE", "5", QString(QChar(u'A' + i))};
        ten.last() = {"DAY", "7", "2024-03-02"};
        QTest::newRow("ten conditions") << ten << QList<int>{1, 2, 5};

        // Exact numbers against what is typed: neighbours a ten-thousandth (or
        // less) apart, many digits, negatives, grouping, amounts of 1,000 and more.
        QTest::newRow("currency equal to the ten-thousandth")
            << Conditions{{"PRICE", "0", "12345678901234.5678"}} << QList<int>{1};
        QTest::newRow("currency differs from its neighbour")
            << Conditions{{"PRICE", "1", "12345678901234.5677"}} << QList<int>{1, 3, 4, 5};
        QTest::newRow("currency equal whatever the trailing zeros")
            << Conditions{{"PRICE", "0", "1000.0000"}} << QList<int>{4};
        QTest::newRow("currency at its smallest") << Conditions{{"PRICE", "0", "-922337203685477.5808"}}
                                                  << QList<int>{3};
        // PRICE is typed as text, so nothing takes the comma out; 1,000 is then compared with 1000
        // as text and equals no row. For QTY, a number field, the box reads the same input as
        // 1000.
        QTest::newRow("currency typed with grouping does not read: texts compare")
            << Conditions{{"PRICE", "0", "1,000"}} << QList<int>{};
        QTest::newRow("currency texts still start with") << Conditions{{"PRICE", "2", "12345678901234.567"}}
                                                         << QList<int>{1, 2};
        QTest::newRow("numeric equal to the ten-thousandth")
            << Conditions{{"QTY", "0", "12345678901234.5678"}} << QList<int>{1};
        QTest::newRow("numeric above its neighbour")
            << Conditions{{"QTY", "6", "12345678901234.5677"}} << QList<int>{1};
        QTest::newRow("numeric below the larger neighbour")
            << Conditions{{"QTY", "7", "12345678901234.5678"}} << QList<int>{2, 3, 4};
        // Only row 2 equals the value. Null counts as different, so row 5 stays, whereas greater
        // and less drop it.
        QTest::newRow("numeric differs: Null stays") << Conditions{{"QTY", "1", "12345678901234.5677"}}
                                                     << QList<int>{1, 3, 4, 5};
        QTest::newRow("numeric below nothing") << Conditions{{"QTY", "7", "0"}} << QList<int>{3};
        // The value has more decimals than the field's scale of 4. Rounded to that scale it could
        // become -0.0001 and no longer be above row 3, so it must be compared as typed.
        QTest::newRow("numeric below a finer negative") << Conditions{{"QTY", "7", "-0.00005"}}
                                                        << QList<int>{3};
        QTest::newRow("numeric typed with grouping, the box reads it")
            << Conditions{{"QTY", "0", "1,000"}} << QList<int>{4};
        QTest::newRow("numeric above a thousand less a ten-thousandth")
            << Conditions{{"QTY", "6", "999.9999"}} << QList<int>{1, 2, 4};
        QTest::newRow("28 digits above 18") << Conditions{{"BIG", "6", "123456789012345678"}} << QList<int>{1, 4};
        QTest::newRow("28 digits below 19") << Conditions{{"BIG", "7", "1000000000000000000"}}
                                            << QList<int>{1, 2, 3, 4};
        QTest::newRow("28 digits equal") << Conditions{{"BIG", "0", "123456789012345678"}} << QList<int>{2};
        // Row 3 holds -0.0000000001, which is below -0.00000000009, so it goes; the value has one
        // decimal more than the field.
        QTest::newRow("28 digits above a finer negative")
            << Conditions{{"BIG", "6", "-0.00000000009"}} << QList<int>{1, 2, 4};
        // The value is 2 to the power 53. Row 1 is one more, which a double cannot hold: it would
        // round to the value itself and no longer be greater.
        QTest::newRow("64-bit integers past a double's") << Conditions{{"LARGE", "6", "9007199254740992"}}
                                                         << QList<int>{1};
        QTest::newRow("the smallest 64-bit integer")
            << Conditions{{"LARGE", "7", "-9223372036854775807"}} << QList<int>{3};
        QTest::newRow("an integer typed with decimals") << Conditions{{"SEQ", "0", "3.00"}} << QList<int>{3};
    }
    void walk()
    {
        QFETCH(Conditions, conditions);
        Fixture f;
        // The spies start after the fixture has loaded, so they count only the signals of the
        // find.
        QSignalSpy repaints(f.frame.dsData, &TDataSource::dataSetChanged);
        QSignalSpy scrolls(f.frame.dsData, &TDataSource::dataSetScrolled);
        f.findWith(conditions);
        QTEST(f.ids(), "kept");
        // The grid hears of the walk once, at its end; not at all when no row went.
        const bool removed = f.ids().size() < Rows.size();
        // Either signal may announce the end of the walk, so the two are added. More than one
        // would mean the grid was told of single deletions.
        QCOMPARE(repaints.count() + scrolls.count(), removed ? 1 : 0);
        QVERIFY(!f.data.ControlsDisabled());
        // The walk must end on the first remaining row; RecNo is 0 when none is left.
        QCOMPARE(f.data.RecNo(), f.data.IsEmpty() ? 0 : 1);
        // Both messages appear even when no row was removed.
        QCOMPARE(f.prompter.WaitTexts,
                 (QStringList{"正在努力为您筛选数据，请稍候...", "筛选数据成功"}));
        QVERIFY(!f.prompter.WaitUp);
    }

    // The last conditions come back with every digit, more than the box takes
    // typed, and find what they found.
    void restoredNumbersStayExact_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QList<int>>("kept");
        QTest::newRow("28 digits equal") << "BIG" << "0" << "123456789012345678.0000000001" << QList<int>{1};
        // Row 4 holds exactly this number, so it is not below it; a saved value rounded up to the
        // next whole number would let row 4 in.
        QTest::newRow("28 digits below") << "BIG" << "7" << "999999999999999999.9999999999"
                                         << QList<int>{1, 2, 3};
        QTest::newRow("ten-thousandths below") << "QTY" << "7" << "-0.0001" << QList<int>{};
    }
    void restoredNumbersStayExact()
    {
        QFETCH(QString, field);
        QFETCH(QString, code);
        QFETCH(QString, saved);
        Fixture f;
        // The fixture has set the settings name to a path in its temporary folder, where no file
        // exists yet. The file must be written before the find, since the dialog takes its last
        // conditions from it.
        QFile settings(IniFilename());
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral("[LastSelect]\niCount=1\nFieldName1=%1\nFieldTJ1=%2\nFieldValue1=%3\n")
                           .arg(field, code, saved)
                           .toUtf8());
        settings.close();
        QString restored;
        // Confirms without touching the box, so the find runs on the restored text alone.
        f.find([&](TSelectForm &dialog) {
            restored = dialog.cEdit(1)->PlainText();
            QTest::mouseClick(dialog.BBtnOK(), Qt::LeftButton);
        });
        QCOMPARE(restored, saved);
        QTEST(f.ids(), "kept");
        // Confirming saves the conditions again, and a digit lost on the way would show up at the
        // next restore.
        const TqvIniFile again(IniFilename());
        QCOMPARE(again.ReadString(QStringLiteral("LastSelect"), QStringLiteral("FieldValue1"), QString()), saved);
    }

    void refreshBringsAllRowsBack()
    {
        Fixture f;
        f.findWith({{"CODE", "2", "60"}});
        QCOMPARE(f.ids(), (QList<int>{1, 2}));
        f.frame.RefreshList();
        QCOMPARE(f.ids(), (QList<int>{1, 2, 3, 4, 5}));
    }

    void selectionOfRemovedRowsStays()
    {
        Fixture f;
        f.frame.SetMultiSelect(true);
        // Starts from nothing selected, so the count of 2 below stands for just the two ids added
        // here.
        f.frame.FSelection->Clear();
        f.frame.FSelection->Add(3);
        f.frame.FSelection->Add(1);
        f.findWith({{"ID", "0", "1"}});
        // Row 3 has left the dataset, yet its id must still be in the selection: a find narrows
        // what is shown, not what was chosen.
        QCOMPARE(f.ids(), (QList<int>{1}));
        QCOMPARE(f.frame.FSelection->Count(), 2);
        QVERIFY(f.frame.FSelection->IndexOf(3) >= 0);
    }

    void cancelChangesNothing_data()
    {
        QTest::addColumn<bool>("esc");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("Esc") << true;
    }
    void cancelChangesNothing()
    {
        QFETCH(bool, esc);
        Fixture f;
        QSignalSpy repaints(f.frame.dsData, &TDataSource::dataSetChanged);
        f.find([esc](TSelectForm &dialog) {
            // Fills in the dialog without confirming it. No row has the code none, so if the
            // condition were applied after all, every row would go and the check on the ids would
            // fail.
            Compose(dialog, {{"CODE", "0", "none"}});
            if (esc)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(dialog.BBtnCancel(), Qt::LeftButton);
        });
        QCOMPARE(f.ids(), (QList<int>{1, 2, 3, 4, 5}));
        QCOMPARE(repaints.count(), 0);
        QVERIFY(f.prompter.WaitTexts.isEmpty());
    }

    void refusedDeletionChangesNothing()
    {
        Fixture f;
        f.readOnly = true;
        // The flag counts only at a load, so the rows are loaded again as a read-only clone. The
        // spy comes after this, or it would count the reload.
        f.frame.RefreshList();
        QSignalSpy repaints(f.frame.dsData, &TDataSource::dataSetChanged);
        // The refusal must reach the caller as an exception. On the way out the dataset controls
        // are enabled again and the wait message is closed, and the text announcing success must
        // not appear.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, f.findWith({{"ID", "0", "2"}}));
        QCOMPARE(f.ids(), (QList<int>{1, 2, 3, 4, 5}));
        QVERIFY(!f.data.ControlsDisabled());
        QCOMPARE(repaints.count(), 0);
        QCOMPARE(f.prompter.WaitTexts, QStringList{"正在努力为您筛选数据，请稍候..."});
        QVERIFY(!f.prompter.WaitUp);
    }

    void nothingToFind_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("closed") << "closed";
        QTest::newRow("empty") << "empty";
        QTest::newRow("no columns") << "no columns";
    }
    void nothingToFind()
    {
        QFETCH(QString, state);
        Fixture f;
        if (state == QLatin1String("closed"))
            f.data.Close();
        else if (state == QLatin1String("empty"))
            f.data.SetRecordset(Recordset::create(RowsRecordset()->fields()));
        else
            f.frame.DBGridEh1->Columns()->Clear();
        // The enabled state is worked out again only on an update, so it is asked for explicitly.
        // With no columns the state is left unchecked; only the handler is tested then.
        f.frame.ActionList1->UpdateActions();
        if (state != QLatin1String("no columns"))
            QVERIFY(!f.frame.acFind->isEnabled());
        // Calls the handler directly, past the disabled action, so the handler's own check has to
        // stop the find, without a message.
        f.frame.acFindExecute(f.frame.acFind);  // no dialog comes up to wait for
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(f.prompter.Messages.isEmpty());
    }

    void noColumnToOffer()
    {
        Fixture f;
        // The columns exist but none can be offered. Unlike a grid with no columns at all, this
        // case tells the user, with one message.
        for (TColumnEh *column : *f.frame.DBGridEh1->Columns())
            column->SetVisible(false);
        f.frame.acFindExecute(f.frame.acFind);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(f.prompter.Messages.size(), 1);
        QCOMPARE(f.prompter.Messages.first().caption, QStringLiteral("查找"));
        QCOMPARE(f.ids(), (QList<int>{1, 2, 3, 4, 5}));
    }

    void findEnabledSwitch()
    {
        Fixture f;
        f.frame.SetFindEnabled(false);
        f.frame.ActionList1->UpdateActions();
        QVERIFY(!f.frame.acFind->isEnabled());
        f.frame.acFind->Execute();  // no handler: nothing comes up
        QVERIFY(!QApplication::activeModalWidget());
        f.frame.SetFindEnabled(true);
        f.frame.ActionList1->UpdateActions();
        QVERIFY(f.frame.acFind->isEnabled());
        QStringList seen;
        WhenDialogUp([&seen](TSelectForm &dialog) {
            seen << dialog.windowTitle();
            dialog.reject();
        });
        // Goes through the action, not the handler, to show that switching the find on again also
        // connects it again.
        f.frame.acFind->Execute();
        QCOMPARE(seen, QStringList{"筛选条件设置"});
    }
};

// Supplies main with a QApplication, which the widgets need. The moc file is included at the end
// because the Q_OBJECT class is defined in this source file and its generated code needs the full
// definition.
QTEST_MAIN(tst_TBaseListFrameFind)
#include "tst_tbaselistframefind.moc"
