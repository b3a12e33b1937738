// Filter and sort texts on a small recordset of every column type: the first
// line of the input is the filter, the rest the sort. Each is applied or
// refused with an EDatabaseError; the visible rows are walked either way.

#include "tests/fuzz/FuzzTarget.h"

#include "platform/data/EDatabaseError.h"
#include "tests/fuzz/SampleRecordset.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = text.indexOf(QLatin1Char('\n'));
    const QString filter = split < 0 ? text : text.left(split);
    const QString sort = split < 0 ? QString() : text.mid(split + 1);
    const RecordsetPtr rs = sampleRecordset();
    try {
        rs->setFilter(filter);
    } catch (const EDatabaseError &) {
    }
    try {
        rs->setSort(sort);
    } catch (const EDatabaseError &) {
    }
    for (int row = 0; row < rs->RecordCount(); ++row)
        rs->valueAt(row, 0);
    return 0;
}
