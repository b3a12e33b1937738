/*
 * Reads a field's value from a field object or from a record set by name or index. A null field
 * gives an invalid QVariant, but an index outside the record set's fields throws.
 */
#include "host/TpsADOData.h"

#include "platform/data/EDatabaseError.h"

QVariant TpsADOData::GetFieldValue(const TField *Field)
{
    return Field ? Field->Value() : QVariant();
}

QVariant TpsADOData::GetFieldValue(const Recordset &Rs, const QString &FieldName)
{
    return Rs.value(FieldName);
}

QVariant TpsADOData::GetFieldValue(const Recordset &Rs, int FieldIndex)
{
    if (FieldIndex < 0 || FieldIndex >= Rs.fieldCount())
        throw EDatabaseError(QStringLiteral("字段序号 %1 不存在").arg(FieldIndex));
    return Rs.value(FieldIndex);
}
