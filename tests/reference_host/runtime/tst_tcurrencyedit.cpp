#include "host/TCurrencyEdit.h"

#include <QApplication>
#include <QtTest>

class tst_TCurrencyEdit : public QObject {
    Q_OBJECT

private slots:
    void shown_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("unfocused");
        QTest::addColumn<QString>("editing");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("plain");
        const QString amounts = QStringLiteral(",0.00;-,0.00");
        QTest::newRow("zero") << amounts << 0.0 << "0.00" << "0.00" << 0.0 << "0";
        QTest::newRow("below a thousand") << amounts << 999.5 << "999.50" << "999.50" << 999.5 << "999.5";
        QTest::newRow("a thousand") << amounts << 1000.0 << "1,000.00" << "1000.00" << 1000.0 << "1000";
        QTest::newRow("millions, rounded") << amounts << 1234567.891 << "1,234,567.89" << "1234567.89" << 1234567.89 << "1234567.89";
        QTest::newRow("negative") << amounts << -98765.4 << "-98,765.40" << "-98765.40" << -98765.4 << "-98765.4";
        QTest::newRow("rounds to nothing") << amounts << -0.004 << "0.00" << "0.00" << 0.0 << "0";
        QTest::newRow("own negative section") << QStringLiteral("0.0;(0.0)") << -1234.56 << "(1234.6)" << "-1234.6"
                                             << -1234.6 << "-1234.6";
        QTest::newRow("no negative section") << QStringLiteral(",0") << -1234.4 << "-1,234" << "-1234" << -1234.0 << "-1234";
    }
    void shown()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QWidget window;
        auto *edit = new TCurrencyEdit(&window);
        auto *other = new QLineEdit(&window);
        other->move(0, 40);
        edit->SetDisplayFormat(format);
        edit->SetValue(value);
        QTEST(edit->text(), "unfocused");
        QTEST(edit->Value(), "stored");
        QTEST(edit->PlainText(), "plain");

        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        QTEST(edit->text(), "editing");
        other->setFocus();
        QTEST(edit->text(), "unfocused");
        QTEST(edit->Value(), "stored");
    }

    void typing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("accepted");  // what the box holds while editing
        QTest::addColumn<double>("value");      // after leaving it
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain number") << "1234567.5" << "1234567.5" << 1234567.5 << "1,234,567.50";
        QTest::newRow("grouping and letters refused") << "1,2a3" << "123" << 123.0 << "123.00";
        QTest::newRow("two decimals at most") << "3.14159" << "3.14" << 3.14 << "3.14";
        QTest::newRow("minus only in front") << "-5-" << "-5" << -5.0 << "-5.00";
        QTest::newRow("nothing reads as 0") << "" << "" << 0.0 << "0.00";
        QTest::newRow("a minus alone reads as 0") << "-" << "-" << 0.0 << "0.00";
        QTest::newRow("21 characters at most") << "1234567890123456789012345" << "123456789012345678901"
                                               << 123456789012345678901.0 << "123,456,789,012,345,683,968.00";
    }
    void typing()
    {
        QFETCH(QString, typed);
        QWidget window;
        auto *edit = new TCurrencyEdit(&window);
        auto *other = new QLineEdit(&window);
        other->move(0, 40);
        edit->SetMaxLength(21);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, typed);
        QTEST(edit->text(), "accepted");
        other->setFocus();
        QTEST(edit->Value(), "value");
        QTEST(edit->text(), "shown");
    }

    void returnKeepsEditing()
    {
        QWidget window;
        auto *edit = new TCurrencyEdit(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("2500.1"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(edit->Value(), 2500.1);
        QCOMPARE(edit->text(), QStringLiteral("2500.10"));
    }
};

QTEST_MAIN(tst_TCurrencyEdit)
#include "tst_tcurrencyedit.moc"
