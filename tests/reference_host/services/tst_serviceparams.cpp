/*
 * Checks how ServiceParams turns request text into typed values: lists of numbers through the
 * static numberList, and dates, numbers and text through the attributes of a small XML document
 * given to the constructor. Each table of rows feeds the test of the same name. One test body
 * handles both outcomes: a row either yields its expected value or has to end in an EServiceError.
 */
#include "reference_host/services/EServiceError.h"
#include "reference_host/services/ServiceParams.h"

#include <QDomDocument>
#include <QtTest>

class tst_ServiceParams : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with its _data slot by name and runs it once per row, so the two must
    // be renamed together.
    void numberList_data();
    void numberList();
    void date_data();
    void date();
    void root_data();
    void root();
    void number_data();
    void number();
};

void tst_ServiceParams::numberList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QVector<qint32>>("numbers");
    QTest::newRow("two") << "(1203,1207)" << true << QVector<qint32>{1203, 1207};
    QTest::newRow("one") << "(5)" << true << QVector<qint32>{5};
    // Repeats survive parsing: (7,7) gives two entries.
    QTest::newRow("repeated kept") << "(7,7)" << true << QVector<qint32>{7, 7};
    QTest::newRow("statement after") << "(1);DELETE FROM x" << false << QVector<qint32>{};
    QTest::newRow("statement inside") << "(1,2);DROP TABLE securities;--)" << false << QVector<qint32>{};
    QTest::newRow("sub-select") << "(SELECT l_zqnm FROM securities)" << false << QVector<qint32>{};
    QTest::newRow("empty list") << "()" << false << QVector<qint32>{};
    QTest::newRow("empty text") << "" << false << QVector<qint32>{};
    QTest::newRow("empty item") << "(1,,2)" << false << QVector<qint32>{};
    QTest::newRow("blank") << "( 1)" << false << QVector<qint32>{};
    QTest::newRow("sign") << "(-1)" << false << QVector<qint32>{};
    QTest::newRow("no parentheses") << "1,2" << false << QVector<qint32>{};
    QTest::newRow("unclosed") << "(1,2" << false << QVector<qint32>{};
    QTest::newRow("doubled close") << "(1,2))" << false << QVector<qint32>{};
    QTest::newRow("fraction") << "(1.5)" << false << QVector<qint32>{};
    // Digits only, yet above the qint32 maximum of 2147483647, so a check of the characters alone
    // would not refuse it.
    QTest::newRow("too large") << "(9999999999)" << false << QVector<qint32>{};
    // A full-width one is a digit in Unicode, so a test such as QChar::isDigit would let it
    // through.
    QTest::newRow("full-width digit") << QString::fromUtf8("(１)") << false << QVector<qint32>{};
    QTest::newRow("line break after a number") << "(1\n,2)" << false << QVector<qint32>{};
    QTest::newRow("line break before the close") << "(1,2\n)" << false << QVector<qint32>{};
}

void tst_ServiceParams::numberList()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QVector<qint32>, numbers);
    try {
        QCOMPARE(ServiceParams::numberList(text), numbers);
        // Refused rows expect an empty vector, so a parser that quietly returned nothing for "()"
        // would pass the comparison above and is caught here.
        QVERIFY2(accepted, "a malformed list was accepted");
    } catch (const EServiceError &error) {
        QVERIFY2(!accepted, error.what());
        QVERIFY(error.message().contains(QStringLiteral("证券内码列表")));
    }
}

void tst_ServiceParams::date_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");  // invalid: refused
    QTest::newRow("plain") << "2024-03-31" << QDate(2024, 3, 31);
    QTest::newRow("leap day") << "2024-02-29" << QDate(2024, 2, 29);
    QTest::newRow("no leap day") << "2023-02-29" << QDate();
    QTest::newRow("short month") << "2024-3-31" << QDate();
    QTest::newRow("day first") << "31/03/2024" << QDate();
    QTest::newRow("with time") << "2024-03-31T00:00:00" << QDate();
    QTest::newRow("trailing blank") << "2024-03-31 " << QDate();
    QTest::newRow("number") << "45382" << QDate();
    QTest::newRow("missing") << "" << QDate();
}

void tst_ServiceParams::date()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    // An empty text leaves the attribute out, so the "missing" row covers an absent ywrq, not an
    // empty one. Construction stays outside the try, so that an error from the constructor is not
    // taken for a refused date.
    const ServiceParams params(text.isEmpty() ? QStringLiteral("<Param/>")
                                              : QStringLiteral("<Param ywrq=\"%1\"/>").arg(text));
    try {
        QCOMPARE(params.date(QStringLiteral("ywrq")), date);
        // Two invalid dates compare equal, so without this check a returned QDate() would pass for
        // a refusal.
        QVERIFY(date.isValid());
    } catch (const EServiceError &error) {
        QVERIFY2(!date.isValid(), error.what());
        QVERIFY(error.message().contains(QStringLiteral("ywrq")));
    }
}

void tst_ServiceParams::root_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("Param") << "<Param FundID=\"001\"/>" << true;
    QTest::newRow("param, as the securities list is asked") << "<param FundID=\"001\" ZQLB=\"1\" SCLB=\"\"/>" << true;
    QTest::newRow("declaration") << "<?xml version=\"1.0\"?>\n<Param FundID=\"001\"></Param>\n" << true;
    QTest::newRow("other root") << "<Query FundID=\"001\"/>" << false;
    QTest::newRow("not XML") << "FundID=001" << false;
    QTest::newRow("unclosed") << "<Param FundID=\"001\">" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_ServiceParams::root()
{
    QFETCH(QString, xml);
    QFETCH(bool, accepted);
    try {
        // Here the constructor itself is under test, so it belongs inside the try.
        const ServiceParams params(xml);
        QVERIFY(accepted);
        QCOMPARE(params.text(QStringLiteral("FundID")), QStringLiteral("001"));
    } catch (const EServiceError &error) {
        QVERIFY2(!accepted, error.what());
    }
}

void tst_ServiceParams::number_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");  // -2: refused
    // QString() is null, unlike "", and that makes the test leave the attribute out and expect the
    // fallback of -1.
    QTest::newRow("absent") << QString() << -1;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("market") << "44" << 44;
    QTest::newRow("letters") << "1 OR 1=1" << -2;
    QTest::newRow("negative") << "-2" << -2;
    QTest::newRow("line break after") << "44\n" << -2;
}

void tst_ServiceParams::number()
{
    QFETCH(QString, value);
    QFETCH(int, expected);
    // Written by a DOM, so that a line break travels as a character reference.
    QDomDocument document;
    // XML parsing turns a raw line break in an attribute into a space, and the last row would then
    // test "44 " instead of "44\n".
    QDomElement root = document.createElement(QStringLiteral("Param"));
    if (!value.isNull())
        root.setAttribute(QStringLiteral("sclb"), value);
    document.appendChild(root);
    const ServiceParams params(document.toString());
    try {
        QCOMPARE(params.number(QStringLiteral("sclb"), -1), expected);
    } catch (const EServiceError &error) {
        QVERIFY2(expected == -2, error.what());
        QVERIFY(error.message().contains(value));
    }
}

// Runs under a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(tst_ServiceParams)
#include "tst_serviceparams.moc"
