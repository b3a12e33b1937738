/*
 * Shows the account sets of one book type in a combo box, with a button that opens a search
 * dialog. Refresh asks the host for the sets and fills m_books and the combo in the same order, so
 * a combo index is also an index into m_books. The getters read the selected entry through
 * current(). m_raisedIndex holds the index last reported, so that picking it again does not raise
 * OnChange.
 */
#include "host/TqvComboBook.h"

#include "host/HostContract.h"
#include "host/qvzoLib.h"
#include "platform/ui/ErrorBoundary.h"
#include "reference_host/runtime/BookListDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QToolButton>
#include <stdexcept>

TqvComboBook::TqvComboBook(QWidget *owner)
    : QWidget(owner), m_combo(new QComboBox(this)), m_edit(new QToolButton(this))
{
    m_combo->setObjectName(QStringLiteral("cbBooks"));
    m_edit->setObjectName(QStringLiteral("btnEdit"));
    m_edit->setText(QStringLiteral("…"));
    m_edit->setToolTip(QStringLiteral("查找账套"));
    m_edit->setFocusPolicy(Qt::NoFocus);
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(m_combo);
    layout->addWidget(m_edit);
    setFocusProxy(m_combo);

    // The list also reports a set the user picks again; that changes nothing.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        if (index == m_raisedIndex)
            return;
        // Stored before the handler runs, so the choice counts as reported even if the handler
        // throws.
        m_raisedIndex = index;
        if (OnChange)
            ErrorBoundary::Run([this] { OnChange(this); });
    });
    connect(m_edit, &QToolButton::clicked, this, &TqvComboBook::ShowBookList);
}

void TqvComboBook::SetBookType(const QString &BookType)
{
    m_bookType = BookType;
    Refresh();
}

void TqvComboBook::Refresh()
{
    // Read before the lists are cleared, because BookID() looks into m_books.
    const QString keep = BookID();
    m_books.clear();
    m_lastError.clear();
    m_combo->clear();

    QVariant result;
    QString errorText;
    const QString params = QStringLiteral("<Param BookType=\"%1\"/>").arg(m_bookType.toHtmlEscaped());
    if (BussinessMethod(HostMethod::GetBookRights, params, result, errorText) < 0) {
        m_lastError = errorText;
        return;
    }
    // The answer may hold a record set or its XML text; the text is parsed only when there is no
    // record set.
    RecordsetPtr rs = result.value<RecordsetPtr>();
    if (!rs)
        XmlToRecordSet(result.toString(), rs);
    if (rs) {
        const int id = rs->fieldIndex(QStringLiteral("vc_bookid"));
        const int name = rs->fieldIndex(QStringLiteral("vc_bookname"));
        const int grant = rs->fieldIndex(QStringLiteral("l_grant"));
        const int grantEx = rs->fieldIndex(QStringLiteral("l_grantex"));
        // ID and name are required. The two grant columns may be missing and then count as 0.
        if (id < 0 || name < 0) {
            m_lastError = QStringLiteral("Sys_GetBookRights 的结果缺少 vc_bookid 或 vc_bookname");
            return;
        }
        for (int row = 0; row < rs->RecordCount(); ++row) {
            TqvBookEntry book;
            book.BookID = rs->valueAt(row, id).toString();
            book.BookName = rs->valueAt(row, name).toString();
            book.Grant = grant < 0 ? 0 : rs->valueAt(row, grant).toInt();
            book.GrantEx = grantEx < 0 ? 0 : rs->valueAt(row, grantEx).toInt();
            m_books.append(book);
            m_combo->addItem(book.BookID + QLatin1Char('_') + book.BookName, book.BookID);
        }
    }
    // The selection is restored by ID, since its row may have moved. An ID no longer listed gives
    // -1, which selects nothing; OnChange is not raised.
    m_combo->setCurrentIndex(keep.isEmpty() ? -1 : m_combo->findData(keep));
    m_raisedIndex = m_combo->currentIndex();
}

void TqvComboBook::SetMultiSelect(bool MultiSelect)
{
    if (MultiSelect)
        throw std::invalid_argument("TqvComboBook: only single selection is offered");
}

bool TqvComboBook::ShowEditButton() const
{
    // isHidden() reports the button's own state, so this is right even before the parent window is
    // shown, when isVisible() would be false.
    return !m_edit->isHidden();
}

void TqvComboBook::SetShowEditButton(bool Show)
{
    m_edit->setVisible(Show);
}

// The pointer leads into m_books and is valid only until Refresh rebuilds that list. Null when
// nothing is selected.
const TqvBookEntry *TqvComboBook::current() const
{
    const int index = m_combo->currentIndex();
    return index >= 0 && index < m_books.size() ? &m_books[index] : nullptr;
}

QString TqvComboBook::BookID() const
{
    const TqvBookEntry *book = current();
    return book ? book->BookID : QString();
}

QString TqvComboBook::Text() const
{
    const TqvBookEntry *book = current();
    return book ? book->BookName : QString();
}

int TqvComboBook::Grant() const
{
    const TqvBookEntry *book = current();
    return book ? book->Grant : 0;
}

int TqvComboBook::GrantEx() const
{
    const TqvBookEntry *book = current();
    return book ? book->GrantEx : 0;
}

void TqvComboBook::chooseIndex(int index)
{
    if (index == m_combo->currentIndex())
        return;
    // Setting the index from code does not emit activated, so OnChange has to be called here.
    m_combo->setCurrentIndex(index);
    m_raisedIndex = index;
    if (OnChange)
        OnChange(this);
}

// Also returns true when the set is already selected, but then OnChange is not raised. An unknown
// ID returns false and leaves the selection alone.
bool TqvComboBook::SelectBookID(const QString &BookID)
{
    const int index = m_combo->findData(BookID);
    if (index < 0)
        return false;
    chooseIndex(index);
    return true;
}

void TqvComboBook::ShowBookList()
{
    BookListDialog dialog(m_books, BookID(), this);
    if (dialog.exec() == QDialog::Accepted && !dialog.ChosenId().isEmpty())
        SelectBookID(dialog.ChosenId());
}
