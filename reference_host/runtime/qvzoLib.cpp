#include "host/qvzoLib.h"

#include "platform/data/AdoXml.h"
#include "platform/os/LibraryLookup.h"
#include "reference_host/runtime/Runtime.h"

#include <cmath>
#include <stdexcept>

namespace {

template <typename Text, typename View>
void readAnswer(const Text &xml, RecordsetPtr &recordset)
{
    // A view: trimming the text itself would copy an answer of a million rows.
    if (View(xml).trimmed().isEmpty()) {
        recordset.reset();
        return;
    }
    recordset = AdoXml::read(xml);
}

}  // namespace

void XmlToRecordSet(const QString &XmlText, RecordsetPtr &Recordset)
{
    readAnswer<QString, QStringView>(XmlText, Recordset);
}

void XmlToRecordSet(const QByteArray &XmlText, RecordsetPtr &Recordset)
{
    readAnswer<QByteArray, QByteArrayView>(XmlText, Recordset);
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
