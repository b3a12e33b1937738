/*
 * Checks the helper functions for date numbers, date text, splitting, number recognition,
 * truncation and sorting, and the lookup in TVariantList, largely from tables of cases. A date is
 * a double that counts days from 1899-12-30, with the time of day as its fraction. qvStrToDateTime
 * returns the caller's fallback for text it refuses, and the tests pass -7, a value that none of
 * the accepted rows yields. IndexOf is tested in several ways, because it has to stay right
 * through deletes, clears and repeated values.
 */
#include "host/TVariantList.h"
#include "host/qvLib.h"
#include "host/qvzoLib.h"
#include "reference_host/runtime/Runtime.h"

#include <QtTest>
#include <cmath>
#include <limits>

class tst_qvLib : public QObject {
    Q_OBJECT

private slots:
    void dateTimeNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QDateTime>("local");
        QTest::newRow("epoch") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
        QTest::newRow("2024-03-01 15:30") << 45352.0 + 15.5 / 24 << QDateTime(QDate(2024, 3, 1), QTime(15, 30));
        QTest::newRow("leap day") << 45351.0 << QDateTime(QDate(2024, 2, 29), QTime(0, 0));
        // The whole part picks the day and the size of the fraction is the time: one day before
        // the epoch is 1899-12-29, and a quarter of a day is 06:00. Plain subtraction of 1.25 days
        // would give 18:00 on the 28th instead.
        QTest::newRow("before the epoch, time counts forward") << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0));
    }
    void dateTimeNumbers()
    {
        QFETCH(double, value);
        QFETCH(QDateTime, local);
        QCOMPARE(DateTimeToQDateTime(value), local);
        // The way back has to give the same number, also for the negative value, where the
        // fraction must be added away from zero.
        QCOMPARE(QDateTimeToDateTime(local), value);
    }

    void hostSettingsFileIsTheExecutableWithIni()
    {
        // The executable's extension, if any, is replaced.
        const QString ini = QCoreApplication::applicationDirPath() + QStringLiteral("/tst_qvlib.ini");
        QCOMPARE(IniFilename(), ini);
        Runtime::SetIniFilename(QStringLiteral("/tmp/other.ini"));
        QCOMPARE(IniFilename(), QStringLiteral("/tmp/other.ini"));
        // An empty name drops the override. The setting is shared by the whole process, so this
        // also restores it for the tests that follow.
        Runtime::SetIniFilename(QString());
        QCOMPARE(IniFilename(), ini);
    }

    void dateText_data()
    {
        QTest::addColumn<double>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("date only") << 45351.0 << "2024-02-29";
        QTest::newRow("time part dropped") << 45352.75 << "2024-03-01";
        QTest::newRow("epoch") << 0.0 << "1899-12-30";
        // Year 100 is the earliest one read back from text; the table for textToDateTime() has
        // 0099-12-31 refused.
        QTest::newRow("first year") << QDateToDateTime(QDate(100, 1, 1)) << "0100-01-01";
        QTest::newRow("last day") << 2958465.0 << "9999-12-31";
        // Truncating -1.25 gives -1, the 29th; rounding down to -2 would give the 28th.
        QTest::newRow("before the epoch") << -1.25 << "1899-12-29";
    }
    void dateText()
    {
        QFETCH(double, date);
        QFETCH(QString, text);
        QCOMPARE(qvDateToStr(date), text);
        // The text has no time, so reading it back gives the whole day: 45352.75 returns as 45352.
        // A result of -7 would mean that the text was refused.
        QCOMPARE(qvStrToDateTime(text, -7), std::trunc(date));
    }

    void textToDateTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        // Has to equal the -7 that textToDateTime() passes as its fallback.
        const double fallback = -7;
        QTest::newRow("with seconds") << "2024-03-01 15:30:00" << 45352.0 + 15.5 / 24;
        QTest::newRow("T and minutes") << "2024-03-01T15:30" << 45352.0 + 15.5 / 24;
        QTest::newRow("blanks around") << "  2024-02-29 " << 45351.0;
        QTest::newRow("impossible date") << "2023-02-29" << fallback;
        // A bad time refuses the whole text; the valid date in front of it is not returned by
        // itself.
        QTest::newRow("impossible time") << "2024-03-01 25:00" << fallback;
        QTest::newRow("year before 100") << "0099-12-31" << fallback;
        QTest::newRow("other form") << "01/03/2024" << fallback;
        // The digits form a valid date, but without the dashes they are refused.
        QTest::newRow("compact") << "20240301" << fallback;
        QTest::newRow("empty") << "" << fallback;
        QTest::newRow("trailing text") << "2024-03-01x" << fallback;
    }
    void textToDateTime()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        QCOMPARE(qvStrToDateTime(text, -7), expected);
    }

    void strToArray_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("path") << "基金|股票" << "|" << QStringList{"基金", "股票"};
        QTest::newRow("empty parts kept") << "a||b" << "|" << QStringList{"a", "", "b"};
        // A delimiter at the end is followed by one empty part, so callers that count parts get 2
        // here.
        QTest::newRow("trailing delimiter") << "a|" << "|" << QStringList{"a", ""};
        QTest::newRow("no delimiter in text") << "abc" << "|" << QStringList{"abc"};
        // Empty text gives no parts at all, where QString::split would return one empty part.
        QTest::newRow("empty text") << "" << "|" << QStringList{};
        QTest::newRow("longer delimiter") << "a::b" << "::" << QStringList{"a", "b"};
        // An empty delimiter leaves the text in one piece; QString::split would cut between the
        // characters.
        QTest::newRow("empty delimiter") << "a|b" << "" << QStringList{"a|b"};
    }
    void strToArray()
    {
        QFETCH(QString, text);
        QFETCH(QString, delimiter);
        QFETCH(QStringList, parts);
        QCOMPARE(StrToArray(text, delimiter), parts);
    }

    void numericText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        for (char c = '0'; c <= '9'; ++c)
            QTest::addRow("digit %c", c) << QString(QLatin1Char(c)) << true;
        QTest::newRow("letter") << "a" << false;
        // The semicolon comes two places after 9 in ASCII, so a digit range that reaches too far
        // would accept it.
        QTest::newRow("semicolon") << ";" << false;
        QTest::newRow("minus alone") << "-" << false;
        QTest::newRow("point alone") << "." << false;
        QTest::newRow("blank") << " " << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("negative decimal") << "-1.5" << true;
        QTest::newRow("exponent") << "2e3" << true;
        QTest::newRow("comma") << "1,5" << false;
        QTest::newRow("leading blank") << " 1" << false;
        QTest::newRow("infinity") << "inf" << false;
        // QChar::isDigit is true for this character, so only the ASCII digits may count.
        QTest::newRow("full-width digit") << "１" << false;
    }
    void numericText()
    {
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        QCOMPARE(isNumeric(text), numeric);
    }

    void truncTowardsZero_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("positive") << 2.7 << qint64(2);
        // Towards zero: rounding down would give -3.
        QTest::newRow("negative") << -2.7 << qint64(-2);
        QTest::newRow("whole") << 45352.0 << qint64(45352);
        // Too large for 32 bits but below 2^53, about 9.007e15, so the double holds it exactly.
        QTest::newRow("large") << 9.0e15 << qint64(9000000000000000);
    }
    void truncTowardsZero()
    {
        QFETCH(double, value);
        QFETCH(qint64, expected);
        QCOMPARE(Trunc(value), expected);
    }

    // Neither value fits a 64-bit integer, and C++ leaves such a conversion undefined, so Trunc
    // has to throw instead of returning some number.
    void truncRefusesWhatHasNoIntegerPart()
    {
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, Trunc(std::numeric_limits<double>::quiet_NaN()));
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, Trunc(1e300));
    }

    void iifChooses()
    {
        QCOMPARE(IIF(true, QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("a"));
        QCOMPARE(IIF(false, 1, 2), 2);
        // An invalid variant can be the chosen value and comes back invalid.
        QCOMPARE(IIF(false, QVariant(1), QVariant()), QVariant());
    }

    void variantListIndexOf_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("index");
        QTest::newRow("int") << QVariant(7) << 0;
        // Numbers match by value whatever their type: a qint64 7 and the double 7.0 both find the
        // int 7 at index 0.
        QTest::newRow("same number, other type") << QVariant(qint64(7)) << 0;
        QTest::newRow("double equal to it") << QVariant(7.0) << 0;
        // The text passes over the number 7 at index 0 and finds the text "7" at index 2.
        QTest::newRow("text is no number") << QVariant(QStringLiteral("7")) << 2;
        QTest::newRow("null") << QVariant() << 3;
        // Arrays match element by element and in order, so the same two keys swapped are not
        // found.
        QTest::newRow("key array") << QVariant(QVariantList{QStringLiteral("001"), 2}) << 4;
        QTest::newRow("key array, other order") << QVariant(QVariantList{2, QStringLiteral("001")}) << -1;
        QTest::newRow("absent") << QVariant(8) << -1;
    }
    void variantListIndexOf()
    {
        QFETCH(QVariant, value);
        QFETCH(int, index);
        // Five entries of which no two are equal, so the index alone tells which one matched.
        TVariantList list;
        list.Add(7);
        list.Add(QStringLiteral("a"));
        list.Add(QStringLiteral("7"));
        list.Add(QVariant());
        list.Add(QVariantList{QStringLiteral("001"), 2});
        QCOMPARE(list.IndexOf(value), index);
    }

    void variantListEditing()
    {
        TVariantList list;
        list.Add(1);
        list.Add(2);
        list.Add(3);
        list.Delete(1);
        QCOMPARE(list.Count(), 2);
        QCOMPARE(list.Get(1), QVariant(3));
        // Two entries are left after the delete, so 2 is the first index past the end.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.Get(2));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.Delete(-1));
        list.Clear();
        QCOMPARE(list.Count(), 0);
    }

    // IndexOf after every kind of change: deletes in the middle and at the end,
    // values added again, many values of one hash, values without a hash.
    void variantListIndexAfterChanges_data()
    {
        QTest::addColumn<QString>("steps");  // +v add, -i delete index i, c clear; v: int, or 'text', or u for 2^63 unsigned
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("index");

        // 1 2 3 4 without index 1 is 1 3 4, so the 4 moves from index 3 to 2.
        QTest::newRow("after a middle delete") << "+1 +2 +3 +4 -1" << QVariant(4) << 2;
        QTest::newRow("deleted is gone") << "+1 +2 +3 -1" << QVariant(2) << -1;
        // The 2 is deleted at the end and comes back at the same index; nothing remembered of the
        // first one may get in the way.
        QTest::newRow("last deleted, added again") << "+1 +2 -1 +2" << QVariant(2) << 1;
        QTest::newRow("the first of two equal") << "+5 +1 +5" << QVariant(5.0) << 0;
        // 5 1 5 without index 0 is 1 5, so the second five has to be found, at its new index 1.
        QTest::newRow("the first deleted, the second found") << "+5 +1 +5 -0" << QVariant(5) << 1;
        QTest::newRow("the last of two deleted") << "+5 +1 +5 -2" << QVariant(qint64(5)) << 0;
        QTest::newRow("after clear") << "+1 +2 c +2" << QVariant(2) << 0;
        QTest::newRow("texts") << "+'a' +'b' -0" << QVariant(QStringLiteral("b")) << 0;
        // 2^63 is one more than the largest qint64 and, as a power of two, exact as a double.
        // Comparing the two as signed 64-bit integers would not work.
        QTest::newRow("a huge unsigned equals its double") << "+1 +u" << QVariant(9223372036854775808.0) << 1;
        QTest::newRow("an unsigned found by itself") << "+u +1" << QVariant(Q_UINT64_C(9223372036854775808)) << 0;
    }
    void variantListIndexAfterChanges()
    {
        QFETCH(QString, steps);
        QFETCH(QVariant, value);
        TVariantList list;
        for (const QString &step : steps.split(u' ')) {
            // The first character is the operation and the rest its argument. As '-' means delete,
            // its number is an index and never a negative value to add.
            const QString arg = step.mid(1);
            if (step == QLatin1String("c"))
                list.Clear();
            else if (step.startsWith(u'-'))
                list.Delete(arg.toInt());
            else if (arg == QLatin1String("u"))
                list.Add(QVariant(Q_UINT64_C(9223372036854775808)));
            else if (arg.startsWith(u'\''))
                list.Add(arg.mid(1, arg.size() - 2));
            else
                list.Add(arg.toInt());
        }
        // QTEST takes the expected value from the named column of the current row, so index needs
        // no QFETCH.
        QTEST(list.IndexOf(value), "index");
    }

    void variantListIndexAtScale()
    {
        // Every entry found at its place among many, deletes included.
        TVariantList list;
        // Odd numbers go in as ints and even ones as texts, so both kinds are looked up among many
        // of the other.
        for (int i = 0; i < 20000; ++i)
            list.Add(i % 2 ? QVariant(i) : QVariant(QString::number(i)));
        // The last entry goes first, while index 19999 still exists. Deleting index 0 then moves
        // the entry for i to i - 1, which is what the loop expects.
        list.Delete(19999);
        list.Delete(0);
        // Nearly 20000 lookups: scanning from the front each time would need about 200 million
        // comparisons.
        for (int i = 1; i < 19999; ++i)
            QCOMPARE(list.IndexOf(i % 2 ? QVariant(i) : QVariant(QString::number(i))), i - 1);
        QCOMPARE(list.IndexOf(QString::number(1)), -1);  // 1 is a number there, not a text
    }

    void listSortIsAscendingAndKeepsEqualsInOrder()
    {
        struct Item {
            int top;
            char name;
        };
        // The list holds pointers to these locals, so sorting reorders the pointers and leaves the
        // items in place.
        Item a{20, 'a'}, b{10, 'b'}, c{20, 'c'}, d{5, 'd'};
        QList<Item *> list{&a, &b, &c, &d};
        // The result is negative, zero or positive for before, equal or after.
        doListSort(list, [](Item *x, Item *y) { return x->top - y->top; });
        QString order;
        for (Item *item : list)
            order += QLatin1Char(item->name);
        // d has 5 and b has 10. a and c tie at 20 and keep their input order, a before c.
        QCOMPARE(order, QStringLiteral("dbac"));
    }
};

// No widgets are used, so a QCoreApplication is enough; applicationDirPath() above needs at least
// that.
QTEST_GUILESS_MAIN(tst_qvLib)
#include "tst_qvlib.moc"
