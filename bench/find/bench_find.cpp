// The find of a list frame over 100,000 rows: ten conditions, half of the rows
// removed, from pressing OK in the dialog to the grid told once; over security
// rows (texts, integers, a pick list) and over holdings (exact amounts).
// Run: build/bin/bench_find (uses the offscreen platform unless QT_QPA_PLATFORM is set).
#include "base_list_frame/TBaseListFrame.h"
#include "bench/common/SecurityRows.h"
#include "bench/common/WidgetBenchMain.h"
#include "dialogs/TSelectForm.h"
#include "host/TCurrencyEdit.h"
#include "host/TqvComboBoxValue.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TColumnEh.h"
#include "reference_host/runtime/Runtime.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <array>

#include <benchmark/benchmark.h>

namespace {

constexpr int Rows = 100000;

struct Condition {
    const char *field;
    const char *code;
    const char *value;
};
using Conditions = std::array<Condition, 10>;

// Nine that every row meets, so each row is tested against all ten, and last
// one that the lower half of the internal numbers fails.
constexpr Conditions SecurityConditions = {{
    {"vc_zqjc", "2", "证券"},     {"vc_zqjc", "5", "X"},      {"vc_zqdm", "1", ""},
    {"vc_zqdm", "3", ""},         {"l_sclb", "1", "北京"},    {"vc_zqjc", "4", "简称"},
    {"l_zqnm", "6", "0"},         {"l_zqnm", "7", "1000000"}, {"l_zqnm", "1", "0"},
    {"l_zqnm", "6", "50000"},
}};

// Holdings whose amounts differ by ten-thousandths past a double's precision.
RecordsetPtr makeHoldings(int rows)
{
    RecordsetPtr rs = Recordset::create({
        FieldDef{QStringLiteral("l_zqnm"), TFieldType::Integer},
        FieldDef{QStringLiteral("m_cb"), TFieldType::Currency},
        FieldDef{QStringLiteral("n_sl"), TFieldType::FMTBCD, 0, 28, 10},
    });
    for (int i = 0; i < rows; ++i)
        rs->appendRow({i + 1, QStringLiteral("12345678901234.%1").arg(i % 10000, 4, 10, QChar(u'0')),
                       QStringLiteral("-%1.0000000001").arg(i)});
    return rs;
}

// The same shape on exact numbers (the currency a text field, so compared for
// equality only): the last removes the rows below -50000.
constexpr Conditions HoldingConditions = {{
    {"m_cb", "1", "0"},   {"m_cb", "1", "-1"},      {"m_cb", "1", "12345678901235"},
    {"n_sl", "7", "0"},   {"n_sl", "6", "-100000"}, {"n_sl", "1", "1"},
    {"l_zqnm", "6", "0"}, {"n_sl", "1", "-1"},      {"m_cb", "1", "12345678901233.9999"},
    {"n_sl", "6", "-50000"},
}};

using Columns = std::initializer_list<std::array<const char *, 2>>;

struct Screen {
    Screen(RecordsetPtr (*rows)(int), Columns fields)
    {
        frame.OnRefresh = [this, rows](TDataSet *&ds) {
            data.SetRecordset(rows(Rows));
            ds = &data;
        };
        for (const auto &[field, title] : fields) {
            TColumnEh *c = frame.DBGridEh1->Columns()->Add();
            c->SetFieldName(QLatin1String(field));
            c->Title.SetCaption(QString::fromUtf8(title));
        }
        frame.resize(800, 600);
        frame.show();
        QObject::connect(frame.dsData, &TDataSource::dataSetChanged, [this] { ++told; });
        QObject::connect(frame.dsData, &TDataSource::dataSetScrolled, [this] { ++told; });
    }
    TBaseListFrame frame;
    TADODataSet data;
    int told = 0;
};

void answerWith(const Conditions &conditions)
{
    auto *dialog = qobject_cast<TSelectForm *>(QApplication::activeModalWidget());
    if (!dialog)
        return;
    int n = 0;
    for (const Condition &c : conditions) {
        if (++n > 1)
            dialog->ToolButton1Click();
        dialog->zd(n)->SetValue(QLatin1String(c.field));
        dialog->zdChange(n);
        dialog->tj(n)->SetValue(QLatin1String(c.code));
        if (!dialog->Edit(n)->isHidden())
            dialog->Edit(n)->setText(QString::fromUtf8(c.value));
        else
            dialog->cEdit(n)->SetValue(*Decimal::fromText(QString::fromLatin1(c.value)));
    }
    dialog->BBtnOK()->click();
}

void findRemovingHalf(benchmark::State &state, Screen &s, const Conditions &conditions)
{
    int told = 0;
    int kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.frame.RefreshList();
        QCoreApplication::processEvents();
        s.told = 0;
        QTimer::singleShot(0, [&conditions] { answerWith(conditions); });
        state.ResumeTiming();
        s.frame.acFindExecute(s.frame.acFind);
        told = s.told;
        kept = s.data.RecordCount();
    }
    state.counters["kept"] = kept;
    state.counters["gridTold"] = told;
}

void BM_FindTenConditionsRemovingHalf(benchmark::State &state)
{
    Runtime::SetHostLibraryFolder(QStringLiteral("/nonexistent"));  // no host DLLs
    Screen s(makeSecurities, {{"xz", "选择"}, {"vc_zqdm", "证券代码"}, {"vc_zqjc", "证券名称"},
                              {"l_sclb", "交易市场"}, {"l_zqnm", "内码"}});
    s.frame.DBGridEh1->Columns()->Items(0)->SetCheckboxes(true);
    TColumnEh *market = s.frame.DBGridEh1->Columns()->Items(3);
    market->SetKeyList({QStringLiteral("1"), QStringLiteral("2")});
    market->SetPickList({QStringLiteral("上海"), QStringLiteral("深圳")});
    findRemovingHalf(state, s, SecurityConditions);
}
BENCHMARK(BM_FindTenConditionsRemovingHalf)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FindTenExactConditionsRemovingHalf(benchmark::State &state)
{
    Runtime::SetHostLibraryFolder(QStringLiteral("/nonexistent"));
    Screen s(makeHoldings, {{"l_zqnm", "内码"}, {"m_cb", "成本"}, {"n_sl", "数量"}});
    findRemovingHalf(state, s, HoldingConditions);
}
BENCHMARK(BM_FindTenExactConditionsRemovingHalf)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char **argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
