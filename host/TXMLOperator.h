#pragma once

#include "qvruntime_export.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <stdexcept>

// The XML component's error: a text that is not well-formed XML, or a document
// without a root element. what() is UTF-8 and names line and column.
class QVRUNTIME_EXPORT EXMLError : public std::runtime_error {
public:
    explicit EXMLError(const QString &message);
};

// An XML document read from a text, whose elements' attributes can be read and
// set by path. A path is "" for the root element, otherwise element names below
// the root separated by "/" ("a/b" = the first child "b" of the root's first
// child "a"); names are compared exactly. Attributes keep their order (a DOM
// document would not), so the text written back is the same for the same
// steps. Comments, processing instructions and text are kept. Not thread-safe.
class QVRUNTIME_EXPORT TXMLOperator {
public:
    // Throws EXMLError when Xml does not parse or has no root element.
    explicit TXMLOperator(const QString &Xml);
    ~TXMLOperator();
    TXMLOperator(const TXMLOperator &) = delete;
    TXMLOperator &operator=(const TXMLOperator &) = delete;

    // The attribute's text as a QString variant; Null (invalid QVariant) when the
    // element or the attribute does not exist. Flag is reserved (pass 0).
    QVariant GetElementAttr(const QString &Path, const QString &AttrName, int Flag = 0) const;

    // Sets Names[i] := Values[i] on the element at Path (created, with any missing
    // elements on the way, when absent), creating or replacing each attribute in
    // the given order; a new attribute goes after the existing ones. Values are
    // rendered as text: integers in decimal, doubles in the shortest form that
    // reads back to the same value ("." as point), Booleans "True"/"False", Null
    // as the empty text, dates "yyyy-MM-dd", other types by QVariant::toString().
    // A non-empty Text replaces the element's text content. Flag is reserved (pass 0).
    // Throws std::invalid_argument when Names and Values differ in length or a
    // name is not a valid XML name.
    void SetElement(const QString &Path, const QStringList &Names, const QVariantList &Values,
                    const QString &Text = QString(), int Flag = 0);

    // Appends a new element Name, with the attributes Names[i] := Values[i] in that
    // order (rendered as SetElement renders them), as the last child of the element
    // at Path (created, with any missing elements on the way, when absent); elements
    // of one name may repeat. Throws std::invalid_argument as SetElement does, and
    // when Name is not a valid XML name; nothing is added then.
    void AppendElement(const QString &Path, const QString &Name, const QStringList &Names, const QVariantList &Values);

    // The document as text, without an XML declaration unless it had one.
    QString XML() const;

    // Renders a value as SetElement writes it.
    static QString ValueText(const QVariant &value);

    struct Node;

private:
    Node *elementAt(const QString &Path);
    static void setAttributes(Node &element, const QStringList &Names, const QVariantList &Values);
    std::unique_ptr<Node> m_root;
    QString m_prolog;  // the XML declaration, comments and instructions before the root
    QString m_epilog;  // comments and instructions after the root
};
