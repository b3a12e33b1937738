/*
 * Checks how HostWindow titles, sizes and places a plain QWidget that it is constructed on. Each
 * test builds its own windows and passes a settings path and a user name; the path is either an
 * ini file in a temporary folder or empty, which means nothing is kept. The size rule itself,
 * StartSize, is tested on its own with made-up screen rectangles.
 */
#include "RecordingProvider.h"
#include "host/TqvComboBook.h"
#include "reference_host/app/HostWindow.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// The host's dressing of the module's window: its title and where it stands.
class tst_HostWindow : public QObject {
    Q_OBJECT
private slots:
    void titleFollowsTheChosenAccountSet();
    void remembersWhereEachUserLeftTheWindow();
    void unattendedWindowGetsThePageSizeAndKeepsNothing();
    void startSize_data();
    void startSize();
};

void tst_HostWindow::titleFollowsTheChosenAccountSet()
{
    RecordingProvider provider;
    provider.answers["Sys_GetBookRights"] = {
        0, adoXmlOf({"vc_bookid", "vc_bookname", "l_grant", "l_grantex"}, {{"1", "沪深300指数增强基金", 1, 1}, {"2", "中证500指数基金", 0, 0}}, {"l_grant", "l_grantex"}), {}};
    QWidget window;
    auto *book = new TqvComboBook(&window);
    // The combo box gets its object name, type and entries before HostWindow is constructed; after
    // that the test only selects, so the title has to follow each selection by itself.
    book->setObjectName(QStringLiteral("cbztbh"));
    book->SetBookType(QStringLiteral("基金账套"));
    new HostWindow(&window, QString(), QStringLiteral("admin"));
    QCOMPARE(window.windowTitle(), QStringLiteral("指数成份股"));
    QVERIFY(book->SelectBookID(QStringLiteral("2")));
    QCOMPARE(window.windowTitle(), QStringLiteral("指数成份股 — 中证500指数基金"));
    QVERIFY(book->SelectBookID(QStringLiteral("1")));
    QCOMPARE(window.windowTitle(), QStringLiteral("指数成份股 — 沪深300指数增强基金"));
}

// The first window is closed and destroyed before the second is built, so the geometry can only
// come back through the ini file.
void tst_HostWindow::remembersWhereEachUserLeftTheWindow()
{
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("qvhost.ini"));
    const QRect left(40, 50, 520, 380);
    {
        QWidget window;
        new HostWindow(&window, settings, QStringLiteral("admin"));
        window.show();
        window.setGeometry(left);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.close();
    }
    QWidget again;
    new HostWindow(&again, settings, QStringLiteral("admin"));
    // `again` is never shown: the geometry must be restored by the constructor already, not by a
    // later show.
    QCOMPARE(again.geometry(), left);

    // Another user starts where anybody new starts: the page size within the screen, centred.
    QWidget other;
    new HostWindow(&other, settings, QStringLiteral("viewer"));
    const QRect available = other.screen()->availableGeometry();
    QCOMPARE(other.size(), HostWindow::StartSize(available));
    QCOMPARE(other.geometry().center(), available.center());
    // Kept in the host's settings file, not beside the module's.
    QVERIFY(QSettings(settings, QSettings::IniFormat).contains(QStringLiteral("MainWindow/admin")));
}

void tst_HostWindow::unattendedWindowGetsThePageSizeAndKeepsNothing()
{
    QWidget window;
    new HostWindow(&window, QString(), QStringLiteral("admin"));
    QCOMPARE(window.size(), HostWindow::PageSize);
    window.show();
    window.close();  // with no file, there is nowhere to write
    QCOMPARE(window.size(), HostWindow::PageSize);
}

void tst_HostWindow::startSize_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("size");
    QTest::newRow("large screen") << QRect(0, 0, 1920, 1040) << HostWindow::PageSize;
    QTest::newRow("laptop") << QRect(0, 0, 1366, 728) << QSize(1180, 720);
    // Both dimensions give way here: 1024x560 is the whole available area.
    QTest::newRow("small screen") << QRect(0, 0, 1024, 560) << QSize(1024, 560);
    // A default QRect is empty, and limiting to it would leave no window at all, so the page size
    // is expected instead.
    QTest::newRow("no screen known") << QRect() << HostWindow::PageSize;
}

void tst_HostWindow::startSize()
{
    QFETCH(QRect, available);
    QFETCH(QSize, size);
    QCOMPARE(HostWindow::StartSize(available), size);
}

QTEST_MAIN(tst_HostWindow)
#include "tst_hostwindow.moc"
