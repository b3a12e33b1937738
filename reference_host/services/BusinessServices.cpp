/*
 * Runs a named business method for one user and turns its outcome into a row count, an answer and
 * an error text. Call() looks the name up in a table of handlers, parses the parameters, opens a
 * read or write transaction and commits once the handler returns. Handlers that work on an account
 * set pass requireBook() before they touch its data, and they report refusals by throwing, which
 * Call() turns into text. Security lists stream from the pool straight into an XML writer, while
 * the other lists are built from query rows or small collections.
 */
#include "reference_host/services/BusinessServices.h"

#include "reference_host/services/EServiceError.h"
#include "reference_host/services/PoolHistory.h"
#include "reference_host/services/ServiceDatabase.h"
#include "reference_host/services/ServiceParams.h"
#include "reference_host/services/Sql.h"
#include "reference_host/services/SqlDialect.h"

#include "host/HostContract.h"
#include "platform/data/AdoXml.h"

#include <QStringList>

namespace {

// The processing flag of a pool row, and what "xz" = 1 says of it.
const QString TakenInFlag = QStringLiteral("调入");
const QString CarriedOverFlag = QStringLiteral("延续");
// Limits only how many mismatches an import error names; the total is still counted in full.
constexpr int NamedMismatchLimit = 10;

// The size matters for text columns; integer columns leave it at 0.
FieldDef field(const QString &name, TFieldType type, int size = 0)
{
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    return def;
}

// The two lists of the page, written as the query hands the rows over: at a
// million stocks a list held first would cost more than the answer itself.
class SecuritiesAnswer {
public:
    // fields() is static because it runs here, while the members are still being initialised.
    explicit SecuritiesAnswer(bool withFlag) : m_withFlag(withFlag), m_writer(fields(withFlag)) {}

    // The returned function holds a pointer to this object, so the answer must stay in place and
    // alive until the pool has handed over its last row.
    StockPool::SecuritySink sink()
    {
        // The values stand in the column order of fields(); a column added or moved there must
        // change here too.
        return [this](const PoolSecurity &row) {
            // The flag, the last value, is written only where the list has its column.
            const QVariant values[] = {row.zqnm, row.code, row.name, row.market, row.changedOnDate ? 1 : 0,
                                       row.changedOnDate ? TakenInFlag : CarriedOverFlag};
            m_writer.writeRow(values);
            ++m_count;
        };
    }
    int count() const { return m_count; }
    // To be called once, after the last row has gone through sink().
    QByteArray finish() { return m_writer.finishUtf8(); }

private:
    static QVector<FieldDef> fields(bool withFlag)
    {
        QVector<FieldDef> fields = {
            field(QStringLiteral("l_zqnm"), TFieldType::Integer), field(QStringLiteral("vc_zqdm"), TFieldType::WideString, 20),
            field(QStringLiteral("vc_zqjc"), TFieldType::WideString, 40), field(QStringLiteral("l_sclb"), TFieldType::Integer),
            field(QStringLiteral("xz"), TFieldType::Integer)};
        if (withFlag)
            fields.append(field(QStringLiteral("L_CLBZName"), TFieldType::WideString, 10));
        return fields;
    }

    bool m_withFlag;
    AdoXml::Writer m_writer;
    int m_count = 0;
};

// Both columns are text, so a numeric key such as a market number is sent as its digits.
QByteArray pairsXml(const QString &keyField, const QString &nameField, const QVector<std::pair<QString, QString>> &pairs)
{
    AdoXml::Writer writer({field(keyField, TFieldType::WideString, 20), field(nameField, TFieldType::WideString, 60)});
    for (const auto &[key, name] : pairs)
        writer.writeRow({key, name});
    return writer.finishUtf8();
}

}  // namespace

// m_books is declared before m_pool and so is built first: for a user it refuses, its exception
// ends the construction before the pool exists.
BusinessServices::BusinessServices(ServiceDatabase &database, const QString &userId)
    : m_database(database), m_books(database.connection(), userId), m_pool(database.connection(), userId)
{
    // The flag beside each handler decides both the refusal on a read-only database and the
    // transaction mode. A new handler that changes data must be entered with true.
    m_handlers = {
        {HostMethod::GetStockinfo, {&BusinessServices::getStockinfo, false}},
        {HostMethod::GetStockPool, {&BusinessServices::getStockPool, false}},
        {HostMethod::InsertStockPool, {&BusinessServices::insertStockPool, true}},
        {HostMethod::DeleteStockPool, {&BusinessServices::deleteStockPool, true}},
        {HostMethod::StockList, {&BusinessServices::stockList, false}},
        {HostMethod::ExportStockPool, {&BusinessServices::exportStockPool, true}},
        {HostMethod::GetDictionary, {&BusinessServices::getDictionary, false}},
        {HostMethod::GetDatabaseDate, {&BusinessServices::getDatabaseDate, false}},
        {HostMethod::GetBookRights, {&BusinessServices::getBookRights, false}},
        {HostMethod::GetHistory, {&BusinessServices::getHistory, false}},
    };
}

