/*
 * Moves a cursor over the records of a dataset and tells attached data sources what changed. The
 * public methods check the state and then act through the do... methods, which TCustomADODataSet
 * carries out on a recordset it may share with others. Record numbers count from 1, the positions
 * given to valueAt and DeleteRecords from 0. Bof and Eof are flags kept beside the cursor, not
 * derived from it. Changes pass through notify, which holds them back while controls are disabled,
 * until EnableControls sends at most one.
 */
#include "platform/data/DataSet.h"

#include "platform/data/DataSource.h"
#include "platform/data/EDatabaseError.h"
#include "platform/data/FieldValue.h"

#include <algorithm>
#include <utility>

namespace {

[[noreturn]] void fail(const QString &message)
{
    throw EDatabaseError(message);
}

// A static list, because FieldDefs returns a reference that must outlive the call even when the
// dataset is closed.
const QVector<FieldDef> &noFields()
{
    static const QVector<FieldDef> none;
    return none;
}

// One key of Locate, converted once to its field's type.
struct LocateKey {
    int column;
    const FieldDef *def;
    QVariant value;  // text keys as text
    bool convertible;

    LocateKey(int column, const FieldDef &def, const QVariant &key) : column(column), def(&def)
    {
        convertible = true;
        // A Null key stays an invalid value and still counts as convertible, so it can find Null
        // fields.
        if (!key.isValid())
            return;
        if (def.isText())
            value = key.toString();
        else
            value = FieldValue::convert(key, def.type, &convertible);
    }

