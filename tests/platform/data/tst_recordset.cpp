/*
 * Tests an in-memory recordset: filter and sort expressions, the cursor, bookmarks, deletion,
 * appending with type conversion, and clones. Clones share the stored rows while each has its own
 * cursor, filter and sort, so several tests change rows through one handle and check the effect
 * through another. Most expectations are lists of ids in visible order, together with the current
 * id and the position. Refused operations must throw EDatabaseError and leave the earlier state in
 * force. The fixture from securityRows() holds ids 1 to 8 in load order, so without a sort an id
 * is also a load position.
 */
#include "SecurityRows.h"
#include "platform/data/Decimal.h"
#include "platform/data/EDatabaseError.h"

#include <QTest>
#include <limits>

using Ids = QList<int>;

// Has no data members: each test builds its own recordset, so a test can run alone or in another
// order. Slots ending in _data supply rows to the slot named without that ending.
class tst_Recordset : public QObject {
    Q_OBJECT

private slots:
    void filter_data();
    void filter();
    void filterRefused_data();
    void filterRefused();
    void filterTyped_data();
    void filterTyped();
    void equalityFilterFollowsChanges();
    void equalityMatchesAsComparisonDoes_data();
    void equalityMatchesAsComparisonDoes();
    void exactNumbers_data();
    void exactNumbers();
    void filterMovesToFirstAndEmptyIsBofEof();
    void sort_data();
    void sort();
    void sortRefusedKeepsPrevious();
    void sortAndFilterAreIndependent();
    void sortKeepsCurrentRow();
    void cursorEdges();
    void deleteCursor_data();
    void deleteCursor();
    void deleteAtEdgesThrows();
    void deleteRowsAtOnce_data();
    void deleteRowsAtOnce();
    void cloneHasOwnCursorFilterAndSort();
    void deletionSeenByEveryClone();
    void readOnlyCloneRefusesChanges();
    void appendedRowsReachClonesThroughTheirFilter();
    void viewOfEveryRowFollowsChanges();
    void bookmarksSurviveFilterAndSort();
    void appendConvertsValues_data();
    void appendConvertsValues();
    void createRefusesDuplicateNames();
};

// Facts about the fixture that help when adding rows: l_sclb is 1 for ids 1, 2 and 4, 2 for ids 3,
// 6 and 8, 44 for id 5 and 30 for id 7. xz is 1 for ids 2 and 7, and id 8 has a Null code.
void tst_Recordset::filter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<Ids>("ids");

    QTest::newRow("empty") << "" << Ids{1, 2, 3, 4, 5, 6, 7, 8};
    // The prefix gives 1, 2 and 4, xz gives 2 and 7; id 2 meets both conditions and is still
    // listed once.
    QTest::newRow("prefix or ticked") << "vc_zqdm like '60%' or xz=1" << Ids{1, 2, 4, 7};
    // A doubled quote inside quoted text stands for one quote, so the literal is a'b.
    QTest::newRow("quote and market") << "vc_zqdm = 'a''b' and l_sclb = 44" << Ids{5};
    QTest::newRow("text ignores case") << "vc_zqdm = 'A''B'" << Ids{5, 6};
    // The star is a wildcard with the same meaning as the percent sign.
    QTest::newRow("keywords and names in any case") << "VC_ZQDM LIKE '60*' Or XZ = 1" << Ids{1, 2, 4, 7};
    QTest::newRow("like both ends") << "vc_zqdm like '%00%'" << Ids{1, 2, 3, 7};
    QTest::newRow("like both ends star") << "vc_zqjc like '*银*'" << Ids{1, 2, 3};
    QTest::newRow("like without wildcard") << "vc_zqdm like '600000'" << Ids{1};
    QTest::newRow("like lone wildcard skips Null") << "vc_zqdm like '%'" << Ids{1, 2, 3, 4, 5, 6, 7};
    // As an SQL wildcard the underscore would match every code that has a character; taken
    // literally it matches none here.
    QTest::newRow("like underscore is literal") << "vc_zqdm like '_%'" << Ids{};
    QTest::newRow("like quote in prefix") << "vc_zqdm like 'a''%'" << Ids{5, 6};
    QTest::newRow("integer from text") << "l_sclb = '44'" << Ids{5};
    // Id 5 is left out because its name equals the text when case is ignored, id 7 because its
    // name is Null: a Null is neither equal nor unequal.
    QTest::newRow("not equal skips Null") << "vc_zqjc <> 'Quote'" << Ids{1, 2, 3, 4, 6, 8};
    QTest::newRow("not equal integer") << "l_sclb <> 1" << Ids{3, 5, 6, 7, 8};
    QTest::newRow("greater or equal") << "l_sclb >= 30" << Ids{5, 7};
    QTest::newRow("less") << "l_sclb < 2" << Ids{1, 2, 4};
    QTest::newRow("less or equal") << "l_sclb <= 2" << Ids{1, 2, 3, 4, 6, 8};
    // The literal is neither rounded nor refused on an integer field: 2, 30 and 44 pass, 1 does
    // not.
    QTest::newRow("fraction on integer") << "l_sclb > 1.5" << Ids{3, 5, 6, 7, 8};
    // Compared as text: "000001" sorts before "1", the codes starting with 6 do not, and the Null
    // of id 8 fails the comparison.
    QTest::newRow("text order") << "vc_zqdm < '1'" << Ids{3};
    QTest::newRow("number on text field") << "vc_zqdm = 600000" << Ids{1};
    // Read as xz = 1 or (l_sclb = 44 and the code). Working from left to right would apply the
    // code to both conditions and leave id 5 alone.
    QTest::newRow("and binds before or") << "xz = 1 or l_sclb = 44 and vc_zqdm = 'a''b'" << Ids{2, 5, 7};
    QTest::newRow("and group in parentheses") << "(l_sclb = 1 and xz = 1) or l_sclb = 30" << Ids{2, 7};
    QTest::newRow("nested parentheses") << "((l_sclb = 2))" << Ids{3, 6, 8};
    // 100 levels must work, while filterRefused_data() has 100000 levels refused. The limit lies
    // somewhere between and is not pinned down here.
    QTest::newRow("parentheses 100 deep")
        << QString(100, u'(') + QStringLiteral("l_sclb = 2") + QString(100, u')') << Ids{3, 6, 8};
    // An OR group inside another OR is accepted; joining an OR group with AND is what gets
    // refused.
    QTest::newRow("or group or") << "(l_sclb = 2 or l_sclb = 44) or xz = 1" << Ids{2, 3, 5, 6, 7, 8};
    QTest::newRow("bracketed name") << "[vc_zqdm] = '000001'" << Ids{3};
    QTest::newRow("chinese literal") << "vc_zqjc = '中国平安'" << Ids{4};
    QTest::newRow("no blanks") << "l_zqnm=3 AND vc_zqdm LIKE '0%'" << Ids{3};
    QTest::newRow("no match") << "l_zqnm = 99" << Ids{};
}

