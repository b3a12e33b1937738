/*
 * Reads the parts of a zip package under a shared limit on unpacked bytes, writes such packages,
 * and builds or edits the XML that ties their parts together. A ZipReader finds a part's index by
 * name, and its Streams all draw on one byte budget. A ZipWriter collects parts in memory, and the
 * archive exists only once finish has closed it. For an edited workbook, PackageEdits takes the
 * content types and the workbook's relationships from a reader, passes them through rewriteXml and
 * puts them into a writer. For a new one, relsXml and contentTypes build the same kinds of part
 * from nothing.
 */
#include "platform/workbook/XlsxPackage.h"

#include "platform/workbook/XmlRewrite.h"

#include <QDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zip.h>

#include <cstdlib>
#include <cstring>

namespace XlsxPackage {

namespace {

const QString nsPkgRel = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
// Ends in a slash, so that a short type such as "worksheet" can be appended directly.
const QString relTypeBase = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");

}  // namespace

// Only builds the error; the callers throw it.
EWorkbookError broken(const QString &name, const QString &why)
{
    return EWorkbookError(QStringLiteral("“%1”不是可读的 .xlsx 工作簿: %2").arg(name, why));
}

// ---- ZipReader ----

ZipReader::ZipReader(const QByteArray &bytes, const QString &name) : m_name(name)
{
    zip_error_t err;
    zip_error_init(&err);
    // The 0 leaves the bytes with the caller: libzip reads them in place and does not free them.
    zip_source_t *src = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &err);
    if (src)
        m_zip = zip_open_from_source(src, ZIP_RDONLY, &err);
    if (!m_zip) {
        // The same err serves both calls above, so it describes whichever failed. The text is
        // copied before zip_error_fini frees it.
        const QString why = QString::fromUtf8(zip_error_strerror(&err));
        // libzip takes over the source only when opening succeeds; after a failed open it is still
        // ours to free.
        if (src)
            zip_source_free(src);
        zip_error_fini(&err);
        throw broken(name, QStringLiteral("zip 结构损坏 (%1)").arg(why));
    }
    zip_error_fini(&err);
    // deflate reaches about 1:1000 at most; real workbooks stay far below 1:200
    m_budget = std::min<qint64>((qint64(64) << 20) + qint64(bytes.size()) * 200, qint64(1) << 30);
}

ZipReader::~ZipReader()
{
    // Discarding frees the archive without trying to write anything back.
    if (m_zip)
        zip_discard(m_zip);
}

bool ZipReader::has(const QString &part) const
{
    return locate(part) >= 0;
}

ZipReader::Stream ZipReader::stream(const QString &part)
{
    const qint64 index = locate(part);
    if (index < 0)
        throw broken(m_name, QStringLiteral("缺少部件 %1").arg(part));
    zip_file_t *f = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!f) {
        // Encryption shows only when an entry is opened, as the zip's directory can be read
        // without a password. These codes get their own message instead of being reported as
        // damage.
        const int code = zip_error_code_zip(zip_get_error(m_zip));
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP)
            throw EWorkbookError(QStringLiteral("“%1”已加密，不能读取").arg(m_name));
        throw broken(m_name, QStringLiteral("部件 %1 无法解压").arg(part));
    }
    return Stream(this, f, part);
}

ZipReader::Stream::Stream(Stream &&other) noexcept : m_zip(other.m_zip), m_file(other.m_file), m_part(std::move(other.m_part))
{
    // The moved-from stream must not close the file too.
    other.m_file = nullptr;
}

ZipReader::Stream::~Stream()
{
    if (m_file)
        zip_fclose(m_file);
}

