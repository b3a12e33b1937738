/*
 * Drives the currency box through real focus changes and key presses and checks its three faces:
 * the formatted text without focus, the ungrouped text while editing, and the plain value. The
 * tests with data tables set a value or type one, then move the focus away and compare again,
 * because formatting must not alter the value. The remaining tests cover the Return key and the
 * length limit. Focus works only in an active window, so tests that depend on it show the window
 * first and stop if it does not become active.
 */
#include "host/TCurrencyEdit.h"

#include <QApplication>
#include <QtTest>

namespace {

// A box beside another control to take the focus from it.
struct Window {
    QWidget window;
    // Both controls are children of the window, which deletes them.
    TCurrencyEdit *edit = new TCurrencyEdit(&window);
    QLineEdit *other = new QLineEdit(&window);

    // Moves the second control down so that it does not cover the box.
    Window() { other->move(0, 40); }
    // Returns false when the window is not active within the wait; focus changes would then not
    // take effect, so callers check it.
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowActive(&window);
    }
    // Empties the box by selecting everything and pressing Delete, then sends the text key by key,
    // so the box can accept or refuse each character as it would for a user.
    void type(const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
};

}  // namespace

class tst_TCurrencyEdit : public QObject {
    Q_OBJECT

private slots:
    void shown_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("unfocused");
        QTest::addColumn<QString>("editing");
        QTest::addColumn<QString>("plain");
        // Two sections divided by ";": the first for positive values and zero, the second for
        // negative ones.
        const QString amounts = QStringLiteral(",0.00;-,0.00");
        QTest::newRow("zero") << amounts << "0" << "0.00" << "0.00" << "0";
        QTest::newRow("below a thousand") << amounts << "999.5" << "999.50" << "999.50" << "999.5";
        QTest::newRow("a thousand") << amounts << "1000" << "1,000.00" << "1000.00" << "1000";
        QTest::newRow("one group of six digits") << amounts << "100000" << "100,000.00" << "100000.00" << "100000";
        // Rounding belongs to the display alone: 1234567.891 shows as 1,234,567.89 without focus,
        // but the third decimal returns when editing starts.
        QTest::newRow("millions, shown rounded, kept whole")
            << amounts << "1234567.891" << "1,234,567.89" << "1234567.891" << "1234567.891";
        QTest::newRow("halves shown away from zero") << amounts << "-0.005" << "-0.01" << "-0.005" << "-0.005";
        QTest::newRow("negative") << amounts << "-98765.4" << "-98,765.40" << "-98765.40" << "-98765.4";
        // The sign is decided after rounding: -0.004 rounds to 0.00 and loses its minus, while
        // -0.005 in the row above rounds to -0.01 and keeps it.
        QTest::newRow("a negative shown as nothing has no minus")
            << amounts << "-0.004" << "0.00" << "-0.004" << "-0.004";
        // The lowest value of a 64-bit integer counting ten-thousandths. Its positive counterpart
        // does not fit that type, so negating it there would overflow.
        QTest::newRow("the smallest currency") << amounts << "-922337203685477.5808" << "-922,337,203,685,477.58"
                                               << "-922337203685477.5808" << "-922337203685477.5808";
        // Too many digits for a double or a 64-bit integer, so a detour through either would show
        // up here.
        QTest::newRow("28 digits") << amounts << "1234567890123456789012345678"
                                   << "1,234,567,890,123,456,789,012,345,678.00"
                                   << "1234567890123456789012345678.00" << "1234567890123456789012345678";
        // The brackets belong to the unfocused text; editing uses a plain minus. The one decimal
        // of the format is a minimum there, so -1234.56 keeps both of its decimals.
        QTest::newRow("own negative section") << QStringLiteral("0.0;(0.0)") << "-1234.56" << "(1234.6)"
                                             << "-1234.56" << "-1234.56";
        QTest::newRow("no negative section") << QStringLiteral(",0") << "-1234.4" << "-1,234" << "-1234.4"
                                            << "-1234.4";
    }
    void shown()
    {
        QFETCH(QString, format);
        QFETCH(QString, value);
        Window w;
        w.edit->SetDisplayFormat(format);
        // The result of fromText is dereferenced unchecked, so a value in the table must be
        // readable as a number.
        w.edit->SetValue(*Decimal::fromText(value));
        QTEST(w.edit->text(), "unfocused");
        QTEST(w.edit->PlainText(), "plain");

        QVERIFY(w.show());
        w.edit->setFocus();
        QTEST(w.edit->text(), "editing");
        w.other->setFocus();
        QTEST(w.edit->text(), "unfocused");
        // Gaining and losing the focus without typing must leave the value as it was, unrounded.
        QTEST(w.edit->PlainText(), "plain");
    }

    void typing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("accepted");  // what the box holds while editing
        QTest::addColumn<QString>("plain");     // the value, before and after leaving
        QTest::addColumn<QString>("shown");     // after leaving
        QTest::newRow("plain number") << "1234567.5" << "1234567.5" << "1234567.5" << "1,234,567.50";
        QTest::newRow("grouping typed") << "1,234,567.5" << "1,234,567.5" << "1234567.5" << "1,234,567.50";
        // The comma after the point is refused while the digit behind it is taken, so "1.2,3"
        // becomes 1.23.
        QTest::newRow("no grouping after the point") << "1.2,3" << "1.23" << "1.23" << "1.23";
        QTest::newRow("letters refused") << "12a3" << "123" << "123" << "123.00";
        QTest::newRow("every decimal kept") << "3.14159" << "3.14159" << "3.14159" << "3.14";
        QTest::newRow("ten-thousandths of a large amount")
            << "12345678901234.5677" << "12345678901234.5677" << "12345678901234.5677" << "12,345,678,901,234.57";
        // The first minus stands in front and stays; the second comes after the digit and is
        // dropped.
        QTest::newRow("minus only in front") << "-5-" << "-5" << "-5" << "-5.00";
        // Empty text is allowed while editing and counts as 0; it becomes 0.00 once the box is
        // left.
        QTest::newRow("nothing reads as 0") << "" << "" << "0" << "0.00";
        QTest::newRow("a minus alone reads as 0") << "-" << "-" << "0" << "0.00";
        // 25 digits are typed, and the last four are refused. The commas and decimals added on
        // leaving may exceed the limit.
        QTest::newRow("21 characters at most") << "1234567890123456789012345" << "123456789012345678901"
                                               << "123456789012345678901" << "123,456,789,012,345,678,901.00";
    }
    void typing()
    {
        QFETCH(QString, typed);
        Window w;
        w.edit->SetMaxLength(21);
        QVERIFY(w.show());
        w.type(typed);
        QTEST(w.edit->text(), "accepted");
        QTEST(w.edit->PlainText(), "plain");
        w.other->setFocus();
        // Compared again after leaving, because 3.14159 now shows as 3.14 and the value must not
        // be read back from that text.
        QTEST(w.edit->PlainText(), "plain");
        QTEST(w.edit->text(), "shown");
    }

    // Return fills up the decimals, 2500.1 to 2500.10, but adds no grouping: the box still has the
    // focus and stays in its editing form.
    void returnKeepsEditing()
    {
        Window w;
        QVERIFY(w.show());
        w.type(QStringLiteral("2500.1"));
        QTest::keyClick(w.edit, Qt::Key_Return);
        QCOMPARE(w.edit->PlainText(), QStringLiteral("2500.1"));
        QCOMPARE(w.edit->text(), QStringLiteral("2500.10"));
    }

    // Shown with the format's decimals while editing, a value typed to the limit
    // is longer than the limit and must still take corrections.
    void aValueAtTheLimitTakesCorrections()
    {
        Window w;
        w.edit->SetMaxLength(21);
        QVERIFY(w.show());
        w.type(QStringLiteral("123456789012345678901"));
        QTest::keyClick(w.edit, Qt::Key_Return);
        // 21 digits plus ".00" make 24 characters, three more than the limit allows to be typed.
        QCOMPARE(w.edit->text(), QStringLiteral("123456789012345678901.00"));
        QTest::keyClick(w.edit, Qt::Key_End);
        QTest::keyClick(w.edit, Qt::Key_Backspace);
        QCOMPARE(w.edit->text(), QStringLiteral("123456789012345678901.0"));
        QTest::keyClick(w.edit, Qt::Key_Home);
        QTest::keyClick(w.edit, Qt::Key_Delete);
        // Deleting the first digit leaves 20 digits, with ".0" still shown behind them.
        QCOMPARE(w.edit->PlainText(), QStringLiteral("23456789012345678901"));
        QTest::keyClick(w.edit, Qt::Key_Home);
        // This 9 is taken as the 21st digit although the text with ".0" then has 23 characters, so
        // the filled-up zero does not use up the limit. The next 9 would be the 22nd digit and is
        // refused.
        QTest::keyClick(w.edit, Qt::Key_9);
        QTest::keyClick(w.edit, Qt::Key_9);  // one over the limit
        QCOMPARE(w.edit->PlainText(), QStringLiteral("923456789012345678901"));
    }
};

QTEST_MAIN(tst_TCurrencyEdit)
#include "tst_tcurrencyedit.moc"