void tst_Recordset::filter()
{
    QFETCH(QString, filter);
    QFETCH(Ids, ids);
    RecordsetPtr rs = securityRows();
    rs->setFilter(filter);
    QCOMPARE(visibleIds(*rs), ids);
    QCOMPARE(rs->RecordCount(), ids.size());
    // The text comes back exactly as it was set, with case and blanks unchanged.
    QCOMPARE(rs->Filter(), filter);
}

// The message column holds a fragment of the error text, enough to tell which rule refused the
// filter, so that a row cannot pass because of some unrelated error.
void tst_Recordset::filterRefused_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("message");

    // Logically sound but not supported: an OR group may not be an operand of AND. The next row
    // has the group on the other side.
    QTest::newRow("or group and") << "(l_sclb = 1 or xz = 1) and l_sclb = 2" << "OR group";
    QTest::newRow("and or group") << "l_sclb = 2 and (l_sclb = 1 or xz = 1)" << "OR group";
    QTest::newRow("missing field") << "nosuch = 1" << "unknown field \"nosuch\"";
    // A wildcard may stand at the end or at both ends. One at the start alone, or one in the
    // middle, is refused.
    QTest::newRow("wildcard at start only") << "vc_zqdm like '%60'" << "wildcard";
    QTest::newRow("wildcard inside") << "vc_zqdm like '6%0%'" << "wildcard";
    QTest::newRow("like a number") << "vc_zqdm like 60" << "quoted text";
    // Literals are checked against the field's type when the filter is set, so a bad one is
    // reported even if no row would ever be compared.
    QTest::newRow("literal not an integer") << "l_sclb = 'abc'" << "\"abc\" is not a value of field \"l_sclb\"";
    QTest::newRow("unterminated text") << "vc_zqdm = 'abc" << "unterminated text";
    QTest::newRow("no value") << "vc_zqdm =" << "value expected";
    QTest::newRow("bare word value") << "vc_zqdm = abc" << "value expected";
    QTest::newRow("no operator") << "vc_zqdm 'a'" << "operator expected";
    // The first equals sign is taken as the operator, so the second one stands where the value
    // should be.
    QTest::newRow("double equals") << "l_sclb == 1" << "value expected";
    QTest::newRow("dangling and") << "l_sclb = 1 and" << "field name expected";
    QTest::newRow("open parenthesis") << "(l_sclb = 1" << "\")\" expected";
    // The condition is complete before the parenthesis; what is left over must be reported and not
    // silently ignored.
    QTest::newRow("close parenthesis") << "l_sclb = 1)" << "unexpected \")\"";
    QTest::newRow("keyword as field") << "and = 1" << "field name expected";
    // Must end in an ordinary error however long the text is, since parentheses can be nested
    // without bound.
    QTest::newRow("parentheses nested without end")
        << QString(100000, u'(') + QStringLiteral("l_sclb = 1") + QString(100000, u')') << "nested deeper";
    // Unlike a bare word such as abc, which gives "value expected", nan and inf are read as values
    // and then refused by the integer field.
    QTest::newRow("nan on an integer") << "l_sclb = nan" << "\"nan\" is not a value of field \"l_sclb\"";
    QTest::newRow("infinity on an integer") << "l_sclb < inf" << "\"inf\" is not a value";
    QTest::newRow("nan as text") << "l_sclb <> 'nan'" << "\"nan\" is not a value";
}

void tst_Recordset::filterRefused()
{
    QFETCH(QString, filter);
    QFETCH(QString, message);
    RecordsetPtr rs = securityRows();
    const QString previous = QStringLiteral("l_sclb = 1");
    rs->setFilter(previous);
    // Puts the cursor on id 4, the last of 1, 2 and 4. Had the refused filter reset the cursor, id
    // 1 would be current afterwards.
    rs->MoveLast();
    try {
        rs->setFilter(filter);
        QFAIL("the filter was accepted");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        // The error must quote the whole filter, so that a message in a log shows which expression
        // was at fault.
        QVERIFY2(e.message().contains(filter), qPrintable(e.message()));
    }
    QCOMPARE(rs->Filter(), previous);
    QCOMPARE(visibleIds(*rs), (Ids{1, 2, 4}));
    QCOMPARE(currentId(*rs), 4);
}

// Literals converted to dates, date-times, Booleans and reals; LIKE on the text
// form of a number; names that need brackets.
void tst_Recordset::filterTyped_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<Ids>("rows");  // 1-based load positions; empty with refused
    QTest::addColumn<bool>("accepted");

    QTest::newRow("date literal") << "d = #2024-01-02#" << Ids{1} << true;
    // Quoted text is converted to the type of the field, so it works like a literal between #
    // signs.
    QTest::newRow("date from text") << "d > '2024-01-31'" << Ids{2} << true;
    QTest::newRow("date range") << "d >= #2024-01-02# and d < #2024-03-01#" << Ids{1} << true;
    // Row 1 holds 09:30 on that day, so the time of day decides; a comparison of dates alone would
    // find nothing.
    QTest::newRow("date-time with time") << "t < #2024-01-02 10:00:00#" << Ids{1} << true;
    // A date without a time means midnight, which is what row 2 stores.
    QTest::newRow("date-time from a date") << "t = '2024-03-01'" << Ids{2} << true;
    QTest::newRow("boolean word") << "b = True" << Ids{1} << true;
    QTest::newRow("boolean number") << "b = 0" << Ids{2} << true;
    QTest::newRow("boolean text") << "b <> 'true'" << Ids{2} << true;
    QTest::newRow("real") << "f <= 1.5" << Ids{1, 2} << true;
    QTest::newRow("real negative") << "f > -2" << Ids{1} << true;
    QTest::newRow("real written longer") << "f = 1.50" << Ids{1} << true;
    // The pattern is applied to the number written as text: 10 starts with 1, 21 does not.
    QTest::newRow("like on an integer") << "n like '1%'" << Ids{1} << true;
    QTest::newRow("like on a real") << "f like '-%'" << Ids{2} << true;
    // The brackets let the name contain a blank, and the stored X matches because text comparison
    // ignores case.
    QTest::newRow("bracketed name with a blank") << "[证券 名称] = 'x'" << Ids{2} << true;
    QTest::newRow("real nan") << "f = nan" << Ids{} << false;
    // Refused as a literal although a Float field can store an infinity, as
    // appendConvertsValues_data() shows.
    QTest::newRow("real infinity") << "f < '-inf'" << Ids{} << false;
    QTest::newRow("bad date") << "d = #2024-13-01#" << Ids{} << false;
    QTest::newRow("number for a date") << "d = 5" << Ids{} << false;
    // 0 is taken as false, but 2 is refused and not read as true.
    QTest::newRow("boolean out of range") << "b = 2" << Ids{} << false;
    QTest::newRow("unterminated date") << "d = #2024-01-02" << Ids{} << false;
    QTest::newRow("unterminated name") << "[证券 名称 = 'x'" << Ids{} << false;
    QTest::newRow("name with a blank unbracketed") << "证券 名称 = 'x'" << Ids{} << false;
}

