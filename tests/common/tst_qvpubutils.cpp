/*
 * Checks the dictionary, account-date and dialog-skin helpers against a fake business provider and
 * a private host.ini. A test first chooses its surroundings: the provider's answer, the ini text,
 * the host library folder or a mapped settings block. It then calls the helper and compares the
 * lists, the date or the dialog's property. The library folder and the ini file are state shared
 * by the tests, so init resets both before each of them.
 */
#include "RecordingProvider.h"
#include "common/HostSettingsBlock.h"
#include "common/qvPubUtils.h"
#include "reference_host/runtime/Runtime.h"

#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

class tst_qvPubUtils : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QTemporaryDir noDlls;  // a host library folder without qvCommon and qvSkin

    // Replaces the whole file. The QFile closes when it leaves scope, so the text is written out
    // before the helper under test reads it.
    void writeIni(const QByteArray &text)
    {
        QFile f(dir.filePath(QStringLiteral("host.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

private slots:
    void initTestCase()
    {
        Runtime::SetIniFilename(dir.filePath(QStringLiteral("host.ini")));
    }
    // Runs before each test and each data row. Without it the folder without libraries set by one
    // test would reach the next, and the row "no file" would find the ini of an earlier row.
    void init()
    {
        Runtime::SetHostLibraryFolder(QString());
        QFile::remove(dir.filePath(QStringLiteral("host.ini")));
    }

    void fillDictionaryEx_data()
    {
        QTest::addColumn<QString>("dict");
        QTest::addColumn<int>("entries");  // how many of (001,A) (002,B) (003,C) the host has; -1 fails
        QTest::addColumn<bool>("addAll");
        QTest::addColumn<QVariant>("joinKey");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("names");
        const QVariant null;
        QTest::newRow("fund sets joined") << "基金账套" << 2 << false << null << 2
                                         << QStringList{"001", "002"} << QStringList{"001_A", "002_B"};
        // The all entry goes first with the key 0 and is not counted: three entries are filled in,
        // but the result is 2.
        QTest::newRow("fund sets with all") << "基金账套" << 2 << true << null << 2
                                           << QStringList{"0", "001", "002"} << QStringList{"<全部>", "001_A", "002_B"};
        QTest::newRow("user sets joined") << "用户账套" << 1 << false << null << 1 << QStringList{"001"} << QStringList{"001_A"};
        QTest::newRow("managed sets joined") << "管理账套" << 1 << false << null << 1 << QStringList{"001"} << QStringList{"001_A"};
        QTest::newRow("markets as they are") << "交易市场" << 2 << false << null << 2
                                            << QStringList{"001", "002"} << QStringList{"A", "B"};
        QTest::newRow("markets joined on request") << "交易市场" << 2 << false << QVariant(true) << 2
                                                  << QStringList{"001", "002"} << QStringList{"001_A", "002_B"};
        QTest::newRow("false suppresses the prefix") << "基金账套" << 2 << false << QVariant(false) << 2
                                                    << QStringList{"001", "002"} << QStringList{"A", "B"};
        // QVariant(1) holds an int, not a bool, so the market list keeps its default of plain
        // names.
        QTest::newRow("non-Boolean counts as Null") << "交易市场" << 2 << false << QVariant(1) << 2
                                                   << QStringList{"001", "002"} << QStringList{"A", "B"};
        // The trailing space makes this another name, so the default prefix of the fund sets does
        // not apply.
        QTest::newRow("name compared exactly") << "基金账套 " << 1 << false << null << 1 << QStringList{"001"} << QStringList{"A"};
        QTest::newRow("single entry gets no all entry") << "基金账套" << 1 << true << null << 1
                                                       << QStringList{"001"} << QStringList{"001_A"};
        QTest::newRow("empty dictionary") << "交易市场" << 0 << true << QVariant(true) << 0 << QStringList{} << QStringList{};
        // With -1 entries the provider is given no answer, so the call fails and its -1 comes back
        // with both lists empty, without an all entry.
        QTest::newRow("failure returned as it is") << "基金账套" << -1 << true << null << -1 << QStringList{} << QStringList{};
    }
    void fillDictionaryEx()
    {
        QFETCH(QString, dict);
        QFETCH(int, entries);
        QFETCH(bool, addAll);
        QFETCH(QVariant, joinKey);
        QFETCH(int, result);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, names);
        RecordingProvider provider;
        if (entries >= 0) {
            const QList<QVariantList> rows{{"001", "A"}, {"002", "B"}, {"003", "C"}};
            // mid(0, 0) gives an answer with no rows, which is a success with 0 entries and not
            // the failure of -1.
            provider.answers["Sys_GetDictionary"] = {0, adoXmlOf({"vc_key", "vc_name"}, rows.mid(0, entries)), {}};
        }
        QStringList gotKeys, gotNames;
        QCOMPARE(FillDictionaryEx(dict, &gotKeys, &gotNames, addAll, joinKey), result);
        QCOMPARE(gotKeys, keys);
        QCOMPARE(gotNames, names);
    }

    void onlyTheGivenListIsFilled()
    {
        RecordingProvider provider;
        provider.answers["Sys_GetDictionary"] = {0, adoXmlOf({"vc_key", "vc_name"}, {{"001", "A"}, {"002", "B"}}), {}};
        QStringList keys;
        QCOMPARE(FillDictionaryEx(QStringLiteral("基金账套"), &keys, nullptr, true, QVariant()), 2);
        QCOMPARE(keys, (QStringList{"0", "001", "002"}));
    }

    void fillDictionaryIsWithoutAllAndWithTheDefaultJoin()
    {
        RecordingProvider provider;
        provider.answers["Sys_GetDictionary"] = {0, adoXmlOf({"vc_key", "vc_name"}, {{"001", "A"}, {"002", "B"}}), {}};
        QStringList keys, names;
        QCOMPARE(FillDictionary(QStringLiteral("基金账套"), &keys, &names), 2);
        QCOMPARE(names, (QStringList{"001_A", "002_B"}));
    }

    void withoutQvCommonTheListsStayUntouched()
    {
        Runtime::SetHostLibraryFolder(noDlls.path());
        RecordingProvider provider;
        // Filled beforehand, so that a helper that cleared the lists would be noticed.
        QStringList keys{"k"}, names{"n"};
        QCOMPARE(FillDictionaryEx(QStringLiteral("基金账套"), &keys, &names, true, QVariant()), 0);
        QCOMPARE(keys, QStringList{"k"});
        QCOMPARE(names, QStringList{"n"});
        QVERIFY(provider.calls.isEmpty());
    }

    void accountDateIsMidnightOfDatabaseDatePlusStep_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<double>("expected");
        QTest::newRow("step -1 across the leap day") << QByteArray("[SysInfo]\r\nAccountDateStep=-1\r\n") << 45351.0;
        // Section and key match in any letter case, and the blanks around the equals sign are
        // dropped: 45352 + 2 = 45354.
        QTest::newRow("step 2, other case") << QByteArray("[sysinfo]\nACCOUNTDATESTEP = 2\n") << 45354.0;
        QTest::newRow("no key") << QByteArray("[SysInfo]\nOther=5\n") << 45352.0;
        QTest::newRow("not a number") << QByteArray("[SysInfo]\nAccountDateStep=abc\n") << 45352.0;
        QTest::newRow("no file") << QByteArray() << 45352.0;
    }
    void accountDateIsMidnightOfDatabaseDatePlusStep()
    {
        QFETCH(QByteArray, ini);
        QFETCH(double, expected);
        if (!ini.isEmpty())
            writeIni(ini);
        RecordingProvider provider;
        // The time of day must not survive: 15:30 would add about 0.65 to the day number.
        provider.answers["Sys_GetDatabaseDate"] = {0, QStringLiteral("2024-03-01T15:30:00"), {}};
        QCOMPARE(GetAccountDate(), expected);  // 45352 = 2024-03-01, 45351 = 2024-02-29
    }

    void withoutQvCommonTheAccountDateIsTodayPlusStep()
    {
        Runtime::SetHostLibraryFolder(noDlls.path());
        writeIni("[SysInfo]\nAccountDateStep=-1\n");
        // Taken before and after the call, because midnight may pass in between; either day is
        // then right.
        const double before = QDateToDateTime(QDate::currentDate()) - 1;
        const double got = GetAccountDate();
        const double after = QDateToDateTime(QDate::currentDate()) - 1;
        QVERIFY2(got == before || got == after, qPrintable(QString::number(got)));
    }

    void skinOnlyWithAMappedBlock()
    {
        QDialog unmapped;
        SkinDialog(&unmapped, 0);
        // An invalid property means that it was never set, whereas the value 0 expected below is a
        // valid one.
        QVERIFY(!unmapped.property("qvSkin").isValid());

        HostSettingsBlock::Map(QStringLiteral("tst_skin_%1").arg(QUuid::createUuid().toString(QUuid::Id128)));
        QDialog mapped;
        SkinDialog(&mapped, 0);
        QCOMPARE(mapped.property("qvSkin"), QVariant(0));

        Runtime::SetHostLibraryFolder(noDlls.path());  // mapped, but no qvSkin
        QDialog withoutDll;
        SkinDialog(&withoutDll, 0);
        QVERIFY(!withoutDll.property("qvSkin").isValid());
        // This class has no cleanup slot, so the test itself ends the mapping it made.
        HostSettingsBlock::Unmap();
    }
};

// The skin test creates real dialogs, which need a full QApplication.
QTEST_MAIN(tst_qvPubUtils)
#include "tst_qvpubutils.moc"
