#include "reference_host/app/HostColours.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QProcess>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QtTest>

// qvhost as a person meets it on a desktop: a real X server (Xvfb, started
// here), real input through the XTest extension (xdotool), and what is on the
// screen read back from the server. This test is an X client of the same
// server, so it knows the colours qvhost paints with: Qt's own, on a display
// without a desktop's theme.
class tst_RealDisplay : public QObject {
    Q_OBJECT
public:
    explicit tst_RealDisplay(QString whyNoDisplay) : m_whyNoDisplay(std::move(whyNoDisplay)) {}

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowIsTitledAfterTheAccountSet();
    void doubleClickMovesASecurityIntoThePool();
    void doubleClickAcrossARowBorderMovesTheSecondClicksRow();
    void tabMovesThroughTheQueryBar();
    void narrowWindowKeepsWorking();
    void closedWindowOpensWhereItWasLeft();
    void refusedAccountSetIsToldInTheWindow();

private:
    QString xdotool(const QStringList &arguments);
    QImage grab();
    QRect client() const;
    // Whether qvhost paints selected text so.
    static bool isSelection(QRgb pixel);
    // Solid blocks of the grids' current-row colour (the host's) within `area`
    // of `image`: the cells of the current rows.
    static QList<QRect> currentCells(const QImage &image, const QRect &area);
    QRect querySelection();
    // The empty white box of the query bar: the code field (the date and the
    // pickers show text or a button face).
    QRect codeField();
    bool gridsShowing(const QImage &image) const;
    static QRect redIcon(const QImage &image);
    // The arrows of the move button » (into the pool), between the two grids.
    static QRect intoPoolArrows(const QImage &image);
    // The left grid's current cell in the code column (the first of its widest).
    static QRect currentCode(const QImage &image);
    void click(const QPoint &at, int times = 1);
    void startQvhost();
    int poolSize();
    QList<qint64> poolMembers();

    QString m_whyNoDisplay;
    QTemporaryDir m_dir;
    QProcess m_qvhost;
    QString m_window;  // X window id of qvhost's main window
};

namespace {
const QString Fund = QStringLiteral("1");
const QString Date = QStringLiteral("2024-06-17");
// How long qvhost may take to answer an input on a busy machine.
constexpr int Patience = 15000;
}  // namespace

void tst_RealDisplay::initTestCase()
{
    if (!m_whyNoDisplay.isEmpty())
        QSKIP(qPrintable(m_whyNoDisplay));
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed: run scripts/setup.sh as root");
    startQvhost();
}

void tst_RealDisplay::startQvhost()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    m_qvhost.setProcessEnvironment(environment);
    m_qvhost.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_qvhost.start(QStringLiteral(QV_BINARY_DIR "/bin/qvhost"),
                   {"--db", m_dir.filePath(QStringLiteral("host.db")), "--fund", Fund, "--date", Date});
    QVERIFY(m_qvhost.waitForStarted());
    m_window = xdotool({"search", "--sync", "--onlyvisible", "--pid", QString::number(m_qvhost.processId())})
                   .section(u'\n', 0, 0);
    QVERIFY2(!m_window.isEmpty(), "qvhost showed no window");
    xdotool({"windowfocus", "--sync", m_window});
    // Loaded once the left grid shows its current row.
    QTRY_VERIFY_WITH_TIMEOUT(gridsShowing(grab()), 30000);
}

void tst_RealDisplay::click(const QPoint &at, int times)
{
    xdotool({"mousemove", "--window", m_window, QString::number(at.x()), QString::number(at.y()), "click", "--repeat",
             QString::number(times), "--delay", "80", "1"});
}

QRect tst_RealDisplay::codeField()
{
    const QImage image = grab();
    const QRgb white = qRgb(255, 255, 255);
    // The white run seen on the most rows of the query bar.
    QMap<QPair<int, int>, QList<int>> runs;
    for (int y = 0; y < std::min(110, image.height()); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != white)
                continue;
            int right = x;
            while (right + 1 < image.width() && image.pixel(right + 1, y) == white)
                ++right;
            if (right - x >= 40)
                runs[{x, right}].append(y);
            x = right;
        }
    }
    QRect field;
    int rows = 0;
    for (auto it = runs.cbegin(); it != runs.cend(); ++it)
        if (it.value().size() > rows) {
            rows = int(it.value().size());
            field = QRect(QPoint(it.key().first, it.value().first()), QPoint(it.key().second, it.value().last()));
        }
    return rows >= 8 ? field : QRect();
}