void tst_Recordset::filterTyped()
{
    QFETCH(QString, filter);
    QFETCH(Ids, rows);
    QFETCH(bool, accepted);
    RecordsetPtr rs = Recordset::create({FieldDef{QStringLiteral("d"), TFieldType::Date},
                                         FieldDef{QStringLiteral("t"), TFieldType::DateTime},
                                         FieldDef{QStringLiteral("b"), TFieldType::Boolean},
                                         FieldDef{QStringLiteral("f"), TFieldType::Float},
                                         FieldDef{QStringLiteral("n"), TFieldType::Integer},
                                         FieldDef{QStringLiteral("证券 名称"), TFieldType::WideString},
                                         FieldDef{QStringLiteral("row"), TFieldType::Integer}});
    rs->appendRow({QDate(2024, 1, 2), QDateTime(QDate(2024, 1, 2), QTime(9, 30)), true, 1.5, 10, u"y"_qs, 1});
    rs->appendRow({QDate(2024, 3, 1), QDateTime(QDate(2024, 3, 1), QTime(0, 0)), false, -2.0, 21, u"X"_qs, 2});
    // Null in all fields but the last, so this row must be missing from each accepted result,
    // including those of <> and <.
    rs->appendRow({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), 3});
    if (!accepted) {
        // The refused filter must not hide anything: all three rows stay visible.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, rs->setFilter(filter));
        QCOMPARE(rs->RecordCount(), 3);
        return;
    }
    rs->setFilter(filter);
    Ids visible;
    for (int i = 0; i < rs->RecordCount(); ++i)
        visible.append(rs->valueAt(i, 6).toInt());
    QCOMPARE(visible, rows);
}

// Equality filters are answered from an index of the field's values: it must
// see rows appended and deleted since it was built, through any clone.
void tst_Recordset::equalityFilterFollowsChanges()
{
    // AND binds first, so a row passes with code 600036, or with both market 44 and the name. The
    // second branch needs a further check beyond its first equality.
    const QString filter = QStringLiteral("vc_zqdm = '600036' or l_sclb = 44 and vc_zqjc = 'quote'");
    RecordsetPtr rs = securityRows();
    rs->setFilter(filter);
    QCOMPARE(visibleIds(*rs), (Ids{2, 5}));

    RecordsetPtr other = rs->Clone();
    // Id 9 meets the first branch. Id 10 meets the second, its name QUOTE matching without regard
    // to case.
    other->appendRow({9, u"600036"_qs, u"新"_qs, 1, 0});
    other->appendRow({10, u""_qs, u"QUOTE"_qs, 44, 0});
    QCOMPARE(visibleIds(*rs), (Ids{2, 5, 9, 10}));  // taken in through the filter in force
    rs->setFilter(filter);
    QCOMPARE(visibleIds(*rs), (Ids{2, 5, 9, 10}));  // and found again by the index

    // Setting a filter moves the cursor to the first match, so the deletion that follows removes
    // id 2.
    other->setFilter(QStringLiteral("l_zqnm = 2"));
    other->Delete();
    rs->setFilter(filter);
    QCOMPARE(visibleIds(*rs), (Ids{5, 9, 10}));

    rs->setFilter(QStringLiteral("vc_zqdm = ''"));  // an empty text, not the Null of row 8
    QCOMPARE(visibleIds(*rs), (Ids{10}));
    // 2.0 equals the id of the deleted row, which must not come back. 3.5 is allowed on an integer
    // field but equals no id. The quoted 9 is converted and found.
    rs->setFilter(QStringLiteral("l_zqnm = 2.0 or l_zqnm = 3.5 or l_zqnm = '9'"));
    QCOMPARE(visibleIds(*rs), (Ids{9}));
}

// "field = 'x'" finds exactly the rows that "field like 'x'" (the same comparison,
// answered by a scan) finds, whatever the letters.
void tst_Recordset::equalityMatchesAsComparisonDoes_data()
{
    // Chosen where upper case, lower case and case folding disagree or change the length of the
    // text, since an index key built by another folding than the comparison uses would miss rows.
    QTest::addColumn<QString>("literal");

    QTest::newRow("latin") << "abc";
    QTest::newRow("sharp s") << "STRASSE";
    QTest::newRow("sharp s folded") << "straße";
    QTest::newRow("dotted I") << "i̇stanbul";
    QTest::newRow("final sigma") << "ΟΔΟΣ";
    QTest::newRow("titlecase digraph") << "ǆ";
    QTest::newRow("outside the BMP") << "𐐨𐐩";
    QTest::newRow("chinese") << "浦发银行";
}

void tst_Recordset::equalityMatchesAsComparisonDoes()
{
    QFETCH(QString, literal);
    RecordsetPtr rs = Recordset::create({FieldDef{QStringLiteral("t"), TFieldType::WideString},
                                         FieldDef{QStringLiteral("l_zqnm"), TFieldType::Integer}});
    const QStringList texts = {u"ABC"_qs, u"abc"_qs, u"Straße"_qs, u"STRASSE"_qs, u"strasse"_qs, u"İstanbul"_qs,
                               u"istanbul"_qs, u"i̇stanbul"_qs, u"οδος"_qs, u"οδoς"_qs, u"ΟΔΟΣ"_qs, u"Ǆ"_qs, u"ǅ"_qs,
                               u"ǆ"_qs, u"𐐀𐐁"_qs, u"𐐨𐐩"_qs, u"浦发银行"_qs};
    // The ids count from 1 in the column that has the fixture's id name, here in second place.
    for (int i = 0; i < texts.size(); ++i)
        rs->appendRow({texts[i], i + 1});
    // A Null, so that both ways must also treat a missing value alike.
    rs->appendRow({QVariant(), 99});
    // Without a wildcard LIKE compares the whole text, which makes it the reference for the
    // equality filter below.
    rs->setFilter(QStringLiteral("t like '%1'").arg(literal));
    const Ids scanned = visibleIds(*rs);
    // Two empty results would also be equal and prove nothing, so each literal must find at least
    // one row.
    QVERIFY(!scanned.isEmpty());
    rs->setFilter(QStringLiteral("t = '%1'").arg(literal));
    QCOMPARE(visibleIds(*rs), scanned);
}

