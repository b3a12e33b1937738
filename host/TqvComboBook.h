#pragma once

#include "qvruntime_export.h"

#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>

class QComboBox;
class QToolButton;

// One account set the signed-in user may see, with the user's rights words on it.
struct TqvBookEntry {
    QString BookID;
    QString BookName;
    int Grant = 0;
    int GrantEx = 0;
};

// The account-set picker: a drop-down list of the account sets of BookType that
// the signed-in user may see, and an edit button that opens a searchable list of
// them. Single selection.
//
// The list and the rights come from the host: setting BookType (or calling
// Refresh) calls the business method "Sys_GetBookRights" with
// <Param BookType="..."/> and reads the fields vc_bookid, vc_bookname, l_grant
// and l_grantex of its answer. A failing call leaves the list empty and keeps
// the reason in LastError(); nothing is shown to the user. Each entry is shown as
// "id_name". Refresh keeps the chosen set when it is still in the list.
class QVRUNTIME_EXPORT TqvComboBook : public QWidget {
    Q_OBJECT
public:
    explicit TqvComboBook(QWidget *owner = nullptr);

    QString BookType() const { return m_bookType; }
    void SetBookType(const QString &BookType);  // reloads the list at once
    void Refresh();
    QString LastError() const { return m_lastError; }

    // Kept for the host's form settings; this picker reads no entry rights of its own.
    int EntryID() const { return m_entryId; }
    void SetEntryID(int EntryID) { m_entryId = EntryID; }
    // Only single selection is offered; setting true is refused (std::invalid_argument).
    bool MultiSelect() const { return false; }
    void SetMultiSelect(bool MultiSelect);
    bool ShowEditButton() const;
    void SetShowEditButton(bool Show);

    const QVector<TqvBookEntry> &Books() const { return m_books; }

    // Id of the chosen set; "" when none is chosen.
    QString BookID() const;
    // Name of the chosen set (vc_bookname); "" when none.
    QString Text() const;
    // Rights words of the signed-in user on the chosen set; 0 when none is chosen.
    int Grant() const;
    int GrantEx() const;

    // Chooses the set with that id; returns false and changes nothing when the
    // list holds none. OnChange is raised when the choice changes, so a host that
    // chooses a set reloads the screen as a user's choice would.
    bool SelectBookID(const QString &BookID);

    // Opens the searchable list (modal); choosing a set there chooses it here.
    void ShowBookList();

    QComboBox *ComboBox() const { return m_combo; }
    QToolButton *EditButton() const { return m_edit; }

    // Raised when the chosen set changes by the user or by SelectBookID.
    std::function<void(QObject *sender)> OnChange;

private:
    void chooseIndex(int index);
    const TqvBookEntry *current() const;
    QString m_bookType;
    QString m_lastError;
    int m_entryId = 0;
    QVector<TqvBookEntry> m_books;
    QComboBox *m_combo;
    QToolButton *m_edit;
    int m_raisedIndex = -1;  // the choice OnChange last told of
};