    bool matches(const QVariant &field, TLocateOptions options) const
    {
        // Null matches Null and nothing else; an empty text is not Null here.
        if (!value.isValid() || !field.isValid())
            return !value.isValid() && !field.isValid();
        if (def->isText()) {
            const QString text = field.toString();
            const QString wanted = value.toString();
            const Qt::CaseSensitivity cs =
                options.testFlag(TLocateOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            // With PartialKey "Ber" finds "Berlin", and an empty key finds every text that is not
            // Null. The options have no effect on the other types, which are compared by their
            // domain below.
            return options.testFlag(TLocateOption::PartialKey) ? text.startsWith(wanted, cs)
                                                               : text.compare(wanted, cs) == 0;
        }
        return FieldValue::compare(field, value, FieldValue::domainOf(def->type)) == 0;
    }
};

}  // namespace

TDataSet::TDataSet(QObject *owner) : QObject(owner) {}

TDataSet::~TDataSet()
{
    // Only the back pointers are cleared. The derived part is already destroyed at this point, so
    // nothing here may reach a do... method.
    for (TDataSource *source : std::as_const(m_sources))
        source->m_dataSet = nullptr;
}

bool TDataSet::Active() const
{
    return doIsOpen();
}

void TDataSet::Open()
{
    if (Active())
        return;
    openCursor();
    notify(Change::DataSet);
}

void TDataSet::Close()
{
    if (!Active())
        return;
    closeCursor();
    notify(Change::DataSet);
}

void TDataSet::SetActive(bool active)
{
    active ? Open() : Close();
}

// Sends no notification; the callers do, which lets SetRecordset close and open with a single one.
// The source must be open before its field definitions are read.
void TDataSet::openCursor()
{
    doOpen();
    try {
        const int n = int(doFieldDefs().size());
        m_fields.clear();
        for (int i = 0; i < n; ++i)
            m_fields.push_back(std::make_unique<TField>(this, i));
        if (m_filtered && !m_filter.isEmpty())
            doApplyFilter(m_filter);
    } catch (...) {
        // A filter that throws must not leave a half-open dataset: the fields go, the cursor
        // closes and the caller gets the exception.
        m_fields.clear();
        doClose();
        throw;
    }
    if (doRecordCount() > 0)
        doSetRecNo(1);
    m_bof = true;
    m_eof = doRecordCount() == 0;
}

// Destroys the TField objects, so pointers obtained from Fields or FieldByName end here, also when
// SetRecordset swaps the recordset.
void TDataSet::closeCursor()
{
    doClose();
    m_fields.clear();
    m_bof = m_eof = true;
}

void TDataSet::checkActive() const
{
    if (!Active())
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::checkBrowsable() const
{
    checkActive();
    if (IsEmpty())
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
}

// recNo must lie within 1 and the record count; the callers see to that. A move to the current
// record still clears both flags but notifies nobody.
void TDataSet::moveTo(int recNo)
{
    const int before = doRecNo();
    if (recNo != before)
        doSetRecNo(recNo);
    m_bof = m_eof = false;
    if (recNo != before)
        notify(Change::Scroll);
}

void TDataSet::First()
{
    checkActive();
    if (IsEmpty())
        return;
    moveTo(1);
    // Set after the move, because moveTo clears both flags.
    m_bof = true;
}

void TDataSet::Last()
{
    checkActive();
    if (IsEmpty())
        return;
    moveTo(doRecordCount());
    m_eof = true;
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

// Returns the distance really covered, negative when going back. From record 8 of 10, MoveBy(5)
// stops at 10, returns 2 and sets Eof. MoveBy(2) reaches the same record without Eof; it takes one
// more Next, which moves by 0, to set it. A loop until Eof therefore sees the last record.
int TDataSet::MoveBy(int distance)
{
    checkActive();
    if (distance == 0 || IsEmpty())
        return 0;
    const int count = doRecordCount();
    const int from = doRecNo();
    // Added in 64 bits, since a huge distance would overflow an int before the clamp could limit
    // it.
    const int to = std::clamp(qint64(from) + distance, qint64(1), qint64(count));
    moveTo(to);
    const int moved = to - from;
    if (distance > 0 && moved < distance)
        m_eof = true;
    if (distance < 0 && moved > distance)
        m_bof = true;
    return moved;
}

bool TDataSet::Bof() const
{
    return IsEmpty() || m_bof;
}

bool TDataSet::Eof() const
{
    return IsEmpty() || m_eof;
}

// A closed dataset counts 0 records and so is empty too, which makes both Bof and Eof true for it.
bool TDataSet::IsEmpty() const
{
    return RecordCount() == 0;
}

int TDataSet::RecNo() const
{
    return Active() ? doRecNo() : 0;
}

void TDataSet::SetRecNo(int recNo)
{
    checkActive();
    if (IsEmpty())
        return;
    // A number out of range goes to the nearest end: 0 leads to record 1, 50 of 10 to record 10.
    // Neither flag is set by this, unlike in First and Last.
    moveTo(std::clamp(recNo, 1, doRecordCount()));
}

int TDataSet::RecordCount() const
{
    return Active() ? doRecordCount() : 0;
}

int TDataSet::FieldCount() const
{
    return int(m_fields.size());
}

// The dataset keeps ownership of the field; the pointer holds until the cursor closes.
TField *TDataSet::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        fail(QStringLiteral("Field index %1 out of range").arg(index));
    return m_fields[size_t(index)].get();
}

// Ignores case and takes the first of several fields with one name. Null when there is none, where
// FieldByName throws.
TField *TDataSet::FindField(const QString &name) const
{
    for (const auto &field : m_fields) {
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    }
    return nullptr;
}

TField *TDataSet::FieldByName(const QString &name) const
{
    TField *field = FindField(name);
    if (!field)
        fail(QStringLiteral("Field '%1' not found").arg(name));
    return field;
}

const QVector<FieldDef> &TDataSet::FieldDefs() const
{
    return Active() ? doFieldDefs() : noFields();
}

const FieldDef &TDataSet::FieldDefByName(const QString &name) const
{
    return FieldByName(name)->Def();
}

QString TDataSet::Filter() const
{
    return m_filter;
}

// Puts the cursor on the first visible record but does not notify, so that the callers can store
// their new state first.
void TDataSet::applyFilter(const QString &filter)
{
    doApplyFilter(filter);  // throws before anything changed
    if (doRecordCount() > 0)
        doSetRecNo(1);
    m_bof = true;
    m_eof = doRecordCount() == 0;
}

// The text is stored after it was applied, so a refused filter leaves the old one in force. While
// closed or not filtered it is stored unchecked, and an error in it shows only when SetFiltered or
// Open applies it.
void TDataSet::SetFilter(const QString &filter)
{
    const bool apply = Active() && m_filtered;
    if (apply)
        applyFilter(filter);
    m_filter = filter;
    if (apply)
        notify(Change::DataSet);
}

bool TDataSet::Filtered() const
{
    return m_filtered;
}

void TDataSet::SetFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    if (Active())
        applyFilter(filtered ? m_filter : QString());
    // Changed only once the filter went through; a throw above leaves the old setting.
    m_filtered = filtered;
    if (Active())
        notify(Change::DataSet);
}

TBookmark TDataSet::GetBookmark() const
{
    if (IsEmpty())
        return InvalidBookmark;
    return doBookmark();
}

void TDataSet::GotoBookmark(TBookmark bookmark)
{
    checkActive();
    const int before = doRecNo();
    doGotoBookmark(bookmark);  // throws when the row is gone or hidden
    m_bof = m_eof = false;
    if (doRecNo() != before)
        notify(Change::Scroll);
}

void TDataSet::FreeBookmark(TBookmark)
{
    // A bookmark is a row id; there is nothing to release.
}

bool TDataSet::BookmarkValid(TBookmark bookmark) const
{
    // The order of the tests counts: a closed dataset may have no recordset for doBookmarkValid to
    // ask.
    return Active() && bookmark != InvalidBookmark && doBookmarkValid(bookmark);
}

// Tries the records from the first on, wherever the cursor stands, and goes to the first one that
// matches all keys. The cursor and its flags change only on a match. Unknown fields and a wrong
// number of values throw, while a key that does not convert just gives false.
bool TDataSet::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    checkActive();
    const QStringList names = keyFields.split(u';', Qt::SkipEmptyParts);
    if (names.isEmpty())
        fail(QStringLiteral("Locate without key fields"));
    QVariantList values;
    if (keyValues.typeId() == QMetaType::QVariantList)
        values = keyValues.toList();
    else if (keyValues.typeId() == QMetaType::QStringList && names.size() > 1)
        for (const QString &s : keyValues.toStringList())
            values.append(s);
    else
        values.append(keyValues);
    if (values.size() != names.size())
        fail(QStringLiteral("Locate on %1 fields with %2 values").arg(names.size()).arg(values.size()));

