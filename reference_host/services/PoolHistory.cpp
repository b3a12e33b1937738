/*
 * Writes pool changes to two tables, a head row and one item row per security, and reads them back
 * as HistoryEntry values. entries() reads the joined tables and fromRecordset() reads the flat
 * rows toRecordset() made; both pass their rows through appendRow(), which folds them into entries
 * again. That works only while the rows of one change stand next to each other.
 */
#include "reference_host/services/PoolHistory.h"

#include "reference_host/services/Sql.h"
#include "reference_host/services/SqlDialect.h"

#include <algorithm>
#include <functional>

// These texts are stored as they are and also listed in the CHECK constraints of the history
// tables, so changing one here alone makes the inserts fail.
const QString PoolHistory::MoveIn = QStringLiteral("调入");
const QString PoolHistory::MoveOut = QStringLiteral("调出");
const QString PoolHistory::Import = QStringLiteral("导入");
const QString PoolHistory::Opening = QStringLiteral("期初");

namespace {

// Before and after every adjustment date, in the text form dates are stored in.
const QString EarliestDate = QStringLiteral("0000-01-01");
// Zero-padded ISO dates sort as text in date order, so these two bounds stand in for an open end
// of the range.
const QString LatestDate = QStringLiteral("9999-12-31");

// The order must match the SELECT list in entries() and the name list in fromRecordset(), because
// both use these values as positions.
enum Column { Number, Time, User, Book, Date, Kind, Direction, Zqnm, Code, Name, Market };

// Adds one answer row (a change, or one security of it) to the changes read so far.
void appendRow(QVector<HistoryEntry> &list, const std::function<QVariant(Column)> &value)
{
    // A number other than the last entry's starts a new entry; the same number adds to it. Rows
    // numbered 7, 7, 8 give two entries, the first with two securities.
    const qint32 number = value(Number).toInt();
    if (list.isEmpty() || list.last().number != number)
        list.append({number, value(Book).toString(), QDate::fromString(value(Date).toString(), Qt::ISODate),
                     value(User).toString(), value(Time).toString(), value(Kind).toString(), {}});
    // A change without securities has a single row with a null number here, and its entry stays
    // with an empty list.
    if (!value(Zqnm).isNull())
        list.last().securities.append({value(Zqnm).toInt(), value(Code).toString(), value(Name).toString(),
                                       value(Market).toInt(), value(Direction).toString() == PoolHistory::MoveIn});
}

}  // namespace

PoolHistory::PoolHistory(QSqlDatabase db) : m_db(std::move(db)) {}

void PoolHistory::record(const QString &book, const QDate &date, const QString &user, const QString &kind,
                         const QVector<qint32> &takenIn, const QVector<qint32> &takenOut)
{
    QSqlQuery entry = Sql::run(m_db,
                               QStringLiteral("INSERT INTO pool_history(vc_bookid, d_tzrq, vc_userid, d_czsj, vc_czlx)"
                                              " VALUES (?, ?, ?, %1, ?) RETURNING l_lsh")
                                   .arg(SqlDialect::utcNow(m_db)),
                               {book, date.toString(Qt::ISODate), user, kind});
    // RETURNING hands back the new key as a result row, which must be stepped onto before it can
    // be read.
    entry.next();
    const QVariant number = entry.value(0);
    // Code, name and market are copied from securities now, so a later renaming leaves the history
    // as it was. A security may be in only one of the two lists, since the item key is the change
    // and the security.
    for (const auto &[numbers, direction] : {std::pair{&takenIn, MoveIn}, {&takenOut, MoveOut}})
        Sql::runChunked(m_db,
                        QStringLiteral("INSERT INTO pool_history_items(l_lsh, l_zqnm, vc_fx, vc_zqdm, vc_zqjc, l_sclb)"
                                       " SELECT ?, l_zqnm, ?, vc_zqdm, vc_zqjc, l_sclb FROM securities WHERE l_zqnm IN ({numbers})"),
                        {number, direction}, *numbers);
}

