/*
 * Keeps one provider pointer and routes business calls through it; both BussinessMethod overloads
 * end in the same Call.
 */
#include "reference_host/runtime/ServiceGateway.h"

#include "host/qvzoLib.h"

namespace {
// The one provider the host registered (the host's own service layer).
IBusinessProvider *g_provider = nullptr;
}  // namespace

void RegisterBusinessProvider(IBusinessProvider *provider)
{
    g_provider = provider;
}

IBusinessProvider *BusinessProvider()
{
    return g_provider;
}

int BussinessMethod(const QString &MethodName, const QString &Params, QVariant &Result, QString &ErrorText)
{
    // Without a provider the call fails with -1 and a message naming the method, and Result stays
    // as it was.
    if (!g_provider) {
        ErrorText = QStringLiteral("业务方法 %1 无法调用: 没有注册业务服务").arg(MethodName);
        return -1;
    }
    return g_provider->Call(MethodName, Params, Result, ErrorText);
}

int BussinessMethod(const QByteArray &MethodName, const QByteArray &Params, QVariant &Result, QString &ErrorText)
{
    return BussinessMethod(QString::fromUtf8(MethodName), QString::fromUtf8(Params), Result, ErrorText);
}