    std::vector<LocateKey> keys;
    for (qsizetype k = 0; k < names.size(); ++k) {
        const TField *field = FieldByName(names[k].trimmed());
        keys.emplace_back(field->Index(), field->Def(), values[k]);
    }
    if (!std::all_of(keys.begin(), keys.end(), [](const LocateKey &key) { return key.convertible; }))
        return false;  // a value of another type matches no row
    const int count = doRecordCount();
    for (int position = 0; position < count; ++position) {
        const bool all = std::all_of(keys.begin(), keys.end(), [&](const LocateKey &key) {
            return key.matches(valueAt(position, key.column), options);
        });
        if (all) {
            // Positions count from 0, record numbers from 1.
            moveTo(position + 1);
            return true;
        }
    }
    return false;
}

void TDataSet::Delete()
{
    checkBrowsable();
    doDelete();
    // With records left the cursor stands on one of them, so both flags are false; after the last
    // one is gone both are true.
    m_bof = m_eof = IsEmpty();
    notify(Change::DataSet);
}

void TDataSet::DeleteRecords(const QVector<int> &positions)
{
    checkActive();
    if (positions.isEmpty())
        return;
    const int count = doRecordCount();
    // All positions are checked before the first record goes, so a wrong one deletes nothing. The
    // message counts from 1 as the user does.
    for (int position : positions)
        if (position < 0 || position >= count)
            fail(QStringLiteral("Record %1 does not exist").arg(position + 1));
    doDeleteRecords(positions);
    m_bof = m_eof = IsEmpty();
    notify(Change::DataSet);
}

void TDataSet::rowsReordered()
{
    m_bof = m_eof = IsEmpty();
    notify(Change::DataSet);
}

// Calls nest, and only the outermost notes the record the cursor is on, for EnableControls to
// compare with.
void TDataSet::DisableControls()
{
    if (m_disableCount++ == 0)
        m_bookmarkWhenDisabled = currentBookmark();
}

void TDataSet::EnableControls()
{
    // A call without a matching DisableControls does nothing; after two calls of DisableControls
    // only the second EnableControls goes on.
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    // Emptied before notify runs, so that a handler which disables the controls again starts with
    // nothing pending.
    const Pending pending = std::exchange(m_pending, Pending::Nothing);
    // A walk that only moved the cursor and came back (painting, reading rows)
    // changed nothing the controls show.
    if (pending == Pending::DataSet
        || (pending == Pending::Scroll && currentBookmark() != m_bookmarkWhenDisabled))
        notify(Change::DataSet);
}

TBookmark TDataSet::currentBookmark() const
{
    return doIsOpen() && doRecordCount() > 0 ? doBookmark() : InvalidBookmark;
}

bool TDataSet::ControlsDisabled() const
{
    return m_disableCount > 0;
}

void TDataSet::attachDataSource(TDataSource *source)
{
    // A source listed twice would be told of each change twice.
    if (source && !m_sources.contains(source))
        m_sources.append(source);
}

void TDataSet::detachDataSource(TDataSource *source)
{
    m_sources.removeAll(source);
}