bool tst_RealDisplay::gridsShowing(const QImage &image) const
{
    const int top = 120, half = image.width() / 2;
    return !currentCells(image, QRect(0, top, half, image.height() - top)).isEmpty()
           && !currentCells(image, QRect(half, top, image.width() - half, image.height() - top)).isEmpty();
}

QRect tst_RealDisplay::redIcon(const QImage &image)
{
    QRect icon;
    for (int y = 0; y < std::min(56, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 90 && c.blue() < 90)
                icon |= QRect(x, y, 1, 1);
        }
    return icon.width() >= 8 && icon.height() >= 8 ? icon : QRect();
}

QRect tst_RealDisplay::intoPoolArrows(const QImage &image)
{
    // Blue on the button faces, in the band between the grids; » is the upper one.
    const int middle = image.width() / 2;
    QRect arrows;
    for (int y = 120; y < image.height(); ++y)
        for (int x = middle - 40; x < middle + 40; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > c.red() + 60 && (arrows.isNull() || y <= arrows.top() + 20))
                arrows |= QRect(x, y, 1, 1);
        }
    return arrows.width() >= 4 && arrows.height() >= 4 ? arrows : QRect();
}

QRect tst_RealDisplay::currentCode(const QImage &image)
{
    QList<QRect> cells = currentCells(image, QRect(0, 120, image.width() / 2, image.height() - 120));
    std::sort(cells.begin(), cells.end(), [](const QRect &a, const QRect &b) { return a.left() < b.left(); });
    if (cells.isEmpty())
        return {};
    return *std::max_element(cells.begin(), cells.end(), [](const QRect &a, const QRect &b) { return a.width() < b.width(); });
}

void tst_RealDisplay::cleanupTestCase()
{
    if (m_qvhost.state() != QProcess::NotRunning) {
        m_qvhost.terminate();
        m_qvhost.waitForFinished(10000);
    }
}

QString tst_RealDisplay::xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // A search that finds nothing ends with 1, and says nothing.
    if (!process.waitForFinished(30000) || process.exitCode() > 1)
        qWarning("xdotool %s: %s", qPrintable(arguments.join(u' ')), process.readAllStandardError().constData());
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QRect tst_RealDisplay::client() const
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", m_window});
    process.waitForFinished(30000);
    QMap<QString, int> values;
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n'))
        values[line.section(u'=', 0, 0)] = line.section(u'=', 1).toInt();
    return QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
}

QImage tst_RealDisplay::grab()
{
    return QGuiApplication::primaryScreen()->grabWindow(WId(m_window.toULongLong())).toImage().convertToFormat(QImage::Format_RGB32);
}

bool tst_RealDisplay::isSelection(QRgb pixel)
{
    // Active or not: without a window manager, whether the window counts as active is the server's say.
    return pixel == QApplication::palette().color(QPalette::Active, QPalette::Highlight).rgb()
           || pixel == QApplication::palette().color(QPalette::Inactive, QPalette::Highlight).rgb();
}

QList<QRect> tst_RealDisplay::currentCells(const QImage &image, const QRect &area)
{
    const uint32_t bgr = HostColours::HighlightedRow;
    const QRgb current = qRgb(int(bgr & 0xFF), int(bgr >> 8 & 0xFF), int(bgr >> 16 & 0xFF));
    const QRect inside = area.intersected(image.rect());
    QList<QRect> blocks;
    // A block: rows of at least 6 such pixels in a run, one below the other.
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (image.pixel(x, y) != current)
                continue;
            int right = x;
            while (right + 1 <= inside.right() && image.pixel(right + 1, y) == current)
                ++right;
            if (right - x >= 5) {
                const QRect run(x, y, right - x + 1, 1);
                auto joined = std::find_if(blocks.begin(), blocks.end(), [&](const QRect &b) {
                    return b.bottom() == y - 1 && b.left() <= run.right() && run.left() <= b.right();
                });
                if (joined != blocks.end())
                    *joined = joined->united(run);
                else
                    blocks.append(run);
            }
            x = right;
        }
    }
    blocks.erase(std::remove_if(blocks.begin(), blocks.end(), [](const QRect &b) { return b.height() < 6; }), blocks.end());
    return blocks;
}

