#include "tests/reference_host/app/QvhostProcess.h"

#include <QImage>
#include <QProcess>
#include <QtTest>

// qvhost run as a user runs it, unattended: --screenshot renders the loaded
// window offscreen and exits.
class tst_Qvhost : public QObject {
    Q_OBJECT
private slots:
    void screenshotOfTheLoadedScreen();
    void refusedStarts_data();
    void refusedStarts();

private:
    static QvhostRun run(const QStringList &arguments);
};

QvhostRun tst_Qvhost::run(const QStringList &arguments)
{
    // A desktop's platform named in the environment, but no display to reach:
    // a screenshot is still taken offscreen.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return RunQvhost(arguments, environment);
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
    QVERIFY2(!result.errors.contains(QStringLiteral("qvhost:")), qPrintable(result.errors));
    QImage image(shot);
    QVERIFY(!image.isNull());
    QVERIFY(image.width() > 600 && image.height() > 300);
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("host.db"))));
}

void tst_Qvhost::refusedStarts_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");
    QTest::newRow("unknown user") << QStringList{"--user", "nobody"} << "nobody";
    QTest::newRow("bad date") << QStringList{"--date", "16.12.2024"} << "--date";
    QTest::newRow("fund not a number") << QStringList{"--fund", "1;2"} << "--fund";
}

void tst_Qvhost::refusedStarts()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("shot.png"));
    const QvhostRun result = run(arguments + QStringList{"--db", dir.filePath(QStringLiteral("host.db")), "--screenshot", shot});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.errors.contains(named), qPrintable(result.errors));
    QVERIFY(!QFileInfo::exists(shot));
}

QTEST_GUILESS_MAIN(tst_Qvhost)
#include "tst_qvhost.moc"
