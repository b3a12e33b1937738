#include "host/TVariantList.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// A number's value read straight from the variant: QVariant's own conversions go
// through the meta-type system and cost more than the hashing they feed.
template <class T>
T stored(const QVariant &v)
{
    return *static_cast<const T *>(v.constData());
}

// As QVariant::toLongLong (unsigned values wrap).
qint64 integralOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: return stored<int>(v);
    case QMetaType::UInt: return stored<uint>(v);
    case QMetaType::LongLong: return stored<qlonglong>(v);
    case QMetaType::ULongLong: return qint64(stored<qulonglong>(v));
    case QMetaType::Short: return stored<short>(v);
    case QMetaType::UShort: return stored<ushort>(v);
    case QMetaType::Long: return stored<long>(v);
    case QMetaType::ULong: return qint64(stored<ulong>(v));
    default: return v.toLongLong();
    }
}

// As QVariant::toDouble.
double realOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double: return stored<double>(v);
    case QMetaType::Float: return stored<float>(v);
    case QMetaType::ULongLong: return double(stored<qulonglong>(v));
    case QMetaType::ULong: return double(stored<ulong>(v));
    default: return double(integralOf(v));
    }
}

constexpr size_t NullHash = 0x9e3779b9u;

// A hash that equal values share, or none for values that may equal values of
// other types in ways a hash cannot follow (QVariant's own numeric rules for
// Booleans and characters, unsigned numbers beyond the signed range).
std::optional<size_t> hashOf(const QVariant &v)
{
    if (isNull(v))
        return NullHash;
    if (isNumber(v)) {
        // Integers compare as 64-bit integers and with reals by value, so both
        // hash the value as a double (a collision for huge integers costs one
        // more comparison, never a wrong answer).
        if ((v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong) && integralOf(v) < 0)
            return std::nullopt;
        const bool real = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
        double d = real ? realOf(v) : double(integralOf(v));
        if (d == 0)
            d = 0;  // -0.0 equals 0.0
        return qHash(d);
    }
    if (v.typeId() == QMetaType::QString)
        return qHash(v.toString()) ^ 0x5bd1e995u;
    if (v.typeId() == QMetaType::QVariantList) {
        size_t h = 0x27d4eb2du;
        for (const QVariant &item : v.toList()) {
            const std::optional<size_t> ih = hashOf(item);
            if (!ih)
                return std::nullopt;
            h = h * 31 + *ih;
        }
        return h;
    }
    return std::nullopt;
}

// The 32 bits of a hash that the table keeps, well mixed.
uint32_t tagOf(size_t hash)
{
    quint64 x = hash;
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return uint32_t(x);
}
}  // namespace

bool TVariantList::SameValue(const QVariant &a, const QVariant &b)
{
    const bool aNull = isNull(a);
    const bool bNull = isNull(b);
    if (aNull || bNull)
        return aNull == bNull;
    if (a.typeId() == QMetaType::QVariantList || b.typeId() == QMetaType::QVariantList) {
        if (a.typeId() != b.typeId())
            return false;
        const QVariantList la = a.toList(), lb = b.toList();
        if (la.size() != lb.size())
            return false;
        for (qsizetype i = 0; i < la.size(); ++i)
            if (!SameValue(la[i], lb[i]))
                return false;
        return true;
    }
    if (isNumber(a) || isNumber(b)) {
        if (!(isNumber(a) && isNumber(b)))
            return false;
        const bool integral = a.typeId() != QMetaType::Double && a.typeId() != QMetaType::Float
                              && b.typeId() != QMetaType::Double && b.typeId() != QMetaType::Float;
        return integral ? integralOf(a) == integralOf(b) : realOf(a) == realOf(b);
    }
    return a == b;
}

void TVariantList::Add(const QVariant &Value)
{
    m_items.append(Value);
    if (!m_stale)
        index(Count() - 1);
}

QVariant TVariantList::Get(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("TVariantList::Get: index out of range");
    return m_items[Index];
}

