#pragma once

#include "platform/data/FieldDef.h"
#include "platform_data_export.h"

#include <QString>
#include <QVariant>

class TDataSet;

// A field of an open dataset: reads the dataset's current record. Owned by the
// dataset; valid while the dataset stays open on the same recordset.
class PLATFORM_DATA_EXPORT TField {
public:
    TField(TDataSet *dataSet, int index);

    TDataSet *DataSet() const { return m_dataSet; }
    int Index() const { return m_index; }       // position among the dataset's fields
    const FieldDef &Def() const;
    QString FieldName() const;
    TFieldType DataType() const;

    QVariant Value() const;   // Null (invalid QVariant) when the record has none or the dataset is empty
    bool IsNull() const;
    // The value as text, as grids and the find read it: integers in decimal, floats
    // and BCD in the shortest form that reads back ("." as decimal point, no grouping),
    // Date "yyyy-MM-dd", Time "hh:mm:ss", DateTime "yyyy-MM-dd hh:mm:ss" (the time
    // part left out when it is midnight), Boolean "True"/"False", Null "".
    QString AsString() const;
    qint64 AsLargeInt() const;
    int AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;

    // Text form of any value of this field's type, by the rules of AsString.
    static QString textOf(const QVariant &value, TFieldType type);

private:
    TDataSet *m_dataSet;
    int m_index;
};