void TDataSet::notify(Change change)
{
    if (m_disableCount > 0) {
        // A change of the data outranks a scroll: once it is pending, later scrolls do not replace
        // it.
        if (change == Change::DataSet)
            m_pending = Pending::DataSet;
        else if (m_pending == Pending::Nothing)
            m_pending = Pending::Scroll;
        return;
    }
    // A handler may attach or detach sources; tell those present now.
    const QList<TDataSource *> sources = m_sources;
    for (TDataSource *source : sources) {
        // A source that an earlier handler detached may be destroyed by now; the copied pointer is
        // only looked up in the live list, not followed, until it is found there.
        if (m_sources.contains(source))
            source->deliver(change == Change::DataSet);
    }
}

// ---------------------------------------------------------------------------

TCustomADODataSet::TCustomADODataSet(QObject *owner) : TDataSet(owner) {}

TCustomADODataSet::~TCustomADODataSet() = default;

RecordsetPtr TCustomADODataSet::Recordset() const
{
    return m_recordset;
}

// The old cursor is closed while m_recordset still points to its recordset. A null rs leaves the
// dataset closed.
void TCustomADODataSet::SetRecordset(const RecordsetPtr &rs)
{
    const bool wasOpen = Active();
    if (wasOpen)
        closeCursor();
    m_recordset = rs;
    try {
        if (rs)
            openCursor();
    } catch (...) {
        // openCursor has closed everything again, but rs stays assigned. Sources that showed the
        // old records must still hear that the dataset is now closed.
        if (wasOpen)
            notify(Change::DataSet);
        throw;
    }
    if (wasOpen || rs)
        notify(Change::DataSet);
}

QString TCustomADODataSet::Sort() const
{
    return m_recordset ? m_recordset->Sort() : QString();
}

// The order is set on the recordset itself, so this also works before Open; only an open dataset
// has sources to tell.
void TCustomADODataSet::SetSort(const QString &sort)
{
    if (!m_recordset)
        throw EDatabaseError(QStringLiteral("The dataset has no recordset to sort"));
    m_recordset->setSort(sort);
    if (Active())
        rowsReordered();
}

QVariant TCustomADODataSet::valueAt(int position, int fieldIndex) const
{
    if (!Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    return m_recordset->valueAt(position, fieldIndex);
}

// Opening is only a flag over a recordset that is already there. doClose keeps the recordset, so
// Open works again later.
void TCustomADODataSet::doOpen()
{
    if (!m_recordset)
        throw EDatabaseError(QStringLiteral("The dataset has no recordset to open"));
    m_open = true;
}

void TCustomADODataSet::doClose()
{
    m_open = false;
}

bool TCustomADODataSet::doIsOpen() const
{
    return m_open;
}

// Like the other do... methods below, this follows m_recordset without a test. An open dataset
// always has one: doOpen insists on it, and SetRecordset closes before it replaces it.
int TCustomADODataSet::doRecordCount() const
{
    return m_recordset->RecordCount();
}

int TCustomADODataSet::doRecNo() const
{
    return m_recordset->AbsolutePosition();
}

void TCustomADODataSet::doSetRecNo(int recNo)
{
    m_recordset->setAbsolutePosition(recNo);
}

const QVector<FieldDef> &TCustomADODataSet::doFieldDefs() const
{
    return m_recordset->fields();
}

QVariant TCustomADODataSet::doValue(int fieldIndex) const
{
    // The recordset is shared; someone may have moved it off the rows.
    if (m_recordset->IsBOF() || m_recordset->IsEOF())
        return {};
    return m_recordset->value(fieldIndex);
}

void TCustomADODataSet::doApplyFilter(const QString &filter)
{
    m_recordset->setFilter(filter);
}

TBookmark TCustomADODataSet::doBookmark() const
{
    if (m_recordset->IsBOF() || m_recordset->IsEOF())
        return InvalidBookmark;
    return m_recordset->Bookmark();
}

void TCustomADODataSet::doGotoBookmark(TBookmark bookmark)
{
    m_recordset->setBookmark(bookmark);
}

bool TCustomADODataSet::doBookmarkValid(TBookmark bookmark) const
{
    return m_recordset->positionOf(bookmark) >= 0;
}

void TCustomADODataSet::doDelete()
{
    m_recordset->Delete();
}

void TCustomADODataSet::doDeleteRecords(const QVector<int> &positions)
{
    QVector<TBookmark> rows;
    rows.reserve(positions.size());
    // All positions become bookmarks before any row goes, because a deletion shifts the positions
    // behind it: with 1 and 2 to delete, taking out 1 first would bring the old 3 to position 2.
    for (int position : positions)
        rows.append(m_recordset->bookmarkAt(position));
    m_recordset->DeleteRows(rows);
}
