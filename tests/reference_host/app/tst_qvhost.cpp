#include "tests/platform/os/SharedMemoryTestSupport.h"
#include "tests/reference_host/app/QvhostProcess.h"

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
    // Nothing was reported to the user on the way (the unattended prompter writes "qvhost: [caption] text").
    QVERIFY2(!result.errors.contains(QStringLiteral("qvhost: [")), qPrintable(result.errors));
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
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void tst_Qvhost::terminationSignalRemovesTheSettingsBlock()
{
    QFETCH(int, signal);
    QTemporaryDir dir;
    QProcess process;
    // Up and waiting for the user, offscreen.
    process.setProcessEnvironment(environment({QStringLiteral("QT_QPA_PLATFORM=offscreen")}));
    process.start(Qvhost, {QStringLiteral("--db"), dir.filePath(QStringLiteral("host.db"))});
    QVERIFY(process.waitForStarted());
    const QString block = blockOf(process.processId());
    QTRY_VERIFY_WITH_TIMEOUT(SharedMemoryTest::Exists(block), 60000);
    QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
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

QTEST_GUILESS_MAIN(tst_Qvhost)
#include "tst_qvhost.moc"
