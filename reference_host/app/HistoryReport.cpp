/*
 * Reads an account set's adjustment history and the market names through the provider's business
 * methods and joins them into one CSV. print drives the work: it opens the database, creates the
 * services for the user, hands the results of fetch and marketNames to csv and writes the bytes.
 * Requests go out as a Param element and answers come back as recordset XML, both by way of call.
 * Failures travel as exceptions.
 */
#include "reference_host/app/HistoryReport.h"

#include "host/HostContract.h"
#include "platform/data/AdoXml.h"

#include "reference_host/services/BusinessServices.h"

#include <QDomDocument>
#include <QFileInfo>
#include <QStringList>
#include <stdexcept>

namespace HistoryReport {

namespace {

// Makes params the root element of document, which must have created it and still be empty. A
// negative result of Call becomes an exception with the method's error text.
QString call(IBusinessProvider &provider, const QString &method, QDomDocument &document, const QDomElement &params)
{
    document.appendChild(params);
    QVariant result;
    QString error;
    if (provider.Call(method, document.toString(-1), result, error) < 0)
        throw std::runtime_error(error.toStdString());
    return result.toString();
}

// A text a spreadsheet would run as a formula is written as text.
QString field(const QString &text)
{
    QString value = text;
    // Comes before the test for quoting, so that the apostrophe ends up inside the quotes: =1,2
    // becomes '=1,2 and then "'=1,2".
    if (!value.isEmpty() && QStringLiteral("=+-@\t\r").contains(value.front()))
        value.prepend(QLatin1Char('\''));
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\n'))
        && !value.contains(QLatin1Char('\r')))
        return value;
    // Inner quotes are doubled before the outer pair goes on, which would otherwise be doubled as
    // well: a"b becomes "a""b".
    value.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + value + QLatin1Char('"');
}

}  // namespace

QVector<HistoryEntry> fetch(IBusinessProvider &provider, const QString &book, const std::optional<QDate> &from,
                            const std::optional<QDate> &to)
{
    QDomDocument document;
    QDomElement params = document.createElement(QStringLiteral("Param"));
    params.setAttribute(HostParam::FundID, book);
    if (from)
        params.setAttribute(HostParam::HistoryFrom, from->toString(Qt::ISODate));
    if (to)
        params.setAttribute(HostParam::HistoryTo, to->toString(Qt::ISODate));
    return PoolHistory::fromRecordset(*AdoXml::read(call(provider, HostMethod::GetHistory, document, params)));
}

QHash<int, QString> marketNames(IBusinessProvider &provider)
{
    QDomDocument document;
    QDomElement params = document.createElement(QStringLiteral("Param"));
    params.setAttribute(HostParam::DictName, QStringLiteral("交易市场"));
    const RecordsetPtr rs = AdoXml::read(call(provider, HostMethod::GetDictionary, document, params));
    QHash<int, QString> names;
    // Column 0 is the code and column 1 the name; for a code that occurs twice the later row wins.
    for (int row = 0; row < rs->RecordCount(); ++row)
        names.insert(rs->valueAt(row, 0).toInt(), rs->valueAt(row, 1).toString());
    return names;
}

QByteArray csv(const QVector<HistoryEntry> &entries, const QHash<int, QString> &markets)
{
    QStringList lines = {QStringLiteral("流水号,操作时间(UTC),操作员,账套,调整日期,操作,调入调出,证券内码,证券代码,证券名称,交易市场")};
    for (const HistoryEntry &entry : entries) {
        const QStringList head = {QString::number(entry.number), entry.time, entry.user, entry.book,
                                  entry.date.toString(Qt::ISODate), entry.kind};
        QVector<QStringList> rows;
        // A market code that the dictionary lacks is written as its number.
        for (const HistorySecurity &s : entry.securities)
            rows.append({s.takenIn ? PoolHistory::MoveIn : PoolHistory::MoveOut, QString::number(s.zqnm), s.code, s.name,
                         markets.value(s.market, QString::number(s.market))});
        // Five empty fields, as many as a security fills, keep the row at the title's eleven
        // columns (six from head).
        if (rows.isEmpty())
            rows.append({QString(), QString(), QString(), QString(), QString()});
        for (const QStringList &row : rows) {
            QStringList fields;
            for (const QString &text : head + row)
                fields.append(field(text));
            lines.append(fields.join(QLatin1Char(',')));
        }
    }
    // join puts CRLF between the lines only, so the last line gets its own here.
    return "\xEF\xBB\xBF" + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

int print(const HostOptions &options, FILE *out)
{
    const DatabaseOptions &database = options.database;
    // The report reads a database; it never makes one.
    if (database.address.engine() == DatabaseAddress::Engine::SQLite && !QFileInfo::exists(database.address.name()))
        throw std::runtime_error("no database " + database.address.displayName().toStdString());
    // Seed::None is passed instead of options.seed(), which would ask for demo data on SQLite.
    ServiceDatabase db(database.address, ServiceDatabase::Seed::None);
    BusinessServices services(db, options.user);
    // Dereferencing fund relies on DatabaseOptions::read, which refuses --history without --fund;
    // a caller that fills HostOptions itself must set it.
    const QByteArray text =
        csv(fetch(services, QString::number(*options.fund), database.from, database.to), marketNames(services));
    // fwrite may do no more than fill the stream's buffer, so a full disk can first show in
    // fflush.
    if (fwrite(text.constData(), 1, size_t(text.size()), out) != size_t(text.size()) || fflush(out) != 0)
        throw std::runtime_error("could not write the history");
    return 0;
}

}  // namespace HistoryReport
