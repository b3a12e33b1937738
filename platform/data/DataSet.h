#pragma once

#include "platform/data/Field.h"
#include "platform/data/Recordset.h"
#include "platform_data_export.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class TDataSource;

enum class TLocateOption { CaseInsensitive = 0x1, PartialKey = 0x2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

// Delphi-like dataset: an open/closed cursor over records, the fields of the
// current record, and the data sources (controls) that hear of its changes.
// Cursor (Delphi): Bof/Eof are flags at the edges; the current record stays valid.
// Bof after First or a Prior that could not move; Eof after Last or a Next that
// could not move; both when empty. Any other move clears them.
// RecNo is 1-based among visible rows, 0 when empty.
// While closed, the state reads (Active, Bof, Eof, IsEmpty, RecNo, RecordCount,
// FieldCount) answer as for an empty dataset; operations that need records
// (moves, Locate, Delete, bookmarks, fields by name) throw EDatabaseError, as
// does a missing field. UI thread only.
//
// Data sources hear dataSetChanged on open, close, filter, sort and delete, and
// dataSetScrolled when a move changes the current record.
class PLATFORM_DATA_EXPORT TDataSet : public QObject {
    Q_OBJECT
public:
    explicit TDataSet(QObject *owner = nullptr);
    ~TDataSet() override;

    bool Active() const;
    void Open();
    void Close();
    void SetActive(bool active);

    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);  // returns the distance actually moved
    bool Bof() const;
    bool Eof() const;
    bool IsEmpty() const;
    int RecNo() const;
    void SetRecNo(int recNo);  // clamped to 1..RecordCount
    int RecordCount() const;   // visible rows; O(1)

    int FieldCount() const;
    TField *Fields(int index) const;
    TField *FindField(const QString &name) const;    // case-insensitive; nullptr when absent
    TField *FieldByName(const QString &name) const;  // throws EDatabaseError when absent
    const QVector<FieldDef> &FieldDefs() const;      // empty while closed
    const FieldDef &FieldDefByName(const QString &name) const;  // throws when absent

    // Filter text (ADO grammar) takes effect while Filtered is on. Setting either
    // moves to the first visible row; a bad text throws and the previous filter stays.
    QString Filter() const;
    void SetFilter(const QString &filter);
    bool Filtered() const;
    void SetFiltered(bool filtered);

    TBookmark GetBookmark() const;           // InvalidBookmark when empty
    void GotoBookmark(TBookmark bookmark);   // throws when the row is gone or hidden
    void FreeBookmark(TBookmark bookmark);
    bool BookmarkValid(TBookmark bookmark) const;

    // keyFields: names separated by ";". keyValues: one value, or a QVariantList
    // with one value per field. On a match moves there and returns true.
    bool Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options = {});

    void Delete();  // the current record; cursor rules of the recordset
    // Deletes the visible rows at these 0-based positions at once (each counted
    // once, in any order); the current record stays unless it goes, then as with
    // Delete. The data sources hear once. A position out of range throws and
    // nothing is deleted.
    void DeleteRecords(const QVector<int> &positions);

    // Nesting counter, never below zero. While above zero no data source hears of
    // changes; when it returns to zero after a change they hear once (DataSetChanged).
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const;

    // Grids read visible rows by 0-based position without moving the cursor.
    virtual QVariant valueAt(int position, int fieldIndex) const = 0;

    // Data sources register themselves through TDataSource::SetDataSet.
    void attachDataSource(TDataSource *source);
    void detachDataSource(TDataSource *source);

protected:
    enum class Change { DataSet, Scroll };
    void notify(Change change);  // respects DisableControls
    // Open or close without telling the data sources; the caller notifies once.
    void openCursor();
    void closeCursor();
    // The rows were reordered around the current record: clears Bof/Eof (both
    // stay set when empty) and tells the data sources.
    void rowsReordered();

    // What a concrete dataset implements over its storage.
    virtual void doOpen() = 0;
    virtual void doClose() = 0;
    virtual bool doIsOpen() const = 0;
    virtual int doRecordCount() const = 0;
    virtual int doRecNo() const = 0;        // 0 when empty
    virtual void doSetRecNo(int recNo) = 0; // 1..count
    virtual const QVector<FieldDef> &doFieldDefs() const = 0;
    virtual QVariant doValue(int fieldIndex) const = 0;  // current record
    virtual void doApplyFilter(const QString &filter) = 0;  // "" clears; throws on bad text
    virtual TBookmark doBookmark() const = 0;
    virtual void doGotoBookmark(TBookmark bookmark) = 0;
    virtual bool doBookmarkValid(TBookmark bookmark) const = 0;
    virtual void doDelete() = 0;
    virtual void doDeleteRecords(const QVector<int> &positions) = 0;  // all in range

private:
    void checkActive() const;
    void checkBrowsable() const;  // active and not empty
    void moveTo(int recNo);       // 1..count; clears Bof/Eof, tells of a changed record
    void applyFilter(const QString &filter);
    QString m_filter;
    bool m_filtered = false;
    bool m_bof = true;
    bool m_eof = true;
    TBookmark currentBookmark() const;  // InvalidBookmark when closed or empty
    enum class Pending { Nothing, Scroll, DataSet };
    int m_disableCount = 0;
    Pending m_pending = Pending::Nothing;
    TBookmark m_bookmarkWhenDisabled = InvalidBookmark;
    std::vector<std::unique_ptr<TField>> m_fields;
    QList<TDataSource *> m_sources;
    friend class TField;
};

// The ADO dataset: a TDataSet over a Recordset, whose cursor it uses as its own.
// Assigning a recordset opens the dataset on it; the Filter goes to the
// recordset's Filter, Sort is the recordset's Sort.
class PLATFORM_DATA_EXPORT TCustomADODataSet : public TDataSet {
    Q_OBJECT
public:
    explicit TCustomADODataSet(QObject *owner = nullptr);
    ~TCustomADODataSet() override;

    RecordsetPtr Recordset() const;
    // Opens the dataset on rs (closes it when rs is null). The dataset's Filter and
    // Filtered are applied to the new recordset.
    void SetRecordset(const RecordsetPtr &rs);

    QString Sort() const;
    // Keeps the current record; a bad text throws and the previous sort stays.
    // Goes to the recordset even while closed; throws without a recordset.
    void SetSort(const QString &sort);

    QVariant valueAt(int position, int fieldIndex) const override;

protected:
    void doOpen() override;
    void doClose() override;
    bool doIsOpen() const override;
    int doRecordCount() const override;
    int doRecNo() const override;
    void doSetRecNo(int recNo) override;
    const QVector<FieldDef> &doFieldDefs() const override;
    QVariant doValue(int fieldIndex) const override;
    void doApplyFilter(const QString &filter) override;
    TBookmark doBookmark() const override;
    void doGotoBookmark(TBookmark bookmark) override;
    bool doBookmarkValid(TBookmark bookmark) const override;
    void doDelete() override;
    void doDeleteRecords(const QVector<int> &positions) override;

private:
    RecordsetPtr m_recordset;
    bool m_open = false;
};

class PLATFORM_DATA_EXPORT TADODataSet : public TCustomADODataSet {
    Q_OBJECT
public:
    using TCustomADODataSet::TCustomADODataSet;
};
