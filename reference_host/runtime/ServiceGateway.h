#pragma once

#include "qvruntime_export.h"

#include <QString>
#include <QVariant>

// What the host registers to answer the business methods that BussinessMethod
// (host/qvzoLib.h) dispatches by name.
class QVRUNTIME_EXPORT IBusinessProvider {
public:
    virtual ~IBusinessProvider();
    // Answers method with params: result and errorText as BussinessMethod
    // describes them. A method the provider does not know: a negative result
    // and an error text naming the method.
    virtual int Call(const QString &method, const QString &params, QVariant &result, QString &errorText) = 0;
};

// Registers the provider, replacing the one before; nullptr removes it. The
// provider is not owned and must outlive its registration. UI thread only.
QVRUNTIME_EXPORT void RegisterBusinessProvider(IBusinessProvider *provider);
QVRUNTIME_EXPORT IBusinessProvider *BusinessProvider();
