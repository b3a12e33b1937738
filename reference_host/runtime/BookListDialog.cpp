/*
 * Builds a picker over a list of account sets and reports which one is marked. The constructor
 * fills the source model once; the search text then filters only the proxy in front of it, and the
 * view, ShownIds and ChosenId all work on that proxy. The id travels in each item's UserRole, so
 * the display text is never parsed back.
 */
#include "reference_host/runtime/BookListDialog.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QVBoxLayout>

BookListDialog::BookListDialog(const QVector<TqvBookEntry> &books, const QString &currentId, QWidget *parent)
    : QDialog(parent),
      m_search(new QLineEdit(this)),
      m_list(new QListView(this)),
      m_model(new QStandardItemModel(this)),
      m_proxy(new QSortFilterProxyModel(this))
{
    setWindowTitle(QStringLiteral("选择账套"));
    m_search->setObjectName(QStringLiteral("edtSearch"));
    m_search->setPlaceholderText(QStringLiteral("输入账套编号或名称查找"));
    m_search->setClearButtonEnabled(true);
    m_list->setObjectName(QStringLiteral("lvBooks"));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);

    for (const TqvBookEntry &book : books) {
        // A set with id 001 and name Main shows as 001_Main; the filter runs on this joined text,
        // so either half can match.
        auto *item = new QStandardItem(book.BookID + QLatin1Char('_') + book.BookName);
        item->setData(book.BookID, Qt::UserRole);
        m_model->appendRow(item);
    }
    m_proxy->setSourceModel(m_model);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_list->setModel(m_proxy);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_search);
    layout->addWidget(m_list);
    layout->addWidget(buttons);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // A fixed string, not a pattern, so a typed . or * matches literally.
        m_proxy->setFilterFixedString(text);
        // When filtering leaves no current row, mark the first match so that OK has a set to
        // return.
        if (!m_list->currentIndex().isValid() && m_proxy->rowCount() > 0)
            m_list->setCurrentIndex(m_proxy->index(0, 0));
    });
    connect(m_list, &QListView::activated, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The search runs on the source model, so the index found must be mapped before the view,
    // which shows the proxy, can take it. An unknown id marks nothing here.
    const QModelIndexList current = m_model->match(m_model->index(0, 0), Qt::UserRole, currentId, 1, Qt::MatchExactly);
    if (!current.isEmpty())
        m_list->setCurrentIndex(m_proxy->mapFromSource(current.first()));
    m_search->setFocus();
}

QStringList BookListDialog::ShownIds() const
{
    QStringList ids;
    for (int row = 0; row < m_proxy->rowCount(); ++row)
        ids << m_proxy->index(row, 0).data(Qt::UserRole).toString();
    return ids;
}

// Answers after Cancel too, so the caller must check the dialog's result first.
QString BookListDialog::ChosenId() const
{
    const QModelIndex index = m_list->currentIndex();
    return index.isValid() ? index.data(Qt::UserRole).toString() : QString();
}
