/*
 * Keeps rows in column storage shared by all clones, and gives each recordset its own view of
 * them: a filter, a sort and a cursor. A row's id is its index in the columns and doubles as its
 * bookmark. Appending and deleting change the storage and its counters rowCount and deletions; a
 * view compares these with what it last saw and catches up in sync(). A method therefore has to
 * sync before it relies on order, count() or pos. Refused operations throw EDatabaseError.
 */
#include "platform/data/Recordset.h"

#include "platform/data/Column.h"
#include "platform/data/EDatabaseError.h"
#include "platform/data/EqualityIndex.h"
#include "platform/data/FieldValue.h"
#include "platform/data/RecordsetFilter.h"
#include "platform/data/RecordsetSort.h"

#include <QHash>
#include <algorithm>
#include <numeric>

// The rows every clone shares. Deleting marks a row; its values stay, so the row
// ids of the others (the bookmarks) never change.
struct Recordset::Storage {
    QVector<FieldDef> fields;
    QHash<QString, int> byName;  // case-folded name -> column
    std::vector<Column> columns;
    std::vector<char> deleted;
    int rowCount = 0;
    int deletedRows = 0;
    quint64 deletions = 0;  // grows with every deletion, so views see they must drop rows

    int fieldIndex(const QString &name) const { return byName.value(name.toCaseFolded(), -1); }
    // The range tests come first because they guard the access to deleted.
    bool alive(qint64 id) const { return id >= 0 && id < rowCount && !deleted[size_t(id)]; }

    // Takes back what a refused row appended.
    void dropPartialRow()
    {
        // rowCount does not yet include the row in progress. With 10 rows stored and a failure in
        // the third column, the first two are cut from 11 values back to 10.
        for (Column &c : columns)
            c.truncate(rowCount);
    }

    void rowAppended()
    {
        deleted.push_back(0);
        ++rowCount;
    }

    // Built on the first equality filter on the field; rows appended since are
    // taken in on the next, deleted ones skipped where the index is used.
    const EqualityIndex &index(int field) const
    {
        std::unique_ptr<EqualityIndex> &index = indexes[size_t(field)];
        if (!index)
            index = std::make_unique<EqualityIndex>();
        index->catchUp(columns[size_t(field)]);
        return *index;
    }
    // One slot per field, null until first used. Mutable because the views reach the storage
    // through a const reference and still have indexes built on demand.
    mutable std::vector<std::unique_ptr<EqualityIndex>> indexes;
};

// One recordset's visible rows: the row ids that pass its filter, in its sort
// order, and a cursor into them. Rows appended or deleted through another clone
// are taken in lazily, on the next access.
struct Recordset::View {
    explicit View(const Storage &s) : storage(s) {}

    const Storage &storage;
    QString filterText;
    RecordsetFilter filter;
    QString sortText;
    RecordsetSort sort;
    // Every row in load order, while there is no filter, no sort and no deleted
    // row: `order` is not kept then, so that clearing a filter, as the import
    // does for each of its rows, or a clone costs nothing per row.
    bool identity = false;
    std::vector<int> order;
    int pos = -1;  // -1 BOF, count() EOF; -1 whenever empty
    // How much of the storage this view has taken in, together with seenDeletions; sync() compares
    // both with the storage.
    int seenRows = 0;
    quint64 seenDeletions = 0;
    bool sorted = true;
    std::vector<int> positions;  // row id -> position, built on demand
    bool positionsValid = false;

    int count() const { return identity ? seenRows : int(order.size()); }
    int idAt(int position) const { return identity ? position : order[size_t(position)]; }

    // Writes out the ids that identity only implies, 0 to seenRows - 1. Needed before order is
    // changed; rows appended since are left to takeNewRows().
    void materialize()
    {
        if (!identity)
            return;
        order.resize(size_t(seenRows));
        std::iota(order.begin(), order.end(), 0);
        identity = false;
    }
    bool onRow() const { return pos >= 0 && pos < count(); }
    bool atEof() const { return count() > 0 && pos >= count(); }

    // Sorting comes last, so one pass covers both the dropped and the added rows. A view with
    // nothing to catch up on pays only for the comparisons.
    void sync()
    {
        if (seenDeletions != storage.deletions)
            dropDeleted();
        if (seenRows != storage.rowCount)
            takeNewRows();
        if (!sorted)
            applySort();
    }

    void takeIfVisible(int id)
    {
        if (!storage.deleted[size_t(id)] && filter.matches(storage.columns, id))
            order.push_back(id);
    }

