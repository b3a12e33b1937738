#pragma once

#include "reference_host/services/AccountBooks.h"

#include <QString>
#include <QVector>
#include <optional>

// The account set qvhost opens the screen on: the one asked for with --fund,
// otherwise, like a host that opens on the set in use, the user's first fund
// account set.
struct StartBook {
    std::optional<int> id;  // the set to choose; none leaves the picker empty
    // Why the set asked for cannot be opened, in the user's language; "" when it can.
    QString refusal;
    // The fund account sets the user sees, in the picker's order.
    QVector<BookRights> funds;
    // Whether the user sees any fund account set to pick instead.
    bool othersToPick() const { return !funds.isEmpty(); }

    static StartBook choose(const AccountBooks &books, std::optional<int> asked);
};
