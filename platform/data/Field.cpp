/*
 * Reads one column of the dataset's current record. The value getters all go through Value(),
 * which asks the dataset anew on each call, so the same field gives another value once the dataset
 * moves.
 */
#include "platform/data/Field.h"

#include "platform/data/DataSet.h"
#include "platform/data/FieldValue.h"

TField::TField(TDataSet *dataSet, int index) : m_dataSet(dataSet), m_index(index) {}

const FieldDef &TField::Def() const
{
    return m_dataSet->FieldDefs()[m_index];
}

QString TField::FieldName() const
{
    return Def().name;
}

TFieldType TField::DataType() const
{
    return Def().type;
}

QVariant TField::Value() const
{
    if (!m_dataSet->Active() || m_dataSet->IsEmpty())
        return {};
    return m_dataSet->doValue(m_index);
}

bool TField::IsNull() const
{
    return !Value().isValid();
}

QString TField::AsString() const
{
    return textOf(Value(), DataType());
}

qint64 TField::AsLargeInt() const
{
    return Value().toLongLong();
}

int TField::AsInteger() const
{
    return Value().toInt();
}

double TField::AsFloat() const
{
    return Value().toDouble();
}

bool TField::AsBoolean() const
{
    // QVariant::toBool() would take nearly any non-empty text, such as "no", as true. Read as a
    // Boolean column value instead, text that is not a Boolean gives false.
    const QVariant v = Value();
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const QVariant b = FieldValue::fromText(v.toString(), TFieldType::Boolean, &ok);
        return ok && b.toBool();
    }
    return v.toBool();
}

QString TField::textOf(const QVariant &value, TFieldType type)
{
    return FieldValue::text(value, type);
}
