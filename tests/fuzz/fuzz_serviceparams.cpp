// A business method's parameter text as the services read it: the element,
// its date, numbers and security-number list, and the numbers of its children.

#include "tests/fuzz/FuzzTarget.h"

#include "reference_host/services/EServiceError.h"
#include "reference_host/services/ServiceParams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    auto attempt = [](auto &&read) {
        try {
            read();
        } catch (const EServiceError &) {
        }
    };
    attempt([&] {
        const ServiceParams params(text);
        attempt([&] { params.date(QStringLiteral("ywrq")); });
        attempt([&] { params.number(QStringLiteral("sclb"), 0); });
        attempt([&] { params.number(QStringLiteral("ZQLB"), 0); });
        attempt([&] { params.required(QStringLiteral("FundID")); });
        attempt([&] { ServiceParams::numberList(params.text(QStringLiteral("zqnm"))); });
        for (QDomElement child = params.root().firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
            attempt([&] { ServiceParams::number(child, QStringLiteral("zqnm"), -1); });
    });
    attempt([&] { ServiceParams::numberList(text); });
    return 0;
}