QVector<HistoryEntry> PoolHistory::entries(const QString &book, const std::optional<QDate> &from,
                                           const std::optional<QDate> &to) const
{
    // Both bounds are inclusive, and a from after to gives no rows. The markets are joined only
    // for their sort order; the left joins keep changes that have no items.
    QSqlQuery query = Sql::run(
        m_db,
        QStringLiteral("SELECT h.l_lsh, h.d_czsj, h.vc_userid, h.vc_bookid, h.d_tzrq, h.vc_czlx,"
                       " i.vc_fx, i.l_zqnm, i.vc_zqdm, i.vc_zqjc, i.l_sclb"
                       " FROM pool_history h LEFT JOIN pool_history_items i ON i.l_lsh = h.l_lsh"
                       " LEFT JOIN markets k ON k.l_sclb = i.l_sclb"
                       " WHERE h.vc_bookid = ? AND h.d_tzrq >= ? AND h.d_tzrq <= ?"
                       " ORDER BY h.l_lsh, k.l_order, i.vc_zqdm"),
        {book, from ? from->toString(Qt::ISODate) : EarliestDate, to ? to->toString(Qt::ISODate) : LatestDate});
    QVector<HistoryEntry> list;
    while (query.next())
        appendRow(list, [&query](Column column) { return query.value(column); });
    // The rows come sorted by market and code with both directions mixed. The stable partition
    // puts those taken in first and keeps that order within each group: out A, in B, out C, in D
    // becomes B, D, A, C.
    for (HistoryEntry &entry : list)
        std::stable_partition(entry.securities.begin(), entry.securities.end(),
                              [](const HistorySecurity &security) { return security.takenIn; });
    return list;
}

RecordsetPtr PoolHistory::toRecordset(const QVector<HistoryEntry> &entries)
{
    const RecordsetPtr rs = Recordset::create({
        FieldDef{QStringLiteral("l_lsh"), TFieldType::Integer}, FieldDef{QStringLiteral("d_czsj"), TFieldType::WideString, 20},
        FieldDef{QStringLiteral("vc_userid"), TFieldType::WideString, 20}, FieldDef{QStringLiteral("vc_bookid"), TFieldType::WideString, 20},
        FieldDef{QStringLiteral("d_tzrq"), TFieldType::WideString, 10}, FieldDef{QStringLiteral("vc_czlx"), TFieldType::WideString, 10},
        FieldDef{QStringLiteral("vc_fx"), TFieldType::WideString, 10}, FieldDef{QStringLiteral("l_zqnm"), TFieldType::Integer},
        FieldDef{QStringLiteral("vc_zqdm"), TFieldType::WideString, 20}, FieldDef{QStringLiteral("vc_zqjc"), TFieldType::WideString, 40},
        FieldDef{QStringLiteral("l_sclb"), TFieldType::Integer},
    });
    for (const HistoryEntry &entry : entries) {
        const QVector<QVariant> head = {entry.number, entry.time, entry.user, entry.book, entry.date.toString(Qt::ISODate), entry.kind};
        // Five nulls fill the security fields after the six of the head, so the change still has a
        // row and appendRow() can restore it.
        if (entry.securities.isEmpty())
            rs->appendRow(head + QVector<QVariant>{QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
        for (const HistorySecurity &s : entry.securities)
            rs->appendRow(head + QVector<QVariant>{s.takenIn ? MoveIn : MoveOut, s.zqnm, s.code, s.name, s.market});
    }
    return rs;
}

QVector<HistoryEntry> PoolHistory::fromRecordset(const Recordset &rows)
{
    // Columns are found by name, so the recordset's own field order does not matter.
    QVector<int> columns;
    for (const char *name : {"l_lsh", "d_czsj", "vc_userid", "vc_bookid", "d_tzrq", "vc_czlx", "vc_fx", "l_zqnm", "vc_zqdm",
                             "vc_zqjc", "l_sclb"})
        columns.append(rows.fieldIndex(QString::fromLatin1(name)));
    QVector<HistoryEntry> list;
    for (int row = 0; row < rows.RecordCount(); ++row)
        appendRow(list, [&rows, &columns, row](Column column) { return rows.valueAt(row, columns[column]); });
    return list;
}