int BusinessServices::Call(const QString &method, const QString &params, QVariant &result, QString &errorText)
{
    // Cleared first, so that a failed call cannot leave the answer or the error text of an earlier
    // one in the caller's variables.
    result = QVariant();
    errorText.clear();
    // Names are matched exactly, case included. An unknown one returns before the database is
    // used.
    const auto handler = m_handlers.constFind(method);
    if (handler == m_handlers.constEnd()) {
        errorText = QStringLiteral("未知的业务方法：%1").arg(method);
        return -1;
    }
    try {
        // Thrown inside the try block, so that this refusal reaches the caller the same way as
        // those of the handlers.
        if (handler->writes && m_database.readOnly())
            throw EServiceError(QStringLiteral("数据库 %1 是只读的，不能保存修改").arg(m_database.address().displayName()));
        // Parsed before the transaction opens: parameters that cannot be read never start one.
        const ServiceParams parsed(params);
        Sql::Transaction transaction(m_database.connection(),
                                     handler->writes ? Sql::Transaction::Mode::Write : Sql::Transaction::Mode::Read);
        // The handler fills a local answer, which is handed over only after commit() has
        // succeeded. If the handler or the commit throws, result is still the empty value set at
        // the top.
        QVariant answer;
        const int count = (this->*handler->run)(parsed, answer);
        transaction.commit();
        result = answer;
        return count;
    } catch (const std::exception &error) {
        // The text of each exception is taken as UTF-8, so one thrown in another encoding would
        // reach the user garbled.
        errorText = QString::fromUtf8(error.what());
    } catch (...) {
        errorText = QStringLiteral("业务方法 %1 出现未知错误").arg(method);
    }
    return -1;
}

// Seeing needs no more than a rights row. Moving stocks also needs Adjust in the grant word, and
// importing needs Import in the separate grantEx word; neither of these two implies the other.
// Handlers go on with the id of the returned book, which comes from the database.
BookRights BusinessServices::requireBook(const QString &bookId, Right right) const
{
    // "0" counts as no choice, just like an empty id.
    if (bookId.isEmpty() || bookId == QStringLiteral("0"))
        throw EServiceError(QStringLiteral("请先选择账套"));
    const std::optional<BookRights> book = m_books.rights(bookId);
    if (!book) {
        // Asked only after the rights lookup found nothing, to tell a book the user may not see
        // from one that does not exist.
        if (m_books.exists(bookId))
            throw EServiceError(QStringLiteral("用户 %1 无权查看账套 %2").arg(m_books.userId(), bookId));
        throw EServiceError(QStringLiteral("账套 %1 不存在").arg(bookId));
    }
    if (right == Right::Move && !HasRight(book->grant, GrantRight::Adjust))
        throw EServiceError(QStringLiteral("用户 %1 无权调整账套 %2（%3）的指数成份股").arg(m_books.userId(), book->id, book->name));
    if (right == Right::Import && !HasRight(book->grantEx, GrantExRight::Import))
        throw EServiceError(QStringLiteral("用户 %1 无权向账套 %2（%3）导入指数成份股").arg(m_books.userId(), book->id, book->name));
    return *book;
}

// The fallback is MarketCode::All, which skips the check. Another code must be in the pool's
// market list; otherwise a mistyped market could pass for one with no stocks.
qint32 BusinessServices::requireMarket(const ServiceParams &params, const QString &name) const
{
    const qint32 market = params.number(name, int32_t(MarketCode::All));
    if (market != int32_t(MarketCode::All) && !m_pool.markets().contains(market))
        throw EServiceError(QStringLiteral("交易市场 %1 不存在").arg(market));
    return market;
}

int BusinessServices::getStockinfo(const ServiceParams &params, QVariant &result)
{
    const BookRights book = requireBook(params.text(HostParam::FundID), Right::See);
    const qint32 market = requireMarket(params, HostParam::Market);
    SecuritiesAnswer answer(false);
    // The rows are written while available() runs, so finish() and count() have to come after it.
    m_pool.available(book.id, market, params.date(HostParam::BusinessDate), answer.sink());
    result = answer.finish();
    return answer.count();
}

int BusinessServices::getStockPool(const ServiceParams &params, QVariant &result)
{
    const BookRights book = requireBook(params.text(HostParam::FundID), Right::See);
    // The pool is the whole index, whatever market the securities list shows.
    requireMarket(params, HostParam::Market);
    SecuritiesAnswer answer(true);
    m_pool.members(book.id, params.date(HostParam::BusinessDate), answer.sink());
    result = answer.finish();
    return answer.count();
}

