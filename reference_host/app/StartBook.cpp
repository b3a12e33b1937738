/*
 * Picks the account set to start on: without a request, the first visible fund set; with one, that
 * set if it passes every check, otherwise a refusal text and no id.
 */
#include "reference_host/app/StartBook.h"

namespace {
const QString FundBooks = QStringLiteral("基金账套");
}

StartBook StartBook::choose(const AccountBooks &books, std::optional<int> asked)
{
    StartBook start;
    start.funds = books.visible(FundBooks);
    if (!asked) {
        bool number = false;
        // An empty list or an id that is not an integer leaves number false and start.id unset.
        const int first = start.funds.isEmpty() ? 0 : start.funds.first().id.toInt(&number);
        if (number)
            start.id = first;
        return start;
    }
    const QString id = QString::number(*asked);
    const std::optional<BookRights> rights = books.rights(id);
    if (!books.exists(id))
        start.refusal = QStringLiteral("账套 %1 不存在").arg(id);
    else if (!rights)
        start.refusal = QStringLiteral("用户 %1 无权查看账套 %2").arg(books.userId(), id);
    else if (rights->type != FundBooks)
        start.refusal = QStringLiteral("账套 %1（%2）是%3，指数成份股只按基金账套维护").arg(id, rights->name, rights->type);
    else
        start.id = asked;
    return start;
}