// Every byte unpacked is charged to the reader's budget, also when a part is read twice. The
// budget is 64 MiB plus 200 times the file's size, at most 1 GiB: a 1 MiB file may expand to 264
// MiB, and from 4.8 MiB on the cap applies.
qint64 ZipReader::Stream::read(char *to, qint64 max)
{
    const zip_int64_t n = zip_fread(m_file, to, zip_uint64_t(max));
    if (n < 0)
        throw broken(m_zip->m_name, QStringLiteral("部件 %1 数据损坏").arg(m_part));
    m_zip->m_budget -= n;
    if (m_zip->m_budget < 0)
        throw broken(m_zip->m_name, QStringLiteral("解压后的数据与文件大小不成比例（疑为压缩炸弹）"));
    return n;
}

// An empty part gives an empty array; a missing one throws in stream.
QByteArray ZipReader::read(const QString &part)
{
    Stream s = stream(part);
    QByteArray out;
    char buf[65536];
    for (qint64 n; (n = s.read(buf, sizeof buf)) > 0;)
        out.append(buf, qsizetype(n));
    return out;
}

// The exact name is tried first, so that it wins over an entry differing only in case. Negative
// when neither search finds one.
qint64 ZipReader::locate(const QString &part) const
{
    const QByteArray n = part.toUtf8();
    const zip_int64_t i = zip_name_locate(m_zip, n.constData(), 0);
    return i >= 0 ? i : zip_name_locate(m_zip, n.constData(), ZIP_FL_NOCASE);
}

// ---- ZipWriter ----

ZipWriter::ZipWriter(const QByteArray &original)
{
    zip_error_t err;
    zip_error_init(&err);
    // In memory: libzip writes the new archive into the same buffer source when
    // closing, and then frees the buffer it started from, so it gets a copy of its own.
    void *copy = original.isEmpty() ? nullptr : std::malloc(size_t(original.size()));
    if (copy)
        std::memcpy(copy, original.constData(), size_t(original.size()));
    // The 1 hands the copy to libzip to free. If no source could be made, nobody has taken it over
    // and it is freed here.
    m_source = zip_source_buffer_create(copy, zip_uint64_t(copy ? original.size() : 0), 1, &err);
    if (!m_source)
        std::free(copy);
    if (m_source) {
        // The archive gives up its reference to the source in zip_close; this extra one keeps the
        // buffer alive for finish to read.
        zip_source_keep(m_source);
        // ZIP_TRUNCATE starts without entries instead of looking for a zip directory in the empty
        // source.
        m_zip = zip_open_from_source(m_source, original.isEmpty() ? ZIP_TRUNCATE : 0, &err);
    }
    if (!m_zip) {
        const QString why = QString::fromUtf8(zip_error_strerror(&err));
        zip_error_fini(&err);
        throw EWorkbookError(QStringLiteral("无法创建 zip 文件 (%1)").arg(why));
    }
    zip_error_fini(&err);
}

ZipWriter::~ZipWriter()
{
    // The archive goes before the source it uses. After a successful finish m_zip is null and only
    // our own reference is left to release.
    if (m_zip)
        zip_discard(m_zip);
    if (m_source)
        zip_source_free(m_source);
}

