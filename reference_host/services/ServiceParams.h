#pragma once

#include "qvservices_export.h"

#include <QDate>
#include <QDomElement>
#include <QString>
#include <QVector>
#include <optional>

// The parameter text of a business method: one element "Param" (any letter case)
// whose attributes carry the values. Every reader is strict and throws an
// EServiceError naming the parameter when a value is missing or malformed.
class QVSERVICES_EXPORT ServiceParams {
public:
    explicit ServiceParams(const QString &xml);

    const QDomElement &root() const { return m_root; }
    // The attribute's text; "" when it is missing.
    QString text(const QString &name) const;
    // The attribute's text; throws when it is missing or empty.
    QString required(const QString &name) const;
    // A date written yyyy-MM-dd; throws otherwise.
    QDate date(const QString &name) const;
    // The same, or none when the attribute is missing or empty.
    std::optional<QDate> optionalDate(const QString &name) const;
    // A non-negative decimal integer of at most nine digits, or `absent` when the
    // attribute is missing or empty; throws on anything else.
    qint32 number(const QString &name, qint32 absent) const { return number(m_root, name, absent); }
    // The same for an attribute of a child element.
    static qint32 number(const QDomElement &element, const QString &name, qint32 absent);

    // "(1203,1207)": a parenthesised, comma-separated, non-empty list of decimal
    // integers, without blanks or signs. Throws on anything else.
    static QVector<qint32> numberList(const QString &text);

private:
    QDomElement m_root;
};
