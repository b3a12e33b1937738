#include "reference_host/app/HostOptions.h"

#include <QtTest>

class tst_HostOptions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void parse_data();
    void parse();
    void defaultDatabaseInDataFolder();
    void workbookRuns_data();
    void workbookRuns();
};

void tst_HostOptions::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void tst_HostOptions::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");  // "user|db|fund|date|screenshot", or "!" + part of the error
    QTest::newRow("everything") << QStringList{"--user", "viewer", "--db", "/tmp/x.db", "--fund", "3", "--date",
                                               "2024-12-16", "--screenshot", "shot.png"}
                                << "viewer|/tmp/x.db|3|2024-12-16|shot.png";
    QTest::newRow("equals form") << QStringList{"--db=/tmp/y.db", "--fund=12"} << "admin|/tmp/y.db|12||";
    QTest::newRow("fund with letters") << QStringList{"--db", "a.db", "--fund", "1a"} << "!--fund";
    QTest::newRow("fund with a line break") << QStringList{"--db", "a.db", "--fund", "3\n"} << "!--fund";
    QTest::newRow("negative fund") << QStringList{"--db", "a.db", "--fund", "-1"} << "!--fund";
    QTest::newRow("short date") << QStringList{"--db", "a.db", "--date", "2024-3-1"} << "!--date";
    QTest::newRow("impossible date") << QStringList{"--db", "a.db", "--date", "2023-02-29"} << "!--date";
    QTest::newRow("empty user") << QStringList{"--db", "a.db", "--user", ""} << "!--user";
    QTest::newRow("blank user") << QStringList{"--db", "a.db", "--user= "} << "!--user";
    QTest::newRow("unknown option") << QStringList{"--colour", "red"} << "!colour";
    QTest::newRow("stray argument") << QStringList{"--db", "a.db", "extra"} << "!extra";
    QTest::newRow("option without value") << QStringList{"--db"} << "!db";
}

void tst_HostOptions::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    arguments.prepend(QStringLiteral("qvhost"));
    try {
        const std::optional<HostOptions> options = HostOptions::parse(arguments);
        QVERIFY(options);
        const QString got = QStringList{options->user, options->databaseFile,
                                        options->fund ? QString::number(*options->fund) : QString(),
                                        options->date ? options->date->toString(Qt::ISODate) : QString(),
                                        options->screenshotFile}
                                .join(u'|');
        QCOMPARE(got, expected);
    } catch (const std::runtime_error &error) {
        QVERIFY2(expected.startsWith(u'!'), error.what());
        QVERIFY2(QString::fromUtf8(error.what()).contains(expected.mid(1)), error.what());
    }
}

void tst_HostOptions::defaultDatabaseInDataFolder()
{
    const std::optional<HostOptions> options = HostOptions::parse({QStringLiteral("qvhost")});
    QVERIFY(options);
    QCOMPARE(options->user, QStringLiteral("admin"));
    QCOMPARE(QFileInfo(options->databaseFile).absolutePath(),
             QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    QVERIFY(QFileInfo(QFileInfo(options->databaseFile).absolutePath()).isDir());
}

void tst_HostOptions::workbookRuns_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");  // "export|import", or "!" + part of the error
    QTest::newRow("export") << QStringList{"--fund", "3", "--export", "out.xls"} << "out.xls|";
    QTest::newRow("import") << QStringList{"--fund", "3", "--date", "2024-12-16", "--import", "in.xlsx"} << "|in.xlsx";
    QTest::newRow("no account set named") << QStringList{"--import", "in.xlsx"} << "!--fund";
    QTest::newRow("both") << QStringList{"--fund", "3", "--export", "a.xls", "--import", "b.xls"} << "!give one";
    QTest::newRow("with a screenshot") << QStringList{"--fund", "3", "--export", "a.xls", "--screenshot", "s.png"}
                                       << "!give one";
    QTest::newRow("empty file name") << QStringList{"--fund", "3", "--export="} << "!file name";
}

void tst_HostOptions::workbookRuns()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    arguments = QStringList{QStringLiteral("qvhost"), QStringLiteral("--db"), QStringLiteral("a.db")} + arguments;
    try {
        const std::optional<HostOptions> options = HostOptions::parse(arguments);
        QVERIFY(options);
        QCOMPARE(options->exportFile + QLatin1Char('|') + options->importFile, expected);
        QVERIFY(options->workbookRun());
    } catch (const std::runtime_error &error) {
        QVERIFY2(expected.startsWith(u'!'), error.what());
        QVERIFY2(QString::fromUtf8(error.what()).contains(expected.mid(1)), error.what());
    }
}

QTEST_GUILESS_MAIN(tst_HostOptions)
#include "tst_hostoptions.moc"