void ZipWriter::put(const QString &part, const QByteArray &data)
{
    // Stored before the source is made, because the source holds only a pointer to the bytes. A
    // list leaves the earlier arrays in place as it grows.
    m_data.push_back(data);
    const QByteArray &kept = m_data.back();
    zip_source_t *src = zip_source_buffer(m_zip, kept.constData(), zip_uint64_t(kept.size()), 0);
    // Without ZIP_FL_OVERWRITE, adding a name that exists would fail. Once added, the source
    // belongs to the archive; after a failure it has to be freed here.
    const zip_int64_t index = src ? zip_file_add(m_zip, part.toUtf8().constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
        if (src)
            zip_source_free(src);
        throw EWorkbookError(QStringLiteral("无法写入部件 %1").arg(part));
    }
    // the fastest deflate: sheet XML shrinks nearly as well, in a fraction of the time
    zip_set_file_compression(m_zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
}

void ZipWriter::remove(const QString &part)
{
    const zip_int64_t i = zip_name_locate(m_zip, part.toUtf8().constData(), ZIP_FL_NOCASE);
    // Only marks the entry; it is left out when finish closes the archive.
    if (i >= 0)
        zip_delete(m_zip, zip_uint64_t(i));
}

QByteArray ZipWriter::finish()
{
    if (zip_close(m_zip) < 0)
        throw EWorkbookError(QStringLiteral("无法完成 zip 文件: %1").arg(QString::fromUtf8(zip_strerror(m_zip))));
    // A successful close has freed the handle, so the destructor must not see it. After a failed
    // close it stays set and is discarded there.
    m_zip = nullptr;
    zip_stat_t st;
    zip_stat_init(&st);
    QByteArray out;
    // The source holds the new archive only after the close, so its size is asked for here and not
    // earlier.
    if (zip_source_stat(m_source, &st) < 0 || zip_source_open(m_source) < 0)
        throw EWorkbookError(QStringLiteral("无法读取写好的 zip 文件"));
    out.resize(qsizetype(st.size));
    const zip_int64_t n = zip_source_read(m_source, out.data(), st.size);
    zip_source_close(m_source);
    if (n != zip_int64_t(st.size))
        throw EWorkbookError(QStringLiteral("无法读取写好的 zip 文件"));
    return out;
}

// ---- parts and relationships ----

QString resolve(const QString &sourcePart, const QString &target)
{
    // A leading slash means the package root. Part names carry no such slash, so it is cut off.
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    const int slash = sourcePart.lastIndexOf(QLatin1Char('/'));
    const QString dir = slash < 0 ? QString() : sourcePart.left(slash + 1);
    // Resolves the dots: in xl/worksheets/sheet1.xml the target ../drawings/drawing1.xml becomes
    // xl/drawings/drawing1.xml.
    return QDir::cleanPath(dir + target);
}

QString relsOf(const QString &part)
{
    // Without a slash this is -1, so left takes nothing and mid the whole name. An empty part thus
    // gives _rels/.rels, the package's own relationships.
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

std::vector<Relationship> readRels(ZipReader &zip, const QString &part)
{
    std::vector<Relationship> out;
    const QString rels = relsOf(part);
    if (!zip.has(rels))
        return out;
    QXmlStreamReader x(zip.read(rels));
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("Relationship")) {
            const auto a = x.attributes();
            // An external target is an address outside the zip and must not be resolved to a part
            // name.
            if (a.value(QLatin1String("TargetMode")) != QLatin1String("External"))
                out.push_back({a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Type")).toString(),
                               resolve(part, a.value(QLatin1String("Target")).toString())});
        }
    }
    return out;
}

QString relTarget(const std::vector<Relationship> &rels, const QString &typeSuffix)
{
    // The slash keeps the suffix from matching the tail of a longer word. Only the end is
    // compared, so the base of the URI does not matter.
    for (const auto &r : rels)
        if (r.type.endsWith(QLatin1Char('/') + typeSuffix))
            return r.target;
    return {};
}