    // Builds the rows anew for the present filter and sort. The cursor has no useful value
    // afterwards, so the callers follow with moveToFirst().
    void rebuild()
    {
        order.clear();
        seenRows = storage.rowCount;
        seenDeletions = storage.deletions;
        positionsValid = false;
        identity = filter.isEmpty() && sort.isEmpty() && storage.deletedRows == 0;
        if (identity) {
            order.shrink_to_fit();
            sorted = true;
            return;
        }
        // If the filter can name candidate rows through the equality indexes, only those are
        // tested, otherwise every row is. Candidates still go through the whole filter, since an
        // index may return rows whose hash merely collides.
        const auto candidates = filter.candidates([this](int field) -> const EqualityIndex & { return storage.index(field); });
        if (candidates) {
            for (int id : *candidates)
                takeIfVisible(id);
        } else {
            for (int id = 0; id < storage.rowCount; ++id)
                takeIfVisible(id);
        }
        applySort();
    }

    void moveToFirst() { pos = count() == 0 ? -1 : 0; }

    // Keeps the current row current.
    void applySort()
    {
        if (identity && sort.isEmpty())
            return;
        materialize();
        // Positions change when rows are reordered, ids do not: the id is remembered here and
        // searched for afterwards.
        const int current = onRow() ? order[size_t(pos)] : -1;
        if (sort.isEmpty()) {
            // Without a sort the order is load order, which is ascending row id. The check avoids
            // sorting a list already in order.
            if (!std::is_sorted(order.begin(), order.end()))
                std::sort(order.begin(), order.end());
        } else {
            sort.sort(order, storage.columns, storage.rowCount);
        }
        sorted = true;
        positionsValid = false;
        if (current >= 0)
            pos = int(std::find(order.begin(), order.end(), current) - order.begin());
    }

    void takeNewRows()
    {
        // Has to be read before count() grows. With 5 rows and the cursor at EOF, pos is 5; after
        // two more rows that would be a row, so pos is moved on to 7.
        const bool wasAtEof = atEof();
        if (!identity) {
            for (int id = seenRows; id < storage.rowCount; ++id)
                takeIfVisible(id);
        }
        seenRows = storage.rowCount;
        positionsValid = false;
        if (!sort.isEmpty())
            sorted = false;
        if (wasAtEof)
            pos = count();
    }

    // A current row deleted elsewhere gives way as in Delete: to the next row, or
    // to the previous one when it was the last.
    void dropDeleted()
    {
        materialize();
        const bool wasAtEof = atEof();
        const int current = onRow() ? order[size_t(pos)] : -1;
        int newPos = -1;
        int kept = 0;
        // Compacts order in place. newPos becomes the number of rows kept before the cursor, which
        // is the new place of the current row or, if that is deleted, of the next one kept. With
        // ids 4 5 6 7, the cursor on 6, and 5 and 6 deleted, newPos is 1 and the cursor lands on
        // 7.
        for (int i = 0; i < count(); ++i) {
            const int id = order[size_t(i)];
            if (i == pos)
                newPos = kept;
            if (!storage.deleted[size_t(id)])
                order[size_t(kept++)] = id;
        }
        order.resize(size_t(kept));
        if (wasAtEof)
            pos = count();
        else if (current >= 0)
            pos = std::min(newPos, count() - 1);
        if (order.empty())
            pos = -1;
        seenDeletions = storage.deletions;
        positionsValid = false;
    }

    int positionOf(qint64 id)
    {
        if (!storage.alive(id))
            return -1;
        if (identity)
            return id < seenRows ? int(id) : -1;
        // Inverts order into a table by row id, so that many look-ups share one pass. Whatever
        // changes order must clear positionsValid. Rows hidden by the filter keep -1.
        if (!positionsValid) {
            positions.assign(size_t(storage.rowCount), -1);
            for (int i = 0; i < count(); ++i)
                positions[size_t(order[size_t(i)])] = i;
            positionsValid = true;
        }
        return positions[size_t(id)];
    }
};

namespace {

[[noreturn]] void fail(const QString &message)
{
    throw EDatabaseError(message);
}

}  // namespace

// The view only refers to the storage, which m_storage keeps alive. A new recordset starts without
// filter or sort, on its first row.
Recordset::Recordset(std::shared_ptr<Storage> storage, bool readOnly)
    : m_storage(std::move(storage)), m_view(std::make_unique<View>(*m_storage)), m_readOnly(readOnly)
{
    m_view->rebuild();
    m_view->moveToFirst();
}

Recordset::~Recordset() = default;

