#include "constituents/ConstituentWorkbook.h"

#include "host/HostContract.h"

#include <array>

namespace ConstituentWorkbook {

namespace {

struct Market {
    MarketCode code;
    const char16_t *name;
};

// The first entry of a code is the name the export writes; the others are only read.
constexpr std::array<Market, 5> Markets = {{
    {MarketCode::Shanghai, u"上海"},
    {MarketCode::Shenzhen, u"深圳"},
    {MarketCode::ShanghaiHongKong, u"沪港通"},
    {MarketCode::ShanghaiHongKong, u"港股通"},
    {MarketCode::ShenzhenHongKong, u"深港通"},
}};

QString Text(MarketCode code)
{
    return QString::number(int(code));
}

}  // namespace

QString NameOfMarket(const QString &code)
{
    for (const Market &m : Markets)
        if (code == Text(m.code))
            return QString::fromUtf16(m.name);
    return QString();
}

QString MarketOfName(const QString &name)
{
    for (const Market &m : Markets)
        if (name == QStringView(m.name))
            return Text(m.code);
    return Text(MarketCode::All);
}

}  // namespace ConstituentWorkbook
