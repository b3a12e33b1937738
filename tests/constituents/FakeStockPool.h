#pragma once

// A recording business-method provider for the page's tests: a small in-memory
// stock pool behind the four stock-pool methods, the account sets behind
// "Sys_GetBookRights", the market dictionary and a fixed database date, and the
// import's "Stock_List" (every security) and "qvXELBO_PLUS_StockPool_Export" (the
// rows sent replace the pool). Every call is recorded, the
// module's and the host's apart; a method can be made to fail with a given error text.

#include "host/HostContract.h"
#include "platform/data/AdoXml.h"
#include "platform/data/Recordset.h"
#include "reference_host/runtime/ServiceGateway.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QVector>
#include <algorithm>

class FakeStockPool : public IBusinessProvider {
public:
    struct Stock {
        int zqnm;
        QString zqdm;
        QString zqjc;
        int sclb;
        int xz = 0;
    };
    struct Book {
        QString id;
        QString name;
        int grant;
        int grantEx;
    };
    struct Request {
        QString method;
        QString params;
    };

    QVector<Stock> Stocks;   // every security, in load order
    QList<int> Pool;         // internal numbers in the pool, in the order taken in
    QVector<Book> Books;
    QString DatabaseDate = QStringLiteral("2024-03-01T15:30:00");
    QList<Request> Calls;      // the module's own methods ("qvXELBO_PLUS_...")
    QList<Request> HostCalls;  // the host's methods ("Sys_...")
    // Methods that fail, with the error text they give.
    QHash<QString, QString> Failures;
    // Methods that succeed with this answer instead of their list.
    QHash<QString, QVariant> Answers;
    // "Stock_List" answers a recordset object instead of its XML text.
    bool StockListAsRecordset = false;

    // n securities numbered 1..n, codes "600001".. for the odd ones and "000002"..
    // for the even ones, alternately on the Shanghai and Shenzhen markets.
    static QVector<Stock> MakeStocks(int n)
    {
        QVector<Stock> stocks;
        for (int i = 1; i <= n; ++i) {
            const bool sh = i % 2 == 1;
            stocks.append({i, (sh ? QStringLiteral("60%1") : QStringLiteral("00%1")).arg(i, 4, 10, QLatin1Char('0')),
                           QStringLiteral("股票%1").arg(i), sh ? 1 : 2});
        }
        return stocks;
    }

    QList<Request> CallsOf(const QString &method) const
    {
        QList<Request> found;
        for (const Request &c : Calls)
            if (c.method == method)
                found.append(c);
        return found;
    }

    int Call(const QString &method, const QString &params, QVariant &result, QString &errorText) override
    {
        (method.startsWith(QLatin1String("Sys_")) ? HostCalls : Calls).append({method, params});
        if (Failures.contains(method)) {
            errorText = Failures.value(method);
            return -1;
        }
        if (Answers.contains(method)) {
            result = Answers.value(method);
            return 0;
        }
        if (method == HostMethod::GetStockinfo) {
            const QString market = attribute(params, HostParam::Market);
            QVector<Stock> rows;
            for (const Stock &s : Stocks)
                if (!Pool.contains(s.zqnm) && (market == QString::number(int(MarketCode::All)) || QString::number(s.sclb) == market))
                    rows.append(s);
            result = write(rows, false);
            return 0;
        }
        if (method == HostMethod::GetStockPool) {
            QVector<Stock> rows;
            for (int zqnm : Pool)
                rows.append(stock(zqnm));
            result = write(rows, true);
            return 0;
        }
        if (method == HostMethod::StockList) {
            const RecordsetPtr rs = securities(Stocks);
            result = StockListAsRecordset ? QVariant::fromValue(rs) : QVariant(AdoXml::write(*rs));
            return 0;
        }
        if (method == HostMethod::ExportStockPool) {
            // The workbook's rows replace the pool.
            Pool.clear();
            static const QRegularExpression group(QStringLiteral("<group [^>]*zqnm=\"([0-9]+)\""));
            for (auto it = group.globalMatch(params); it.hasNext();) {
                const int zqnm = it.next().captured(1).toInt();
                if (!Pool.contains(zqnm))
                    Pool.append(zqnm);
            }
            return 0;
        }
        const bool insert = method == HostMethod::InsertStockPool;
        if (insert || method == HostMethod::DeleteStockPool) {
            for (int zqnm : keys(params)) {
                if (insert && !Pool.contains(zqnm))
                    Pool.append(zqnm);
                if (!insert)
                    Pool.removeAll(zqnm);
            }
            return 0;
        }
        if (method == HostMethod::GetBookRights) {
            const RecordsetPtr rs = Recordset::create({field("vc_bookid", TFieldType::WideString),
                                                       field("vc_bookname", TFieldType::WideString),
                                                       field("l_grant", TFieldType::Integer),
                                                       field("l_grantex", TFieldType::Integer)});
            for (const Book &b : Books)
                rs->appendRow({b.id, b.name, b.grant, b.grantEx});
            result = AdoXml::write(*rs);
            return 0;
        }
        if (method == HostMethod::GetDictionary
            && attribute(params, HostParam::DictName) == QStringLiteral("交易市场")) {
            const RecordsetPtr rs = Recordset::create(
                {field("vc_key", TFieldType::WideString), field("vc_name", TFieldType::WideString)});
            rs->appendRow({QStringLiteral("1"), QStringLiteral("上海")});
            rs->appendRow({QStringLiteral("2"), QStringLiteral("深圳")});
            rs->appendRow({QStringLiteral("44"), QStringLiteral("沪港通")});
            rs->appendRow({QStringLiteral("30"), QStringLiteral("深港通")});
            result = AdoXml::write(*rs);
            return 0;
        }
        if (method == HostMethod::GetDatabaseDate) {
            result = DatabaseDate;
            return 0;
        }
        errorText = QStringLiteral("unknown business method ") + method;
        return -1;
    }

