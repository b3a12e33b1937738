#pragma once

#include "platform/data/Recordset.h"
#include "platform_data_export.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <initializer_list>

// ADO's persisted XML (rowset schema, see ADO_NOTES): reading and writing.
namespace AdoXml {

// Reads a whole document into a new recordset: the rows of rs:data, of rs:insert
// and the changed rows of rs:update (the rs:original row with the changed
// attributes and rs:forcenull laid over it), in document order; rows of rs:delete
// are left out. Throws EDatabaseError with a readable message on malformed XML
// (raw control characters in a value included: XML cannot carry them, and no
// guess at what they stood for is better than a refusal) or a schema it cannot
// read. Streams (expat): 100,000 rows in about a tenth of a second.
PLATFORM_DATA_EXPORT RecordsetPtr read(const QString &xml);
PLATFORM_DATA_EXPORT RecordsetPtr read(const QByteArray &utf8Xml);

// Writes the visible rows of rs in its current sort order (all rows when no
// filter) with the full schema; reading the text back gives an equal recordset.
// Columns whose names are no XML names are written as c<index> with rs:name.
// Currency is written as ADO writes it (number, rs:dbtype currency) and reads
// back as Currency with precision 19 and NumericScale 4; decimals are written
// with every digit they hold.
// Date-times are written in local time, without zone. Control characters that
// XML 1.0 cannot carry (all below U+0020 but tab, line feed and carriage return)
// are left out of texts.
PLATFORM_DATA_EXPORT QString write(const Recordset &rs);

// Writes a document row by row, so that a long answer need not become a
// recordset first: the schema of `fields` at once, then each row as it comes.
// Values are converted as Recordset::appendRow converts them; one that does not
// convert throws EDatabaseError and nothing of its row is written. The text is
// that of write() over a recordset holding the same rows.
class PLATFORM_DATA_EXPORT Writer {
public:
    explicit Writer(const QVector<FieldDef> &fields);
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    void writeRow(const QVariant *values);  // one value per field
    void writeRow(std::initializer_list<QVariant> values);  // throws unless one per field
    // The whole text; the writer is done with it.
    QString finish();
    // The same in UTF-8, as it was written: half the memory of the text for
    // most answers, and what read() reads without a conversion.
    QByteArray finishUtf8();

private:
    QVector<FieldDef> m_fields;
    QByteArrayList m_attributes;  // ' name="' of each field
    QByteArray m_out;  // UTF-8
};

}  // namespace AdoXml
