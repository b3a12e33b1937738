/*
 * Turns the bytes of a compound file into entries and back. Reader::read() goes through header,
 * allocation table, directory, tree of children and stream contents in that order, each step
 * relying on tables filled before it, and throws an EWorkbookError where they do not fit together.
 * write() always uses 512-byte sectors, whatever the source had: it counts and numbers the sectors
 * first, then fills one zeroed buffer. Entries name their children by index, so an entry must not
 * be removed or moved without renumbering those lists.
 */
#include "platform/workbook/CompoundFile.h"

#include "platform/workbook/EWorkbookError.h"

#include <QtEndian>

#include <algorithm>
#include <functional>

namespace {

constexpr quint32 endOfChain = 0xFFFFFFFE;
constexpr quint32 freeSect = 0xFFFFFFFF;
constexpr quint32 fatSect = 0xFFFFFFFD;
constexpr quint32 difatSect = 0xFFFFFFFC;
constexpr quint32 noStream = 0xFFFFFFFF;
const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

quint32 u32(const char *p) { return qFromLittleEndian<quint32>(p); }
quint16 u16(const char *p) { return qFromLittleEndian<quint16>(p); }

class Reader {
public:
    // A file of 1000 bytes gets 24 zeros here; one below 512 stays as it is, so that read()
    // reports it as truncated.
    Reader(const QByteArray &bytes, const QString &name) : m_bytes(bytes), m_name(name)
    {
        // writers may leave the last sector short
        if (m_bytes.size() > 512 && m_bytes.size() % 512)
            m_bytes.append(QByteArray(512 - m_bytes.size() % 512, '\0'));
    }

    EWorkbookError truncated() const
    {
        return EWorkbookError(QStringLiteral("“%1”不完整（文件被截断）").arg(m_name));
    }

    EWorkbookError broken(const QString &why) const
    {
        return EWorkbookError(QStringLiteral("“%1”的复合文档结构损坏: %2").arg(m_name, why));
    }

