/*
 * Streams a part from a QXmlStreamReader to a QXmlStreamWriter, with callbacks that can drop,
 * replace or add elements on the way.
 */
#include "platform/workbook/XmlRewrite.h"

#include "platform/workbook/EWorkbookError.h"

#include <QIODevice>

QString prefixOf(const QXmlStreamReader &r)
{
    return r.prefix().isEmpty() ? QString() : r.prefix().toString() + QLatin1Char(':');
}

QByteArray rewriteXml(const QByteArray &xml, const std::function<Take(QXmlStreamReader &, QXmlStreamWriter &)> &element,
                      const std::function<void(QXmlStreamReader &, QXmlStreamWriter &)> &closing)
{
    QByteArray out;
    QXmlStreamReader r(xml);
    // Keeps xmlns declarations among the ordinary attributes, so they are copied like any other.
    r.setNamespaceProcessing(false);
    QXmlStreamWriter w(&out);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const Take take = element(r, w);
            // Skipping starts at the reader's current element, so a callback returning Drop must
            // not have moved the reader. The closing callback is not run for a dropped element.
            if (take == Take::Drop)
                r.skipCurrentElement();
            if (take != Take::Copy)
                continue;
        }
        if (r.isEndElement() && closing)
            closing(r, w);
        if (r.isStartDocument()) {
            w.writeStartDocument(QStringLiteral("1.0"), true);
            continue;
        }
        if (r.isStartElement()) {
            w.writeStartElement(r.qualifiedName().toString());
            w.writeAttributes(r.attributes());
        } else if (!r.isDTD() && !r.hasError()) {
            w.writeCurrentToken(r);
        }
    }
    if (r.hasError())
        throw EWorkbookError(QStringLiteral("无法改写工作簿部件: %1").arg(r.errorString()));
    return out;
}

// The bytes bypass the writer, so they must be UTF-8 and use prefixes already declared there.
void writeRaw(QXmlStreamWriter &w, const QByteArray &xml)
{
    w.writeCharacters(QString());  // closes a start tag still open
    w.device()->write(xml);
}
