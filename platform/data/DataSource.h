#pragma once

#include "platform_data_export.h"

#include <QObject>
#include <QPointer>
#include <functional>

class TDataSet;
class TField;

// Links a dataset to its controls. OnDataChange (Delphi's data change) fires on
// open, close, scroll, filter or sort change and delete; grids listen to the two
// signals, which tell a change of the rows from a move of the cursor.
class PLATFORM_DATA_EXPORT TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject *owner = nullptr);
    ~TDataSource() override;

    TDataSet *DataSet() const;
    // Not owned. A new dataset emits dataSetChanged (views reset), not OnDataChange.
    void SetDataSet(TDataSet *dataSet);

    // Field is the field that changed, or nullptr for the whole record (always here).
    std::function<void(TDataSource *sender, TField *field)> OnDataChange;

signals:
    void dataSetChanged();   // rows, fields or open state changed: a view resets
    void dataSetScrolled();  // only the current record moved

private:
    friend class TDataSet;
    void deliver(bool rowsChanged);
    QPointer<TDataSet> m_dataSet;
};
