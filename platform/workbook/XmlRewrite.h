#pragma once

// Copying an XML part token by token while replacing what has to change, so
// that everything else in it stays as the program that wrote it left it.
// Internal to platform/workbook.

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>

// What to do with an element met while copying a part.
enum class Take {
    Copy,          // as it is
    Drop,          // leave it and its children out (replacements may have been written)
    StartWritten,  // its start tag was written anew; children and end are copied
};

// The prefix the part gives the element's namespace ("x:"), empty where it is the default.
QString prefixOf(const QXmlStreamReader &r);

// Copies xml; `element` is called at every start element, `closing` before each
// end element is written. Names and namespace declarations are copied as
// written, prefixes included. Throws EWorkbookError on malformed XML.
QByteArray rewriteXml(const QByteArray &xml, const std::function<Take(QXmlStreamReader &, QXmlStreamWriter &)> &element,
                      const std::function<void(QXmlStreamReader &, QXmlStreamWriter &)> &closing = {});

// Writes xml, a well-formed fragment, as it is at the writer's place (after
// closing a start tag still open).
void writeRaw(QXmlStreamWriter &w, const QByteArray &xml);
