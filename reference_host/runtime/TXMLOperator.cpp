/*
 * Parses XML text into an owned tree of nodes, reads and changes the elements named by
 * slash-separated paths, and writes the tree back as text. The constructor either leaves a root in
 * m_root or throws, so the other methods use m_root without a check. What stands outside the root
 * is kept as ready text in m_prolog and m_epilog, which XML() puts around the written tree. Paths
 * start below the root: "A/B" means child B of the root's child A, and an empty path means the
 * root itself.
 */
#include "host/TXMLOperator.h"

#include <QDate>
#include <QDateTime>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <stdexcept>
#include <vector>

EXMLError::EXMLError(const QString &message) : std::runtime_error(message.toStdString()) {}

// An element with its attributes in document order and its content: child
// elements and the other nodes, kept as they were read.
struct TXMLOperator::Node {
    enum class Kind { Element, Text, Comment, Instruction };
    Kind kind = Kind::Element;
    QString name;  // element name, or the instruction's target
    QString text;  // text, comment, instruction data
    std::vector<std::pair<QString, QString>> attributes;
    std::vector<std::unique_ptr<Node>> children;

    // Looks at direct children only and gives the first match, so of several siblings with one
    // name a path reaches just the first. Null when there is none.
    Node *child(const QString &elementName) const
    {
        for (const auto &c : children)
            if (c->kind == Kind::Element && c->name == elementName)
                return c.get();
        return nullptr;
    }

    void write(QXmlStreamWriter &out) const
    {
        switch (kind) {
        case Kind::Text: out.writeCharacters(text); return;
        case Kind::Comment: out.writeComment(text); return;
        case Kind::Instruction: out.writeProcessingInstruction(name, text); return;
        case Kind::Element: break;
        }
        // An empty element takes no end tag, so the test here and the one before writeEndElement
        // must agree. Attributes have to be written before any child, because the first child
        // closes the start tag.
        if (children.empty())
            out.writeEmptyElement(name);
        else
            out.writeStartElement(name);
        for (const auto &[key, value] : attributes)
            out.writeAttribute(key, value);
        for (const auto &c : children)
            c->write(out);
        if (!children.empty())
            out.writeEndElement();
    }
};

TXMLOperator::TXMLOperator(const QString &Xml)
{
    QXmlStreamReader in(Xml);
    // Namespace declarations then come as the attributes they are, in their place.
    in.setNamespaceProcessing(false);
    // The elements not yet closed, root first. The raw pointers stay valid while the children
    // vectors grow, since those move the owning pointers and not the nodes.
    std::vector<Node *> open;
    auto fail = [&](const QString &why) {
        throw EXMLError(QStringLiteral("XML 解析错误 (行 %1, 列 %2): %3").arg(in.lineNumber()).arg(in.columnNumber()).arg(why));
    };
    auto add = [&](Node::Kind kind, const QString &name, const QString &text) {
        if (open.empty()) {
            if (kind == Node::Kind::Text)
                return;  // blanks before and after the root
            // With no element open, m_root is set only after the root has ended, so it tells
            // epilog from prolog. Comments and instructions found here become text at once and
            // never enter the tree.
            QString outside;
            QXmlStreamWriter out(&outside);
            Node{kind, name, text, {}, {}}.write(out);
            (m_root ? m_epilog : m_prolog) += outside;
            return;
        }
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->name = name;
        node->text = text;
        open.back()->children.push_back(std::move(node));
    };
    while (!in.atEnd()) {
        switch (in.readNext()) {
        case QXmlStreamReader::StartDocument:
            // The declaration is rebuilt from its parts, and a document without one gets none.
            // Version 1.0 with encoding UTF-8 gives <?xml version="1.0" encoding="UTF-8"?>.
            if (!in.documentVersion().isEmpty())
                m_prolog += QStringLiteral("<?xml version=\"%1\"%2?>")
                                .arg(in.documentVersion())
                                .arg(in.documentEncoding().isEmpty()
                                         ? QString()
                                         : QStringLiteral(" encoding=\"%1\"").arg(in.documentEncoding()));
            break;
        case QXmlStreamReader::StartElement: {
            if (open.empty() && m_root)
                fail(QStringLiteral("多个根元素"));
            auto node = std::make_unique<Node>();
            node->name = in.qualifiedName().toString();
            for (const QXmlStreamAttribute &a : in.attributes())
                node->attributes.emplace_back(a.qualifiedName().toString(), a.value().toString());
            // Taken before the move below empties node; the stack needs the address afterwards.
            Node *raw = node.get();
            if (open.empty())
                m_root = std::move(node);
            else
                open.back()->children.push_back(std::move(node));
            open.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement: open.pop_back(); break;
        // The reader reports CDATA sections as characters too, so they are written back as
        // ordinary escaped text.
        case QXmlStreamReader::Characters: add(Node::Kind::Text, QString(), in.text().toString()); break;
        case QXmlStreamReader::Comment: add(Node::Kind::Comment, QString(), in.text().toString()); break;
        case QXmlStreamReader::ProcessingInstruction:
            add(Node::Kind::Instruction, in.processingInstructionTarget().toString(),
                in.processingInstructionData().toString());
            break;
        default: break;
        }
    }
    // atEnd() also turns true on a parse error, so the loop may have stopped early with a partial
    // tree. Throwing here keeps such a tree from ever being used.
    if (in.hasError())
        fail(in.errorString());
    if (!m_root)
        throw EXMLError(QStringLiteral("XML 文档没有根元素"));
}

// Defaulted here, where Node is a complete type, because destroying m_root has to delete a Node.
TXMLOperator::~TXMLOperator() = default;

namespace {
// A name starts with a letter, '_' or ':', and may go on with digits, '-' and '.' as well: "a-1"
// passes, "1a" and an empty name do not. Letters are Unicode letters, so Chinese names pass.
bool isXmlName(const QString &name)
{
    if (name.isEmpty() || !(name[0].isLetter() || name[0] == QLatin1Char('_') || name[0] == QLatin1Char(':')))
        return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char(':') || c == QLatin1Char('-')
              || c == QLatin1Char('.')))
            return false;
    return true;
}