// Neighbours that one double cannot tell apart, filtered and sorted exactly.
void tst_Recordset::exactNumbers_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<Ids>("rows");

    // Doubles of this size are 0.125 apart, so .5807 and .5806 become the same double and row 2
    // would show up too.
    QTest::newRow("currency equal") << "c = 922337203685477.5807" << "" << Ids{1};
    QTest::newRow("currency written longer") << "c = '922337203685477.58070'" << "" << Ids{1};
    QTest::newRow("currency below zero") << "c < 0" << "" << Ids{3};
    QTest::newRow("decimal greater") << "d > 0.9999999999999999999999999998" << "" << Ids{1};
    // Row 3 holds -0.5 and counts as unequal; row 4 is Null and is left out.
    QTest::newRow("decimal not equal skips Null") << "d <> 0" << "" << Ids{1, 2, 3};
    QTest::newRow("ui8 highest") << "u = 18446744073709551615" << "" << Ids{1};
    // Just below 2 to the power 64 doubles are 2048 apart, so this needs an exact unsigned
    // comparison. Read as signed, neither value would fit.
    QTest::newRow("ui8 greater") << "u > 18446744073709551614" << "" << Ids{1};
    QTest::newRow("fraction on ui8") << "u < 0.5" << "" << Ids{3};
    // The literal is one above the highest 64-bit signed value. It must still be compared as a
    // number, being greater than each stored value, and neither wrap around nor be refused.
    QTest::newRow("beyond i8 on i8") << "i < 9223372036854775808" << "" << Ids{1, 2, 3};
    QTest::newRow("like on currency") << "c like '9223%'" << "" << Ids{1, 2};
    // Null comes first, then -0.5, then the two neighbours that differ in their 28th decimal.
    QTest::newRow("sort decimal") << "" << "d" << Ids{4, 3, 2, 1};
    QTest::newRow("sort currency descending") << "" << "c desc" << Ids{1, 2, 3, 4};
    QTest::newRow("sort ui8") << "" << "u" << Ids{4, 3, 2, 1};
    QTest::newRow("sort i8 descending") << "" << "i desc" << Ids{1, 2, 3, 4};
}

void tst_Recordset::exactNumbers()
{
    QFETCH(QString, filter);
    QFETCH(QString, sort);
    QFETCH(Ids, rows);
    RecordsetPtr rs = Recordset::create({FieldDef{QStringLiteral("c"), TFieldType::Currency, 0, 19, 4},
                                         FieldDef{QStringLiteral("d"), TFieldType::FMTBCD, 0, 28, 28},
                                         FieldDef{QStringLiteral("u"), TFieldType::LargeUInt},
                                         FieldDef{QStringLiteral("i"), TFieldType::LargeInt},
                                         FieldDef{QStringLiteral("row"), TFieldType::Integer}});
    // Given as text because a double literal would lose the last digits before they reach the
    // field.
    rs->appendRow({u"922337203685477.5807"_qs, u"0.9999999999999999999999999999"_qs, u"18446744073709551615"_qs,
                   u"9223372036854775807"_qs, 1});
    rs->appendRow({u"922337203685477.5806"_qs, u"0.9999999999999999999999999998"_qs, u"18446744073709551614"_qs,
                   u"9223372036854775806"_qs, 2});
    rs->appendRow({u"-922337203685477.5808"_qs, u"-0.5"_qs, 0, u"-9223372036854775808"_qs, 3});
    // The Null row: it sorts first in ascending and last in descending order, and no comparison
    // finds it.
    rs->appendRow({QVariant(), QVariant(), QVariant(), QVariant(), 4});
    rs->setFilter(filter);
    rs->setSort(sort);
    Ids visible;
    for (int i = 0; i < rs->RecordCount(); ++i)
        visible.append(rs->valueAt(i, 4).toInt());
    QCOMPARE(visible, rows);
}

void tst_Recordset::filterMovesToFirstAndEmptyIsBofEof()
{
    RecordsetPtr rs = securityRows();
    // Starts from the last row, so that the move to the first match can be seen.
    rs->MoveLast();
    rs->setFilter(QStringLiteral("xz = 1"));
    QCOMPARE(currentId(*rs), 2);
    // Positions count from 1 among the visible rows: id 2 is second in the store but first in this
    // view.
    QCOMPARE(rs->AbsolutePosition(), 1);
    // Nothing matches, so both ends are reported at once and the position is 0.
    rs->setFilter(QStringLiteral("xz = 7"));
    QVERIFY(rs->IsBOF());
    QVERIFY(rs->IsEOF());
    QCOMPARE(rs->AbsolutePosition(), 0);
    // Clearing the filter also moves to the first row; the cursor does not stay where no row was.
    rs->setFilter(QString());
    QCOMPARE(currentId(*rs), 1);
    QCOMPARE(rs->RecordCount(), 8);
}

void tst_Recordset::sort_data()
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<Ids>("ids");

    QTest::newRow("load order") << "" << Ids{1, 2, 3, 4, 5, 6, 7, 8};
    // Ids 5 and 6 hold a'b and A'B, equal when case is ignored, so they keep their load order.
    QTest::newRow("text, Null first, equal keys stable") << "vc_zqdm" << Ids{8, 3, 7, 1, 2, 4, 5, 6};
    // Not the ascending list reversed: 5 still comes before 6, because equal keys keep the load
    // order in either direction.
    QTest::newRow("descending, Null last, equal keys stable") << "vc_zqdm DESC" << Ids{5, 6, 4, 2, 1, 7, 3, 8};
    // The groups by l_sclb are 1, 2, 30 and 44, and within each the ids fall: 4, 2, 1, then 8, 6,
    // 3, then 7, then 5.
    QTest::newRow("two keys") << "l_sclb, l_zqnm desc" << Ids{4, 2, 1, 8, 6, 3, 7, 5};
    QTest::newRow("stable descending integer") << "xz desc" << Ids{2, 7, 1, 3, 4, 5, 6, 8};
    QTest::newRow("chinese and Null") << "vc_zqjc" << Ids{7, 8, 5, 6, 4, 3, 2, 1};
    // Within l_sclb = 2 the Null code of id 8 comes first, then 3 and 6.
    QTest::newRow("bracket and asc") << "[l_sclb] ASC, vc_zqdm" << Ids{1, 2, 4, 8, 3, 6, 7, 5};
}

// Equal keys must fall back to the load order and not to the order before the call. For "xz desc",
// sorting the already reversed rows would give 7, 2, 8 and so on where 2, 7, 1 is expected.
void tst_Recordset::sort()
{
    QFETCH(QString, sort);
    QFETCH(Ids, ids);
    RecordsetPtr rs = securityRows();
    rs->setSort(QStringLiteral("l_zqnm desc"));  // the result must not depend on an earlier order
    rs->setSort(sort);
    QCOMPARE(visibleIds(*rs), ids);
    QCOMPARE(rs->Sort(), sort);
}

