/*
 * Checks how shortcuts are dispatched over a form's action lists and how a menu item mirrors an
 * action. A form has one ordered registry of lists; a key pressed in the form or in a child goes
 * through it until an enabled action with that shortcut is found. The registry follows a widget
 * that moves to another form. The menu test then links an item to an action and lets the item's
 * own caption and shortcut take over.
 */
#include "platform/ui/TAction.h"
#include "platform/ui/TActionList.h"
#include "platform/ui/TFormActionLists.h"
#include "platform/ui/TMenuItem.h"
#include "platform/ui/TPopupMenu.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

namespace {

// A widget on a form with an action list holding one F5 action that logs `name`.
struct Holder {
    Holder(QWidget *form, const QString &name, QStringList &log) : widget(new QWidget(form)), list(widget)
    {
        action = new TAction(&list);
        action->SetShortCut(116);
        action->OnExecute = [&log, name](QObject *) { log << name; };
        TFormActionLists::Track(&list, widget);
    }
    // Must stay ahead of list, because members are initialised in declaration order and list is
    // constructed from widget.
    QWidget *widget;
    TActionList list;
    TAction *action;
};

}  // namespace

class tst_TFormActionLists : public QObject {
    Q_OBJECT

private slots:
    void firstEnabledListWins()
    {
        // The form is declared before the holders and so destroyed after them: the lists go first,
        // then the form deletes the widgets.
        QWidget form;
        QStringList log;
        Holder a(&form, QStringLiteral("a"), log);
        Holder b(&form, QStringLiteral("b"), log);
        TFormActionLists *lists = TFormActionLists::Of(&form);
        QVERIFY(lists);
        QCOMPARE(lists->Items(), (QList<TActionList *>{&a.list, &b.list}));
        // The key goes to b's widget, yet a's action runs, because the order of the lists decides
        // and not where the key was pressed.
        QTest::keyClick(b.widget, Qt::Key_F5);
        a.action->setEnabled(false);
        QTest::keyClick(b.widget, Qt::Key_F5);  // a's is disabled: b decides
        lists->Move(1, 0);
        a.action->setEnabled(true);
        // Both are enabled again, but Move put b at index 0, so this key logs b too.
        QTest::keyClick(a.widget, Qt::Key_F5);
        QTest::keyClick(a.widget, Qt::Key_F6);  // no action has it
        QCOMPARE(log, (QStringList{"a", "b", "b"}));
        // Qt's own dispatch is off, so a button bound to the action adds no rival shortcut.
        QCOMPARE(a.action->shortcutContext(), Qt::WidgetShortcut);
    }

    void listFollowsItsWidgetToAnotherForm()
    {
        QWidget first;
        QWidget second;
        QStringList log;
        Holder h(&first, QStringLiteral("h"), log);
        // Reparenting alone moves the list; Track is not called again.
        h.widget->setParent(&second);
        QCOMPARE(TFormActionLists::Of(&first)->Count(), 0);
        QCOMPARE(TFormActionLists::Of(&second)->Items(), QList<TActionList *>{&h.list});
        QTest::keyClick(&first, Qt::Key_F5);
        QTest::keyClick(&second, Qt::Key_F5);
        QCOMPARE(log, QStringList{"h"});
    }

    void menuItemShowsItsAction()
    {
        TActionList list;
        auto *action = new TAction(&list);
        action->SetCaption(QStringLiteral("Delete"));
        action->SetShortCut(46);
        int runs = 0;
        action->OnExecute = [&](QObject *) { ++runs; };
        TPopupMenu menu;
        auto *item = new TMenuItem(&menu);
        item->SetAction(action);
        menu.addAction(item);
        auto *separator = new TMenuItem(&menu);
        separator->SetCaption(QStringLiteral("-"));
        menu.addAction(separator);
        QCOMPARE(item->text(), QStringLiteral("Delete"));
        QCOMPARE(item->EffectiveShortCut(), QKeySequence(Qt::Key_Delete));
        QVERIFY(separator->isSeparator());
        action->setEnabled(false);
        QVERIFY(!item->isEnabled());
        action->setVisible(false);
        QVERIFY(!item->isVisible());
        action->setVisible(true);
        action->setEnabled(true);
        QVERIFY(item->isVisible() && item->isEnabled());
        item->SetCaption(QStringLiteral("Remove"));
        action->SetCaption(QStringLiteral("Delete row"));
        QCOMPARE(item->text(), QStringLiteral("Remove"));  // its own caption stays
        item->SetShortCut(113);
        QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QVERIFY(menu.IsShortCut(f2));
        QVERIFY(!menu.IsShortCut(del));  // replaced by the item's own
        item->trigger();
        // Two runs: the matching IsShortCut call already ran the item once, and trigger adds the
        // second.
        QCOMPARE(runs, 2);
        int clicks = 0;
        separator->OnClick = [&](QObject *) { ++clicks; };
        separator->Click();
        QCOMPARE(clicks, 1);
        item->SetDefault(true);
        QCOMPARE(menu.DefaultItem(), item);
        QVERIFY(item->font().bold());
        int popups = 0;
        menu.OnPopup = [&](QObject *sender) {
            QCOMPARE(sender, &menu);
            ++popups;
        };
        QPushButton owner;
        menu.Popup(QPoint(0, 0), &owner);
        QCOMPARE(popups, 1);
        QCOMPARE(menu.PopupComponent(), &owner);
        // The menu is closed while owner, its popup component, still exists.
        menu.hide();
    }
};

QTEST_MAIN(tst_TFormActionLists)
#include "tst_tformactionlists.moc"
