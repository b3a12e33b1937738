#include "tests/platform/os/SharedMemoryTestSupport.h"
#include "tests/reference_host/app/QvhostProcess.h"
#include "tests/reference_host/services/TestDatabases.h"

#include <QImage>
#include <QProcess>
#include <QtTest>

#include <csignal>

// qvhost run as a user runs it: unattended with --screenshot, which renders the
// loaded window offscreen and exits, and the starts that cannot be made.
class tst_Qvhost : public QObject {
    Q_OBJECT
private slots:
    void screenshotOfTheLoadedScreen();
    void quietStart();
    void refusedStarts_data();
    void refusedStarts();
    void noDisplay_data();
    void noDisplay();
    void terminationSignalRemovesTheSettingsBlock_data();
    void terminationSignalRemovesTheSettingsBlock();
    void leftoverSettingsBlocksAreRemovedAtStart();
    void databaseFileStates_data();
    void databaseFileStates();
    void historyAsCsv_data();
    void historyAsCsv();
    void onPostgreSql();

private:
    // A desktop's platform named in the environment, but no display to reach,
    // unless `environment` says otherwise ("NAME=value", or "-NAME" to remove it).
    QProcessEnvironment environment(const QStringList &changes = {}) const;
    QvhostRun run(const QStringList &arguments, const QStringList &changes = {}) const;

    QTemporaryDir m_home;  // the user's settings folder of every run
};

namespace {

const QString Qvhost = QStringLiteral(QV_BINARY_DIR "/bin/qvhost");

QString blockOf(qint64 pid)
{
    return QStringLiteral("GlobalMemoryVariantOf%1").arg(pid);
}

}  // namespace

QProcessEnvironment tst_Qvhost::environment(const QStringList &changes) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Our own test settings must not hide what qvhost prints by itself.
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    for (const QString &change : changes) {
        if (change.startsWith(u'-'))
            environment.remove(change.mid(1));
        else
            environment.insert(change.section(u'=', 0, 0), change.section(u'=', 1));
    }
    return environment;
}

QvhostRun tst_Qvhost::run(const QStringList &arguments, const QStringList &changes) const
{
    return RunQvhost(arguments, environment(changes));
}

void tst_Qvhost::screenshotOfTheLoadedScreen()
{
    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("shot.png"));
    const QvhostRun result = run({QStringLiteral("--db"), dir.filePath(QStringLiteral("host.db")), QStringLiteral("--fund"),
                            QStringLiteral("3"), QStringLiteral("--date"), QStringLiteral("2024-12-16"),
                            QStringLiteral("--screenshot"), shot});
    QCOMPARE(result.exitCode, 0);
    // Nothing was reported to the user on the way (the unattended prompter writes "qvhost: [caption] text"),
    // but that the new file got the demo data.
    QVERIFY2(!result.errors.contains(QStringLiteral("qvhost: [")), qPrintable(result.errors));
    QVERIFY2(result.errors.contains(QStringLiteral("演示数据")), qPrintable(result.errors));
    QImage image(shot);
    QVERIFY(!image.isNull());
    QVERIFY(image.width() > 600 && image.height() > 300);
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("host.db"))));
}

void tst_Qvhost::quietStart()
{
    // Outside a login session (no runtime folder named), on a database that is
    // already there: a start that goes well prints nothing.
    QTemporaryDir dir;
    const QStringList arguments{"--db", dir.filePath(QStringLiteral("host.db")), "--screenshot", dir.filePath(QStringLiteral("shot.png"))};
    QCOMPARE(run(arguments).exitCode, 0);
    const QvhostRun again = run(arguments, {QStringLiteral("-XDG_RUNTIME_DIR")});
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(again.errors, QString());
}

void tst_Qvhost::refusedStarts_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");
    QTest::newRow("unknown user") << QStringList{"--user", "nobody"} << "nobody";
    QTest::newRow("empty user") << QStringList{"--user", ""} << "--user takes";
    QTest::newRow("bad date") << QStringList{"--date", "16.12.2024"} << "--date";
    QTest::newRow("fund not a number") << QStringList{"--fund", "1;2"} << "--fund";
    QTest::newRow("fund that does not exist") << QStringList{"--fund", "999"} << "账套 999 不存在";
    QTest::newRow("management account set") << QStringList{"--fund", "91"} << "是管理账套";
    QTest::newRow("fund the user may not see") << QStringList{"--user", "viewer", "--fund", "5"} << "用户 viewer 无权查看账套 5";
    QTest::newRow("export of a fund that does not exist") << QStringList{"--fund", "999", "--export", "pool.xlsx"} << "账套 999 不存在";
    QTest::newRow("screenshot without picture suffix") << QStringList{"--screenshot", "shot.txt"} << "ends in .txt, which is no picture format";
}