TVariantList::Chain *TVariantList::findChain(uint32_t tag) const
{
    const size_t mask = m_chains.size() - 1;
    for (size_t i = tag & mask;; i = (i + 1) & mask) {
        Chain &slot = m_chains[i];
        if (slot.head < 0 || slot.tag == tag)
            return &slot;
    }
}

void TVariantList::grow() const
{
    std::vector<Chain> old = std::move(m_chains);
    m_chains.assign(old.empty() ? 16 : old.size() * 2, Chain());
    for (const Chain &chain : old)
        if (chain.head >= 0)
            *findChain(chain.tag) = chain;
}

void TVariantList::eraseChain(Chain *slot)
{
    // Backward-shift deletion keeps every other chain reachable from its home slot.
    const size_t mask = m_chains.size() - 1;
    size_t hole = size_t(slot - m_chains.data());
    for (size_t i = (hole + 1) & mask; m_chains[i].head >= 0; i = (i + 1) & mask) {
        const size_t home = m_chains[i].tag & mask;
        const bool movable = hole <= i ? (home <= hole || home > i) : (home <= hole && home > i);
        if (movable) {
            m_chains[hole] = m_chains[i];
            hole = i;
        }
    }
    m_chains[hole] = Chain();
    --m_chainCount;
}

void TVariantList::index(int position) const
{
    const std::optional<size_t> hash = hashOf(m_items[position]);
    int *head = &m_unhashedHead;
    if (hash) {
        if (size_t(m_chainCount + 1) * 4 > m_chains.size() * 3)
            grow();
        Chain *chain = findChain(tagOf(*hash));
        if (chain->head < 0) {
            chain->tag = tagOf(*hash);
            ++m_chainCount;
        }
        head = &chain->head;
    }
    m_next.push_back(*head);
    *head = position;
}

void TVariantList::reindex() const
{
    std::fill(m_chains.begin(), m_chains.end(), Chain());
    m_chainCount = 0;
    m_unhashedHead = -1;
    m_next.clear();
    m_next.reserve(m_items.size());
    m_stale = false;
    for (int i = 0; i < Count(); ++i)
        index(i);
}

int TVariantList::firstEqual(int head, const QVariant &value) const
{
    int found = -1;
    for (int i = head; i >= 0; i = m_next[i])
        if (SameValue(m_items[i], value))
            found = i;
    return found;
}

int TVariantList::IndexOf(const QVariant &Value) const
{
    const std::optional<size_t> hash = hashOf(Value);
    if (!hash) {
        for (int i = 0; i < Count(); ++i)
            if (SameValue(m_items[i], Value))
                return i;
        return -1;
    }
    if (m_stale)
        reindex();
    const int hashed = m_chains.empty() ? -1 : firstEqual(findChain(tagOf(*hash))->head, Value);
    // An unhashed entry may still equal a hashed value; the earlier of the two wins.
    const int unhashed = firstEqual(m_unhashedHead, Value);
    if (hashed < 0 || unhashed < 0)
        return qMax(hashed, unhashed);
    return qMin(hashed, unhashed);
}

void TVariantList::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("TVariantList::Delete: index out of range");
    if (Index == Count() - 1 && !m_stale) {
        // The last entry heads its chain: unlink it in place.
        const std::optional<size_t> hash = hashOf(m_items[Index]);
        if (hash) {
            Chain *chain = findChain(tagOf(*hash));
            chain->head = m_next[Index];
            if (chain->head < 0)
                eraseChain(chain);
        } else {
            m_unhashedHead = m_next[Index];
        }
        m_next.pop_back();
    } else {
        m_stale = true;
    }
    m_items.removeAt(Index);
}

void TVariantList::Clear()
{
    // The room stays: a selection cleared is mostly filled again to its size.
    m_items.remove(0, m_items.size());
    std::fill(m_chains.begin(), m_chains.end(), Chain());
    m_chainCount = 0;
    m_unhashedHead = -1;
    m_next.clear();
    m_stale = false;
}
