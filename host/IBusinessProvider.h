#pragma once

#include <QString>
#include <QVariant>

// What a host registers to answer the business methods that BussinessMethod
// (host/qvzoLib.h) dispatches by name. Header only, so that a service layer can
// implement it without linking the host's runtime, which registers it.
class IBusinessProvider {
public:
    virtual ~IBusinessProvider() = default;
    // Answers method with params: result and errorText as BussinessMethod
    // describes them. A method the provider does not know: a negative result
    // and an error text naming the method.
    virtual int Call(const QString &method, const QString &params, QVariant &result, QString &errorText) = 0;
};
