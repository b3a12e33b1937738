// The find of a list frame over 100,000 security rows: ten conditions, half of
// the rows removed, from pressing OK in the dialog to the grid told once.
// Run: build/bin/bench_find (uses the offscreen platform unless QT_QPA_PLATFORM is set).
#include "base_list_frame/TBaseListFrame.h"
#include "bench/common/SecurityRows.h"
#include "dialogs/TSelectForm.h"
#include "host/TCurrencyEdit.h"
#include "host/TqvComboBoxValue.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TColumnEh.h"
#include "reference_host/runtime/Runtime.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr int Rows = 100000;

struct Condition {
    const char *field;
    const char *code;
    const char *value;
};

// Nine that every row meets, so each row is tested against all ten, and last
// one that the lower half of the internal numbers fails.
constexpr Condition Conditions[] = {
    {"vc_zqjc", "2", "证券"},     {"vc_zqjc", "5", "X"},      {"vc_zqdm", "1", ""},
    {"vc_zqdm", "3", ""},         {"l_sclb", "1", "北京"},    {"vc_zqjc", "4", "简称"},
    {"l_zqnm", "6", "0"},         {"l_zqnm", "7", "1000000"}, {"l_zqnm", "1", "0"},
    {"l_zqnm", "6", "50000"},
};

struct Screen {
    Screen()
    {
        frame.OnRefresh = [this](TDataSet *&ds) {
            data.SetRecordset(makeSecurities(Rows));
            ds = &data;
        };
        const char *const fields[][2] = {{"xz", "选择"}, {"vc_zqdm", "证券代码"}, {"vc_zqjc", "证券名称"},
                                         {"l_sclb", "交易市场"}, {"l_zqnm", "内码"}};
        for (const auto &[field, title] : fields) {
            TColumnEh *c = frame.DBGridEh1->Columns()->Add();
            c->SetFieldName(QLatin1String(field));
            c->Title.SetCaption(QString::fromUtf8(title));
        }
        frame.DBGridEh1->Columns()->Items(0)->SetCheckboxes(true);
        TColumnEh *market = frame.DBGridEh1->Columns()->Items(3);
        market->SetKeyList({QStringLiteral("1"), QStringLiteral("2")});
        market->SetPickList({QStringLiteral("上海"), QStringLiteral("深圳")});
        frame.resize(800, 600);
        frame.show();
        QObject::connect(frame.dsData, &TDataSource::dataSetChanged, [this] { ++told; });
        QObject::connect(frame.dsData, &TDataSource::dataSetScrolled, [this] { ++told; });
    }
    TBaseListFrame frame;
    TADODataSet data;
    int told = 0;
};

void answerWithTenConditions()
{
    auto *dialog = qobject_cast<TSelectForm *>(QApplication::activeModalWidget());
    if (!dialog)
        return;
    int n = 0;
    for (const Condition &c : Conditions) {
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

void BM_FindTenConditionsRemovingHalf(benchmark::State &state)
{
    Runtime::SetHostLibraryFolder(QStringLiteral("/nonexistent"));  // no host DLLs
    Screen s;
    int told = 0;
    int kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.frame.RefreshList();
        QCoreApplication::processEvents();
        s.told = 0;
        QTimer::singleShot(0, &answerWithTenConditions);
        state.ResumeTiming();
        s.frame.acFindExecute(s.frame.acFind);
        told = s.told;
        kept = s.data.RecordCount();
    }
    state.counters["kept"] = kept;
    state.counters["gridTold"] = told;
}
BENCHMARK(BM_FindTenConditionsRemovingHalf)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
