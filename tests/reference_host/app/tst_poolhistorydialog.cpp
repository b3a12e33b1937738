/*
 * Drives PoolHistoryDialog through its child widgets, found by object name, against a real service
 * layer on a new database file. Changing the account set refills the table of adjustments, and
 * changing the date refills the list in force on that date. One test swaps in a provider that
 * fails each call, and another opens the dialog from its keyboard shortcut.
 */
#include "reference_host/app/PoolHistoryDialog.h"
#include "reference_host/services/BusinessServices.h"
#include "reference_host/services/ServiceDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace {

// A provider that refuses every call, as a server that went away would.
class RefusingProvider : public IBusinessProvider {
public:
    // Reports failure the way a provider does, with a negative result and a text in errorText; the
    // answer stays untouched.
    int Call(const QString &, const QString &, QVariant &, QString &errorText) override
    {
        errorText = QStringLiteral("与数据库服务器的连接中断");
        return -1;
    }
};

}  // namespace

class tst_PoolHistoryDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listsTheAdjustments();
    void listInForce_data();
    void listInForce();
    void refusalShown();
    void offeredByShortcut();

private:
    QTableWidget *table(PoolHistoryDialog &dialog, const char *name) { return dialog.findChild<QTableWidget *>(QString::fromLatin1(name)); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ServiceDatabase> m_db;
    std::unique_ptr<BusinessServices> m_services;
};

// Qt Test calls this before each test function and again for each data row, so every row starts on
// a database of its own. The order matters: the database file needs the folder, and the services
// take a reference to the database.
void tst_PoolHistoryDialog::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_db = std::make_unique<ServiceDatabase>(m_dir->filePath(QStringLiteral("books.db")));
    m_services = std::make_unique<BusinessServices>(*m_db, QStringLiteral("admin"));
}

// Releases in the reverse order of init(), so that the services go before the database they refer
// to and the database before its folder is deleted.
void tst_PoolHistoryDialog::cleanup()
{
    m_services.reset();
    m_db.reset();
    m_dir.reset();
}

// The demo account set 1: 20 stocks taken in on 2024-06-17; on 2024-12-16 601888,
// 688981, 002594 and 300059 in, 601857, 000002 and 600028 out.
void tst_PoolHistoryDialog::listsTheAdjustments()
{
    PoolHistoryDialog dialog(*m_services, m_services->books().visible(QStringLiteral("基金账套")), QStringLiteral("1"));
    QTableWidget *adjustments = table(dialog, "twAdjustments");
    QCOMPARE(adjustments->rowCount(), 2);
    QCOMPARE(adjustments->item(1, 3)->text(), QStringLiteral("2024-12-16"));
    QCOMPARE(adjustments->item(1, 2)->text(), QStringLiteral("admin"));
    // The securities are joined by "、", so 3 separators mean the 4 stocks taken in; the 2 in the
    // next column mean 3 taken out.
    QCOMPARE(adjustments->item(1, 5)->text().count(QStringLiteral("、")), 3);
    QVERIFY(adjustments->item(1, 5)->text().contains(QStringLiteral("601888 中国中免")));
    QCOMPARE(adjustments->item(1, 6)->text().count(QStringLiteral("、")), 2);
    QVERIFY(adjustments->item(1, 6)->text().contains(QStringLiteral("601857 中国石油")));
    // Rows run from oldest to newest: row 0 is the first intake, which took nothing out.
    QCOMPARE(adjustments->item(0, 6)->text(), QString());

    // Another account set of the user's, chosen in the dialog.
    auto *books = dialog.findChild<QComboBox *>(QStringLiteral("cbBook"));
    books->setCurrentIndex(books->findData(QStringLiteral("3")));
    QCOMPARE(adjustments->rowCount(), 1);
    // Choosing an adjustment shows the list it left in force.
    adjustments->setCurrentCell(0, 0);
    QCOMPARE(dialog.findChild<QDateEdit *>(QStringLiteral("dtList"))->date(), QDate(2024, 12, 16));
    QCOMPARE(table(dialog, "twList")->rowCount(), 13);
}

void tst_PoolHistoryDialog::listInForce_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("members");
    QTest::addColumn<bool>("holds601857");
    QTest::newRow("before the first") << QDate(2024, 6, 16) << 0 << false;
    QTest::newRow("the first day") << QDate(2024, 6, 17) << 20 << true;
    QTest::newRow("between") << QDate(2024, 9, 30) << 20 << true;
    // The change counts from its own day: 20 + 4 in - 3 out = 21, and 601857 is among those out.
    // Likewise the first intake counts on 2024-06-17 but not the day before.
    QTest::newRow("the second day") << QDate(2024, 12, 16) << 21 << false;
    QTest::newRow("later") << QDate(2030, 1, 1) << 21 << false;
}

void tst_PoolHistoryDialog::listInForce()
{
    QFETCH(QDate, date);
    QFETCH(int, members);
    QFETCH(bool, holds601857);
    PoolHistoryDialog dialog(*m_services, m_services->books().visible(QStringLiteral("基金账套")), QStringLiteral("1"));
    dialog.findChild<QDateEdit *>(QStringLiteral("dtList"))->setDate(date);
    QTableWidget *list = table(dialog, "twList");
    QCOMPARE(list->rowCount(), members);
    QCOMPARE(!list->findItems(QStringLiteral("601857"), Qt::MatchExactly).isEmpty(), holds601857);
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("lblList"))->text().contains(QStringLiteral("%1 只").arg(members)));
}

void tst_PoolHistoryDialog::refusalShown()
{
    RefusingProvider provider;
    // Only the dialog's own calls fail; the account sets still come from the working services, so
    // there is a set to ask about.
    PoolHistoryDialog dialog(provider, m_services->books().visible(QStringLiteral("基金账套")), QStringLiteral("1"));
    QCOMPARE(table(dialog, "twAdjustments")->rowCount(), 0);
    auto *error = dialog.findChild<QLabel *>(QStringLiteral("lblError"));
    // The dialog is never shown, so isVisible() would be false for any child; isHidden() tells
    // whether the label itself was hidden.
    QVERIFY(!error->isHidden());
    QCOMPARE(error->text(), QStringLiteral("与数据库服务器的连接中断"));
}

// The window keeps what it shows; its shortcut opens the dialog.
void tst_PoolHistoryDialog::offeredByShortcut()
{
    QWidget window;
    const int actionsBefore = int(window.actions().size());
    PoolHistoryDialog::offerOn(&window, *m_services, m_services->books().visible(QStringLiteral("基金账套")));
    QCOMPARE(window.children().size(), 1);  // the action, no widget
    QCOMPARE(int(window.actions().size()), actionsBefore + 1);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Stays -1 if no dialog was found, which tells that case from a dialog with an empty table.
    int rows = -1;
    // Must be queued before the key press: the modal dialog holds up keyClick() until it is
    // closed, so this runs in the dialog's event loop, reads the row count and rejects the dialog
    // to let the test go on.
    QTimer::singleShot(0, this, [&rows] {
        auto *dialog = qobject_cast<PoolHistoryDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        rows = dialog->findChild<QTableWidget *>(QStringLiteral("twAdjustments"))->rowCount();
        dialog->reject();
    });
    QTest::keyClick(&window, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(rows, 2);
}

QTEST_MAIN(tst_PoolHistoryDialog)
#include "tst_poolhistorydialog.moc"
