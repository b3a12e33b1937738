#pragma once

// The package an .xlsx file is: a zip of parts, their content types and the
// relationships between them. Internal to platform/workbook.

#include "platform/workbook/EWorkbookError.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <list>
#include <utility>
#include <vector>

typedef struct zip zip_t;
typedef struct zip_file zip_file_t;
typedef struct zip_source zip_source_t;

namespace XlsxPackage {

// An error naming the file and what about it cannot be read.
EWorkbookError broken(const QString &name, const QString &why);

// Read access to the zip with a bound on what all parts together may expand
// to, so that a small file cannot make us inflate gigabytes. bytes must
// outlive the reader. Throws EWorkbookError for a broken or encrypted zip.
class ZipReader {
public:
    ZipReader(const QByteArray &bytes, const QString &name);
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    // A part read piece by piece, for the large ones; the reader must outlive it.
    class Stream {
    public:
        Stream(Stream &&other) noexcept;
        Stream(const Stream &) = delete;
        Stream &operator=(const Stream &) = delete;
        ~Stream();
        // Up to max bytes into `to`; 0 at the end. Throws on damage or past the bound.
        qint64 read(char *to, qint64 max);

    private:
        friend class ZipReader;
        Stream(ZipReader *zip, zip_file_t *file, const QString &part) : m_zip(zip), m_file(file), m_part(part) {}
        ZipReader *m_zip;
        zip_file_t *m_file;
        QString m_part;
    };

    // Part names are found as written, else without regard to case.
    bool has(const QString &part) const;
    QByteArray read(const QString &part);
    Stream stream(const QString &part);

private:
    qint64 locate(const QString &part) const;
    QString m_name;
    zip_t *m_zip = nullptr;
    qint64 m_budget = 0;
};

// A zip written anew or edited: started from the original archive, entries not
// touched are copied as they are, compressed data included.
class ZipWriter {
public:
    explicit ZipWriter(const QByteArray &original);
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // Adds or replaces a part.
    void put(const QString &part, const QByteArray &data);
    // Removes a part; nothing when it is not there.
    void remove(const QString &part);
    // The archive's bytes; the writer cannot be used afterwards.
    QByteArray finish();

private:
    zip_source_t *m_source = nullptr;
    zip_t *m_zip = nullptr;
    std::list<QByteArray> m_data;  // libzip reads the parts' buffers when closing
};

// Part names are like "xl/workbook.xml"; a target is relative to its source's folder.
QString resolve(const QString &sourcePart, const QString &target);
// The part holding part's relationships: "xl/_rels/workbook.xml.rels".
QString relsOf(const QString &part);

struct Relationship {
    QString id, type, target;  // target resolved to a part name
};

// The relationships of part (the package's own for an empty name) that point
// into the package; none when it has no relationships part.
std::vector<Relationship> readRels(ZipReader &zip, const QString &part);
// The target of the first relationship whose type ends in "/typeSuffix", or "".
QString relTarget(const std::vector<Relationship> &rels, const QString &typeSuffix);

// A relationships part with ids rId1...; a type is a full URI or the last
// step of an officeDocument relationship type ("worksheet").
QByteArray relsXml(const std::vector<std::pair<QString, QString>> &typeAndTarget);
// [Content_Types].xml of a new workbook with these sheet parts.
QByteArray contentTypes(const std::vector<QString> &sheetParts);

// What editing a workbook changes of the package's content types and of the
// workbook part's relationships.
struct PackageEdits {
    QSet<QString> dropTypes;                           // part names, lower case
    std::vector<std::pair<QString, QString>> addTypes;  // part name, content type
    QSet<QString> dropRelIds;
    std::vector<std::pair<QString, QString>> addRels;   // type's last step, target

    // Writes [Content_Types].xml and the workbook part's relationships anew
    // where they change, everything else in them as it was.
    void apply(ZipReader &original, ZipWriter &zip, const QString &workbookPart) const;
};

}  // namespace XlsxPackage
