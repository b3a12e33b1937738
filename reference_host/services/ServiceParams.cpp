/*
 * Parses the XML parameter text of a call once, in the constructor, and then answers typed reads
 * from the attributes of its root element. Reads of optional values treat an empty attribute like
 * a missing one. Numbers and dates must match a whole-text pattern before a converted value is
 * returned, and a mismatch is thrown as EServiceError.
 */
#include "reference_host/services/ServiceParams.h"

#include "reference_host/services/EServiceError.h"

#include <QDomDocument>
#include <QRegularExpression>

namespace {

// Anchored whole: "^...$" would let a final line break through, which toInt() then ignores.
bool toNumber(const QString &text, qint32 &value)
{
    // Nine digits reach at most 999999999, below the qint32 limit of 2147483647, so toInt() cannot
    // overflow.
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,9}")));
    if (!digits.match(text).hasMatch())
        return false;
    value = text.toInt();
    return true;
}

}  // namespace

ServiceParams::ServiceParams(const QString &xml)
{
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(xml, &message, &line, &column))
        throw EServiceError(
            QStringLiteral("参数不是有效的 XML（第 %1 行第 %2 列：%3）").arg(line).arg(column).arg(message));
    m_root = document.documentElement();
    // Only the root's name ignores letter case; attribute names are looked up exactly as given.
    if (m_root.tagName().compare(QStringLiteral("Param"), Qt::CaseInsensitive) != 0)
        throw EServiceError(QStringLiteral("参数的根元素应为 Param，收到的是 %1").arg(m_root.tagName()));
}

QString ServiceParams::text(const QString &name) const
{
    return m_root.attribute(name);
}

QString ServiceParams::required(const QString &name) const
{
    const QString value = text(name);
    if (value.isEmpty())
        throw EServiceError(QStringLiteral("缺少参数 %1").arg(name));
    return value;
}

QDate ServiceParams::date(const QString &name) const
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
    const QString value = required(name);
    const QDate date = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
    // The pattern fixes the shape and QDate checks the calendar: 2023-02-30 fits the pattern but
    // is no date.
    if (!form.match(value).hasMatch() || !date.isValid())
        throw EServiceError(QStringLiteral("参数 %1 的日期 %2 无效，应写作 yyyy-MM-dd").arg(name, value));
    return date;
}

std::optional<QDate> ServiceParams::optionalDate(const QString &name) const
{
    if (text(name).isEmpty())
        return std::nullopt;
    return date(name);
}

qint32 ServiceParams::number(const QDomElement &element, const QString &name, qint32 absent)
{
    const QString value = element.attribute(name);
    if (value.isEmpty())
        return absent;
    qint32 result = 0;
    if (!toNumber(value, result))
        throw EServiceError(QStringLiteral("参数 %1 的值 %2 不是整数").arg(name, value));
    return result;
}

QVector<qint32> ServiceParams::numberList(const QString &text)
{
    // The message says that the pool is unchanged, so callers must parse the list before they
    // write.
    const auto refuse = [&text]() {
        constexpr int Shown = 60;
        const QString shown = text.size() > Shown ? text.left(Shown) + QStringLiteral("…") : text;
        return EServiceError(QStringLiteral("证券内码列表 %1 无效，应为括号中以逗号分隔的整数，例如 (1203,1207)；股票池未改变")
                                 .arg(shown));
    };
    // The shortest list is "(1)"; "()" already fails on its size.
    if (text.size() < 3 || !text.startsWith(QLatin1Char('(')) || !text.endsWith(QLatin1Char(')')))
        throw refuse();
    QVector<qint32> numbers;
    // split() keeps empty parts, so "(1,,2)" is refused by toNumber(). Order and repeats are kept
    // for the caller to handle.
    for (const QString &part : text.mid(1, text.size() - 2).split(QLatin1Char(','))) {
        qint32 value = 0;
        if (!toNumber(part, value))
            throw refuse();
        numbers.append(value);
    }
    return numbers;
}