QByteArray relsXml(const std::vector<std::pair<QString, QString>> &typeAndTarget)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    // Declared before the root is started, so it lands on the root and no element needs a prefix.
    w.writeDefaultNamespace(nsPkgRel);
    w.writeStartElement(nsPkgRel, QStringLiteral("Relationships"));
    int id = 0;
    for (const auto &[type, target] : typeAndTarget) {
        w.writeEmptyElement(nsPkgRel, QStringLiteral("Relationship"));
        // Ids follow the order of the pairs: the third is rId3. Whatever refers to them has to
        // count the same way.
        w.writeAttribute(QStringLiteral("Id"), QStringLiteral("rId%1").arg(++id));
        w.writeAttribute(QStringLiteral("Type"), type.startsWith(QLatin1String("http")) ? type : relTypeBase + type);
        w.writeAttribute(QStringLiteral("Target"), target);
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

QByteArray contentTypes(const std::vector<QString> &sheetParts)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    const QString ns = QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");
    w.writeDefaultNamespace(ns);
    w.writeStartElement(ns, QStringLiteral("Types"));
    auto def = [&](const char *ext, const char *type) {
        w.writeEmptyElement(ns, QStringLiteral("Default"));
        w.writeAttribute(QStringLiteral("Extension"), QString::fromLatin1(ext));
        w.writeAttribute(QStringLiteral("ContentType"), QString::fromLatin1(type));
    };
    // Defaults go by file extension, and an Override for a single part wins over them.
    // Relationships parts therefore need no entry of their own.
    def("rels", "application/vnd.openxmlformats-package.relationships+xml");
    def("xml", "application/xml");
    auto over = [&](const QString &part, const char *type) {
        w.writeEmptyElement(ns, QStringLiteral("Override"));
        w.writeAttribute(QStringLiteral("PartName"), QLatin1Char('/') + part);
        w.writeAttribute(QStringLiteral("ContentType"), QString::fromLatin1(type));
    };
    // The workbook, styles and shared strings are listed under fixed names whatever sheetParts
    // holds, so the package has to store them under these names.
    over(QStringLiteral("xl/workbook.xml"), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
    for (const QString &p : sheetParts)
        over(p, "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
    over(QStringLiteral("xl/styles.xml"), "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
    over(QStringLiteral("xl/sharedStrings.xml"), "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml");
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Both parts are read from original, not from what zip already holds, so a second apply to the
// same writer would replace the result of the first. A part without changes is not put at all.
void PackageEdits::apply(ZipReader &original, ZipWriter &zip, const QString &workbookPart) const
{
    if (!dropTypes.isEmpty() || !addTypes.empty()) {
        const QString part = QStringLiteral("[Content_Types].xml");
        zip.put(part, rewriteXml(original.read(part), [&](QXmlStreamReader &r, QXmlStreamWriter &) {
            // PartName has a leading slash and may be in any case: /xl/calcChain.xml is looked up
            // as xl/calcchain.xml.
            return r.name() == QLatin1String("Override")
                    && dropTypes.contains(r.attributes().value(QLatin1String("PartName")).toString().mid(1).toLower())
                ? Take::Drop : Take::Copy;
        }, [&](QXmlStreamReader &r, QXmlStreamWriter &w) {
            // This runs at every end element, so the name picks out the root's; the new entries
            // follow the existing ones.
            if (r.name() == QLatin1String("Types"))
                for (const auto &[name, type] : addTypes) {
                    w.writeEmptyElement(prefixOf(r) + QStringLiteral("Override"));
                    w.writeAttribute(QStringLiteral("PartName"), QLatin1Char('/') + name);
                    w.writeAttribute(QStringLiteral("ContentType"), type);
                }
        }));
    }
    if (!dropRelIds.isEmpty() || !addRels.empty()) {
        const QString rels = relsOf(workbookPart);
        int next = 1000;  // ids of our own, clear of the usual rIdN
        zip.put(rels, rewriteXml(original.read(rels), [&](QXmlStreamReader &r, QXmlStreamWriter &) {
            return r.name() == QLatin1String("Relationship") && dropRelIds.contains(r.attributes().value(QLatin1String("Id")).toString())
                ? Take::Drop : Take::Copy;
        }, [&](QXmlStreamReader &r, QXmlStreamWriter &w) {
            if (r.name() == QLatin1String("Relationships"))
                for (const auto &[type, target] : addRels) {
                    w.writeEmptyElement(prefixOf(r) + QStringLiteral("Relationship"));
                    w.writeAttribute(QStringLiteral("Id"), QStringLiteral("rIdQv%1").arg(++next));
                    // Unlike relsXml, this prepends the base in every case, so addRels must hold
                    // short types and not full URIs.
                    w.writeAttribute(QStringLiteral("Type"), relTypeBase + type);
                    w.writeAttribute(QStringLiteral("Target"), target);
                }
        }));
    }
}

}  // namespace XlsxPackage
