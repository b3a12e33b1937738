/*
 * Checks menu items on their own: nesting items turns one into a submenu while the popup lists
 * just its top level, and a click leaves a check mark alone.
 */
#include "platform/ui/TMenuItem.h"
#include "platform/ui/TPopupMenu.h"

#include <QTest>

class tst_TMenuItem : public QObject {
    Q_OBJECT

private slots:
    void subitemsInOrder()
    {
        TPopupMenu menu;
        auto *top = new TMenuItem(&menu);
        top->SetCaption(QStringLiteral("显示"));
        menu.addAction(top);
        QVERIFY(top->Items().isEmpty());
        QVERIFY(!top->menu());
        for (const char *caption : {"a", "b"}) {
            auto *sub = new TMenuItem(&menu);
            sub->SetCaption(QLatin1String(caption));
            top->Add(sub);
        }
        QCOMPARE(top->Items().size(), 2);
        QCOMPARE(top->Items()[1]->Caption(), QStringLiteral("b"));
        QVERIFY(top->menu());  // shown as a submenu
        // a and b were constructed with menu too, but Add placed them under top, so they are not
        // listed here.
        QCOMPARE(menu.Items(), QList<TMenuItem *>{top});
    }

    void clickLeavesTheCheckMark()
    {
        // The handler decides about the mark, as the platform's items leave it.
        TMenuItem item;
        item.setCheckable(true);
        item.setChecked(true);
        bool checkedWhenClicked = false;
        item.OnClick = [&](QObject *) { checkedWhenClicked = item.isChecked(); };
        // A plain checkable QAction would flip its mark here before the handler ran.
        item.trigger();
        QVERIFY(checkedWhenClicked);
        QVERIFY(item.isChecked());
    }
};

QTEST_MAIN(tst_TMenuItem)
#include "tst_tmenuitem.moc"