void tst_Recordset::sortRefusedKeepsPrevious()
{
    RecordsetPtr rs = securityRows();
    rs->setSort(QStringLiteral("l_zqnm desc"));
    // An unknown field, an unknown direction word, and an empty key after or before a comma. Each
    // must fail before the sort in force is touched.
    for (const QString &bad : {QStringLiteral("nosuch"), QStringLiteral("vc_zqdm sideways"),
                               QStringLiteral("vc_zqdm,"), QStringLiteral(", vc_zqdm")}) {
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, rs->setSort(bad));
        QCOMPARE(rs->Sort(), QStringLiteral("l_zqnm desc"));
        QCOMPARE(visibleIds(*rs), (Ids{8, 7, 6, 5, 4, 3, 2, 1}));
    }
}

void tst_Recordset::sortAndFilterAreIndependent()
{
    RecordsetPtr rs = securityRows();
    rs->setFilter(QStringLiteral("l_sclb = 1 or l_sclb = 2"));
    rs->setSort(QStringLiteral("vc_zqdm desc"));
    QCOMPARE(visibleIds(*rs), (Ids{6, 4, 2, 1, 3, 8}));
    // A new filter lets in id 5, which was hidden when the sort was set, so the sort has to be
    // applied to the newly admitted rows too.
    rs->setFilter(QStringLiteral("l_sclb = 1 or l_sclb = 44"));
    QCOMPARE(visibleIds(*rs), (Ids{5, 4, 2, 1}));
    QCOMPARE(rs->Sort(), QStringLiteral("vc_zqdm desc"));
    // Dropping the sort returns to the load order while the filter stays.
    rs->setSort(QString());
    QCOMPARE(visibleIds(*rs), (Ids{1, 2, 4, 5}));
    QCOMPARE(rs->Filter(), QStringLiteral("l_sclb = 1 or l_sclb = 44"));
}

void tst_Recordset::sortKeepsCurrentRow()
{
    RecordsetPtr rs = securityRows();
    rs->setAbsolutePosition(3);  // id 3
    // Unlike a filter, a sort keeps the current row and changes its position: in the order 8, 3, 7
    // and so on, id 3 moves from position 3 to 2.
    rs->setSort(QStringLiteral("vc_zqdm"));
    QCOMPARE(currentId(*rs), 3);
    QCOMPARE(rs->AbsolutePosition(), 2);
}

void tst_Recordset::cursorEdges()
{
    RecordsetPtr rs = securityRows();
    // A new recordset with rows stands on its first row, not before it.
    QVERIFY(!rs->IsBOF());
    // Stepping off the first row is allowed once and leads to BOF, where the position is 0 and no
    // value can be read. A second step back throws. EOF behaves the same way at the other end.
    rs->MovePrevious();
    QVERIFY(rs->IsBOF());
    QCOMPARE(rs->AbsolutePosition(), 0);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, rs->value(0));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, rs->MovePrevious());
    // From BOF one step leads back onto the first row, just as one step back from EOF leads to the
    // last.
    rs->MoveNext();
    QCOMPARE(currentId(*rs), 1);
    rs->MoveLast();
    rs->MoveNext();
    QVERIFY(rs->IsEOF());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, rs->MoveNext());
    rs->MovePrevious();
    QCOMPARE(currentId(*rs), 8);
    // Valid positions run from 1 to the number of visible rows, here 8; the values on either side
    // are refused, not clamped.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, rs->setAbsolutePosition(0));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, rs->setAbsolutePosition(9));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, rs->value(QStringLiteral("nosuch")));
    // Field names ignore case, and a Null is read as an invalid QVariant.
    QCOMPARE(rs->value(QStringLiteral("VC_ZQDM")), QVariant());  // id 8 has no code
}

// The position is the one among the filtered rows. After a deletion the next visible row takes the
// same position; if there is none, the previous row becomes current.
void tst_Recordset::deleteCursor_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("currentAfter");  // -1: empty
    QTest::addColumn<int>("positionAfter");
    QTest::addColumn<Ids>("idsAfter");

    QTest::newRow("first") << "" << 1 << 2 << 1 << Ids{2, 3, 4, 5, 6, 7, 8};
    QTest::newRow("middle") << "" << 4 << 5 << 4 << Ids{1, 2, 3, 5, 6, 7, 8};
    QTest::newRow("last") << "" << 8 << 7 << 7 << Ids{1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("only") << "l_zqnm = 3" << 1 << -1 << 0 << Ids{};
    QTest::newRow("filtered first") << "vc_zqdm like '60%' or xz=1" << 1 << 2 << 1 << Ids{2, 4, 7};
    QTest::newRow("filtered middle") << "vc_zqdm like '60%' or xz=1" << 2 << 4 << 2 << Ids{1, 4, 7};
    // The filter shows 1, 2, 4 and 7. Deleting position 4 removes id 7, no row follows, and id 4
    // at position 3 becomes current.
    QTest::newRow("filtered last") << "vc_zqdm like '60%' or xz=1" << 4 << 4 << 3 << Ids{1, 2, 4};
}

void tst_Recordset::deleteCursor()
{
    QFETCH(QString, filter);
    QFETCH(int, position);
    QFETCH(int, currentAfter);
    QFETCH(int, positionAfter);
    QFETCH(Ids, idsAfter);
    RecordsetPtr rs = securityRows();
    rs->setFilter(filter);
    rs->setAbsolutePosition(position);
    // Taken before the deletion, since afterwards the cursor stands on another row.
    const int deleted = currentId(*rs);
    const int countBefore = rs->RecordCount();
    rs->Delete();
    QCOMPARE(rs->RecordCount(), countBefore - 1);
    QCOMPARE(currentId(*rs), currentAfter);
    QCOMPARE(rs->AbsolutePosition(), positionAfter);
    QCOMPARE(visibleIds(*rs), idsAfter);
    if (currentAfter < 0) {
        QVERIFY(rs->IsBOF());
        QVERIFY(rs->IsEOF());
    }
    // Looks past the filter: the store must have lost exactly one row, and it must be the one that
    // was current.
    rs->setFilter(QString());
    QCOMPARE(rs->RecordCount(), 7);
    QVERIFY(!visibleIds(*rs).contains(deleted));
}

// At BOF and at EOF there is no current row, so a deletion must throw and not fall back on the
// nearest row.
void tst_Recordset::deleteAtEdgesThrows()
{
    RecordsetPtr rs = securityRows();
    rs->MovePrevious();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, rs->Delete());
    rs->MoveLast();
    rs->MoveNext();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, rs->Delete());
    QCOMPARE(rs->RecordCount(), 8);
}

