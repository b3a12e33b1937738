#pragma once

// What the grid benchmarks compare with: Qt's own QTableView over a plain model
// of the same security rows, and a console reporter that prints our time over
// the reference's for each pair of benchmarks.

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

// The rows of makeSecurities as texts made when asked, so the model keeps nothing.
class ReferenceModel : public QAbstractTableModel {
public:
    explicit ReferenceModel(int rows) : m_rows(rows) {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::CheckStateRole && index.column() == 0)
            return Qt::Unchecked;
        if (role != Qt::DisplayRole || index.column() == 0)
            return {};
        const int i = index.row();
        switch (index.column()) {
        case 1: return QStringLiteral("60%1").arg(i % 10000, 4, 10, QChar(u'0'));
        case 2: return QStringLiteral("证券简称%1").arg(i);
        default: return i % 8 < 2 ? QStringLiteral("上海") : QStringLiteral("深圳");
        }
    }

private:
    int m_rows;
};

struct ReferenceTable {
    explicit ReferenceTable(int rows) : model(rows)
    {
        view.setModel(&model);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.verticalHeader()->hide();
        view.resize(545, 700);
        view.show();
        (void)QTest::qWaitForWindowExposed(&view);
    }
    void toLastPage()
    {
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
    }
    void selectRange(int first, int last)
    {
        view.selectionModel()->select(QItemSelection(model.index(first, 0), model.index(last, 3)),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    ReferenceModel model;
    QTableView view;
};

// Never destroyed, as the benchmarks' own screens (see bench_page.cpp).
inline ReferenceTable &referenceTable(int rows)
{
    static ReferenceTable *table = new ReferenceTable(rows);
    return *table;
}

// Keeps each benchmark's real time and prints, at the end, ours over the
// reference's for the pairs named.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Pair {
        std::string ours;
        std::string reference;
    };
    explicit RatioReporter(std::vector<Pair> pairs) : m_pairs(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the median stands for the benchmark.
        for (const Run &r : runs)
            if (!r.error_occurred && (r.run_type == Run::RT_Iteration || r.aggregate_name == "median"))
                m_times[r.run_name.str()] = r.GetAdjustedRealTime();
    }
    void PrintRatios() const
    {
        for (const Pair &p : m_pairs) {
            const auto ours = m_times.find(p.ours);
            const auto reference = m_times.find(p.reference);
            if (ours != m_times.end() && reference != m_times.end())
                std::printf("%s / %s = %.2f\n", p.ours.c_str(), p.reference.c_str(), ours->second / reference->second);
        }
    }

private:
    std::vector<Pair> m_pairs;
    std::map<std::string, double> m_times;
};