RecordsetPtr Recordset::create(const QVector<FieldDef> &fields)
{
    auto storage = std::make_shared<Storage>();
    storage->fields = fields;
    for (int i = 0; i < fields.size(); ++i) {
        // Look-ups ignore case, so names that differ only in case are duplicates.
        const QString key = fields[i].name.toCaseFolded();
        if (storage->byName.contains(key))
            fail(QStringLiteral("Duplicate field name \"%1\"").arg(fields[i].name));
        storage->byName.insert(key, i);
        storage->columns.emplace_back(fields[i].type);
    }
    storage->indexes.resize(size_t(fields.size()));
    return RecordsetPtr(new Recordset(std::move(storage), false));
}

void Recordset::appendRow(const QVector<QVariant> &values)
{
    if (m_readOnly)
        fail(QStringLiteral("The recordset is read-only"));
    Storage &s = *m_storage;
    const int n = int(s.fields.size());
    if (values.size() > n)
        fail(QStringLiteral("A row of %1 values for %2 fields").arg(values.size()).arg(n));
    for (int i = 0; i < n; ++i) {
        // A short row is filled up with Null, which keeps all columns the same length.
        if (i >= values.size()) {
            s.columns[size_t(i)].append(QVariant());
            continue;
        }
        bool ok = false;
        const QVariant v = FieldValue::convert(values[i], s.fields[i].type, &ok);
        if (!ok) {
            s.dropPartialRow();
            fail(QStringLiteral("\"%1\" is not a value of field \"%2\"").arg(values[i].toString(), s.fields[i].name));
        }
        s.columns[size_t(i)].append(v);
    }
    // Until this call rowCount leaves the new row out, so no view can see it half filled.
    s.rowAppended();
}

// The array carries no length: the caller must supply one text per field. Each column parses its
// own text, and one that does not read takes back the whole row.
void Recordset::appendTextRow(const QStringView *values)
{
    if (m_readOnly)
        fail(QStringLiteral("The recordset is read-only"));
    Storage &s = *m_storage;
    for (size_t i = 0; i < s.columns.size(); ++i) {
        if (!s.columns[i].appendText(values[i])) {
            s.dropPartialRow();
            fail(QStringLiteral("\"%1\" is not a value of field \"%2\"").arg(values[i].toString(), s.fields[int(i)].name));
        }
    }
    s.rowAppended();
}

int Recordset::fieldCount() const
{
    return int(m_storage->fields.size());
}

const FieldDef &Recordset::field(int index) const
{
    if (index < 0 || index >= fieldCount())
        fail(QStringLiteral("Field index %1 out of range").arg(index));
    return m_storage->fields[index];
}

const QVector<FieldDef> &Recordset::fields() const
{
    return m_storage->fields;
}

int Recordset::fieldIndex(const QString &name) const
{
    return m_storage->fieldIndex(name);
}

int Recordset::RecordCount() const
{
    m_view->sync();
    return m_view->count();
}

int Recordset::storedRowCount() const
{
    return m_storage->rowCount - m_storage->deletedRows;
}

QVariant Recordset::valueAt(int position, int fieldIndex) const
{
    const TBookmark row = bookmarkAt(position);
    // Called only for its range check, which throws; the column access below has none.
    field(fieldIndex);
    return m_storage->columns[size_t(fieldIndex)].value(int(row));
}

TBookmark Recordset::bookmarkAt(int position) const
{
    m_view->sync();
    if (position < 0 || position >= m_view->count())
        fail(QStringLiteral("Row position %1 out of range").arg(position));
    return m_view->idAt(position);
}

int Recordset::positionOf(TBookmark bookmark) const
{
    m_view->sync();
    return m_view->positionOf(bookmark);
}

// An empty view is at BOF and EOF at once.
bool Recordset::IsBOF() const
{
    m_view->sync();
    return m_view->count() == 0 || m_view->pos < 0;
}

bool Recordset::IsEOF() const
{
    m_view->sync();
    return m_view->count() == 0 || m_view->pos >= m_view->count();
}

void Recordset::MoveFirst()
{
    m_view->sync();
    m_view->moveToFirst();
}

void Recordset::MoveLast()
{
    m_view->sync();
    // Gives -1 on an empty view, the position it must have.
    m_view->pos = m_view->count() - 1;
}

// IsEOF() also syncs, so pos is up to date when it is raised. From BOF this reaches the first row;
// from the last row it reaches EOF, and the call after that throws.
void Recordset::MoveNext()
{
    if (IsEOF())
        fail(QStringLiteral("MoveNext past the end of the recordset"));
    ++m_view->pos;
}

// From EOF this returns to the last row, from the first row it goes to BOF.
void Recordset::MovePrevious()
{
    if (IsBOF())
        fail(QStringLiteral("MovePrevious before the start of the recordset"));
    --m_view->pos;
}