void tst_Recordset::deleteRowsAtOnce_data()
{
    QTest::addColumn<int>("current");  // id the cursor stands on
    QTest::addColumn<Ids>("deleted");
    QTest::addColumn<int>("currentAfter");  // -1: empty
    QTest::addColumn<Ids>("idsAfter");
    // The rows may be listed in any order. Two of them come before the current row in load order
    // or after it, and the cursor must still stay on id 4.
    QTest::newRow("current stays") << 4 << Ids{8, 1, 5} << 4 << Ids{2, 3, 4, 6, 7};
    // The next row, id 5, goes as well, so the cursor has to skip on to the first one left, id 6.
    QTest::newRow("current goes: the next stays") << 4 << Ids{4, 5} << 6 << Ids{1, 2, 3, 6, 7, 8};
    // Nothing is left after id 8 and id 7 goes too, so the search backwards ends at id 6.
    QTest::newRow("current last goes: the one before") << 8 << Ids{7, 8} << 6 << Ids{1, 2, 3, 4, 5, 6};
    // A repeated bookmark must remove one row, not a neighbour as well.
    QTest::newRow("a row twice") << 1 << Ids{3, 3} << 1 << Ids{1, 2, 4, 5, 6, 7, 8};
    QTest::newRow("everything") << 2 << Ids{1, 2, 3, 4, 5, 6, 7, 8} << -1 << Ids{};
    QTest::newRow("nothing") << 2 << Ids{} << 2 << Ids{1, 2, 3, 4, 5, 6, 7, 8};
}

void tst_Recordset::deleteRowsAtOnce()
{
    QFETCH(int, current);
    QFETCH(Ids, deleted);
    QFETCH(int, currentAfter);
    RecordsetPtr rs = securityRows();
    RecordsetPtr clone = rs->Clone();
    // Looks up the id among the visible rows; bookmarkAt() counts from 0, unlike
    // AbsolutePosition(). All bookmarks are taken before the deletion, because indexes shift
    // afterwards while bookmarks go on naming the same row.
    const auto bookmarkOf = [&rs](int id) { return rs->bookmarkAt(visibleIds(*rs).indexOf(id)); };
    QVector<TBookmark> rows;
    for (int id : deleted)
        rows.append(bookmarkOf(id));
    rs->setBookmark(bookmarkOf(current));
    rs->DeleteRows(rows);
    QTEST(visibleIds(*rs), "idsAfter");
    // The clone was made before the deletion and gets no call of its own, yet must show the same
    // rows.
    QTEST(visibleIds(*clone), "idsAfter");
    QCOMPARE(currentId(*rs), currentAfter);
    QCOMPARE(rs->IsBOF() && rs->IsEOF(), currentAfter < 0);
    rs->DeleteRows(rows);  // gone already: nothing more goes
    QTEST(visibleIds(*rs), "idsAfter");

    // No variable holds the recordset it is cloned from, so the clone must be able to keep the
    // rows by itself.
    RecordsetPtr readOnly = securityRows()->Clone(TLockType::ReadOnly);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, readOnly->DeleteRows({readOnly->bookmarkAt(0)}));
    QCOMPARE(readOnly->RecordCount(), 8);
}

void tst_Recordset::cloneHasOwnCursorFilterAndSort()
{
    RecordsetPtr rs = securityRows();
    rs->setFilter(QStringLiteral("xz = 1"));
    rs->setSort(QStringLiteral("l_zqnm desc"));
    // Gives the source a filter, a sort and a cursor away from the start, so that anything copied
    // into the clone would show.
    rs->MoveLast();
    RecordsetPtr copy = rs->Clone(TLockType::ReadOnly);
    QCOMPARE(copy->Filter(), QString());
    QCOMPARE(copy->Sort(), QString());
    QCOMPARE(currentId(*copy), 1);
    QCOMPARE(copy->RecordCount(), 8);

    copy->setFilter(QStringLiteral("l_sclb = 2"));
    copy->setSort(QStringLiteral("vc_zqdm"));
    // Needed because the sort kept the cursor on id 3, the first match of the filter. From id 8,
    // one step leads to id 3 in the sorted order.
    copy->MoveFirst();
    copy->MoveNext();
    QCOMPARE(visibleIds(*copy), (Ids{8, 3, 6}));
    QCOMPARE(currentId(*copy), 3);
    // The source still shows 7 and 2 and stands on its last row: nothing done to the clone reached
    // it.
    QCOMPARE(visibleIds(*rs), (Ids{7, 2}));
    QCOMPARE(currentId(*rs), 2);
    QCOMPARE(rs->Filter(), QStringLiteral("xz = 1"));
}

void tst_Recordset::deletionSeenByEveryClone()
{
    RecordsetPtr rs = securityRows();
    RecordsetPtr sorted = rs->Clone();
    sorted->setSort(QStringLiteral("vc_zqdm"));  // 8, 3, 7, 1, 2, 4, 5, 6
    sorted->setAbsolutePosition(4);              // id 1
    RecordsetPtr filtered = rs->Clone(TLockType::ReadOnly);
    filtered->setFilter(QStringLiteral("l_sclb = 1"));  // 1, 2, 4
    filtered->MoveLast();                                // id 4

    // A new recordset stands on id 1. That row is current in the sorted clone, and comes before
    // the current row of the filtered one.
    rs->Delete();  // id 1
    QCOMPARE(sorted->RecordCount(), 7);
    QCOMPARE(currentId(*sorted), 2);  // the next row took the deleted one's place
    QCOMPARE(visibleIds(*filtered), (Ids{2, 4}));
    QCOMPARE(currentId(*filtered), 4);
    // The row stays current but moves up from position 3 to 2, as a row before it is gone.
    QCOMPARE(filtered->AbsolutePosition(), 2);

    // The rows left are 2, 3, 4 and so on, so position 3 is now id 4.
    rs->setAbsolutePosition(3);  // id 4
    rs->Delete();
    QCOMPARE(visibleIds(*filtered), (Ids{2}));
    QCOMPARE(currentId(*filtered), 2);  // the last gave way to the previous
    sorted->Delete();                   // id 2, through a clone
    // Id 2 was the last row this filter showed, so the deletion elsewhere leaves this view empty,
    // with both ends reported.
    QVERIFY(filtered->IsBOF() && filtered->IsEOF());
    QCOMPARE(filtered->storedRowCount(), 5);  // what every clone holds, whatever its filter
    QCOMPARE(rs->RecordCount(), 5);
    QCOMPARE(visibleIds(*rs), (Ids{3, 5, 6, 7, 8}));
}

