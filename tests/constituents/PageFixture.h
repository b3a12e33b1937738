/*
 * Sets up a complete page for a test: an in-memory stock pool as the business provider, a scripted
 * prompter, and the page inside a shown container. Construction only creates and shows the page;
 * load() then makes it ask the query callback and the provider for its lists. A test arranges the
 * pool, the query text or failures before load(), acts on the grids with tick() or mouse gestures,
 * and reads the data sets back with codes().
 */
#pragma once

// The page's tests' fixture: the fake stock pool and a scripted prompter installed,
// and a page in a shown container, loaded by load().

#include "constituents/TFramXELBO_PLUS_List.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TDBGridEh.h"
#include "reference_host/runtime/ScriptedPrompter.h"
#include "tests/constituents/FakeStockPool.h"
#include "tests/constituents/PageTestSupport.h"

#include <QCoreApplication>
#include <QTest>
#include <memory>

constexpr double March1st2024 = 45352;  // 2024-03-01

// The fake pool, a scripted prompter and a page in a container, shown.
struct Fixture {
    // The order of the members matters. They are destroyed from the last to the first, so the
    // container takes the page down while provider and prompter are still registered, and the
    // scopes unregister these two before the objects themselves go.
    FakeStockPool pool;
    ScriptedPrompter prompter;
    FakeQuery query;
    ProviderScope providerScope{&pool};
    PrompterScope prompterScope{&prompter};
    std::unique_ptr<QWidget> container = std::make_unique<QWidget>();
    TFramXELBO_PLUS_List *page = nullptr;

    explicit Fixture(int stocks = 10, int grant = 1, const QString &zqdm = QString())
    {
        pool.Stocks = FakeStockPool::MakeStocks(stocks);
        query.Xml = FakeQuery::Text(QStringLiteral("7"), QStringLiteral("0"), zqdm, grant, March1st2024);
        page = TFramXELBO_PLUS_List::CreatePage(container.get(), 1, &FakeQuery::Proc, &query);
        container->resize(1100, 600);
        container->show();
        QVERIFY(QTest::qWaitForWindowExposed(container.get()));
    }

    TDBGridEh *left() const { return Part<TBaseListFrame>(page, "ListFrame_GPXX")->DBGridEh1; }
    TDBGridEh *right() const { return Part<TBaseListFrame>(page, "ListFrame_XELB")->DBGridEh1; }

    void load()
    {
        page->RefreshList();
        QCoreApplication::processEvents();
    }

    // Steps on the securities grid (see tickingGestures_data).
    void tick(const QString &steps)
    {
        TDBGridEh *grid = left();
        for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QChar kind = step.at(0);
            // 0 where no number follows, as in "t" and "a"; "f" takes its text from the step
            // instead.
            const int row = step.mid(1).toInt();
            if (kind == QLatin1Char('c'))
                GridGestures::Click(grid, 1, row);
            else if (kind == QLatin1Char('s'))
                GridGestures::Click(grid, 1, row, Qt::ShiftModifier);
            else if (kind == QLatin1Char('k'))
                GridGestures::Click(grid, 1, row, Qt::ControlModifier);
            else if (kind == QLatin1Char('x'))
                GridGestures::Click(grid, 0, row);
            else if (kind == QLatin1Char('t'))
                GridGestures::Click(grid, 0, 0);
            else if (kind == QLatin1Char('a'))
                QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
            else if (kind == QLatin1Char('f'))
                page->ApplyCodeFilter(step.mid(1));
            else
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }

    QStringList codes(TDataSet *dataSet) const
    {
        QStringList shown;
        if (!dataSet->Active())
            return shown;
        // The field index is looked up once; valueAt then reads by position, counted from 0, over
        // the records the filter leaves.
        const int field = dataSet->FieldByName(QStringLiteral("vc_zqdm"))->Index();
        for (int i = 0; i < dataSet->RecordCount(); ++i)
            shown.append(dataSet->valueAt(i, field).toString());
        return shown;
    }
};
