// The sheet's cell store against a plain ordered map doing the same edits:
// whatever the order of the edits, the store must hold what the map holds,
// in the same order, across the block splits and removals a large sheet causes.

#include "platform/workbook/CellStore.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <map>
#include <vector>

namespace {

using Model = std::map<std::pair<int, int>, Cell>;

// Applies edits to a CellStore and to a std::map keyed by (row, column), then walks both in step;
// the pair's ordering, row first and column second, is the order expected of the store. The two
// builders fill only the fields their kind uses, so the rest keep Cell's defaults and compare
// equal. compare() is the shared check after bulk edits, while lookups are tested directly against
// known positions. The random edits use a seed fixed per data row, so a failing run can be
// repeated.
Cell textCell(const QString &text, int xf)
{
    Cell c;
    c.kind = Cell::Kind::Text;
    c.text = text;
    c.xf = xf;
    return c;
}

Cell numberCell(double number, int xf)
{
    Cell c;
    c.kind = Cell::Kind::Number;
    c.number = number;
    c.xf = xf;
    return c;
}

// A QCOMPARE failing in here returns from this helper only; the calling test is marked as failed
// but goes on with its next statement.
void compare(const CellStore &store, const Model &model)
{
    QCOMPARE(store.size(), model.size());
    QCOMPARE(store.empty(), model.empty());
    auto it = model.begin();
    // left starts far above the columns used and right below them, so the first cell visited sets
    // both.
    int left = 1 << 30, right = 0;
    bool same = true;
    store.forEach([&](const CellStore::Stored &s) {
        if (it == model.end()) {
            // The map is used up, so its iterator must not be dereferenced; the return leaves the
            // lambda, not the walk.
            same = false;
            return;
        }
        const Cell c = store.cell(s);
        same = same && s.row() == it->first.first && s.column() == it->first.second && c.kind == it->second.kind
            && c.xf == it->second.xf && c.text == it->second.text && c.number == it->second.number;
        left = std::min(left, s.column());
        right = std::max(right, s.column());
        ++it;
    });
    QVERIFY(same);
    if (model.empty())
        return;
    QCOMPARE(store.firstRow(), model.begin()->first.first);
    QCOMPARE(store.lastRow(), model.rbegin()->first.first);
    QCOMPARE(store.columnSpan(), std::make_pair(left, right));
}

}  // namespace

class tst_CellStore : public QObject {
    Q_OBJECT
private slots:
    void editsInAnyOrder_data();
    void editsInAnyOrder();
    void findAndAfter();
    void eraseRectangle();
};

void tst_CellStore::editsInAnyOrder_data()
{
    QTest::addColumn<int>("order");  // 0 rows ascending, 1 descending, 2 random
    QTest::newRow("row by row") << 0;
    QTest::newRow("last row first") << 1;
    QTest::newRow("random") << 2;
}

