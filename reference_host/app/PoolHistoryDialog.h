#pragma once

#include "host/IBusinessProvider.h"
#include "reference_host/services/AccountBooks.h"
#include "reference_host/services/PoolHistory.h"

#include <QDialog>
#include <QHash>
#include <memory>

namespace Ui {
class PoolHistoryDialog;
}

// The host's own window on the adjustment history, beside the module's screen:
// for a chosen account set, every change with what it took in and out, and the
// list in force on any date as the history replays it. Reads through the
// business methods, so the signed-in user's rights apply. The provider is not
// owned and must outlive the dialog.
class PoolHistoryDialog : public QDialog {
    Q_OBJECT
public:
    PoolHistoryDialog(IBusinessProvider &provider, const QVector<BookRights> &books, const QString &book,
                      QWidget *parent = nullptr);
    ~PoolHistoryDialog() override;

    // Offers the dialog on the window by a shortcut of its own (Ctrl+Shift+H),
    // opening on the account set the window's picker has chosen; adds nothing that
    // the window shows. The books are those the user may see.
    static void offerOn(QWidget *window, IBusinessProvider &provider, const QVector<BookRights> &books);

private:
    void loadBook();
    void showList();

    std::unique_ptr<Ui::PoolHistoryDialog> ui;
    IBusinessProvider &m_provider;
    QHash<int, QString> m_markets;
    QVector<HistoryEntry> m_entries;
};