void tst_Recordset::readOnlyCloneRefusesChanges()
{
    RecordsetPtr rs = securityRows();
    RecordsetPtr copy = rs->Clone(TLockType::ReadOnly);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, copy->Delete());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, copy->appendRow({9}));
    // Without an argument a clone takes over the lock type of its source, so it is read-only too.
    RecordsetPtr copyOfCopy = copy->Clone();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, copyOfCopy->Delete());
    QCOMPARE(rs->RecordCount(), 8);
    // The lock belongs to the handle and not to the rows: a clone made with Optimistic can delete,
    // and the deletion reaches rs.
    copy->Clone(TLockType::Optimistic)->Delete();
    QCOMPARE(rs->RecordCount(), 7);
}

void tst_Recordset::appendedRowsReachClonesThroughTheirFilter()
{
    RecordsetPtr rs = securityRows();
    RecordsetPtr ticked = rs->Clone();
    ticked->setFilter(QStringLiteral("xz = 1"));
    ticked->setSort(QStringLiteral("vc_zqdm desc"));
    ticked->MoveLast();
    // At EOF there is no current row to hold on to, so the clone must remember that state while
    // rows are added.
    ticked->MoveNext();  // EOF
    rs->appendRow({9, QStringLiteral("688001"), QStringLiteral("New"), 1, 1});
    rs->appendRow({10, QStringLiteral("688002"), QStringLiteral("Other"), 1, 0});
    // Id 9 passes the filter and goes to the front, where its code belongs in descending order. Id
    // 10 has xz = 0 and stays out.
    QCOMPARE(visibleIds(*ticked), (Ids{9, 2, 7}));
    QVERIFY(ticked->IsEOF());
    QCOMPARE(rs->RecordCount(), 10);
    QCOMPARE(currentId(*rs), 1);  // appending does not move the cursor
}

// A view without filter or sort holds no list of its rows until it must: the
// cursor, counts and bookmarks still follow appends and deletions anywhere.
void tst_Recordset::viewOfEveryRowFollowsChanges()
{
    RecordsetPtr rs = securityRows();
    RecordsetPtr atEnd = rs->Clone();
    atEnd->MoveLast();
    atEnd->MoveNext();  // EOF
    RecordsetPtr other = rs->Clone();
    rs->setAbsolutePosition(8);
    // Bookmarks the last row, id 8, which is deleted through another clone further down.
    const TBookmark last = rs->Bookmark();

    other->appendRow({9, QStringLiteral("688001"), QStringLiteral("New"), 1, 1});
    // The new row is added behind the old end, but a cursor at EOF must not end up standing on it.
    QVERIFY(atEnd->IsEOF());
    QCOMPARE(atEnd->RecordCount(), 9);
    // positionOf() counts from 0, so the row at absolute position 8 is reported as 7.
    QCOMPARE(rs->positionOf(last), 7);
    QCOMPARE(currentId(*rs), 8);

    other->setAbsolutePosition(8);
    other->Delete();  // the row rs stands on
    // Id 9 has moved into the place of the deleted id 8 and becomes current.
    QCOMPARE(currentId(*rs), 9);
    QCOMPARE(rs->positionOf(last), -1);
    QCOMPARE(visibleIds(*rs), (Ids{1, 2, 3, 4, 5, 6, 7, 9}));
    rs->setFilter(QString());  // with a row deleted, every row is every row still there
    QCOMPARE(visibleIds(*rs), (Ids{1, 2, 3, 4, 5, 6, 7, 9}));
    QCOMPARE(rs->AbsolutePosition(), 1);
    rs->MoveLast();
    rs->Delete();
    // Id 9 was the last row, and with id 8 gone the one before it is id 7.
    QCOMPARE(currentId(*rs), 7);
    QCOMPARE(atEnd->RecordCount(), 7);
    // Still at the end after one append and two deletions, although the number of rows fell from 9
    // to 7.
    QVERIFY(atEnd->IsEOF());
}

void tst_Recordset::bookmarksSurviveFilterAndSort()
{
    RecordsetPtr rs = securityRows();
    rs->setAbsolutePosition(4);
    const TBookmark four = rs->Bookmark();
    rs->MoveFirst();
    rs->setSort(QStringLiteral("vc_zqdm desc"));
    rs->setBookmark(four);
    QCOMPARE(currentId(*rs), 4);
    // In descending code order the rows begin 5, 6, 4, so the bookmarked row has moved from
    // position 4 to 3.
    QCOMPARE(rs->AbsolutePosition(), 3);

    rs->setFilter(QStringLiteral("l_sclb = 1"));
    QCOMPARE(rs->positionOf(four), 0);  // 4, 2, 1 in descending code order
    rs->setFilter(QStringLiteral("l_sclb = 2"));
    // A row hidden by the filter has no position. Asking for it gives -1, while moving to it
    // throws.
    QCOMPARE(rs->positionOf(four), -1);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, rs->setBookmark(four));

    // The clone starts without a filter, so the row that rs hides can be reached there.
    RecordsetPtr copy = rs->Clone();
    copy->setBookmark(four);  // shared between clones
    QCOMPARE(currentId(*copy), 4);
    copy->Delete();
    rs->setFilter(QString());
    // Even with no filter the bookmark finds nothing, so it must not pass to the row that took the
    // deleted one's place.
    QCOMPARE(rs->positionOf(four), -1);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, rs->setBookmark(four));
    QCOMPARE(rs->positionOf(InvalidBookmark), -1);
    // A number that belongs to none of the eight rows gives -1 and does not throw.
    QCOMPARE(rs->positionOf(99), -1);
}