    // The keys of a "zqnm" attribute such as "(3,5)".
    static QList<int> keys(const QString &params)
    {
        QString list = attribute(params, QStringLiteral("zqnm"));
        list = list.mid(1, list.size() - 2);
        QList<int> numbers;
        for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
            numbers.append(part.toInt());
        return numbers;
    }

    static QString attribute(const QString &params, const QString &name)
    {
        const QRegularExpression re(QStringLiteral("\\b%1=\"([^\"]*)\"").arg(name));
        return re.match(params).captured(1);
    }

private:
    static FieldDef field(const char *name, TFieldType type)
    {
        FieldDef f;
        f.name = QLatin1String(name);
        f.type = type;
        return f;
    }

    Stock stock(int zqnm) const
    {
        return *std::find_if(Stocks.begin(), Stocks.end(), [zqnm](const Stock &s) { return s.zqnm == zqnm; });
    }

    static QString write(const QVector<Stock> &rows, bool pool)
    {
        QVector<FieldDef> fields = {field("l_zqnm", TFieldType::Integer), field("vc_zqdm", TFieldType::WideString),
                                    field("vc_zqjc", TFieldType::WideString), field("l_sclb", TFieldType::Integer),
                                    field("xz", TFieldType::Integer)};
        if (pool)
            fields.append(field("L_CLBZName", TFieldType::WideString));
        const RecordsetPtr rs = Recordset::create(fields);
        for (const Stock &s : rows) {
            QVector<QVariant> values = {s.zqnm, s.zqdm, s.zqjc, s.sclb, s.xz};
            if (pool)
                values.append(QStringLiteral("调入"));
            rs->appendRow(values);
        }
        return AdoXml::write(*rs);
    }

    // The host's security list, as "Stock_List" gives it.
    static RecordsetPtr securities(const QVector<Stock> &rows)
    {
        const RecordsetPtr rs = Recordset::create({field("l_zqnm", TFieldType::Integer),
                                                   field("vc_zqdm", TFieldType::WideString),
                                                   field("vc_zqjc", TFieldType::WideString),
                                                   field("l_sclb", TFieldType::Integer)});
        for (const Stock &s : rows)
            rs->appendRow({s.zqnm, s.zqdm, s.zqjc, s.sclb});
        return rs;
    }
};

// Registers a provider for its lifetime.
class ProviderScope {
public:
    explicit ProviderScope(IBusinessProvider *provider) { RegisterBusinessProvider(provider); }
    ~ProviderScope() { RegisterBusinessProvider(nullptr); }
    ProviderScope(const ProviderScope &) = delete;
    ProviderScope &operator=(const ProviderScope &) = delete;
};