// The answer parameter is unnamed because there is nothing to put in it: a successful change
// reports only the number that the pool returns.
int BusinessServices::insertStockPool(const ServiceParams &params, QVariant &)
{
    const BookRights book = requireBook(params.text(HostParam::FundID), Right::Move);
    const QDate date = params.date(HostParam::BusinessDate);
    return m_pool.insert(book.id, date, ServiceParams::numberList(params.required(HostParam::SecurityNumbers)));
}

// Mirrors insertStockPool, down to the right it needs: whoever may add stocks may also take them
// out.
int BusinessServices::deleteStockPool(const ServiceParams &params, QVariant &)
{
    const BookRights book = requireBook(params.text(HostParam::FundID), Right::Move);
    const QDate date = params.date(HostParam::BusinessDate);
    return m_pool.remove(book.id, date, ServiceParams::numberList(params.required(HostParam::SecurityNumbers)));
}

// Not tied to an account set, so there is no rights check: each signed-in user can list the
// securities.
int BusinessServices::stockList(const ServiceParams &params, QVariant &result)
{
    const qint32 category = params.number(QStringLiteral("ZQLB"), 0);
    const qint32 market = requireMarket(params, QStringLiteral("SCLB"));
    // Each filter value is bound twice, first to test for 0, which switches the filter off, then
    // to compare. Category 2 with market 0 keeps the rows whose l_zqlb is 2, in every market.
    // MarketCode::All must therefore be 0 to mean all markets here. The join leaves out securities
    // whose market is not in the markets table.
    QSqlQuery query = Sql::run(m_database.connection(),
                               QStringLiteral("SELECT s.l_zqnm, s.vc_zqdm, s.vc_zqjc, s.l_sclb, s.l_zqlb"
                                              " FROM securities s JOIN markets k ON k.l_sclb = s.l_sclb"
                                              " WHERE (? = 0 OR s.l_zqlb = ?) AND (? = 0 OR s.l_sclb = ?)"
                                              " ORDER BY k.l_order, s.vc_zqdm"),
                               {category, category, market, market});
    AdoXml::Writer writer(
        {field(QStringLiteral("l_zqnm"), TFieldType::Integer), field(QStringLiteral("vc_zqdm"), TFieldType::WideString, 20),
         field(QStringLiteral("vc_zqjc"), TFieldType::WideString, 40), field(QStringLiteral("l_sclb"), TFieldType::Integer),
         field(QStringLiteral("l_zqlb"), TFieldType::Integer)});
    int count = 0;
    for (; query.next(); ++count)
        writer.writeRow({query.value(0), query.value(1), query.value(2), query.value(3), query.value(4)});
    result = writer.finishUtf8();
    return count;
}

// The workbook holds the index's whole list for the date, so it replaces that date's
// list. An import that found nothing would empty the pool; it is refused instead.
int BusinessServices::exportStockPool(const ServiceParams &params, QVariant &)
{
    const BookRights book = requireBook(params.text(HostParam::ImportFundID), Right::Import);
    const QDate date = params.date(HostParam::BusinessDate);
    // numbers and groups grow together, so one index means the same workbook row in both.
    QVector<qint32> numbers;
    QVector<QDomElement> groups;
    const QString groupName = QStringLiteral("group");
    for (QDomElement group = params.root().firstChildElement(groupName); !group.isNull();
         group = group.nextSiblingElement(groupName)) {
        // The fallback of -1 marks a missing number. One such row refuses the whole import, and
        // the message names its code so that the user can find it.
        const qint32 zqnm = ServiceParams::number(group, QStringLiteral("zqnm"), -1);
        if (zqnm < 0)
            throw EServiceError(QStringLiteral("导入的证券 %1 缺少证券内码").arg(group.attribute(QStringLiteral("zqdm"))));
        numbers.append(zqnm);
        groups.append(group);
    }
    // Looked up together: a workbook holds the index's whole list.
    const QHash<qint32, PoolSecurity> known = m_pool.securities(numbers);
    QStringList mismatched;
    int mismatchCount = 0;
    for (int i = 0; i < numbers.size(); ++i) {
        const qint32 zqnm = numbers[i];
        const QDomElement &group = groups[i];
        const auto security = known.constFind(zqnm);
        // Only numbers the lookup found are compared, the market as text: "01" does not equal
        // market 1. The increment stands last in the condition, so it counts real mismatches
        // alone. With 12 of them, the first 10 are named and the count still reaches 12.
        if (security != known.constEnd()
            && (QString::number(security->market) != group.attribute(QStringLiteral("market"))
                || security->code != group.attribute(QStringLiteral("zqdm")))
            && ++mismatchCount <= NamedMismatchLimit)
            mismatched.append(QStringLiteral("%1（%2 %3）").arg(zqnm).arg(group.attribute(QStringLiteral("market")),
                                                              group.attribute(QStringLiteral("zqdm"))));
    }
    // Reported after the loop, so that the user sees the mismatches together instead of one per
    // attempt.
    if (mismatchCount > 0)
        throw EServiceError(QStringLiteral("以下证券内码与导入的市场或证券代码不符：%1%2；股票池未改变")
                                .arg(mismatched.join(QStringLiteral(", ")),
                                     mismatchCount > NamedMismatchLimit ? QStringLiteral(" 等共 %1 个").arg(mismatchCount)
                                                                        : QString()));
    if (numbers.isEmpty())
        throw EServiceError(QStringLiteral("工作簿中没有可导入的证券；股票池未改变"));
    // The first write of the import: each check above throws before the pool is touched.
    return m_pool.replace(book.id, date, numbers);
}

