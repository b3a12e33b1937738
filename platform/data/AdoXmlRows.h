#pragma once

#include <QByteArrayList>
#include <QByteArrayView>
#include <QChar>
#include <algorithm>
#include <QStringDecoder>
#include <QStringView>
#include <functional>
#include <utility>
#include <vector>

namespace AdoXml {

// The column of an attribute name, -1 when none. Rows list their attributes in
// one order as a rule: the column after the one found last is tried first.
// Equality of short byte strings, without a call to memcmp for a few bytes.
inline bool sameBytes(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

inline int findColumn(const QByteArrayList &names, QByteArrayView name, int &hint)
{
    const int n = int(names.size());
    for (int k = 0; k < n; ++k) {
        const int c = (hint + k) % n;
        if (sameBytes(names[c], name)) {
            hint = (c + 1) % n;
            return c;
        }
    }
    return -1;
}

// A row's texts by column from where they were decoded into `buffer`: null
// where absent, and an empty value an empty text, not Null.
inline void textsOf(const QChar *buffer, const std::vector<std::pair<qsizetype, qsizetype>> &spans,
                    std::vector<QStringView> &texts)
{
    for (size_t c = 0; c < spans.size(); ++c) {
        const auto [begin, length] = spans[c];
        texts[c] = begin < 0 ? QStringView() : length == 0 ? QStringView(u"") : QStringView(buffer + begin, length);
    }
}

// The rows of rs:data and the end of the document after them, read straight
// from UTF-8 bytes: a general parser spends several times as long on a long
// answer's rows as on everything else. Takes only the plain form the writers of
// answers use (empty row elements of one name; attributes of the known columns,
// unprefixed, quoted; the predefined entities and character references; nothing
// but white space between rows and after the document) and gives up on anything
// else, well-formed or not, so that the parser reads those and words refusals.
class RowScanner {
public:
    // One text per column, null where the row has no attribute for it; the views
    // hold until the next row. False gives up.
    using RowSink = std::function<bool(const QStringView *texts)>;

    // The names as the document spells them: the rows' element, rs:data's and the
    // root's qualified names, and the columns' attribute names.
    RowScanner(QByteArrayView rowName, QByteArrayView dataName, QByteArrayView rootName, const QByteArrayList &columns);

    // Reads `text`, which begins at the first row, to its end. False when it gave
    // up, possibly after handing rows over.
    bool read(QByteArrayView text, const RowSink &row);

private:
    bool readRow();
    bool readValue(char quote, int column);
    bool readReference();
    bool readEnd();
    bool skipSpace();
    bool take(QByteArrayView word);
    void decode(const char *from, const char *to);
    void widen(const char *from, const char *to);
    QChar *room(qsizetype n);  // at the end of the used part

    QByteArrayView m_rowName;
    QByteArrayView m_dataName;
    QByteArrayView m_rootName;
    const QByteArrayList &m_columns;
    const char *m_at = nullptr;
    const char *m_end = nullptr;
    int m_hint = 0;
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    // The row's texts; grown ahead, never shrunk, so that appending writes no
    // zeros and makes no call.
    std::vector<QChar> m_buffer;
    qsizetype m_used = 0;
    std::vector<std::pair<qsizetype, qsizetype>> m_spans;  // begin, length; -1 when absent
    std::vector<QStringView> m_texts;
};

}  // namespace AdoXml
