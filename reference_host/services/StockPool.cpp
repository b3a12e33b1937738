/*
 * Keeps a stock pool per book as dated snapshots: pool_adjustments holds the dates and
 * pool_members the full membership on each. A read for a date uses the latest adjustment on or
 * before it. insert(), remove() and replace() share one path: check the numbers, lock the book,
 * read the current members, work out the difference, give the date its own snapshot, change that
 * and record the history. They open no transaction themselves, so the caller must hold a writing
 * one for the lock to last and the steps to stand or fall together.
 */
#include "reference_host/services/StockPool.h"

#include "reference_host/services/EServiceError.h"
#include "reference_host/services/PoolHistory.h"
#include "reference_host/services/Sql.h"
#include "reference_host/services/SqlDialect.h"

#include <QSet>
#include <QStringList>

namespace {

constexpr int StockCategory = 1;
// How many unknown numbers an error text names before it only counts the rest.
constexpr int NamedUnknownLimit = 10;

// ISO text such as 2024-03-05 sorts in date order, so comparing it as text gives the same answer
// as comparing dates.
QString dateText(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

QVariant adjustmentKey(const std::optional<QDate> &date)
{
    // With no adjustment, a key that matches no row keeps the queries' shape.
    return date ? QVariant(dateText(*date)) : QVariant(QString());
}

void readSecurities(Sql::Rows &rows, const StockPool::SecuritySink &sink)
{
    // The column order is a contract with both queries that feed this: four columns of the
    // security, then a condition that reads as 0 or 1.
    while (rows.next())
        sink({rows.integer(0), rows.text(1), rows.text(2), rows.integer(3), rows.integer64(4) != 0});
}

// What a list that hands its rows to a sink hands over, as one list.
QVector<PoolSecurity> collected(const std::function<void(const StockPool::SecuritySink &)> &list)
{
    QVector<PoolSecurity> rows;
    list([&rows](const PoolSecurity &row) { rows.append(row); });
    return rows;
}

}  // namespace

StockPool::StockPool(QSqlDatabase db, const QString &userId) : m_db(std::move(db)), m_userId(userId) {}

// With adjustments on 1 and 10 March, 9 March gives 1 March, 10 March gives 10 March, and the last
// day of February gives none.
std::optional<QDate> StockPool::adjustmentInForce(const QString &book, const QDate &date) const
{
    QSqlQuery query = Sql::run(m_db,
                               QStringLiteral("SELECT MAX(d_tzrq) FROM pool_adjustments WHERE vc_bookid = ? AND d_tzrq <= ?"),
                               {book, dateText(date)});
    // MAX() over no rows still returns one row, holding NULL, so the null check is what detects a
    // book without an adjustment.
    if (!query.next() || query.value(0).isNull())
        return std::nullopt;
    return QDate::fromString(query.value(0).toString(), Qt::ISODate);
}

QVector<PoolSecurity> StockPool::members(const QString &book, const QDate &date) const
{
    // Gathers the rows of the sink overload in memory; use that overload directly for long lists.
    return collected([&](const SecuritySink &sink) { members(book, date, sink); });
}

QVector<PoolSecurity> StockPool::available(const QString &book, qint32 market, const QDate &date) const
{
    return collected([&](const SecuritySink &sink) { available(book, market, date, sink); });
}

void StockPool::members(const QString &book, const QDate &date, const SecuritySink &sink) const
{
    const std::optional<QDate> inForce = adjustmentInForce(book, date);
    if (!inForce)
        return;
    // The lookup includes its own date, so stepping back one day finds the adjustment strictly
    // before this one. If 1 March held A and 10 March holds A and B, B is flagged on 10 March and
    // nothing on 11 March. With no earlier adjustment, the first day flags every row.
    const std::optional<QDate> previous = adjustmentInForce(book, inForce->addDays(-1));
    // A row is taken in on `date` when the adjustment in force was made that day and
    // the one before it did not hold the row.
    Sql::Rows rows(
        m_db,
        QStringLiteral("SELECT s.l_zqnm, s.vc_zqdm, s.vc_zqjc, s.l_sclb,"
                       " (? AND p.l_zqnm IS NULL)"
                       " FROM pool_members m JOIN securities s ON s.l_zqnm = m.l_zqnm"
                       " JOIN markets k ON k.l_sclb = s.l_sclb"
                       " LEFT JOIN pool_members p ON p.vc_bookid = m.vc_bookid AND p.d_tzrq = ? AND p.l_zqnm = m.l_zqnm"
                       " WHERE m.vc_bookid = ? AND m.d_tzrq = ?"
                       " ORDER BY k.l_order, s.vc_zqdm"),
        {*inForce == date, adjustmentKey(previous), book, dateText(*inForce)});
    readSecurities(rows, sink);
}

// Lists the securities of StockCategory that the pool does not hold on the date; market 0 stands
// for all markets. The flag marks those taken out on that very day.
void StockPool::available(const QString &book, qint32 market, const QDate &date, const SecuritySink &sink) const
{
    const std::optional<QDate> inForce = adjustmentInForce(book, date);
    // Only an adjustment made on the date itself can have taken something out that day. If the one
    // before held A and today's does not, A is listed with its flag set; on later days previous is
    // empty and no flag is set.
    const std::optional<QDate> previous =
        inForce && *inForce == date ? adjustmentInForce(book, date.addDays(-1)) : std::nullopt;
    // The two pools are small and the securities many: IN lists are built once per
    // query, where a join would search the members' index for every security.
    Sql::Rows rows(
        m_db,
        QStringLiteral("SELECT s.l_zqnm, s.vc_zqdm, s.vc_zqjc, s.l_sclb,"
                       " s.l_zqnm IN (SELECT l_zqnm FROM pool_members WHERE vc_bookid = ? AND d_tzrq = ?)"
                       " FROM securities s JOIN markets k ON k.l_sclb = s.l_sclb"
                       " WHERE s.l_zqlb = ? AND (? = 0 OR s.l_sclb = ?)"
                       " AND s.l_zqnm NOT IN (SELECT l_zqnm FROM pool_members WHERE vc_bookid = ? AND d_tzrq = ?)"
                       " ORDER BY k.l_order, s.vc_zqdm"),
        {book, adjustmentKey(previous), StockCategory, market, market, book, adjustmentKey(inForce)});
    readSecurities(rows, sink);
}

// Empty when no adjustment is in force. The rows come in no fixed order.
QVector<qint32> StockPool::memberNumbers(const QString &book, const QDate &date) const
{
    QSqlQuery query = Sql::run(m_db,
                               QStringLiteral("SELECT l_zqnm FROM pool_members WHERE vc_bookid = ? AND d_tzrq = ?"),
                               {book, adjustmentKey(adjustmentInForce(book, date))});
    QVector<qint32> numbers;
    while (query.next())
        numbers.append(query.value(0).toInt());
    return numbers;
}

// Must run before any write, because its message promises that the pool is unchanged. An empty
// list passes.
void StockPool::requireKnown(const QVector<qint32> &numbers) const
{
    QSet<qint32> known;
    Sql::runChunked(m_db, QStringLiteral("SELECT l_zqnm FROM securities WHERE l_zqnm IN ({numbers})"), {}, numbers,
                    [&known](const QSqlQuery &row) { known.insert(row.value(0).toInt()); });
    QStringList unknown;
    int unknownCount = 0;
    for (qint32 number : numbers) {
        if (known.contains(number))
            continue;
        // Marking the number as known makes a repeated unknown number count once.
        known.insert(number);
        // With 12 distinct unknown numbers, ten are named and the text then gives the total of 12.
        if (++unknownCount <= NamedUnknownLimit)
            unknown.append(QString::number(number));
    }
    if (unknownCount == 0)
        return;
    QString text = QStringLiteral("以下证券内码不存在：%1").arg(unknown.join(QStringLiteral(", ")));
    if (unknownCount > NamedUnknownLimit)
        text += QStringLiteral(" 等共 %1 个").arg(unknownCount);
    throw EServiceError(text + QStringLiteral("；股票池未改变"));
}

// Gives the date its own snapshot, copied from the one in force. With three members since 1 March,
// a call for 10 March adds an adjustment holding the same three, and the rows of 1 March stay as
// they were. Snapshots of later dates are not touched, so a change made for an earlier date does
// not reach them.
void StockPool::makeAdjustment(const QString &book, const QDate &date)
{
    const std::optional<QDate> inForce = adjustmentInForce(book, date);
    // The date already has its snapshot, which the caller then edits in place.
    if (inForce && *inForce == date)
        return;
    Sql::run(m_db, QStringLiteral("INSERT INTO pool_adjustments(vc_bookid, d_tzrq) VALUES (?, ?)"), {book, dateText(date)});
    // Without an earlier adjustment the new snapshot starts empty.
    if (inForce)
        Sql::run(m_db,
                 QStringLiteral("INSERT INTO pool_members(vc_bookid, d_tzrq, l_zqnm)"
                                " SELECT vc_bookid, ?, l_zqnm FROM pool_members WHERE vc_bookid = ? AND d_tzrq = ?"),
                 {dateText(date), book, dateText(*inForce)});
}

// Selecting from securities lets one statement insert a whole chunk, but silently skips unknown
// numbers, hence requireKnown() beforehand. Numbers must be distinct and not yet members: IN
// merges repeats within a chunk, not across chunks.
void StockPool::addMembers(const QString &book, const QDate &date, const QVector<qint32> &numbers)
{
    Sql::runChunked(m_db,
                    QStringLiteral("INSERT INTO pool_members(vc_bookid, d_tzrq, l_zqnm)"
                                   " SELECT ?, ?, l_zqnm FROM securities WHERE l_zqnm IN ({numbers})"),
                    {book, dateText(date)}, numbers);
}

// Deletes from the snapshot of exactly this date, so makeAdjustment() must have run first, or the
// inherited members would not be found.
void StockPool::removeMembers(const QString &book, const QDate &date, const QVector<qint32> &numbers)
{
    Sql::runChunked(m_db, QStringLiteral("DELETE FROM pool_members WHERE vc_bookid = ? AND d_tzrq = ? AND l_zqnm IN ({numbers})"),
                    {book, dateText(date)}, numbers);
}

// Returns how many were really added: with members 1 and 2, the numbers 2, 3, 3 add only 3 and
// return 1.
int StockPool::insert(const QString &book, const QDate &date, const QVector<qint32> &numbers)
{
    requireKnown(numbers);
    // Lock before reading the members; otherwise another writer could change them between the read
    // and the write, and the difference would be wrong.
    SqlDialect::lockBook(m_db, book);
    const QVector<qint32> current = memberNumbers(book, date);
    QSet<qint32> present(current.begin(), current.end());
    QVector<qint32> toAdd;
    for (qint32 n : numbers)
        if (!present.contains(n)) {
            present.insert(n);
            toAdd.append(n);
        }
    // Nothing to add leaves neither an adjustment nor a history entry behind.
    if (toAdd.isEmpty())
        return 0;
    makeAdjustment(book, date);
    addMembers(book, date, toAdd);
    PoolHistory(m_db).record(book, date, m_userId, PoolHistory::MoveIn, toAdd, {});
    return int(toAdd.size());
}

int StockPool::remove(const QString &book, const QDate &date, const QVector<qint32> &numbers)
{
    requireKnown(numbers);
    SqlDialect::lockBook(m_db, book);
    const QVector<qint32> current = memberNumbers(book, date);
    QSet<qint32> present(current.begin(), current.end());
    QVector<qint32> toRemove;
    // QSet::remove() is true only the first time, so repeats and numbers outside the pool are
    // skipped.
    for (qint32 n : numbers)
        if (present.remove(n))
            toRemove.append(n);
    if (toRemove.isEmpty())
        return 0;
    // Taking out the last member still leaves an adjustment for the date, so the pool reads as
    // empty from then on instead of falling back to an older snapshot.
    makeAdjustment(book, date);
    removeMembers(book, date, toRemove);
    PoolHistory(m_db).record(book, date, m_userId, PoolHistory::MoveOut, {}, toRemove);
    return int(toRemove.size());
}

// Makes the pool hold exactly the given numbers and returns how many distinct ones there are, not
// how many changed. With members 1, 2, 3 and the numbers 2, 4, 4, it takes in 4, takes out 1 and
// 3, and returns 2. An empty list empties the pool.
int StockPool::replace(const QString &book, const QDate &date, const QVector<qint32> &numbers)
{
    requireKnown(numbers);
    SqlDialect::lockBook(m_db, book);
    const QVector<qint32> current = memberNumbers(book, date);
    const QSet<qint32> present(current.begin(), current.end());
    QSet<qint32> wanted;
    QVector<qint32> takenIn;
    for (qint32 n : numbers)
        if (!wanted.contains(n)) {
            wanted.insert(n);
            if (!present.contains(n))
                takenIn.append(n);
        }
    QVector<qint32> takenOut;
    for (qint32 n : current)
        if (!wanted.contains(n))
            takenOut.append(n);
    // An identical list makes no snapshot and no history entry, yet returns the same count as a
    // changed one.
    if (takenIn.isEmpty() && takenOut.isEmpty())
        return int(wanted.size());
    makeAdjustment(book, date);
    // The two lists share no number and either may be empty, in which case its call runs no
    // statement.
    addMembers(book, date, takenIn);
    removeMembers(book, date, takenOut);
    PoolHistory(m_db).record(book, date, m_userId, PoolHistory::Import, takenIn, takenOut);
    return int(wanted.size());
}

// Numbers without a security are simply absent from the result, so callers must check for them.
// The flag is always false here, as no pool or date is involved.
QHash<qint32, PoolSecurity> StockPool::securities(const QVector<qint32> &numbers) const
{
    QHash<qint32, PoolSecurity> found;
    Sql::runChunked(m_db, QStringLiteral("SELECT l_zqnm, vc_zqdm, vc_zqjc, l_sclb FROM securities WHERE l_zqnm IN ({numbers})"), {},
                    numbers, [&found](const QSqlQuery &row) {
                        found.insert(row.value(0).toInt(), {row.value(0).toInt(), row.value(1).toString(),
                                                            row.value(2).toString(), row.value(3).toInt(), false});
                    });
    return found;
}

QVector<qint32> StockPool::markets() const
{
    // The same l_order sorts the rows of members() and available().
    QSqlQuery query = Sql::run(m_db, QStringLiteral("SELECT l_sclb FROM markets ORDER BY l_order"));
    QVector<qint32> codes;
    while (query.next())
        codes.append(query.value(0).toInt());
    return codes;
}