void tst_Recordset::appendConvertsValues_data()
{
    // Takes the value without checking, so the text must be a valid decimal.
    const auto exact = [](const char *text) { return QVariant::fromValue(*Decimal::fromText(QString::fromLatin1(text))); };
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("in");
    // An invalid value with ok=true is a stored Null, so the ok column alone tells a Null from a
    // refusal.
    QTest::addColumn<QVariant>("stored");  // invalid with ok=false: refused

    QTest::addColumn<bool>("ok");
    QTest::newRow("int from text") << int(TFieldType::Integer) << QVariant(u"42"_qs) << QVariant(42) << true;
    QTest::newRow("int from whole double") << int(TFieldType::Integer) << QVariant(42.0) << QVariant(42) << true;
    // Refused and not rounded: a whole 42.0 may become an integer, 4.5 may not.
    QTest::newRow("int from fraction") << int(TFieldType::Integer) << QVariant(4.5) << QVariant() << false;
    // 2 to the power 40 is 1099511627776, beyond the 2147483647 of a 32-bit integer. LargeInt
    // takes the same value.
    QTest::newRow("int overflow") << int(TFieldType::Integer) << QVariant(qlonglong(1) << 40) << QVariant() << false;
    QTest::newRow("small int at its bound") << int(TFieldType::SmallInt) << QVariant(u"-32768"_qs) << QVariant(-32768)
                                            << true;
    QTest::newRow("small int overflow") << int(TFieldType::SmallInt) << QVariant(32768) << QVariant() << false;
    QTest::newRow("large int") << int(TFieldType::LargeInt) << QVariant(qlonglong(1) << 40)
                               << QVariant(qlonglong(1) << 40) << true;
    QTest::newRow("int from word") << int(TFieldType::Integer) << QVariant(u"x"_qs) << QVariant() << false;
    QTest::newRow("text from int") << int(TFieldType::WideString) << QVariant(7) << QVariant(u"7"_qs) << true;
    // The shortest text that reads back as the same double, not its long binary expansion.
    QTest::newRow("text from double") << int(TFieldType::WideString) << QVariant(0.1) << QVariant(u"0.1"_qs) << true;
    QTest::newRow("float from text") << int(TFieldType::Float) << QVariant(u"1.25"_qs) << QVariant(1.25) << true;
    QTest::newRow("float refuses NaN") << int(TFieldType::Float) << QVariant(std::numeric_limits<double>::quiet_NaN())
                                       << QVariant() << false;
    QTest::newRow("float refuses NaN text") << int(TFieldType::Float) << QVariant(u"nan"_qs) << QVariant() << false;
    // Infinity is stored while NaN is refused; NaN equals nothing, not even itself, and has no
    // place in an order.
    QTest::newRow("float takes infinity") << int(TFieldType::Float) << QVariant(u"-inf"_qs)
                                          << QVariant(-std::numeric_limits<double>::infinity()) << true;
    QTest::newRow("bcd from int") << int(TFieldType::BCD) << QVariant(3) << exact("3") << true;
    QTest::newRow("bcd from double") << int(TFieldType::BCD) << QVariant(0.1) << exact("0.1") << true;
    QTest::newRow("bcd keeps 38 digits") << int(TFieldType::FMTBCD) << QVariant(u"-1234567890.1234567890123456789012345678"_qs)
                                         << exact("-1234567890.1234567890123456789012345678") << true;
    // Unlike an integer, a currency takes extra decimals and rounds them to four, the half going
    // away from zero.
    QTest::newRow("currency from double") << int(TFieldType::Currency) << QVariant(1234.56785)
                                          << exact("1234.5679") << true;
    // In ten-thousandths this is 1e19, above the highest 64-bit signed value of about 9.22e18.
    QTest::newRow("currency overflow") << int(TFieldType::Currency) << QVariant(1e15) << QVariant() << false;
    QTest::newRow("ui8 from large unsigned") << int(TFieldType::LargeUInt)
                                             << QVariant(std::numeric_limits<qulonglong>::max())
                                             << QVariant(std::numeric_limits<qulonglong>::max()) << true;
    QTest::newRow("ui8 from negative") << int(TFieldType::LargeUInt) << QVariant(-1) << QVariant() << false;
    QTest::newRow("byte from text") << int(TFieldType::Byte) << QVariant(u"255"_qs) << QVariant(255) << true;
    QTest::newRow("ui4 from int") << int(TFieldType::LongWord) << QVariant(7) << QVariant(7u) << true;
    // The signed byte ends at 127; the unsigned Byte field above takes 255.
    QTest::newRow("i1 overflow") << int(TFieldType::ShortInt) << QVariant(128) << QVariant() << false;
    QTest::newRow("int from decimal") << int(TFieldType::Integer) << exact("12") << QVariant(12) << true;
    QTest::newRow("int from decimal fraction") << int(TFieldType::Integer) << exact("1.5") << QVariant() << false;
    QTest::newRow("bool from text") << int(TFieldType::Boolean) << QVariant(u"True"_qs) << QVariant(true) << true;
    QTest::newRow("bool from zero") << int(TFieldType::Boolean) << QVariant(0) << QVariant(false) << true;
    QTest::newRow("date from text") << int(TFieldType::Date) << QVariant(u"2024-02-29"_qs)
                                    << QVariant(QDate(2024, 2, 29)) << true;
    // 2023 is not a leap year. The day is refused and not moved to 1 March.
    QTest::newRow("date from bad text") << int(TFieldType::Date) << QVariant(u"2023-02-29"_qs) << QVariant() << false;
    QTest::newRow("datetime from date") << int(TFieldType::DateTime) << QVariant(QDate(2024, 1, 2))
                                        << QVariant(QDateTime(QDate(2024, 1, 2), QTime(0, 0))) << true;
    QTest::newRow("time from text") << int(TFieldType::Time) << QVariant(u"09:30:00"_qs)
                                    << QVariant(QTime(9, 30)) << true;
    QTest::newRow("Null stays Null") << int(TFieldType::Integer) << QVariant() << QVariant() << true;
}

void tst_Recordset::appendConvertsValues()
{
    QFETCH(int, type);
    QFETCH(QVariant, in);
    QFETCH(QVariant, stored);
    QFETCH(bool, ok);
    RecordsetPtr rs = Recordset::create({FieldDef{QStringLiteral("v"), TFieldType(type)}});
    if (!ok) {
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, rs->appendRow({in}));
        // The failed conversion must not leave a partly filled row behind.
        QCOMPARE(rs->RecordCount(), 0);
        return;
    }
    rs->appendRow({in});
    QCOMPARE(rs->RecordCount(), 1);
    const QVariant v = rs->valueAt(0, 0);
    QCOMPARE(v, stored);
    // Needed besides the comparison of values, since QVariant calls numbers of different types
    // equal: a qlonglong 42 would pass the check above.
    QCOMPARE(v.metaType(), stored.metaType());
}

void tst_Recordset::createRefusesDuplicateNames()
{
    // Field names are told apart without regard to case, so these two would make a lookup by name
    // ambiguous.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, Recordset::create({FieldDef{QStringLiteral("Name")},
                                                                 FieldDef{QStringLiteral("NAME")}}));
    RecordsetPtr rs = Recordset::create({FieldDef{QStringLiteral("Name")}, FieldDef{QStringLiteral("代码")}});
    QCOMPARE(rs->fieldIndex(QStringLiteral("nAmE")), 0);
    QCOMPARE(rs->fieldIndex(QStringLiteral("代码")), 1);
    QCOMPARE(rs->fieldIndex(QStringLiteral("other")), -1);
    // Three values for two fields: the surplus is refused, not dropped.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, rs->appendRow({1, 2, 3}));
}

// The tests need no window system, so the runner creates a core application only.
QTEST_GUILESS_MAIN(tst_Recordset)
#include "tst_recordset.moc"
