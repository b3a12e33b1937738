#include "host/TXMLOperator.h"

#include <QDate>
#include <QDateTime>
#include <stdexcept>

EXMLError::EXMLError(const QString &message) : std::runtime_error(message.toStdString()) {}

TXMLOperator::TXMLOperator(const QString &Xml)
{
    QString message;
    int line = 0, column = 0;
    if (!m_doc.setContent(Xml, &message, &line, &column))
        throw EXMLError(QStringLiteral("XML 解析错误 (行 %1, 列 %2): %3").arg(line).arg(column).arg(message));
    if (m_doc.documentElement().isNull())
        throw EXMLError(QStringLiteral("XML 文档没有根元素"));
}

namespace {
QDomElement findElement(const QDomDocument &doc, const QString &path)
{
    QDomElement element = doc.documentElement();
    if (path.isEmpty())
        return element;
    for (const QString &name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        element = element.firstChildElement(name);
        if (element.isNull())
            break;
    }
    return element;
}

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
}  // namespace

QVariant TXMLOperator::GetElementAttr(const QString &Path, const QString &AttrName, int) const
{
    const QDomElement element = findElement(m_doc, Path);
    if (element.isNull() || !element.hasAttribute(AttrName))
        return {};
    return element.attribute(AttrName);
}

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

void TXMLOperator::SetElement(const QString &Path, const QStringList &Names, const QVariantList &Values,
                              const QString &Text, int)
{
    if (Names.size() != Values.size())
        throw std::invalid_argument("TXMLOperator::SetElement: names and values differ in number");
    for (const QString &name : Names)
        if (!isXmlName(name))
            throw std::invalid_argument(("TXMLOperator::SetElement: not an XML name: " + name).toStdString());
    QDomElement element = m_doc.documentElement();
    for (const QString &name : Path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QDomElement child = element.firstChildElement(name);
        if (child.isNull())
            child = element.appendChild(m_doc.createElement(name)).toElement();
        element = child;
    }
    for (qsizetype i = 0; i < Names.size(); ++i)
        element.setAttribute(Names[i], ValueText(Values[i]));
    if (!Text.isEmpty()) {
        while (element.hasChildNodes())
            element.removeChild(element.firstChild());
        element.appendChild(m_doc.createTextNode(Text));
    }
}

QString TXMLOperator::XML() const
{
    return m_doc.toString(-1);
}
