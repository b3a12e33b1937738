// Ctrl+F in the page: the find of the grid the user works in, with the real
// dialog, over what the page loaded.

#include "platform/grid/TColumnEh.h"
#include "reference_host/runtime/Runtime.h"
#include "tests/constituents/PageFixture.h"
#include "tests/dialogs/SelectFormScript.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Three constituents loaded, the window active so that Ctrl+F reaches the focused grid.
struct FindFixture : Fixture {
    QTemporaryDir dir;  // no settings file: nothing offered again, nothing saved

    FindFixture()
    {
        Runtime::SetIniFilename(dir.filePath(QStringLiteral("none.ini")));
        pool.Pool = {2, 3, 4};
        QVERIFY(QTest::qWaitForWindowActive(container.get()));
        page->RefreshList();
    }
    ~FindFixture() { Runtime::SetIniFilename(QString()); }

    TDBGridEh *grid(const char *frame) const { return Part<TBaseListFrame>(page, frame)->DBGridEh1; }

    // The codes the grid shows, top to bottom.
    static QStringList shown(TDBGridEh *grid)
    {
        const TColumnEh *code = grid->Columns()->Items(1);
        QStringList codes;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            codes << code->DisplayTextAt(row);
        return codes;
    }
};

}  // namespace

class tst_TFramXELBO_PLUS_List_Find : public QObject {
    Q_OBJECT

private slots:
    void ctrlFNarrowsTheFocusedGridUntilTheNextLoad()
    {
        FindFixture f;
        TDBGridEh *securities = f.grid("ListFrame_GPXX");
        TDBGridEh *pool = f.grid("ListFrame_XELB");
        const QStringList allSecurities = FindFixture::shown(securities);
        const QStringList allInPool = FindFixture::shown(pool);
        QCOMPARE(allSecurities.size(), 7);
        QCOMPARE(allInPool, (QStringList{"000002", "600003", "000004"}));

        QStringList offered;
        securities->setFocus();
        WhenDialogUp([&offered](TSelectForm &dialog) {
            offered = dialog.zd(1)->Items();
            Compose(dialog, {{"vc_zqdm", "2", "60"}, {"vc_zqjc", "5", "1"}});  // 开头是, 不包含
            QTest::mouseClick(dialog.BBtnOK(), Qt::LeftButton);
        });
        QTest::keyClick(securities, Qt::Key_F, Qt::ControlModifier);

        QCOMPARE(offered, (QStringList{"证券代码", "证券名称", "交易市场"}));  // not the tick column
        // 600001 holds a 1 in its name; 600003 is in the pool.
        QCOMPARE(FindFixture::shown(securities), (QStringList{"600005", "600007", "600009"}));
        QCOMPARE(FindFixture::shown(pool), allInPool);
        QVERIFY(f.pool.CallsOf(QStringLiteral("qvXELBO_PLUS_StockPool_DeleteStockPool")).isEmpty());

        // The pool's grid has a find of its own, with its own fields.
        f.container->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.container.get()));
        pool->setFocus();
        WhenDialogUp([&offered](TSelectForm &dialog) {
            offered = dialog.zd(1)->Items();
            Compose(dialog, {{"l_sclb", "0", "深圳"}});  // 等于
            QTest::mouseClick(dialog.BBtnOK(), Qt::LeftButton);
        });
        QTest::keyClick(pool, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(offered, (QStringList{"证券代码", "证券名称", "交易市场", "处理标志"}));
        QCOMPARE(FindFixture::shown(pool), (QStringList{"000002", "000004"}));
        QCOMPARE(FindFixture::shown(securities), (QStringList{"600005", "600007", "600009"}));

        // The page's own find stays out of it.
        QVERIFY(!f.page->acFind->isEnabled());
        QVERIFY(!f.page->acFind->isVisible());

        f.page->RefreshList();
        QCOMPARE(FindFixture::shown(securities), allSecurities);
        QCOMPARE(FindFixture::shown(pool), allInPool);
    }
};

QTEST_MAIN(tst_TFramXELBO_PLUS_List_Find)
#include "tst_tframxelbo_plus_list_find.moc"