// Where the selection colour is in the query bar (the window's top 110 pixels,
// tool bar included); null when nowhere. Text drawn over a selection breaks it
// up, so this is the bounds of every such pixel: the query bar has one
// selection at most.
QRect tst_RealDisplay::querySelection()
{
    const QImage image = grab();
    QRect bounds;
    int pixels = 0;
    for (int y = 0; y < std::min(110, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isSelection(image.pixel(x, y))) {
                bounds |= QRect(x, y, 1, 1);
                ++pixels;
            }
    return pixels >= 30 ? bounds : QRect();
}

int tst_RealDisplay::poolSize()
{
    return int(poolMembers().size());
}

// The internal numbers of the pool's securities, in order; empty when the
// database cannot be read.
QList<qint64> tst_RealDisplay::poolMembers()
{
    const QString connection = QStringLiteral("pool");
    QList<qint64> members;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(m_dir.filePath(QStringLiteral("host.db")));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(QStringLiteral("SELECT l_zqnm FROM pool_members WHERE vc_bookid = ? AND d_tzrq = ? ORDER BY l_zqnm"));
            query.addBindValue(Fund);
            query.addBindValue(Date);
            if (query.exec())
                while (query.next())
                    members.append(query.value(0).toLongLong());
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return members;
}

void tst_RealDisplay::windowIsTitledAfterTheAccountSet()
{
    QCOMPARE(xdotool({"getwindowname", m_window}), QStringLiteral("指数成份股 — 沪深300指数增强基金"));
}

void tst_RealDisplay::doubleClickMovesASecurityIntoThePool()
{
    const int before = poolSize();
    QVERIFY(before > 0);
    // The left grid's current row is its first, a selected cell for each column;
    // the first of the widest is the code. The third row's lies two rows below.
    const QImage shot = grab();
    const QRect code = currentCode(shot);
    QVERIFY(code.isValid());
    const QRect into = intoPoolArrows(shot);
    QVERIFY2(into.isValid(), "no move button between the grids");
    const QPoint third(code.center().x(), code.center().y() + 2 * (code.height() + 1));
    click(third, 2);
    QTRY_COMPARE_WITH_TIMEOUT(poolSize(), before + 1, Patience);
    QTest::qWait(300);
    const QList<qint64> moved = poolMembers();
    QCOMPARE(moved.size(), before + 1);  // one move, not two
    // The double click's last release came over the row that took the moved one's
    // place. Had it ticked that row, » would carry it into the pool now.
    click(into.center());
    QTest::qWait(1000);
    QCOMPARE(poolMembers(), moved);
}

void tst_RealDisplay::doubleClickAcrossARowBorderMovesTheSecondClicksRow()
{
    // The first click low on the current row, the second just below the line under
    // it, on the next row: still one double click, whose press is the second.
    const int before = poolSize();
    const QRect code = currentCode(grab());
    QVERIFY(code.isValid());
    const QPoint first(code.center().x(), code.bottom() - 1);
    const QPoint second(first.x(), code.bottom() + 3);
    QVERIFY(second.y() - first.y() < QGuiApplication::styleHints()->mouseDoubleClickDistance());
    xdotool({"mousemove", "--window", m_window, QString::number(first.x()), QString::number(first.y()), "click", "1",
             "mousemove", "--window", m_window, QString::number(second.x()), QString::number(second.y()), "click", "1"});
    QTRY_COMPARE_WITH_TIMEOUT(poolSize(), before + 1, Patience);
    // The cursor stays on the moved row's place: that of the second click's row.
    QTRY_COMPARE_WITH_TIMEOUT(currentCode(grab()).top(), code.top() + code.height() + 1, Patience);
}

void tst_RealDisplay::tabMovesThroughTheQueryBar()
{
    // Into the code field with the mouse, then on with the keyboard.
    const QRect code = codeField();
    QVERIFY2(code.isValid(), "no empty code field in the query bar");
    click(code.center());
    QVERIFY(querySelection().isNull());

    // Tab enters the date picker, on its year.
    xdotool({"key", "Tab"});
    QTRY_VERIFY_WITH_TIMEOUT(!querySelection().isNull(), Patience);
    const QRect year = querySelection();
    QVERIFY(year.left() > code.right());
    // The arrows move between its sections ...
    xdotool({"key", "Right"});
    QTRY_VERIFY_WITH_TIMEOUT(querySelection().left() > year.right(), Patience);
    const QRect month = querySelection();
    xdotool({"key", "Right"});
    QTRY_VERIFY_WITH_TIMEOUT(querySelection().left() > month.right(), Patience);
    xdotool({"key", "Left"});
    QTRY_COMPARE_WITH_TIMEOUT(querySelection(), month, Patience);
    // ... and Tab leaves it, from any of them, instead of stepping on to the day.
    xdotool({"key", "Tab"});
    QTRY_VERIFY_WITH_TIMEOUT(querySelection().isNull(), Patience);
    // Back again: the picker takes the focus on its last section, then the code field.
    xdotool({"key", "shift+Tab"});
    QTRY_VERIFY_WITH_TIMEOUT(querySelection().left() > month.right(), Patience);
    xdotool({"key", "shift+Tab"});
    QTRY_VERIFY_WITH_TIMEOUT(querySelection().isNull(), Patience);
    xdotool({"key", "Tab"});
    QTRY_COMPARE_WITH_TIMEOUT(querySelection(), year, Patience);
}

void tst_RealDisplay::narrowWindowKeepsWorking()
{
    const QSize narrow(900, 600);
    xdotool({"windowsize", "--sync", m_window, QString::number(narrow.width()), QString::number(narrow.height())});
    QTRY_COMPARE_WITH_TIMEOUT(client().size(), narrow, Patience);
    QImage shot;
    // Both grids still there, each with its current row.
    QTRY_VERIFY_WITH_TIMEOUT((shot = grab(), gridsShowing(shot)), Patience);
    QCOMPARE(shot.size(), narrow);
    QVERIFY(shot.save(m_dir.filePath(QStringLiteral("narrow.png"))));
    QVERIFY(codeField().isValid());
}

void tst_RealDisplay::closedWindowOpensWhereItWasLeft()
{
    // "关闭" on the tool bar, found by its red icon.
    const QRect close = redIcon(grab());
    QVERIFY2(close.isValid(), "no close button on the tool bar");
    const QSize left = client().size();
    click(close.center());
    QVERIFY(m_qvhost.waitForFinished(30000));
    QCOMPARE(m_qvhost.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_qvhost.exitCode(), 0);
    // In the host's own settings, not in the module's settings file beside them.
    QFile host(m_dir.filePath(QStringLiteral("config/qvhost/host.ini")));
    QVERIFY(host.open(QIODevice::ReadOnly));
    QVERIFY(host.readAll().contains("MainWindow"));
    QFile module(m_dir.filePath(QStringLiteral("config/qvhost/qvhost.ini")));
    QVERIFY(!module.open(QIODevice::ReadOnly) || !module.readAll().contains("MainWindow"));
    startQvhost();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(client().size(), left);
}

void tst_RealDisplay::refusedAccountSetIsToldInTheWindow()
{
    // A management account set: the user may still pick a fund set, so the window
    // opens with none chosen, and a message over it says why.
    QProcess refused;
    refused.setProcessEnvironment(m_qvhost.processEnvironment());
    refused.start(QStringLiteral(QV_BINARY_DIR "/bin/qvhost"), {"--db", m_dir.filePath(QStringLiteral("host.db")), "--fund", "91"});
    QVERIFY(refused.waitForStarted());
    const QString pid = QString::number(refused.processId());
    QStringList windows;
    QTRY_COMPARE_WITH_TIMEOUT((windows = xdotool({"search", "--onlyvisible", "--pid", pid}).split(u'\n', Qt::SkipEmptyParts)).size(), 2, 30000);
    for (const QString &window : windows)
        QCOMPARE(xdotool({"getwindowname", window}), QStringLiteral("指数成份股"));  // the box, and the window without a set
    refused.terminate();
    QVERIFY(refused.waitForFinished(30000));
}

int main(int argc, char **argv)
{
    // The X server first: this test's own application connects to it.
    QProcess xvfb;
    QString whyNoDisplay;
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        whyNoDisplay = QStringLiteral("Xvfb is not installed: run scripts/setup.sh as root");
    } else {
        xvfb.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        QByteArray display;
        while (xvfb.waitForReadyRead(15000) && !display.contains('\n'))
            display += xvfb.readAllStandardOutput();
        if (display.trimmed().isEmpty())
            whyNoDisplay = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(xvfb.readAllStandardError());
        else
            qputenv("DISPLAY", ":" + display.trimmed());
    }
    qputenv("QT_QPA_PLATFORM", whyNoDisplay.isEmpty() ? "xcb" : "offscreen");
    int code = 0;
    {
        QApplication app(argc, argv);
        tst_RealDisplay test(whyNoDisplay);
        code = QTest::qExec(&test, argc, argv);
    }
    if (xvfb.state() != QProcess::NotRunning) {
        xvfb.terminate();
        xvfb.waitForFinished(10000);
    }
    return code;
}

#include "tst_realdisplay.moc"
