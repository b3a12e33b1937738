#pragma once

#include "host/TqvComboBook.h"

#include <QDialog>

class QLineEdit;
class QListView;
class QSortFilterProxyModel;
class QStandardItemModel;

// The account-set picker's searchable list: a search field that narrows the
// list to the sets whose id or name contains the text (without regard to case),
// OK and Cancel. Double-clicking a set or Enter in the list confirms it.
class QVRUNTIME_EXPORT BookListDialog : public QDialog {
    Q_OBJECT
public:
    BookListDialog(const QVector<TqvBookEntry> &books, const QString &currentId, QWidget *parent = nullptr);

    QLineEdit *SearchEdit() const { return m_search; }
    QListView *List() const { return m_list; }
    // Ids of the sets the list shows, in order.
    QStringList ShownIds() const;
    // Id of the set marked in the list; "" when none.
    QString ChosenId() const;

private:
    QLineEdit *m_search;
    QListView *m_list;
    QStandardItemModel *m_model;
    QSortFilterProxyModel *m_proxy;
};