// Callers run this before they touch the tree, so rejected input leaves the document unchanged.
// Equal sizes are what lets setAttributes use one index for both lists.
void checkNames(const char *operation, const QStringList &Names, const QVariantList &Values)
{
    if (Names.size() != Values.size())
        throw std::invalid_argument(std::string("TXMLOperator::") + operation + ": names and values differ in number");
    for (const QString &name : Names)
        if (!isXmlName(name))
            throw std::invalid_argument(std::string("TXMLOperator::") + operation + ": not an XML name: "
                                        + name.toStdString());
}
}  // namespace

// Creates nothing on the way, unlike elementAt. A missing element and a missing attribute both
// give an invalid QVariant, while an attribute that is present but empty gives a valid empty
// string.
QVariant TXMLOperator::GetElementAttr(const QString &Path, const QString &AttrName, int) const
{
    const Node *element = m_root.get();
    for (const QString &name : Path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        element = element->child(name);
        if (!element)
            return {};
    }
    for (const auto &[key, value] : element->attributes)
        if (key == AttrName)
            return value;
    return {};
}

// Null values become empty text. Real numbers use the fewest digits that read back to the same
// value; float has its own case because 0.1f widened to double would print as 0.10000000149011612.
// Date-times are cut to whole seconds.
QString TXMLOperator::ValueText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Float:
        return QString::number(value.toFloat(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    default:
        return value.toString();
    }
}

// Adds each missing element at the end of its parent's children, so the result is never null. With
// only A present, the path "A/B" appends B to A and returns B.
TXMLOperator::Node *TXMLOperator::elementAt(const QString &Path)
{
    Node *element = m_root.get();
    for (const QString &name : Path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        Node *child = element->child(name);
        if (!child) {
            auto node = std::make_unique<Node>();
            node->name = name;
            child = node.get();
            element->children.push_back(std::move(node));
        }
        element = child;
    }
    return element;
}

// An attribute that exists keeps its place and only changes its value; a new one goes to the end.
// If Names holds a name twice, the later value wins.
void TXMLOperator::setAttributes(Node &element, const QStringList &Names, const QVariantList &Values)
{
    for (qsizetype i = 0; i < Names.size(); ++i) {
        const QString text = ValueText(Values[i]);
        auto it = std::find_if(element.attributes.begin(), element.attributes.end(),
                               [&](const auto &a) { return a.first == Names[i]; });
        if (it != element.attributes.end())
            it->second = text;
        else
            element.attributes.emplace_back(Names[i], text);
    }
}

void TXMLOperator::SetElement(const QString &Path, const QStringList &Names, const QVariantList &Values,
                              const QString &Text, int)
{
    checkNames("SetElement", Names, Values);
    Node *element = elementAt(Path);
    setAttributes(*element, Names, Values);
    // An empty Text leaves the content as it is. Any other text replaces all children, nested
    // elements included.
    if (!Text.isEmpty()) {
        element->children.clear();
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Text;
        node->text = Text;
        element->children.push_back(std::move(node));
    }
}

// Adds a new element on each call, even beside one of the same name, where SetElement would change
// the existing one.
void TXMLOperator::AppendElement(const QString &Path, const QString &Name, const QStringList &Names,
                                 const QVariantList &Values)
{
    checkNames("AppendElement", Names, Values);
    if (!isXmlName(Name))
        throw std::invalid_argument("TXMLOperator::AppendElement: not an XML name: " + Name.toStdString());
    auto node = std::make_unique<Node>();
    node->name = Name;
    setAttributes(*node, Names, Values);
    elementAt(Path)->children.push_back(std::move(node));
}

QString TXMLOperator::XML() const
{
    // The writer adds no indentation unless told to, so the layout comes from the text nodes kept
    // while parsing.
    QString body;
    QXmlStreamWriter out(&body);
    m_root->write(out);
    out.writeCharacters(QString());  // the writer closes an empty element only on the next token
    return m_prolog + body + m_epilog;
}