// Counts from 1; 0 means there is no current row.
int Recordset::AbsolutePosition() const
{
    m_view->sync();
    return m_view->onRow() ? m_view->pos + 1 : 0;
}

void Recordset::setAbsolutePosition(int position)
{
    m_view->sync();
    if (position < 1 || position > m_view->count())
        fail(QStringLiteral("AbsolutePosition %1 out of range 1..%2").arg(position).arg(m_view->count()));
    m_view->pos = position - 1;
}

QVariant Recordset::value(int fieldIndex) const
{
    const TBookmark row = Bookmark();
    field(fieldIndex);
    return m_storage->columns[size_t(fieldIndex)].value(int(row));
}

QVariant Recordset::value(const QString &fieldName) const
{
    const int index = fieldIndex(fieldName);
    if (index < 0)
        fail(QStringLiteral("Field \"%1\" not found").arg(fieldName));
    return value(index);
}

TBookmark Recordset::Bookmark() const
{
    m_view->sync();
    if (!m_view->onRow())
        fail(QStringLiteral("No current record (BOF or EOF)"));
    return m_view->idAt(m_view->pos);
}

void Recordset::setBookmark(TBookmark bookmark)
{
    const int position = positionOf(bookmark);
    if (position < 0)
        fail(QStringLiteral("The bookmark's row is deleted or hidden"));
    m_view->pos = position;
}

QString Recordset::Filter() const
{
    return m_view->filterText;
}

void Recordset::setFilter(const QString &filter)
{
    // Parsed before the view is touched, so a text that throws leaves the old filter, rows and
    // cursor in place.
    RecordsetFilter parsed = RecordsetFilter::parse(filter, m_storage->fields,
                                                    [this](const QString &name) { return fieldIndex(name); });
    View &v = *m_view;
    v.filter = std::move(parsed);
    v.filterText = filter.trimmed().isEmpty() ? QString() : filter;
    // Takes in pending rows and deletions as well, so no sync() is needed first.
    v.rebuild();
    v.moveToFirst();
}

QString Recordset::Sort() const
{
    return m_view->sortText;
}

void Recordset::setSort(const QString &sort)
{
    RecordsetSort parsed = RecordsetSort::parse(sort, m_storage->fields,
                                                [this](const QString &name) { return fieldIndex(name); });
    View &v = *m_view;
    // applySort() only reorders the rows already in order, so pending changes are taken in first.
    // Unlike after setFilter(), the current row stays current.
    v.sync();
    v.sort = std::move(parsed);
    v.sortText = sort.trimmed().isEmpty() ? QString() : sort;
    v.applySort();
}

void Recordset::Delete()
{
    if (m_readOnly)
        fail(QStringLiteral("The recordset is read-only"));
    const TBookmark row = Bookmark();  // syncs; throws on BOF/EOF
    Storage &s = *m_storage;
    s.deleted[size_t(row)] = 1;
    ++s.deletedRows;
    ++s.deletions;
    View &v = *m_view;
    v.materialize();
    // The next row moves up to pos. If the last row was deleted, pos steps back to the previous
    // one, or to -1 when none is left.
    v.order.erase(v.order.begin() + v.pos);
    // This view has already dropped the row, so its next sync() need not; the other clones still
    // see the counter differ.
    v.seenDeletions = s.deletions;
    v.positionsValid = false;
    if (v.pos >= v.count())
        v.pos = v.count() - 1;
}

void Recordset::DeleteRows(const QVector<TBookmark> &rows)
{
    if (m_readOnly)
        fail(QStringLiteral("The recordset is read-only"));
    m_view->sync();
    Storage &s = *m_storage;
    bool any = false;
    for (TBookmark row : rows) {
        // Skips unknown ids, deleted rows and repeats in the list, so deletedRows counts each row
        // once. Rows hidden by this view's filter are deleted too.
        if (s.alive(row)) {
            s.deleted[size_t(row)] = 1;
            ++s.deletedRows;
            any = true;
        }
    }
    if (!any)
        return;
    // One step serves the whole batch, as views only test whether the counter differs.
    ++s.deletions;
    m_view->dropDeleted();
}

RecordsetPtr Recordset::Clone(TLockType lockType) const
{
    // Unspecified takes over this recordset's read-only state; the other lock types decide without
    // it.
    const bool readOnly = lockType == TLockType::ReadOnly || (lockType == TLockType::Unspecified && m_readOnly);
    return RecordsetPtr(new Recordset(m_storage, readOnly));
}