    // Runs once per Reader, since m_fat and m_miniFat are appended to and never cleared.
    CompoundFile read()
    {
        if (m_bytes.size() < 512)
            throw truncated();
        const char *h = m_bytes.constData();
        if (memcmp(h, signature, 8) != 0)
            throw broken(QStringLiteral("文件头标识不对"));
        const int shift = u16(h + 30);
        if (shift != 9 && shift != 12)
            throw broken(QStringLiteral("扇区大小无效"));
        m_sector = 1 << shift;
        if (u16(h + 32) != 6)
            throw broken(QStringLiteral("小扇区大小无效"));
        // Sectors after the header, a started last one included: 2048 bytes with 512-byte sectors
        // give 2047 / 512 = 3, numbered 0 to 2.
        m_sectorCount = quint32((m_bytes.size() - m_sector + m_sector - 1) / m_sector);
        const quint32 fatCount = u32(h + 44);
        const quint32 dirStart = u32(h + 48);
        m_cutoff = u32(h + 56);
        const quint32 miniFatStart = u32(h + 60);
        const quint32 difatStart = u32(h + 68);
        if (fatCount > m_sectorCount)
            throw truncated();

        // the sectors of the allocation table: 109 in the header, the rest in a chain of their own
        std::vector<quint32> fatSectors;
        for (int i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(u32(h + 76 + 4 * i));
        quint32 d = difatStart;
        std::vector<bool> seenDifat(m_sectorCount, false);
        // An index sector of 512 bytes holds 127 numbers and, in its last four bytes, the next
        // index sector. The range test also catches a chain that ends while table sectors are
        // still owed.
        while (fatSectors.size() < fatCount) {
            if (d >= m_sectorCount || seenDifat[d])
                throw broken(QStringLiteral("分配表索引链断裂或成环"));
            seenDifat[d] = true;
            const char *s = sectorData(d);
            const int per = m_sector / 4 - 1;
            for (int i = 0; i < per && fatSectors.size() < fatCount; ++i)
                fatSectors.push_back(u32(s + 4 * i));
            d = u32(s + 4 * per);
        }
        m_fat.reserve(fatSectors.size() * size_t(m_sector / 4));
        // Their order matters, as m_fat is indexed by sector number: with 512-byte sectors the
        // first one covers sectors 0 to 127, the second 128 to 255.
        for (quint32 s : fatSectors) {
            if (s >= m_sectorCount)
                throw broken(QStringLiteral("分配表扇区超出文件"));
            const char *p = sectorData(s);
            for (int i = 0; i < m_sector / 4; ++i)
                m_fat.push_back(u32(p + 4 * i));
        }
        // Must be sized before the first chain() call. The marks last for the whole read, so two
        // streams cannot claim the same sector.
        m_used.assign(m_sectorCount, false);

        const QByteArray dir = chain(dirStart, -1);
        CompoundFile cf;
        cf.entries.clear();
        struct Raw { quint32 left, right, child, start; quint64 size; };
        std::vector<Raw> raws;
        // Unused slots become entries too, so that an entry's index equals the number used by the
        // left, right and child links.
        for (int off = 0; off + 128 <= dir.size(); off += 128) {
            const char *e = dir.constData() + off;
            CompoundFile::Entry entry;
            // The stored length is in bytes and counts the closing zero: 10 gives 10 / 2 - 1 = 4
            // characters. The cap of 64 keeps within the name field; max() turns a length of 0
            // into an empty name, as fromUtf16 takes -1 for "up to the next zero".
            const int nameBytes = std::min<int>(u16(e + 64), 64);
            entry.name = QString::fromUtf16(reinterpret_cast<const char16_t *>(e), std::max(0, nameBytes / 2 - 1));
            entry.type = quint8(e[66]);
            entry.clsid = QByteArray(e + 80, 16);
            entry.stateBits = u32(e + 96);
            entry.times = QByteArray(e + 100, 16);
            // The upper four bytes count only with 4096-byte sectors; with smaller ones they may
            // hold leftovers.
            quint64 size = u32(e + 120);
            if (m_sector == 4096)
                size |= quint64(u32(e + 124)) << 32;
            raws.push_back({u32(e + 68), u32(e + 72), u32(e + 76), u32(e + 116), size});
            cf.entries.push_back(entry);
        }
        if (cf.entries.empty() || cf.entries[0].type != 5)
            throw broken(QStringLiteral("缺少根目录项"));

        // the tree: each storage's children hang in a binary tree under its child link
        std::vector<bool> seen(cf.entries.size(), false);
        seen[0] = true;
        // Uses its own stack, so a tree degenerated into a long list cannot exhaust the call
        // stack. seen is shared by all storages, hence an entry reached twice, through a loop or
        // from two parents, is refused. The children come out unsorted; write() sorts them.
        std::function<void(int, quint32)> collect = [&](int parent, quint32 node) {
            std::vector<quint32> stack{node};
            while (!stack.empty()) {
                const quint32 n = stack.back();
                stack.pop_back();
                if (n == noStream)
                    continue;
                if (n >= cf.entries.size() || seen[n])
                    throw broken(QStringLiteral("目录树成环或越界"));
                seen[n] = true;
                cf.entries[size_t(parent)].children.push_back(int(n));
                stack.push_back(raws[n].left);
                stack.push_back(raws[n].right);
            }
        };
        std::vector<int> storages{0};
        while (!storages.empty()) {
            const int s = storages.back();
            storages.pop_back();
            collect(s, raws[size_t(s)].child);
            for (int c : cf.entries[size_t(s)].children)
                if (cf.entries[size_t(c)].type == 1)
                    storages.push_back(c);
        }

        // The root's start and length describe the mini stream. The length is tested before the
        // cast to qint64, which could turn a huge one into -1, the sign for a whole chain.
        const Raw &root = raws[0];
        if (root.size > quint64(m_bytes.size()))
            throw broken(QStringLiteral("小流容器的长度超出文件"));
        m_miniStream = chain(root.start, qint64(root.size));
        if (m_cutoff > 0) {
            const QByteArray mf = chain(miniFatStart, -1, true);
            for (int i = 0; i + 4 <= mf.size(); i += 4)
                m_miniFat.push_back(u32(mf.constData() + i));
        }
        m_miniUsed.assign(m_miniFat.size(), false);

        for (size_t i = 1; i < cf.entries.size(); ++i) {
            if (!seen[i] || cf.entries[i].type != 2)
                continue;
            const Raw &r = raws[i];
            if (r.size > quint64(m_bytes.size()))
                throw broken(QStringLiteral("流“%1”声称的长度超出文件").arg(cf.entries[i].name));
            cf.entries[i].data = r.size < m_cutoff ? miniChain(r.start, qint64(r.size)) : chain(r.start, qint64(r.size));
        }
        return cf;
    }

private:
    const char *sectorData(quint32 s) const
    {
        // Sector 0 follows the header, which takes the room of one sector: with 512 bytes, sector
        // 3 starts at 4 * 512 = 2048.
        const qint64 off = qint64(s + 1) * m_sector;
        if (off + m_sector > m_bytes.size())
            throw truncated();
        return m_bytes.constData() + off;
    }

    // A stream's sectors; size -1 takes the whole chain. Every sector may
    // belong to one chain only, which bounds the work by the file's size.
    QByteArray chain(quint32 start, qint64 size, bool emptyOk = false)
    {
        QByteArray out;
        if (size == 0 || (emptyOk && start == endOfChain))
            return out;
        quint32 s = start;
        while (s != endOfChain) {
            // A number the table covers but the file does not reach means bytes missing at the
            // end; one beyond the table is a damaged link.
            if (s >= m_sectorCount && s < m_fat.size())
                throw truncated();
            if (s >= m_sectorCount || s >= m_fat.size())
                throw broken(QStringLiteral("扇区链越界"));
            if (m_used[s])
                throw broken(QStringLiteral("扇区链成环或交叉"));
            m_used[s] = true;
            out.append(sectorData(s), m_sector);
            // Once the length is covered the rest of the chain is not looked at: 600 bytes take
            // two 512-byte sectors and are cut from 1024 below.
            if (size >= 0 && out.size() >= size)
                break;
            s = m_fat[s];
        }
        if (size >= 0) {
            if (out.size() < size)
                throw truncated();
            out.truncate(qsizetype(size));
        }
        return out;
    }

    // Goes by length alone, so the end mark matters only while bytes are still owed, when the
    // range test rejects it. Needs m_miniStream, m_miniFat and m_miniUsed filled.
    QByteArray miniChain(quint32 start, qint64 size)
    {
        QByteArray out;
        quint32 s = start;
        while (out.size() < size) {
            if (s >= m_miniFat.size() || qint64(s + 1) * m_mini > m_miniStream.size())
                throw broken(QStringLiteral("小扇区链越界"));
            if (m_miniUsed[s])
                throw broken(QStringLiteral("小扇区链成环或交叉"));
            m_miniUsed[s] = true;
            out.append(m_miniStream.constData() + qint64(s) * m_mini, m_mini);
            s = m_miniFat[s];
        }
        out.truncate(qsizetype(size));
        return out;
    }

    QByteArray m_bytes;
    QString m_name;
    int m_sector = 512, m_mini = 64;
    quint32 m_sectorCount = 0, m_cutoff = 4096;
    std::vector<quint32> m_fat, m_miniFat;
    std::vector<bool> m_used, m_miniUsed;
    QByteArray m_miniStream;
};

void put32(QByteArray &b, qsizetype at, quint32 v) { qToLittleEndian<quint32>(v, b.data() + at); }
void put16(QByteArray &b, qsizetype at, quint16 v) { qToLittleEndian<quint16>(v, b.data() + at); }

// The order siblings are kept in: shorter names first, then by upper-case code units.
bool nameLess(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    return a.toUpper() < b.toUpper();
}

}  // namespace

CompoundFile::CompoundFile()
{
    Entry root;
    root.name = QStringLiteral("Root Entry");
    root.type = 5;
    root.clsid = QByteArray(16, '\0');
    root.times = QByteArray(16, '\0');
    entries.push_back(root);
}

CompoundFile CompoundFile::read(const QByteArray &bytes, const QString &name)
{
    return Reader(bytes, name).read();
}

int CompoundFile::child(int parent, const QString &name) const
{
    for (int c : entries[size_t(parent)].children)
        if (entries[size_t(c)].name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// Searches the root's direct children only. A new entry goes to the end, so existing indices stay
// good, but references into entries may not survive the growth.
void CompoundFile::setStream(const QString &name, const QByteArray &data)
{
    int i = child(0, name);
    if (i < 0) {
        Entry e;
        e.name = name;
        e.type = 2;
        e.clsid = QByteArray(16, '\0');
        e.times = QByteArray(16, '\0');
        entries.push_back(e);
        i = int(entries.size()) - 1;
        entries[0].children.push_back(i);
    }
    entries[size_t(i)].data = data;
}

// Sectors are handed out in the order table, table index, directory, mini table, mini stream,
// large streams. The test for a large stream is repeated for counting, numbering and copying, and
// must be the same each time.
QByteArray CompoundFile::write() const
{
    constexpr int sector = 512, mini = 64, cutoff = 4096;
    const int n = int(entries.size());

    // the small streams go into the mini stream, 64 bytes a piece
    QByteArray miniStream;
    std::vector<quint32> miniFat;
    std::vector<quint32> start(size_t(n), endOfChain);
    for (int i = 1; i < n; ++i) {
        const Entry &e = entries[size_t(i)];
        if (e.type != 2 || e.data.isEmpty() || e.data.size() >= cutoff)
            continue;
        const int count = int((e.data.size() + mini - 1) / mini);
        start[size_t(i)] = quint32(miniFat.size());
        // size() is taken before the element is added, so size() + 1 names the next piece: a first
        // stream of 130 bytes gets the links 1, 2, end, and the next stream starts at 3.
        for (int k = 0; k < count; ++k)
            miniFat.push_back(k + 1 < count ? quint32(miniFat.size() + 1) : endOfChain);
        QByteArray chunk = e.data;
        chunk.resize(qsizetype(count) * mini, '\0');
        miniStream += chunk;
    }
    auto sectorsFor = [](qint64 bytes) { return int((bytes + sector - 1) / sector); };
    const int dirSectors = sectorsFor(qint64(n) * 128);
    const int miniFatSectors = sectorsFor(qint64(miniFat.size()) * 4);
    const int miniStreamSectors = sectorsFor(miniStream.size());
    int streamSectors = 0;
    for (int i = 1; i < n; ++i)
        if (entries[size_t(i)].type == 2 && entries[size_t(i)].data.size() >= cutoff)
            streamSectors += sectorsFor(entries[size_t(i)].data.size());
    const int payload = dirSectors + miniFatSectors + miniStreamSectors + streamSectors;
    int fatSectors = 1, difatSectors = 0;
    // The table lists its own sectors too, so its size is found by trial: a payload of 127 fits
    // one table sector (127 + 1 = 128 numbers), 128 needs two. The header names 109 table sectors;
    // 110 to 236 take one index sector, 237 takes two.
    for (;;) {
        difatSectors = fatSectors > 109 ? (fatSectors - 109 + 126) / 127 : 0;
        if (qint64(fatSectors) * (sector / 4) >= payload + fatSectors + difatSectors)
            break;
        ++fatSectors;
    }
    const int total = fatSectors + difatSectors + payload;
    std::vector<quint32> fat(size_t(fatSectors) * (sector / 4), freeSect);
    int next = 0;
    // Chains count adjacent sectors and returns the first: with next at 5, run(3) writes 6, 7, end
    // into slots 5 to 7 and leaves next at 8. A count of 0 takes nothing and gives endOfChain.
    auto run = [&](int count) {
        const int first = next;
        for (int k = 0; k < count; ++k)
            fat[size_t(next + k)] = k + 1 < count ? quint32(next + k + 1) : endOfChain;
        next += count;
        return count ? quint32(first) : endOfChain;
    };
    // These come first and so have the numbers 0 to fatSectors - 1; the header and the index
    // sectors below count up on that assumption.
    for (int k = 0; k < fatSectors; ++k)
        fat[size_t(next++)] = fatSect;
    const int difatFirst = next;
    for (int k = 0; k < difatSectors; ++k)
        fat[size_t(next++)] = difatSect;
    const quint32 dirStart = run(dirSectors);
    const quint32 miniFatStart = run(miniFatSectors);
    const quint32 miniStreamStart = run(miniStreamSectors);
    for (int i = 1; i < n; ++i)
        if (entries[size_t(i)].type == 2 && entries[size_t(i)].data.size() >= cutoff)
            start[size_t(i)] = run(sectorsFor(entries[size_t(i)].data.size()));
    start[0] = miniStreamStart;

    // siblings as a balanced search tree, all black
    std::vector<quint32> left(size_t(n), noStream), right(size_t(n), noStream), childOf(size_t(n), noStream);
    // The middle child becomes the node: of three, the second is on top with the first to its left
    // and the third to its right. No children give noStream.
    std::function<quint32(std::vector<int> &, int, int)> build = [&](std::vector<int> &v, int lo, int hi) -> quint32 {
        if (lo > hi)
            return noStream;
        const int mid = (lo + hi) / 2;
        const int node = v[size_t(mid)];
        left[size_t(node)] = build(v, lo, mid - 1);
        right[size_t(node)] = build(v, mid + 1, hi);
        return quint32(node);
    };
    for (int i = 0; i < n; ++i) {
        std::vector<int> kids = entries[size_t(i)].children;
        std::sort(kids.begin(), kids.end(), [&](int a, int b) { return nameLess(entries[size_t(a)].name, entries[size_t(b)].name); });
        childOf[size_t(i)] = build(kids, 0, int(kids.size()) - 1);
    }

    QByteArray out(qsizetype(total + 1) * sector, '\0');
    memcpy(out.data(), signature, 8);
    put16(out, 24, 0x003E);
    put16(out, 26, 3);
    put16(out, 28, 0xFFFE);
    put16(out, 30, 9);
    put16(out, 32, 6);
    put32(out, 44, quint32(fatSectors));
    put32(out, 48, dirStart);
    put32(out, 56, cutoff);
    put32(out, 60, miniFatStart);
    put32(out, 64, quint32(miniFatSectors));
    put32(out, 68, difatSectors ? quint32(difatFirst) : endOfChain);
    put32(out, 72, quint32(difatSectors));
    for (int k = 0; k < 109; ++k)
        put32(out, 76 + 4 * k, k < fatSectors ? quint32(k) : freeSect);
    auto at = [&](quint32 s) { return qsizetype(s + 1) * sector; };
    // Index sector k begins with table sector 109 + 127 * k, so the second one starts at 236; byte
    // 508 holds the link onwards.
    for (int k = 0; k < difatSectors; ++k) {
        const qsizetype base = at(quint32(difatFirst + k));
        for (int j = 0; j < 127; ++j) {
            const int f = 109 + k * 127 + j;
            put32(out, base + 4 * j, f < fatSectors ? quint32(f) : freeSect);
        }
        put32(out, base + 508, k + 1 < difatSectors ? quint32(difatFirst + k + 1) : endOfChain);
    }
    for (size_t k = 0; k < fat.size(); ++k)
        put32(out, at(0) + qsizetype(4 * k), fat[k]);
    for (int i = 0; i < n; ++i) {
        const Entry &e = entries[size_t(i)];
        const qsizetype base = at(dirStart) + qsizetype(i) * 128;
        const QString name = e.name.left(31);
        memcpy(out.data() + base, name.utf16(), size_t(name.size()) * 2);
        put16(out, base + 64, quint16((name.size() + 1) * 2));
        out[base + 66] = char(e.type);
        out[base + 67] = 1;  // black
        put32(out, base + 68, left[size_t(i)]);
        put32(out, base + 72, right[size_t(i)]);
        put32(out, base + 76, childOf[size_t(i)]);
        if (e.clsid.size() == 16)
            memcpy(out.data() + base + 80, e.clsid.constData(), 16);
        put32(out, base + 96, e.stateBits);
        if (e.times.size() == 16 && e.type != 5)
            memcpy(out.data() + base + 100, e.times.constData(), 16);
        put32(out, base + 116, e.type == 1 ? 0 : start[size_t(i)]);
        put32(out, base + 120, e.type == 5 ? quint32(miniStream.size()) : e.type == 2 ? quint32(e.data.size()) : 0);
        if (e.type == 1)
            put32(out, base + 116, 0);
    }
    for (int i = n; i < dirSectors * 4; ++i) {  // unused directory slots
        const qsizetype base = at(dirStart) + qsizetype(i) * 128;
        put32(out, base + 68, noStream);
        put32(out, base + 72, noStream);
        put32(out, base + 76, noStream);
    }
    for (size_t k = 0; k < miniFat.size(); ++k)
        put32(out, at(miniFatStart) + qsizetype(4 * k), miniFat[k]);
    // Marks the rest of the last sector free; left at zero, a slot would read as a link to piece
    // 0.
    for (qsizetype k = qsizetype(miniFat.size()); k < qsizetype(miniFatSectors) * 128; ++k)
        put32(out, at(miniFatStart) + 4 * k, freeSect);
    // Without small streams miniStreamStart is endOfChain, and at() would point outside the
    // buffer.
    if (!miniStream.isEmpty())
        memcpy(out.data() + at(miniStreamStart), miniStream.constData(), size_t(miniStream.size()));
    // run() gave each large stream adjacent sectors, so one copy from the first is enough.
    for (int i = 1; i < n; ++i) {
        const Entry &e = entries[size_t(i)];
        if (e.type == 2 && e.data.size() >= cutoff)
            memcpy(out.data() + at(start[size_t(i)]), e.data.constData(), size_t(e.data.size()));
    }
    return out;
}
