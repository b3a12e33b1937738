#pragma once

#include "platform/data/FieldDef.h"
#include "platform_data_export.h"

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

class Recordset;
using RecordsetPtr = std::shared_ptr<Recordset>;

// Opaque, stable identity of a row of a recordset's storage. It survives Filter
// and Sort changes while the row exists and is shared between clones.
using TBookmark = qint64;
constexpr TBookmark InvalidBookmark = -1;

enum class TLockType { Unspecified = -1, ReadOnly = 1, Pessimistic = 2, Optimistic = 3, BatchOptimistic = 4 };

// ADO-like recordset: a view (Filter, Sort, cursor) over row storage that its
// clones share. The storage keeps each column in compact storage of its type;
// filters and sorts are index vectors over the shared rows; rows are never
// copied. A deletion is seen by every clone. Not thread-safe: UI thread only.
//
// Cursor (ADO): BOF is before the first visible row, EOF after the last; both when
// empty. AbsolutePosition is the 1-based position of the current row among the
// visible rows in sort order, 0 when on BOF/EOF. MoveNext on EOF and MovePrevious
// on BOF throw EDatabaseError; MoveFirst and MoveLast on an empty recordset do not.
// When another clone deletes the current row, the row after it becomes current
// (the one before when it was the last), as with Delete.
class PLATFORM_DATA_EXPORT Recordset {
public:
    // An empty recordset with these columns. Throws EDatabaseError on duplicate names.
    static RecordsetPtr create(const QVector<FieldDef> &fields);
    ~Recordset();

    // Building (XML reader, services, tests): appends a row to the shared storage;
    // values are converted to the column's type (Null stays Null; missing trailing
    // values are Null). A value that does not convert, too many values or a
    // read-only recordset throw EDatabaseError and nothing is appended. The new row
    // is visible, in every clone, when it passes that clone's Filter; no cursor moves.
    void appendRow(const QVector<QVariant> &values);
    // The same from the texts of the values, one per field (a null view is Null),
    // read as the XML reader reads them: no variant made on the way.
    void appendTextRow(const QStringView *values);

    // Columns
    int fieldCount() const;
    const FieldDef &field(int index) const;
    const QVector<FieldDef> &fields() const;
    int fieldIndex(const QString &name) const;  // case-insensitive; -1 when absent

    // Visible rows
    int RecordCount() const;  // O(1)
    // Rows of the shared storage that are not deleted, whatever this view's
    // Filter: what every clone holds. O(1).
    int storedRowCount() const;
    // Value of a visible row by 0-based position in sort order, without moving the cursor.
    QVariant valueAt(int position, int fieldIndex) const;
    TBookmark bookmarkAt(int position) const;
    int positionOf(TBookmark bookmark) const;  // 0-based; -1 when hidden or deleted

    // Cursor
    bool IsBOF() const;
    bool IsEOF() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    int AbsolutePosition() const;
    void setAbsolutePosition(int position);  // 1-based; out of range throws EDatabaseError
    QVariant value(int fieldIndex) const;     // current row; throws on BOF/EOF
    QVariant value(const QString &fieldName) const;  // throws on a missing field

    TBookmark Bookmark() const;  // current row; throws on BOF/EOF
    void setBookmark(TBookmark bookmark);  // throws when the row is gone or hidden

    // Filter: the grammar of the ADO filter text; "" clears. Moves to the first
    // visible row. A bad text throws EDatabaseError and the previous filter stays.
    QString Filter() const;
    void setFilter(const QString &filter);
    // Sort: "name [ASC|DESC], ..."; stable; "" restores load order. Keeps the current
    // row current. A bad text or missing field throws and the previous sort stays.
    QString Sort() const;
    void setSort(const QString &sort);

    // Deletes the current row from the shared storage. The next visible row becomes
    // current, or the previous when the last was deleted; throws on BOF/EOF.
    void Delete();
    // Deletes these rows of the shared storage at once, in one pass over the
    // visible rows (rows already gone are skipped): the current row stays
    // current unless it goes, then as with Delete. Throws on a read-only
    // recordset before anything changes.
    void DeleteRows(const QVector<TBookmark> &rows);

    // A new recordset over the same rows: own cursor on its first row, no Filter,
    // no Sort. With ReadOnly the clone refuses Delete and appendRow; Unspecified
    // keeps the lock of this recordset, any other lock allows changes.
    RecordsetPtr Clone(TLockType lockType = TLockType::Unspecified) const;

private:
    struct Storage;
    struct View;
    Recordset(std::shared_ptr<Storage> storage, bool readOnly);
    std::shared_ptr<Storage> m_storage;
    std::unique_ptr<View> m_view;
    bool m_readOnly = false;
};

Q_DECLARE_METATYPE(RecordsetPtr)