int BusinessServices::getDictionary(const ServiceParams &params, QVariant &result)
{
    // Markets and users are listed in full, but the account set dictionaries hold only what this
    // user may see.
    const QString name = params.required(HostParam::DictName);
    QVector<std::pair<QString, QString>> entries;
    if (name == QStringLiteral("交易市场")) {
        QSqlQuery query = Sql::run(m_database.connection(), QStringLiteral("SELECT l_sclb, vc_name FROM markets ORDER BY l_order"));
        while (query.next())
            entries.append({query.value(0).toString(), query.value(1).toString()});
    } else if (name == QStringLiteral("用户列表")) {
        for (const AccountBooks::User &user : m_books.users())
            entries.append({user.id, user.name});
    } else if (name == QStringLiteral("用户账套") || name == QStringLiteral("基金账套") || name == QStringLiteral("管理账套")) {
        // The dictionary name doubles as the book type; visible() takes "用户账套" as every type.
        for (const BookRights &book : m_books.visible(name))
            entries.append({book.id, book.name});
    } else {
        throw EServiceError(QStringLiteral("字典 %1 不存在").arg(name));
    }
    result = pairsXml(QStringLiteral("vc_key"), QStringLiteral("vc_name"), entries);
    return int(entries.size());
}

int BusinessServices::getDatabaseDate(const ServiceParams &, QVariant &result)
{
    // The time comes from the database, not from this machine, through an SQL expression that
    // SqlDialect supplies for the connection.
    QSqlQuery query = Sql::run(m_database.connection(), QStringLiteral("SELECT ") + SqlDialect::localNow(m_database.connection()));
    if (!query.next())
        throw EServiceError(QStringLiteral("无法读取数据库日期"));
    result = query.value(0).toString();
    // The answer is a single text, not rows. Zero is still success, since only a negative number
    // means failure.
    return 0;
}

int BusinessServices::getBookRights(const ServiceParams &params, QVariant &result)
{
    const QString type = params.text(HostParam::BookType);
    // An unknown type is refused by name, because an empty list would look like a user without
    // account sets.
    if (!type.isEmpty() && type != QStringLiteral("用户账套") && type != QStringLiteral("基金账套")
        && type != QStringLiteral("管理账套"))
        throw EServiceError(QStringLiteral("账套类型 %1 不存在").arg(type));
    AdoXml::Writer writer(
        {field(QStringLiteral("vc_bookid"), TFieldType::WideString, 20), field(QStringLiteral("vc_bookname"), TFieldType::WideString, 60),
         field(QStringLiteral("l_grant"), TFieldType::Integer), field(QStringLiteral("l_grantex"), TFieldType::Integer)});
    const QVector<BookRights> books = m_books.visible(type);
    for (const BookRights &book : books)
        writer.writeRow({book.id, book.name, book.grant, book.grantEx});
    result = writer.finishUtf8();
    return int(books.size());
}

// The history is the auditor's view of the same account set as the lists: the
// same right to see it.
int BusinessServices::getHistory(const ServiceParams &params, QVariant &result)
{
    const BookRights book = requireBook(params.text(HostParam::FundID), Right::See);
    // An end that is not given stays empty and is passed on that way to entries().
    const std::optional<QDate> from = params.optionalDate(HostParam::HistoryFrom);
    const std::optional<QDate> to = params.optionalDate(HostParam::HistoryTo);
    // Unlike the stock lists, the history is held in memory as a whole recordset, which also
    // supplies the row count.
    const RecordsetPtr rs = PoolHistory::toRecordset(PoolHistory(m_database.connection()).entries(book.id, from, to));
    result = AdoXml::write(*rs);
    return rs->RecordCount();
}