void tst_Qvhost::refusedStarts()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("shot.png"));
    if (!arguments.contains(QStringLiteral("--screenshot")) && !arguments.contains(QStringLiteral("--export")))
        arguments += QStringList{"--screenshot", shot};
    const QvhostRun result = run(arguments + QStringList{"--db", dir.filePath(QStringLiteral("host.db"))});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.errors.contains(named), qPrintable(result.errors));
    QVERIFY(!QFileInfo::exists(shot));
}

void tst_Qvhost::noDisplay_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::newRow("no display named") << QStringList{};
    QTest::newRow("no platform named, no display") << QStringList{QStringLiteral("-QT_QPA_PLATFORM")};
    QTest::newRow("a display that does not answer") << QStringList{QStringLiteral("DISPLAY=:31999")};
}

void tst_Qvhost::noDisplay()
{
    QFETCH(QStringList, environment);
    QTemporaryDir dir;
    const QvhostRun result = run({QStringLiteral("--db"), dir.filePath(QStringLiteral("host.db"))}, environment);
    QCOMPARE(result.exitCode, 1);  // and no abort
    QVERIFY2(result.errors.contains(QStringLiteral("desktop session")), qPrintable(result.errors));
    QVERIFY2(result.errors.contains(QStringLiteral("--screenshot")), qPrintable(result.errors));
    QVERIFY2(!result.errors.contains(QStringLiteral("Reinstalling")), qPrintable(result.errors));
}

void tst_Qvhost::terminationSignalRemovesTheSettingsBlock_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("nohup");  // started with SIGHUP ignored
    QTest::newRow("SIGTERM") << int(SIGTERM) << false;
    QTest::newRow("SIGINT") << int(SIGINT) << false;
    QTest::newRow("SIGHUP") << int(SIGHUP) << false;
    QTest::newRow("SIGHUP under nohup") << int(SIGHUP) << true;
}

void tst_Qvhost::terminationSignalRemovesTheSettingsBlock()
{
    QFETCH(int, signal);
    QFETCH(bool, nohup);
    QTemporaryDir dir;
    QProcess process;
    // Up and waiting for the user, offscreen. nohup runs qvhost in its own process.
    process.setProcessEnvironment(environment({QStringLiteral("QT_QPA_PLATFORM=offscreen")}));
    const QStringList arguments{QStringLiteral("--db"), dir.filePath(QStringLiteral("host.db"))};
    if (nohup)
        process.start(QStringLiteral("nohup"), QStringList{Qvhost} + arguments);
    else
        process.start(Qvhost, arguments);
    QVERIFY(process.waitForStarted());
    const QString block = blockOf(process.processId());
    QTRY_VERIFY_WITH_TIMEOUT(SharedMemoryTest::Exists(block), 60000);
    QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
    if (nohup) {
        // The hang-up it was told to ignore changes nothing; the end comes with SIGTERM.
        QVERIFY(!process.waitForFinished(1000));
        QVERIFY(SharedMemoryTest::Exists(block));
        QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);
    }
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);  // ended by the signal, as it asked
    QVERIFY(!SharedMemoryTest::Exists(block));
}

void tst_Qvhost::leftoverSettingsBlocksAreRemovedAtStart()
{
    // The block of a host that ended without removing it.
    const QString leftover = blockOf(SharedMemoryTest::EndedProcessId());
    SharedMemoryTest::PlantedBlock block(leftover, 0600, false);
    block.Close();
    QTemporaryDir dir;
    const QvhostRun result = run({"--db", dir.filePath(QStringLiteral("host.db")), "--screenshot", dir.filePath(QStringLiteral("shot.png"))});
    QCOMPARE(result.exitCode, 0);
    QVERIFY(!SharedMemoryTest::Exists(leftover));
}

void tst_Qvhost::databaseFileStates_data()
{
    QTest::addColumn<QByteArray>("content");  // of the file before the start; "ours" a database of ours
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    QTest::newRow("an empty file") << QByteArray() << false << 1 << QStringLiteral("该文件是空的");
    QTest::newRow("not a database") << QByteArray("notes\n") << false << 1 << QStringLiteral("不是数据库文件");
    QTest::newRow("read-only") << QByteArray("ours") << true << 0 << QStringLiteral("只读");
}

