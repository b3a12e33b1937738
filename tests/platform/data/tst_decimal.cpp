/*
 * Checks how a Decimal is read from text, printed, rounded, ordered and converted to and from
 * integers, doubles and QVariant. Two of the tests are table driven: Qt Test runs the slot once
 * for each row that its _data partner adds, and QFETCH picks up the columns by name. The third
 * test uses literal values through the number() helper. Expected results are given as text and
 * scale, so a lost digit shows up where a comparison of doubles would hide it.
 */
#include "platform/data/Decimal.h"

#include <QTest>

namespace {

Decimal number(const char *text)
{
    const std::optional<Decimal> d = Decimal::fromText(QString::fromLatin1(text));
    // The check macros of Qt Test leave by a bare return, which a function returning a Decimal
    // cannot do, so a mistyped literal stops the whole program here.
    if (!d)
        qFatal("not a decimal: %s", text);
    return *d;
}

}  // namespace

class tst_Decimal : public QObject {
    Q_OBJECT

private slots:
    void fromText_data();
    void fromText();
    void order_data();
    void order();
    void conversions();
};

void tst_Decimal::fromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("roundTo");  // -1: keep every digit
    QTest::addColumn<QString>("shown");  // null: refused
    // Digits after the point once trailing zeros are gone: "+012.3400" gives 12.34 and scale 2.
    QTest::addColumn<int>("scale");

    // Default-constructed, hence null and not merely empty; fromText() tells a refusal by
    // isNull().
    const QString refused;
    QTest::newRow("whole") << "1200" << -1 << "1200" << 0;
    QTest::newRow("trailing zeros") << "+012.3400" << -1 << "12.34" << 2;
    QTest::newRow("point first") << "-.25" << -1 << "-0.25" << 2;
    QTest::newRow("point last") << "5." << -1 << "5" << 0;
    QTest::newRow("blanks around") << " 7 " << -1 << "7" << 0;
    QTest::newRow("negative zero") << "-0.000" << -1 << "0" << 0;
    // An exponent that moves the point past the last digit fills up with zeros, and the scale
    // stays at 0.
    QTest::newRow("exponent") << "1.5e3" << -1 << "1500" << 0;
    QTest::newRow("negative exponent") << "25E-5" << -1 << "0.00025" << 5;
    QTest::newRow("38 digits") << "-9999999999999999999999999999.999999999" << -1
                               << "-9999999999999999999999999999.999999999" << 9;
    QTest::newRow("39 digits") << "1234567890123456789012345678901234567890" << -1 << refused << 0;
    // 41 digits as written, yet accepted: the three zeros after the point do not count towards the
    // limit of 38.
    QTest::newRow("39 digits with zeros after the point") << "12345678901234567890123456789012345678.000" << -1
                                                         << "12345678901234567890123456789012345678" << 0;
    QTest::newRow("finer than 38 decimals") << "0.000000000000000000000000000000000000001" << -1 << refused << 0;
    QTest::newRow("finer than 38 decimals by exponent") << "1e-39" << -1 << refused << 0;
    QTest::newRow("38 decimals") << "1e-38" << -1 << "0.00000000000000000000000000000000000001" << 38;
    QTest::newRow("rounded half away from zero") << "-1.23455" << 4 << "-1.2346" << 4;
    // Rounding looks at the whole dropped tail 4999, which is below half. Rounding digit by digit
    // would carry up to 1.23455 and then to 1.2346.
    QTest::newRow("rounded down") << "1.23454999" << 4 << "1.2345" << 4;
    QTest::newRow("rounded to a whole") << "0.99995" << 4 << "1" << 0;
    QTest::newRow("rounding keeps short values") << "1.5" << 4 << "1.5" << 1;
    // These 39 decimals would be refused unrounded, so rounding has to come before the size check.
    QTest::newRow("rounding makes many digits fit") << "0.123456789012345678901234567890123456789" << 4 << "0.1235"
                                                    << 4;
    QTest::newRow("39 decimals, few digits") << "0.000000000000000000000000000000000000001" << -1 << refused << 0;
    // Two digits but 40 decimals: the limit of 38 applies to the scale as well as to the digits.
    QTest::newRow("small by its exponent") << "25e-40" << -1 << refused << 0;
    QTest::newRow("38 decimals") << "0.00000000000000000000000000000000000001" << -1
                                 << "0.00000000000000000000000000000000000001" << 38;
    QTest::newRow("empty") << "" << -1 << refused << 0;
    QTest::newRow("sign only") << "-" << -1 << refused << 0;
    QTest::newRow("point only") << "." << -1 << refused << 0;
    QTest::newRow("two points") << "1.2.3" << -1 << refused << 0;
    QTest::newRow("grouping") << "1,000" << -1 << refused << 0;
    QTest::newRow("bad exponent") << "1e" << -1 << refused << 0;
    QTest::newRow("nan") << "nan" << -1 << refused << 0;
}

