#pragma once

#include "platform/data/Field.h"
#include "platform/data/Recordset.h"
#include "qvruntime_export.h"

#include <QString>
#include <QVariant>

// The host library's reader of ADO field values.
class QVRUNTIME_EXPORT TpsADOData {
public:
    // The value of a dataset's field for its current record: the value as the
    // dataset holds it; Null (invalid QVariant) for a null value or a null Field.
    static QVariant GetFieldValue(const TField *Field);
    // The value of a recordset's field on its current row, by name (case-
    // insensitive) or position. Null for a null value. Throws EDatabaseError when
    // the recordset is on BOF/EOF or the field does not exist.
    static QVariant GetFieldValue(const Recordset &Rs, const QString &FieldName);
    static QVariant GetFieldValue(const Recordset &Rs, int FieldIndex);
};