// What a start makes of the file it is given: only a missing one gets the demo data;
// one that may only be read opens, and says so.
void tst_Qvhost::databaseFileStates()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, readOnly);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("host.db"));
    const QString shot = dir.filePath(QStringLiteral("shot.png"));
    if (content == "ours") {
        QCOMPARE(run({QStringLiteral("--db"), db, QStringLiteral("--screenshot"), shot}).exitCode, 0);
    } else {
        QFile file(db);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    if (readOnly)
        QVERIFY(QFile::setPermissions(db, QFileDevice::ReadOwner));
    QFile file(db);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    const QvhostRun result = run({QStringLiteral("--db"), db, QStringLiteral("--screenshot"), shot});
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.errors.contains(said) && result.errors.contains(db), qPrintable(result.errors));
    QVERIFY2(!result.errors.contains(QStringLiteral("演示数据")), qPrintable(result.errors));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void tst_Qvhost::historyAsCsv_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lines");  // the lines that follow the title, each cut after its 6th field; or the error
    const QString first = QStringLiteral("2024-06-17,导入");
    QTest::newRow("one account set") << QStringList{"--fund", "3"} << 0 << QStringList(13, QStringLiteral("3,2024-12-16,导入"));
    QTest::newRow("a date range") << QStringList{"--fund", "1", "--from", "2024-12-01", "--to", "2024-12-31"} << 0
                                  << QStringList(7, QStringLiteral("1,2024-12-16,导入"));
    QTest::newRow("nothing yet") << QStringList{"--fund", "2"} << 0 << QStringList();
    QTest::newRow("a set the viewer does not see") << QStringList{"--fund", "5", "--user", "viewer"} << 1
                                                   << QStringList{"无权"};
}

// The auditor's report: one CSV line per security that each change took in or out.
void tst_Qvhost::historyAsCsv()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("host.db"));
    const QvhostRun created = run({QStringLiteral("--db"), db, QStringLiteral("--screenshot"), dir.filePath(QStringLiteral("s.png"))});
    QCOMPARE(created.exitCode, 0);
    const QvhostRun result = run(arguments + QStringList{"--db", db, "--history"});
    QCOMPARE(result.exitCode, exitCode);
    if (exitCode != 0) {
        QVERIFY2(result.errors.contains(lines.first()), qPrintable(result.errors));
        QVERIFY(result.output.isEmpty());
        return;
    }
    QVERIFY(result.output.startsWith("\xEF\xBB\xBF"));
    QStringList rows = QString::fromUtf8(result.output.mid(3)).split(QStringLiteral("\r\n"));
    QCOMPARE(rows.takeLast(), QString());
    QCOMPARE(rows.takeFirst(), QStringLiteral("流水号,操作时间(UTC),操作员,账套,调整日期,操作,调入调出,证券内码,证券代码,证券名称,交易市场"));
    QStringList cut;
    for (const QString &row : rows) {
        const QStringList fields = row.split(QLatin1Char(','));
        QCOMPARE(fields.size(), 11);
        QCOMPARE(fields[2], QStringLiteral("admin"));
        cut.append(fields.mid(3, 3).join(QLatin1Char(',')));
    }
    QCOMPARE(cut, lines);
}

// qvhost on a PostgreSQL database: the first start with --demo fills it, the
// screen loads, and the history is the same report. Runs as tst_qvhost_postgresql.
void tst_Qvhost::onPostgreSql()
{
    if (qEnvironmentVariable("QV_TEST_ENGINE") != QStringLiteral("postgresql"))
        QSKIP("runs on the PostgreSQL test server, as tst_qvhost_postgresql");
    TestDatabases databases;
    if (!databases.problem().isEmpty())
        QFAIL(qPrintable(databases.problem()));
    const QString url = databases.fresh().displayName();
    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("shot.png"));
    // The test server's login is its superuser, who may sign in as the demo's administrator.
    const QStringList start = {QStringLiteral("--db"), url, QStringLiteral("--user"), QStringLiteral("admin"),
                               QStringLiteral("--fund"), QStringLiteral("1"), QStringLiteral("--screenshot"), shot};
    const QvhostRun without = run(start);
    QCOMPARE(without.exitCode, 1);
    QVERIFY2(without.errors.contains(QStringLiteral("admin")), qPrintable(without.errors));
    const QvhostRun first = run(start + QStringList{"--demo"});
    QVERIFY2(first.exitCode == 0, qPrintable(first.errors));
    QVERIFY2(first.errors.contains(QStringLiteral("演示数据")), qPrintable(first.errors));
    QVERIFY(!QImage(shot).isNull());
    const QvhostRun again = run(start + QStringList{"--demo"});
    QCOMPARE(again.exitCode, 0);
    QVERIFY2(again.errors.contains(QStringLiteral("未填入演示数据")), qPrintable(again.errors));
    const QvhostRun history = run({QStringLiteral("--db"), url, QStringLiteral("--user"), QStringLiteral("admin"), QStringLiteral("--history"),
                             QStringLiteral("--fund"), QStringLiteral("3")});
    QCOMPARE(history.exitCode, 0);
    QCOMPARE(QString::fromUtf8(history.output).count(QStringLiteral(",3,2024-12-16,导入,调入,")), 13);
}

QTEST_GUILESS_MAIN(tst_Qvhost)
#include "tst_qvhost.moc"