void tst_Decimal::fromText()
{
    QFETCH(QString, text);
    QFETCH(int, roundTo);
    QFETCH(QString, shown);
    QFETCH(int, scale);
    // Rounding is optional in fromText, so the table's -1 turns into an empty optional.
    const std::optional<Decimal> d = Decimal::fromText(text, roundTo < 0 ? std::nullopt : std::optional<int>(roundTo));
    QCOMPARE(d.has_value(), !shown.isNull());
    if (!d)
        return;
    QCOMPARE(d->toString(), shown);
    QCOMPARE(d->scale(), scale);
    QCOMPARE(Decimal::fromText(d->toString()), d);  // the text reads back to the same value
}

void tst_Decimal::order_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");

    QTest::newRow("equal at other scales") << "1.50" << "1.5" << 0;
    // The two differ in the 28th decimal, far beyond the roughly 17 digits of a double, so a
    // comparison through doubles would call them equal.
    QTest::newRow("last of 28 digits") << "0.9999999999999999999999999998" << "0.9999999999999999999999999999" << -1;
    QTest::newRow("currency neighbours") << "922337203685477.5807" << "922337203685477.5806" << 1;
    // The scales differ: comparing the bare digits, -15 with -125, would give the opposite answer.
    QTest::newRow("negative fractions") << "-1.5" << "-1.25" << -1;
    QTest::newRow("whole part decides") << "2" << "1.99999999999999999999999999999999999" << 1;
    QTest::newRow("sign across zero") << "-0.5" << "0.25" << -1;
    // The difference of these two has 39 digits, more than a Decimal takes, so the order cannot
    // rest on a subtraction within that range.
    QTest::newRow("largest magnitudes") << "-99999999999999999999999999999999999999" << "99999999999999999999999999999999999999"
                                        << -1;
}

void tst_Decimal::order()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    const Decimal x = *Decimal::fromText(a), y = *Decimal::fromText(b);
    const auto c = x <=> y;
    QCOMPARE(c < 0 ? -1 : (c > 0 ? 1 : 0), order);
    // Swapping the operands must mirror the result, and == must agree with <=> on equality.
    const auto r = y <=> x;
    QCOMPARE(r < 0 ? -1 : (r > 0 ? 1 : 0), -order);
    QCOMPARE(x == y, order == 0);
}

void tst_Decimal::conversions()
{
    const Decimal money = number("-922337203685477.5808");
    // Counts ten-thousandths: the value is exactly the lowest qint64. Its positive counterpart is
    // one above the highest and gives no value.
    QCOMPARE(money.unitsAtScale(4), std::optional<qint64>(std::numeric_limits<qint64>::min()));
    QCOMPARE(number("922337203685477.5808").unitsAtScale(4), std::nullopt);
    QCOMPARE(number("1.23").unitsAtScale(4), std::optional<qint64>(12300));
    // 12345.6 ten-thousandths is not whole, so the conversion refuses instead of rounding.
    QCOMPARE(number("1.23456").unitsAtScale(4), std::nullopt);
    QCOMPARE(number("-42").toInt64(), std::optional<qint64>(-42));
    QCOMPARE(number("0.5").toInt64(), std::nullopt);
    QCOMPARE(Decimal::fromUnsigned(std::numeric_limits<quint64>::max()).toString(), u"18446744073709551615"_qs);
    // Halves go away from zero; rounding to even would give 2 and -2.
    QCOMPARE(number("2.5").rounded(0).toString(), u"3"_qs);
    QCOMPARE(number("-2.5").rounded(0).toString(), u"-3"_qs);

    // The nearest double, and the shortest decimal of a double.
    QCOMPARE(money.toDouble(), -922337203685477.5808);
    QCOMPARE(number("0.1").toDouble(), 0.1);
    QCOMPARE(Decimal::fromDouble(0.1 + 0.2)->toString(), u"0.30000000000000004"_qs);
    // Rounds the shortest decimal, 1234.56785, so the half goes up whichever side of it the binary
    // value lies on.
    QCOMPARE(Decimal::fromDouble(1234.56785, 4)->toString(), u"1234.5679"_qs);
    QVERIFY(!Decimal::fromDouble(std::numeric_limits<double>::infinity()));

    // What a QVariant offers callers that ask for another type.
    const QVariant v = QVariant::fromValue(number("-12.75"));
    QCOMPARE(v.toDouble(), -12.75);
    QCOMPARE(v.toString(), u"-12.75"_qs);
    // QVariant cuts the fraction off towards zero, whereas toInt64() refuses a value with a
    // fraction.
    QCOMPARE(v.toLongLong(), -12);
    QCOMPARE(v, QVariant::fromValue(number("-12.750")));
}

// Runs without a GUI application. The moc output is included below because the Q_OBJECT class is
// declared in a .cpp.
QTEST_GUILESS_MAIN(tst_Decimal)
#include "tst_decimal.moc"
