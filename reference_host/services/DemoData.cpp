/*
 * Fills an empty schema with fixed sample rows. seed() inserts parents before the rows that refer
 * to them: markets, then securities, then users, then books with their rights, and the pool
 * adjustments last. insertSecurities() leaves the internal numbers to the database, so
 * insertAdjustment() has to look each one up again by market, code and category before it hands a
 * list to StockPool. All of it uses the one connection passed in and leaves the commit to the
 * caller.
 */
#include "reference_host/services/DemoData.h"

#include "reference_host/services/Sql.h"
#include "reference_host/services/StockPool.h"

#include "host/HostContract.h"

#include <QSet>
#include <QStringList>

namespace DemoData {

namespace {

// The code is text because leading zeros count: "00001" must not become 1. Both strings are read
// as UTF-8, and the market must be one that seed() inserts, since securities refers to markets.
struct Stock {
    int market;
    const char *code;
    const char *name;
};

// The category is part of the unique key of securities, so a stock and a bond may share a market
// and code; insertAdjustment() looks for stocks only.
constexpr int StockCategory = 1;
constexpr int BondCategory = 2;

// Well-known securities, so the demo reads like a real market.
const Stock coreStocks[] = {
    {1, "600000", "浦发银行"}, {1, "600028", "中国石化"}, {1, "600030", "中信证券"},
    {1, "600036", "招商银行"}, {1, "600048", "保利发展"}, {1, "600104", "上汽集团"},
    {1, "600276", "恒瑞医药"}, {1, "600309", "万华化学"}, {1, "600519", "贵州茅台"},
    {1, "600887", "伊利股份"}, {1, "600900", "长江电力"}, {1, "601012", "隆基绿能"},
    {1, "601166", "兴业银行"}, {1, "601318", "中国平安"}, {1, "601398", "工商银行"},
    {1, "601857", "中国石油"}, {1, "601888", "中国中免"}, {1, "601988", "中国银行"},
    {1, "603288", "海天味业"}, {1, "688111", "金山办公"}, {1, "688981", "中芯国际"},
    {2, "000001", "平安银行"}, {2, "000002", "万科A"}, {2, "000063", "中兴通讯"},
    {2, "000100", "TCL科技"}, {2, "000333", "美的集团"}, {2, "000568", "泸州老窖"},
    {2, "000651", "格力电器"}, {2, "000725", "京东方A"}, {2, "000858", "五粮液"},
    {2, "002352", "顺丰控股"}, {2, "002415", "海康威视"}, {2, "002475", "立讯精密"},
    {2, "002594", "比亚迪"}, {2, "002714", "牧原股份"}, {2, "300015", "爱尔眼科"},
    {2, "300059", "东方财富"}, {2, "300750", "宁德时代"}, {2, "300760", "迈瑞医疗"},
    {44, "00001", "长和"}, {44, "00005", "汇丰控股"}, {44, "00011", "恒生银行"},
    {44, "00016", "新鸿基地产"}, {44, "00388", "香港交易所"}, {44, "00688", "中国海外发展"},
    {44, "00700", "腾讯控股"}, {44, "00857", "中国石油股份"}, {44, "00883", "中国海洋石油"},
    {44, "00939", "建设银行"}, {44, "00941", "中国移动"}, {44, "01299", "友邦保险"},
    {44, "01398", "工商银行"}, {44, "02318", "中国平安"}, {44, "02388", "中银香港"},
    {44, "02628", "中国人寿"}, {44, "03988", "中国银行"},
    {30, "00175", "吉利汽车"}, {30, "00241", "阿里健康"}, {30, "00268", "金蝶国际"},
    {30, "00981", "中芯国际"}, {30, "00992", "联想集团"}, {30, "01024", "快手-W"},
    {30, "01211", "比亚迪股份"}, {30, "01810", "小米集团-W"}, {30, "02015", "理想汽车-W"},
    {30, "02020", "安踏体育"}, {30, "02269", "药明生物"}, {30, "02331", "李宁"},
    {30, "03690", "美团-W"}, {30, "06690", "海尔智家"}, {30, "09618", "京东集团-SW"},
    {30, "09868", "小鹏汽车-W"}, {30, "09988", "阿里巴巴-SW"}, {30, "09999", "网易-S"},
};

// A few bonds, so that the stock lists visibly leave other categories out.
const Stock bonds[] = {
    {1, "019547", "16国债19"}, {1, "019666", "22国债01"}, {2, "101608", "16国债08"}, {2, "101901", "19国债01"},
};

// Generated stocks: where their codes start and how many per market.
struct CodeRange {
    int market;
    int first;
    // How many stocks are added, not how many codes are tried: codes already taken by coreStocks
    // are stepped over.
    int count;
    int digits;
};
// Ranges of one market must stay apart even after the skipped codes stretch them, or the unique
// key refuses the insert. The first one steps over ten core codes and so ends at 600910 instead of
// 600900, still below 601001.
const CodeRange generatedRanges[] = {
    {1, 600001, 900, 6}, {1, 601001, 500, 6}, {1, 688001, 200, 6},
    {2, 3, 500, 6}, {2, 2001, 500, 6}, {2, 300001, 500, 6},
    {44, 2, 300, 5}, {30, 1001, 300, 5},
};

const QStringList namePrefix = QString::fromUtf8("华 中 东 金 宏 新 天 国 长 恒 正 嘉 瑞 远 海 信 安 鼎 泰 通")
                                   .split(QLatin1Char(' '));
// The space that ends the first literal keeps its last word apart from the first word of the next
// one when the two are joined.
const QStringList nameSuffix = QString::fromUtf8(
                                   "科技 电子 医药 能源 化工 机械 食品 传媒 材料 环境 电气 软件 股份 控股 "
                                   "实业 建设 物流 农业 汽车 光电")
                                   .split(QLatin1Char(' '));

// Distinct made-up names: a multiplier coprime to the number of combinations walks
// them all in a scrambled order.
QString generatedName(int index)
{
    // With 20 prefixes and 20 suffixes there are 20 * 20 * 20 = 8000 names, enough for the 3700
    // stocks generated. Changing the size of either list means checking again that 2749 shares no
    // factor with the product and that the product covers the stocks.
    const int combinations = int(namePrefix.size() * namePrefix.size() * nameSuffix.size());
    const int n = int((qint64(index) * 2749 + 17) % combinations);
    const int np = int(namePrefix.size());
    // Reads n as three digits: the first two in base np pick the prefixes, the rest the suffix.
    // Index 0 gives n = 17, so prefixes 17 and 0 and suffix 0: 鼎华科技. Index 1 gives n = 2766, so 6,
    // 18 and 6: 天泰食品.
    return namePrefix[n % np] + namePrefix[(n / np) % np] + nameSuffix[n / (np * np)];
}

void insertSecurities(const QSqlDatabase &db)
{
    QSqlQuery insert = Sql::prepare(
        db, QStringLiteral("INSERT INTO securities(vc_zqdm, vc_zqjc, l_sclb, l_zqlb) VALUES (?, ?, ?, ?)"));
    auto add = [&db, &insert](const QString &code, const QString &name, int market, int category) {
        Sql::exec(db, insert, {code, name, market, category});
    };
    // Holds "market:code" keys of the core stocks alone; the market belongs in the key because
    // codes are unique only within a market.
    QSet<QString> taken;
    for (const Stock &s : coreStocks) {
        add(QString::fromUtf8(s.code), QString::fromUtf8(s.name), s.market, StockCategory);
        taken.insert(QString::number(s.market) + QLatin1Char(':') + QString::fromUtf8(s.code));
    }
    // Runs on across all ranges; starting again for each one would repeat the names.
    int nameIndex = 0;
    for (const CodeRange &range : generatedRanges) {
        // i moves on at every code but added only at an insert, so a range reaches its full count
        // despite skipped codes. In market 2, 3 + 60 gives "000063", a core stock, and the loop
        // goes on to "000064".
        for (int i = 0, added = 0; added < range.count; ++i) {
            const QString code = QStringLiteral("%1").arg(range.first + i, range.digits, 10, QLatin1Char('0'));
            if (taken.contains(QString::number(range.market) + QLatin1Char(':') + code))
                continue;
            add(code, generatedName(nameIndex++), range.market, StockCategory);
            ++added;
        }
    }
    for (const Stock &b : bonds)
        add(QString::fromUtf8(b.code), QString::fromUtf8(b.name), b.market, BondCategory);
}

// The demo's adjustments are made as the demo administrator's imports, so the
// history holds them like any other change.
void insertAdjustment(const QSqlDatabase &db, const char *book, const char *date, const QStringList &codes)
{
    QSqlQuery find = Sql::prepare(db, QStringLiteral("SELECT l_zqnm FROM securities WHERE l_sclb = ? AND vc_zqdm = ? AND l_zqlb = ?"));
    // Keeps the order of the codes. A code without a matching stock is left out without an error,
    // so a mistyped entry in seed() only shortens the list. Each entry needs the form
    // "market:code", as parts[1] is read unchecked.
    QVector<qint32> numbers;
    for (const QString &marketAndCode : codes) {
        const QStringList parts = marketAndCode.split(QLatin1Char(':'));
        Sql::exec(db, find, {parts[0].toInt(), parts[1], StockCategory});
        if (find.next())
            numbers.append(find.value(0).toInt());
    }
    StockPool(db, QStringLiteral("admin")).replace(QString::fromUtf8(book), QDate::fromString(QString::fromUtf8(date), Qt::ISODate), numbers);
}

}  // namespace

void seed(const QSqlDatabase &db)
{
    for (const auto &[market, name, order] :
         {std::tuple{MarketCode::Shanghai, "上海", 1}, {MarketCode::Shenzhen, "深圳", 2},
          {MarketCode::ShanghaiHongKong, "沪港通", 3}, {MarketCode::ShenzhenHongKong, "深港通", 4}})
        Sql::run(db, QStringLiteral("INSERT INTO markets(l_sclb, vc_name, l_order) VALUES (?, ?, ?)"),
                 {int32_t(market), QString::fromUtf8(name), order});
    insertSecurities(db);

    for (const auto &[id, name] : {std::pair{"admin", "系统管理员"}, {"viewer", "查询用户"}})
        Sql::run(db, QStringLiteral("INSERT INTO users(vc_userid, vc_username) VALUES (?, ?)"),
                 {QString::fromUtf8(id), QString::fromUtf8(name)});

    const std::tuple<const char *, const char *, const char *> books[] = {
        {"1", "沪深300指数增强基金", "基金账套"}, {"2", "中证500指数基金", "基金账套"},
        {"3", "上证50交易型开放式指数基金", "基金账套"}, {"4", "深证成指精选基金", "基金账套"},
        {"5", "恒生港股通指数基金", "基金账套"}, {"91", "公司自有资金", "管理账套"},
        {"92", "专户理财一号", "管理账套"},
    };
    // Raised before use, so the books are numbered from 1 in the order of the array.
    int order = 0;
    for (const auto &[id, name, type] : books) {
        const QString bookId = QString::fromUtf8(id);
        Sql::run(db, QStringLiteral("INSERT INTO books(vc_bookid, vc_bookname, vc_booktype, l_order) VALUES (?, ?, ?, ?)"),
                 {bookId, QString::fromUtf8(name), QString::fromUtf8(type), ++order});
        Sql::run(db, QStringLiteral("INSERT INTO book_rights(vc_userid, vc_bookid, l_grant, l_grantex) VALUES (?, ?, ?, ?)"),
                 {QStringLiteral("admin"), bookId, AllRights, AllRights});
        // The look-only user sees the fund account sets but the last one, and may change nothing.
        if (QString::fromUtf8(type) == QStringLiteral("基金账套") && bookId != QStringLiteral("5"))
            Sql::run(db, QStringLiteral("INSERT INTO book_rights(vc_userid, vc_bookid, l_grant, l_grantex) VALUES (?, ?, ?, ?)"),
                     {QStringLiteral("viewer"), bookId, 0, 0});
    }

    const QStringList firstList = QString::fromUtf8(
        "1:600000 1:600028 1:600030 1:600036 1:600276 1:600519 1:600887 1:600900 1:601166 1:601318 "
        "1:601398 1:601857 1:601988 2:000001 2:000002 2:000333 2:000651 2:000858 2:002415 2:300750")
                                      .split(QLatin1Char(' '));
    // The later list is the earlier one with three stocks out and four in, 20 - 3 + 4 = 21, so the
    // two dates of book 1 show changes in both directions.
    QStringList secondList = firstList;
    for (const char *out : {"1:601857", "2:000002", "1:600028"})
        secondList.removeAll(QString::fromUtf8(out));
    for (const char *in : {"1:601888", "1:688981", "2:002594", "2:300059"})
        secondList.append(QString::fromUtf8(in));
    // Every code in these lists stands in coreStocks, so each lookup finds its stock. The dates of
    // book 1 go in ascending order, the earlier list before the one derived from it.
    insertAdjustment(db, "1", "2024-06-17", firstList);
    insertAdjustment(db, "1", "2024-12-16", secondList);
    insertAdjustment(db, "3", "2024-12-16",
                     QString::fromUtf8("1:600000 1:600030 1:600036 1:600276 1:600519 1:600887 1:600900 "
                                       "1:601166 1:601318 1:601398 1:601888 1:601988 1:688981")
                         .split(QLatin1Char(' ')));
    insertAdjustment(db, "5", "2024-09-09",
                     QString::fromUtf8("44:00005 44:00388 44:00700 44:00939 44:00941 44:01299 44:02318 44:02628 "
                                       "30:01810 30:03690 30:09988")
                         .split(QLatin1Char(' ')));
}

}  // namespace DemoData
