/*
 * Tests two functions of qvCommon that are looked up by library and function name, as a caller of
 * the DLL would do. No provider is passed to them: each test creates a RecordingProvider with
 * prepared answers, and the functions reach it by themselves.
 */
#include "RecordingProvider.h"
#include "host/qvCommon.h"
#include "host/qvzoLib.h"

#include <QtTest>

class tst_qvCommon : public QObject {
    Q_OBJECT

    TFillDictionaryToItems fill = nullptr;
    TGetDatabaseDate databaseDate = nullptr;

private slots:
    void initTestCase()
    {
        // The lookup yields an untyped address, so the cast must match the function's real
        // signature.
        fill = reinterpret_cast<TFillDictionaryToItems>(GetLibProcAddress("qvCommon.dll", FillDictionaryToItemsName));
        databaseDate = reinterpret_cast<TGetDatabaseDate>(GetLibProcAddress("qvCommon.dll", GetDatabaseDateName));
        QVERIFY(fill);
        QVERIFY(databaseDate);
    }

    void fillsBothListsFromTheDictionary()
    {
        RecordingProvider provider;
        provider.answers["Sys_GetDictionary"] = {
            0, adoXmlOf({"vc_key", "vc_name"}, {{"1", "上海"}, {"2", "深圳"}, {"44", "沪港通"}}), {}};
        // The old entries must be gone afterwards: the lists are replaced, not appended to.
        QStringList keys{"stale"}, names{"stale"};
        QCOMPARE(fill(u"交易市场", &keys, &names), 3);
        QCOMPARE(keys, (QStringList{"1", "2", "44"}));
        QCOMPARE(names, (QStringList{"上海", "深圳", "沪港通"}));
        QCOMPARE(provider.calls, QStringList{"Sys_GetDictionary|<Param DictName=\"交易市场\"/>"});
    }

    void eitherListMayBeMissing()
    {
        RecordingProvider provider;
        provider.answers["Sys_GetDictionary"] = {0, adoXmlOf({"vc_key", "vc_name"}, {{"u1", "张三"}}), {}};
        QStringList names;
        QCOMPARE(fill(u"用户列表", nullptr, &names), 1);
        QCOMPARE(names, QStringList{"张三"});
    }

    void aDictionaryThatCannotBeReadCountsNegative()
    {
        RecordingProvider provider;  // knows no method
        QStringList keys{"stale"};
        // Negative tells a failed read from an empty dictionary, which would count 0; the list is
        // emptied all the same.
        QVERIFY(fill(u"交易市场", &keys, nullptr) < 0);
        QCOMPARE(keys, QStringList());
    }

    void databaseDateFromTheHost()
    {
        RecordingProvider provider;
        provider.answers["Sys_GetDatabaseDate"] = {0, QStringLiteral("2024-03-01T15:30:00"), {}};
        // Days since 1899-12-30 with the time as a fraction: 2024-03-01 is day 45352, and 15:30 is
        // 15.5 of 24 hours.
        QCOMPARE(databaseDate(), 45352.0 + 15.5 / 24);
    }

    void unreadableDatabaseDateIsRaised()
    {
        RecordingProvider provider;
        // First the call itself fails, as no answer is prepared; then it succeeds with a text that
        // is no date. Both must throw.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, databaseDate());
        provider.answers["Sys_GetDatabaseDate"] = {0, QStringLiteral("gestern"), {}};
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, databaseDate());
    }
};

QTEST_GUILESS_MAIN(tst_qvCommon)
#include "tst_qvcommon.moc"
