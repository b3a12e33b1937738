#include "constituents/ConstituentWorkbook.h"

#include <array>

namespace ConstituentWorkbook {

namespace {

struct Market {
    const char16_t *code;
    const char16_t *name;
};

// The first entry of a code is the name the export writes; the others are only read.
constexpr std::array<Market, 5> Markets = {{
    {u"1", u"上海"},
    {u"2", u"深圳"},
    {u"44", u"沪港通"},
    {u"44", u"港股通"},
    {u"30", u"深港通"},
}};

}  // namespace

QString MarketName(const QString &code)
{
    for (const Market &m : Markets)
        if (code == QStringView(m.code))
            return QString::fromUtf16(m.name);
    return QString();
}

QString MarketCode(const QString &name)
{
    for (const Market &m : Markets)
        if (name == QStringView(m.name))
            return QString::fromUtf16(m.code);
    return QStringLiteral("0");
}

}  // namespace ConstituentWorkbook
