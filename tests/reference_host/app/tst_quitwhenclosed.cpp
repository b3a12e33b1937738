#include "reference_host/app/QuitWhenClosed.h"

#include <QCloseEvent>
#include <QtTest>
#include <memory>

namespace {

// A window that may refuse to close, as a form asking whether to save would.
class Window : public QWidget {
public:
    using QWidget::QWidget;
    bool refuse = false;

protected:
    void closeEvent(QCloseEvent *event) override { event->setAccepted(!refuse); }
};

}  // namespace

class tst_QuitWhenClosed : public QObject {
    Q_OBJECT
private slots:
    void quits_data();
    void quits();
};

void tst_QuitWhenClosed::quits_data()
{
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<bool>("destroy");
    QTest::addColumn<int>("quits");
    QTest::newRow("closed") << false << false << 1;
    QTest::newRow("close refused") << true << false << 0;
    QTest::newRow("destroyed") << false << true << 1;
    QTest::newRow("shown and left") << false << false << 0;
}

void tst_QuitWhenClosed::quits()
{
    QFETCH(bool, refuse);
    QFETCH(bool, destroy);
    QFETCH(int, quits);
    // Owned like the module's window: by a hidden widget, yet a window of its own.
    auto owner = std::make_unique<QWidget>();
    QPointer<Window> window = new Window(owner.get());
    window->setWindowFlag(Qt::Window);
    window->refuse = refuse;
    window->show();
    int quitCalls = 0;
    new QuitWhenClosed(window, [&quitCalls] { ++quitCalls; });
    if (destroy)
        delete window.data();
    else if (quits || refuse)
        window->close();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(quitCalls, quits);
    QCOMPARE(window && window->isVisible(), !destroy && quits == 0);
}

QTEST_MAIN(tst_QuitWhenClosed)
#include "tst_quitwhenclosed.moc"
