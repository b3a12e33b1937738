/*
 * Checks actions by themselves and through the action list they are constructed with: a numeric
 * shortcut code turned into a key sequence, the conditions under which a handler runs, an update
 * handler reaching a bound button, and the icon taken from the list's images. The last test is
 * about messages, which reach a receiver as Qt events, either queued or answered at once. No state
 * is shared between the tests, since each builds its own objects.
 */
#include "platform/ui/TAction.h"
#include "platform/ui/TActionList.h"
#include "platform/ui/TImageList.h"
#include "platform/ui/WindowMessage.h"

#include <QTimer>
#include <QToolButton>
#include <QtTest>

class MessageReceiver : public QObject {
public:
    QList<unsigned> seen;
    bool event(QEvent *e) override
    {
        if (e->type() != TMessageEvent::eventType())
            return QObject::event(e);
        auto *m = static_cast<TMessageEvent *>(e);
        seen.append(m->Msg);
        // The answer goes back inside the event, where SendMessage picks it up: 9999 + 12 is the
        // 10011 expected below.
        m->Result = m->WParam + m->LParam;
        return true;
    }
};

class tst_TAction : public QObject {
    Q_OBJECT
private slots:
    void shortcutCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("Insert") << 45 << QKeySequence(Qt::Key_Insert);
        QTest::newRow("Enter") << 13 << QKeySequence(Qt::Key_Return);
        QTest::newRow("Delete") << 46 << QKeySequence(Qt::Key_Delete);
        QTest::newRow("F5") << 116 << QKeySequence(Qt::Key_F5);
        QTest::newRow("F2") << 113 << QKeySequence(Qt::Key_F2);
        // 16454 is 16384 + 70, the Ctrl flag plus the code of the letter F.
        QTest::newRow("Ctrl+F") << 16454 << QKeySequence(Qt::CTRL | Qt::Key_F);
        QTest::newRow("none") << 0 << QKeySequence();
    }
    void shortcutCodes()
    {
        QFETCH(int, code);
        QFETCH(QKeySequence, keys);
        QCOMPARE(TAction::keySequenceOf(code), keys);
    }

    void executeRunsOnlyWhenAssignedAndEnabled()
    {
        TActionList list;
        auto *action = new TAction(&list);
        QVERIFY(!action->Execute());
        int runs = 0;
        // A failed QCOMPARE leaves only the lambda, so the run is then not counted and the check
        // after it fails as well.
        action->OnExecute = [&](QObject *sender) { QCOMPARE(sender, action); ++runs; };
        action->trigger();
        QCOMPARE(runs, 1);
        action->setEnabled(false);
        QVERIFY(!action->Execute());
        QCOMPARE(runs, 1);
    }

    void updateHandlersRunWhenIdle()
    {
        TActionList list;
        auto *action = new TAction(&list);
        bool enable = false;
        // enable is captured by reference, so an update sees its value at that moment.
        action->OnUpdate = [&](QObject *) { action->setEnabled(enable); };
        QToolButton button;
        button.setDefaultAction(action);
        enable = false;
        list.UpdateActions();
        QVERIFY(!button.isEnabled());
        enable = true;
        // Let the event loop go idle once: the dispatcher's aboutToBlock runs the updates.
        QTimer::singleShot(50, &QTestEventLoop::instance(), &QTestEventLoop::exitLoop);
        QTestEventLoop::instance().enterLoop(1);
        QVERIFY(button.isEnabled());
    }

    void imageIndexTakesTheListsIcon()
    {
        TActionList list;
        TImageList images(QSize(16, 16));
        QPixmap red(16, 16);
        red.fill(Qt::red);
        images.Add(QIcon(red));
        auto *action = new TAction(&list);
        action->SetImageIndex(0);
        QVERIFY(action->icon().isNull());
        list.SetImages(&images);
        QVERIFY(!action->icon().isNull());
        // The list holds one image, so index 5 is out of range and the icon is cleared, not left
        // red.
        action->SetImageIndex(5);
        QVERIFY(action->icon().isNull());
    }

    void postedAndSentMessages()
    {
        MessageReceiver receiver;
        // A posted message waits for the event loop, which is why 0x63A, sent later, is seen
        // first.
        PostMessage(&receiver, 0x463);
        QVERIFY(receiver.seen.isEmpty());
        QCOMPARE(SendMessage(&receiver, 0x63A, 9999, 12), qintptr(10011));
        QCOMPARE(receiver.seen, QList<unsigned>{0x63A});
        QCoreApplication::processEvents();
        QCOMPARE(receiver.seen, (QList<unsigned>{0x63A, 0x463}));
    }
};

QTEST_MAIN(tst_TAction)
#include "tst_taction.moc"