// Enough cells for many blocks, with overwrites, erasures and format changes between them.
void tst_CellStore::editsInAnyOrder()
{
    QFETCH(int, order);
    QRandomGenerator random(20261223u + quint32(order));
    CellStore store;
    Model model;
    const int rows = 6000;
    for (int i = 0; i < rows * 3; ++i) {
        // Three edits share a row in the ordered runs: i = 0 to 2 give row 1 ascending or row 6000
        // descending. bounded() excludes its upper limit, hence rows + 1.
        const int row = order == 0 ? i / 3 + 1 : order == 1 ? rows - i / 3 : random.bounded(1, rows + 1);
        const int column = order == 2 ? random.bounded(1, 5) : i % 3 + 1;
        const Cell c = i % 2 ? textCell(QString::number(i), i % 7) : numberCell(i * 0.5, i % 5);
        // put() returns true for a new cell, so the map is asked before the next line adds the
        // cell there too.
        QCOMPARE(store.put(row, column, c), model.count({row, column}) == 0);
        model[{row, column}] = c;
        if (i % 11 == 0) {  // overwrite one already there, giving back its text
            // old refers into the map, so its format is copied into n before model[at] is
            // overwritten.
            const auto &[at, old] = *std::next(model.begin(), random.bounded(int(model.size())));
            const Cell n = numberCell(-1, old.xf);
            QVERIFY(!store.put(at.first, at.second, n));
            model[at] = n;
        }
        if (i % 13 == 0) {
            // The key is copied because model.erase(at) destroys the node holding it. The put
            // above guarantees at least one cell to pick.
            const auto at = std::next(model.begin(), random.bounded(int(model.size())))->first;
            store.erase(at.first, at.second);
            model.erase(at);
        }
        if (i % 17 == 0) {  // a format on a cell that may not be there yet
            const int r = random.bounded(1, rows + 1), col = random.bounded(1, 5);
            // The third argument is the format a newly made cell starts with: an absent cell ends
            // at 3 + 10 = 13, one with format 4 at 14.
            int &xf = store.xf(r, col, 3);
            xf += 10;
            auto [it, added] = model.try_emplace({r, col});
            if (added)
                it->second.xf = 3;
            it->second.xf += 10;
        }
    }
    compare(store, model);
    store.updateXfs([](int row, int, int xf) { return row % 2 ? xf + 1 : xf; });
    for (auto &[at, c] : model)
        if (at.first % 2)
            ++c.xf;
    compare(store, model);
    std::vector<std::pair<int, int>> left;
    for (const auto &kv : model)
        left.push_back(kv.first);
    std::shuffle(left.begin(), left.end(), random);
    for (const auto &at : left) {
        store.erase(at.first, at.second);
        model.erase(at);
        // A full walk after each erasure would be slow, so only sizes divisible by 4000 are
        // compared, 0 among them.
        if (model.size() % 4000 == 0)
            compare(store, model);
    }
    compare(store, model);
    // A store that has been emptied cell by cell must still take new ones.
    store.put(7, 2, textCell(QStringLiteral("again"), 1));
    QCOMPARE(store.cell(*store.find(7, 2)).text, QStringLiteral("again"));
}

void tst_CellStore::findAndAfter()
{
    CellStore store;
    QVERIFY(!store.find(1, 1));
    QVERIFY(!store.after(0, 0));
    // Fills odd rows 1 to 8999, 4500 cells, one per row: row 3 lands in column 1, row 5 in column
    // 3 (5 % 3 + 1).
    for (int r = 1; r <= 9000; r += 2)
        store.put(r, r % 3 + 1, numberCell(r, 0));
    QVERIFY(!store.find(2, 1));
    QVERIFY(!store.find(3, 2));
    QCOMPARE(store.find(3, 1)->number, 3.0);
    const CellStore::Stored *next = store.after(3, 1);
    QVERIFY(next);
    QCOMPARE(std::make_pair(next->row(), next->column()), std::make_pair(5, 3));
    // The position asked about need not hold a cell; from (4, 99) the next one is still (5, 3).
    next = store.after(4, 99);
    QCOMPARE(std::make_pair(next->row(), next->column()), std::make_pair(5, 3));
    QVERIFY(!store.after(8999, 3));
    store.erase(4, 1);  // none there
    QCOMPARE(store.size(), std::size_t(4500));
}

void tst_CellStore::eraseRectangle()
{
    CellStore store;
    Model model;
    for (int r = 1; r <= 5000; ++r)
        for (int c = 1; c <= 4; ++c) {
            store.put(r, c, textCell(QStringLiteral("%1,%2").arg(r).arg(c), 0));
            model[{r, c}] = textCell(QStringLiteral("%1,%2").arg(r).arg(c), 0);
        }
    // The arguments are first row, first column, last row, last column, both ends included: 4001
    // rows of 2 cells go, and columns 1 and 4 of those rows stay.
    store.eraseRect(100, 2, 4100, 3);
    std::erase_if(model, [](const auto &kv) {
        return kv.first.first >= 100 && kv.first.first <= 4100 && kv.first.second >= 2 && kv.first.second <= 3;
    });
    compare(store, model);
    store.eraseRect(1, 1, 5000, 4);
    QVERIFY(store.empty());
}

QTEST_APPLESS_MAIN(tst_CellStore)
#include "tst_cellstore.moc"
