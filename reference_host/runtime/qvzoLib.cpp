#include "host/qvzoLib.h"

#include "platform/data/AdoXml.h"
#include "platform/os/LibraryLookup.h"
#include "reference_host/runtime/Runtime.h"

#include <cmath>
#include <stdexcept>

void XmlToRecordSet(const QString &XmlText, RecordsetPtr &Recordset)
{
    // A view: trimming the text itself would copy an answer of a million rows.
    if (QStringView(XmlText).trimmed().isEmpty()) {
        Recordset.reset();
        return;
    }
    Recordset = AdoXml::read(XmlText);
}

QFunctionPointer GetLibProcAddress(const QString &LibraryName, const QString &ProcName)
{
    return ResolveLibraryFunction(Runtime::HostLibraryFolder(), LibraryName, ProcName);
}

int64_t Trunc(long double Value)
{
    // 2^63 is exact in long double; the range check keeps the cast defined.
    constexpr long double limit = 9223372036854775808.0L;
    if (!std::isfinite(Value) || Value >= limit || Value < -limit)
        throw std::overflow_error("Trunc: value out of the 64-bit integer range");
    return int64_t(std::trunc(Value));
}
