// The ADO XML reader on arbitrary text: a recordset or an EDatabaseError;
// what was read is walked and written back.

#include "tests/fuzz/FuzzTarget.h"

#include "platform/data/AdoXml.h"
#include "platform/data/EDatabaseError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const RecordsetPtr rs = AdoXml::read(bytes);
        for (int row = 0; row < rs->RecordCount(); ++row)
            for (int field = 0; field < rs->fieldCount(); ++field)
                rs->valueAt(row, field);
        AdoXml::write(*rs);
    } catch (const EDatabaseError &) {
    }
    return 0;
}
