/*
 * Checks the gateway that sends a business call, by method name, to the one provider registered at
 * the moment, and the reader that turns an XML answer into a recordset. The call comes back in
 * three parts: the return code, a result and an error text, where a negative code means failure.
 * Creating a RecordingProvider is enough to make it the receiver; it replays the answers set for
 * it and logs calls as "name|params". That registration is shared by the whole process, so its
 * state carries over between tests unless one changes it. The XmlToRecordSet tests need no
 * provider.
 */
#include "RecordingProvider.h"
#include "host/qvzoLib.h"
#include "platform/data/EDatabaseError.h"

#include <QtTest>

class tst_ServiceGateway : public QObject {
    Q_OBJECT

private slots:
    // With nobody to take the call, the code is negative, the error names the method asked for,
    // and the result stays an invalid QVariant.
    void withoutProviderFailsNamingTheMethod()
    {
        // Clears the shared registration first, so the outcome does not depend on what ran before.
        RegisterBusinessProvider(nullptr);
        QVariant result;
        QString error;
        QVERIFY(BussinessMethod(QStringLiteral("Stock_List"), QStringLiteral("<Param/>"), result, error) < 0);
        QVERIFY2(error.contains(QStringLiteral("Stock_List")), qPrintable(error));
        QVERIFY(!result.isValid());
    }

    void dispatchesByNameAndReturnsTheAnswer()
    {
        RecordingProvider provider;
        // An answer holds the return code, the result and the error text, in that order.
        provider.answers[QStringLiteral("Sys_GetDatabaseDate")] = {3, QStringLiteral("2024-03-01T15:30:00"), {}};
        QVariant result;
        QString error;
        QCOMPARE(BussinessMethod(QStringLiteral("Sys_GetDatabaseDate"), QStringLiteral("<Param/>"), result, error), 3);
        QCOMPARE(result.toString(), QStringLiteral("2024-03-01T15:30:00"));
        // One entry in the log proves both that the parameters arrived unchanged and that the
        // provider was asked once.
        QCOMPARE(provider.calls, QStringList{QStringLiteral("Sys_GetDatabaseDate|<Param/>")});
    }

    void failureCarriesTheProvidersReason()
    {
        RecordingProvider provider;
        // The provider's own code and text must come through as they are: -5 stays -5 and is not
        // turned into a general failure code.
        provider.answers[QStringLiteral("qvXELBO_PLUS_StockPool_InsertStockPool")] = {-5, {}, QStringLiteral("无权限")};
        QVariant result;
        QString error;
        QCOMPARE(BussinessMethod(QStringLiteral("qvXELBO_PLUS_StockPool_InsertStockPool"), QString(), result, error), -5);
        QCOMPARE(error, QStringLiteral("无权限"));
        // A method the provider does not know.
        QVERIFY(BussinessMethod(QStringLiteral("NoSuch"), QString(), result, error) < 0);
        QVERIFY(error.contains(QStringLiteral("NoSuch")));
    }

    // The QByteArray overload has to decode its bytes as UTF-8; read as Latin-1, the three bytes
    // of each Chinese character would reach the provider as three wrong ones.
    void ansiOverloadPassesUtf8Text()
    {
        RecordingProvider provider;
        provider.answers[QStringLiteral("Stock_List")] = {0, QStringLiteral("<x/>"), {}};
        QVariant result;
        QString error;
        const QByteArray params = QStringLiteral("<Param zqjc=\"浦发银行\"/>").toUtf8();
        QCOMPARE(BussinessMethod(QByteArray("Stock_List"), params, result, error), 0);
        QCOMPARE(provider.calls.value(0), QStringLiteral("Stock_List|<Param zqjc=\"浦发银行\"/>"));
    }

    void registeringReplacesAndNullRemoves()
    {
        RecordingProvider first;
        RecordingProvider second;  // registered last: replaces the first
        QVariant result;
        QString error;
        // The return code is left unchecked because no answer was set for "A"; what counts is
        // which provider's log grows.
        BussinessMethod(QStringLiteral("A"), QString(), result, error);
        QCOMPARE(first.calls.size(), 0);
        QCOMPARE(second.calls.size(), 1);
        RegisterBusinessProvider(nullptr);
        QCOMPARE(BusinessProvider(), nullptr);
        QVERIFY(BussinessMethod(QStringLiteral("A"), QString(), result, error) < 0);
        // Still 1: the call made after removal did not reach the provider, although the object is
        // alive.
        QCOMPARE(second.calls.size(), 1);
    }

    void xmlToRecordSetReadsAnAnswer()
    {
        RecordsetPtr rs;
        XmlToRecordSet(adoXmlOf({QStringLiteral("vc_key"), QStringLiteral("vc_name")},
                                {{QStringLiteral("1"), QStringLiteral("上海")}, {QStringLiteral("2"), QStringLiteral("深圳")}}),
                       rs);
        QVERIFY(rs);
        QCOMPARE(rs->RecordCount(), 2);
        // Rows count from 0, so row 1 is the second one, and the column is found by name.
        QCOMPARE(rs->valueAt(1, rs->fieldIndex(QStringLiteral("vc_name"))).toString(), QStringLiteral("深圳"));
    }

    // The services' answers come as UTF-8 bytes; the reader takes them as they are,
    // whatever encoding a declaration names.
    void xmlToRecordSetReadsUtf8Bytes()
    {
        const QString xml = adoXmlOf({QStringLiteral("vc_key"), QStringLiteral("vc_name")},
                                     {{QStringLiteral("1"), QStringLiteral("上海")}, {QStringLiteral("2"), QStringLiteral("深圳")}});
        RecordsetPtr rs;
        // The declaration names ISO-8859-1 while the bytes are UTF-8. A reader that obeyed it
        // would make six Latin-1 characters of the two in 上海.
        XmlToRecordSet(QByteArray(R"(<?xml version="1.0" encoding="ISO-8859-1"?>)") + xml.toUtf8(), rs);
        QVERIFY(rs);
        QCOMPARE(rs->RecordCount(), 2);
        QCOMPARE(rs->valueAt(0, rs->fieldIndex(QStringLiteral("vc_name"))).toString(), QStringLiteral("上海"));
    }

    void xmlToRecordSetOfNothingIsNull()
    {
        // Starts from a real recordset, so a null afterwards proves that blank input resets the
        // reference and does not merely leave it alone.
        RecordsetPtr rs = Recordset::create({FieldDef{QStringLiteral("a")}});
        XmlToRecordSet(QStringLiteral("  \n"), rs);
        QVERIFY(!rs);
        rs = Recordset::create({FieldDef{QStringLiteral("a")}});
        XmlToRecordSet(QByteArray(" \t\n"), rs);
        QVERIFY(!rs);
    }

    // Unlike blank input, malformed XML throws, and the caller's reference still points to the
    // recordset it had before the call.
    void xmlToRecordSetOfBadXmlThrowsAndKeepsTheReference()
    {
        RecordsetPtr before = Recordset::create({FieldDef{QStringLiteral("a")}});
        RecordsetPtr rs = before;
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, XmlToRecordSet(QStringLiteral("<xml><unclosed>"), rs));
        QCOMPARE(rs, before);
    }
};

QTEST_GUILESS_MAIN(tst_ServiceGateway)
#include "tst_servicegateway.moc"
