/*
 * Checks that an exception leaving an event handler or a timer slot becomes one recorded message
 * while the event loop carries on. Each test installs a ScriptedPrompter through PrompterScope,
 * queues the throwing work, runs the loop and reads Messages. The program has its own main because
 * the loop must run under HostApplication.
 */
#include "reference_host/app/HostApplication.h"
#include "reference_host/runtime/ScriptedPrompter.h"

#include <QTimer>
#include <QtTest>
#include <stdexcept>

namespace {
// Throws from its handler, as a module handler whose error nobody catches does.
class Thrower : public QObject {
public:
    int handled = 0;
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        // Counted before the throw, so a count of 2 shows that the second event arrived after the
        // first had thrown.
        ++handled;
        throw std::runtime_error("参数文本无法解析");
    }
};
}  // namespace

class tst_HostApplication : public QObject {
    Q_OBJECT
private slots:
    void anErrorPassingAHandlerIsReportedAndTheLoopGoesOn()
    {
        ScriptedPrompter prompter;
        PrompterScope scope(&prompter);
        Thrower thrower;
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
        QCOMPARE(thrower.handled, 2);
        QCOMPARE(prompter.Messages.size(), 2);
        QCOMPARE(prompter.Messages[0].text, QStringLiteral("参数文本无法解析"));
        QCOMPARE(prompter.Messages[0].caption, QStringLiteral("错误"));
        QCOMPARE(prompter.Messages[0].flags, 16);
    }

    void anErrorFromATimerSlotIsReportedToo()
    {
        ScriptedPrompter prompter;
        PrompterScope scope(&prompter);
        bool after = false;
        QTimer::singleShot(0, this, [] { throw std::logic_error("记录集已关闭"); });
        // Queued behind the throwing timer, so it shows that the loop outlived the error.
        // QTRY_VERIFY runs the loop until this flag is set or its timeout passes.
        QTimer::singleShot(0, this, [&] { after = true; });
        QTRY_VERIFY(after);
        QCOMPARE(prompter.Messages.size(), 1);
        QCOMPARE(prompter.Messages[0].text, QStringLiteral("记录集已关闭"));
    }
};

int main(int argc, char **argv)
{
    HostApplication app(argc, argv);
    tst_HostApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hostapplication.moc"
