/*
 * Shows the adjustments of one account set in a table and, below a chosen date, the securities in
 * force on it. Choosing a set fetches its entries into m_entries and fills the first table;
 * choosing an adjustment only moves the date, and the date change replays those same entries into
 * the second table. The provider is asked again only when the set changes.
 */
#include "reference_host/app/PoolHistoryDialog.h"

#include "reference_host/app/HistoryReport.h"
#include "reference_host/services/PoolReplay.h"

#include "host/TqvComboBook.h"

#include "ui_PoolHistoryDialog.h"

#include <QAction>
#include <QHeaderView>
#include <QStringList>
#include <exception>

namespace {

// The order must match the texts array in loadBook, which is indexed by these values from Number
// to TakenOut.
enum AdjustmentColumn { Number, Time, User, Date, Kind, TakenIn, TakenOut };

// The caller passes the new item to setItem, and the table then owns it.
QTableWidgetItem *item(const QString &text)
{
    return new QTableWidgetItem(text);
}

}  // namespace

PoolHistoryDialog::PoolHistoryDialog(IBusinessProvider &provider, const QVector<BookRights> &books, const QString &book,
                                     QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::PoolHistoryDialog>()), m_provider(provider)
{
    ui->setupUi(this);
    for (const BookRights &each : books)
        ui->cbBook->addItem(QStringLiteral("%1 %2").arg(each.id, each.name), each.id);
    // A set that is not among the books gives -1, raised to 0, so the first one is chosen.
    ui->cbBook->setCurrentIndex(std::max(0, ui->cbBook->findData(book)));
    ui->dtList->setDate(QDate::currentDate());
    ui->twAdjustments->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->twAdjustments->horizontalHeader()->setSectionResizeMode(TakenIn, QHeaderView::Stretch);
    ui->twAdjustments->horizontalHeader()->setSectionResizeMode(TakenOut, QHeaderView::Stretch);
    ui->twList->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(ui->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after the picker and the date have their first values, so setting those loads
    // nothing; the call at the end of the constructor does the first load.
    connect(ui->cbBook, &QComboBox::currentIndexChanged, this, &PoolHistoryDialog::loadBook);
    connect(ui->dtList, &QDateEdit::dateChanged, this, &PoolHistoryDialog::showList);
    // An adjustment chosen shows the list it left in force.
    connect(ui->twAdjustments, &QTableWidget::currentCellChanged, this, [this](int row) {
        // The table reports row -1 when no cell is current. Otherwise the row serves directly as
        // an index into m_entries, so the table must keep the entries' order.
        if (row >= 0 && row < m_entries.size())
            ui->dtList->setDate(m_entries[row].date);
    });
    try {
        m_markets = HistoryReport::marketNames(m_provider);
    } catch (const std::exception &error) {
        ui->lblError->setText(QString::fromUtf8(error.what()));
        ui->lblError->setVisible(true);
    }
    loadBook();
}

PoolHistoryDialog::~PoolHistoryDialog() = default;

void PoolHistoryDialog::loadBook()
{
    ui->lblError->setVisible(false);
    try {
        m_entries = HistoryReport::fetch(m_provider, ui->cbBook->currentData().toString(), std::nullopt, std::nullopt);
    } catch (const std::exception &error) {
        // Without this, the previous set's history would stay on show under the newly chosen set.
        m_entries.clear();
        ui->lblError->setText(QString::fromUtf8(error.what()));
        ui->lblError->setVisible(true);
    }
    ui->twAdjustments->setRowCount(int(m_entries.size()));
    for (int row = 0; row < m_entries.size(); ++row) {
        const HistoryEntry &entry = m_entries[row];
        QStringList in;
        QStringList out;
        for (const HistorySecurity &security : entry.securities)
            (security.takenIn ? in : out).append(security.code + QLatin1Char(' ') + security.name);
        const QString texts[] = {QString::number(entry.number), entry.time, entry.user, entry.date.toString(Qt::ISODate),
                                 entry.kind, in.join(QStringLiteral("、")), out.join(QStringLiteral("、"))};
        for (int column = Number; column <= TakenOut; ++column)
            ui->twAdjustments->setItem(row, column, item(texts[column]));
    }
    ui->twAdjustments->resizeRowsToContents();
    // The date stays as it is when the set changes, so no dateChanged signal would refresh the
    // list.
    showList();
}

void PoolHistoryDialog::showList()
{
    const QDate date = ui->dtList->date();
    const QVector<HistorySecurity> list = PoolReplay(m_entries).listInForce(date);
    // With sorting on, an item put into the sorted column can move its row at once, and the
    // remaining cells would land in another row.
    ui->twList->setSortingEnabled(false);
    ui->twList->setRowCount(int(list.size()));
    for (int row = 0; row < list.size(); ++row) {
        ui->twList->setItem(row, 0, item(list[row].code));
        ui->twList->setItem(row, 1, item(list[row].name));
        // A market without a known name shows its number.
        ui->twList->setItem(row, 2, item(m_markets.value(list[row].market, QString::number(list[row].market))));
    }
    ui->twList->setSortingEnabled(true);
    // Every refill goes back to ascending order by code, whatever column the user had sorted by.
    ui->twList->sortByColumn(0, Qt::AscendingOrder);
    ui->lblList->setText(QStringLiteral("%1 有效的成份股（%2 只）").arg(date.toString(Qt::ISODate)).arg(list.size()));
}

// The action belongs to the window and keeps its own copy of the books but only a reference to the
// provider, which must therefore outlive the window.
void PoolHistoryDialog::offerOn(QWidget *window, IBusinessProvider &provider, const QVector<BookRights> &books)
{
    auto *action = new QAction(QStringLiteral("调整历史"), window);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    connect(action, &QAction::triggered, window, [window, &provider, books] {
        // Looked up at each trigger, so the dialog opens on the set chosen at that moment.
        const auto *picker = window->findChild<TqvComboBook *>();
        PoolHistoryDialog dialog(provider, books, picker ? picker->BookID() : QString(), window);
        dialog.exec();
    });
}
