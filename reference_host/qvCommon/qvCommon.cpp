// The host DLL of dictionaries and the database date, answered by the host's
// business methods "Sys_GetDictionary" and "Sys_GetDatabaseDate".

#include "host/qvCommon.h"
#include "host/HostContract.h"
#include "host/qvzoLib.h"
#include "qvCommon_export.h"

#include <QDateTime>
#include <stdexcept>

extern "C" {

QVCOMMON_EXPORT int32_t QV_STDCALL FillDictionaryToItems(const char16_t *DictName, QStringList *Keys,
                                                         QStringList *Names)
{
    if (Keys)
        Keys->clear();
    if (Names)
        Names->clear();
    const QString name = DictName ? QString::fromUtf16(DictName) : QString();
    QVariant result;
    QString errorText;
    const QString params = QStringLiteral("<Param DictName=\"%1\"/>").arg(name.toHtmlEscaped());
    if (BussinessMethod(HostMethod::GetDictionary, params, result, errorText) < 0)
        return -1;
    RecordsetPtr rs = result.value<RecordsetPtr>();
    if (!rs)
        XmlToRecordSet(result.toString(), rs);
    if (!rs)
        return 0;
    const int key = rs->fieldIndex(QStringLiteral("vc_key"));
    const int display = rs->fieldIndex(QStringLiteral("vc_name"));
    if (key < 0 || display < 0)
        return -1;
    const int n = rs->RecordCount();
    for (int row = 0; row < n; ++row) {
        if (Keys)
            Keys->append(rs->valueAt(row, key).toString());
        if (Names)
            Names->append(rs->valueAt(row, display).toString());
    }
    return n;
}

// A database date that cannot be read is an error of the host, raised to the caller.
QVCOMMON_EXPORT TDateTime QV_STDCALL GetDatabaseDate()
{
    QVariant result;
    QString errorText;
    if (BussinessMethod(HostMethod::GetDatabaseDate, QStringLiteral("<Param/>"), result, errorText) < 0)
        throw std::runtime_error(("取数据库日期失败: " + errorText).toStdString());
    const QDateTime value = QDateTime::fromString(result.toString().trimmed(), Qt::ISODate);
    if (!value.isValid())
        throw std::runtime_error(("数据库日期无法识别: " + result.toString()).toStdString());
    return QDateTimeToDateTime(value);
}

}  // extern "C"

// The signatures the callers look up must be the ones exported here.
static_assert(std::is_same_v<decltype(&FillDictionaryToItems), TFillDictionaryToItems>);
static_assert(std::is_same_v<decltype(&GetDatabaseDate), TGetDatabaseDate>);
