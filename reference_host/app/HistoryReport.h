#pragma once

#include "host/IBusinessProvider.h"
#include "reference_host/app/HostOptions.h"
#include "reference_host/services/PoolHistory.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <cstdio>
#include <optional>

// The adjustment history of an account set as qvhost shows it: read through the
// business methods, so the signed-in user's rights apply, and written as CSV for
// the auditor.
namespace HistoryReport {

// The account set's changes with adjustment dates in [from, to]. Throws
// std::runtime_error with the method's error text.
QVector<HistoryEntry> fetch(IBusinessProvider &provider, const QString &book, const std::optional<QDate> &from,
                            const std::optional<QDate> &to);
// Market names by code, from the dictionary "交易市场"; throws as fetch does.
QHash<int, QString> marketNames(IBusinessProvider &provider);

// UTF-8 with a byte-order mark, so that spreadsheet programs read the Chinese
// texts; a title row, then one row per security taken in or out (one with empty
// security fields for a change without any); lines end in CRLF.
QByteArray csv(const QVector<HistoryEntry> &entries, const QHash<int, QString> &markets);

// qvhost --history: writes the CSV of the account set --fund to out, as the
// signed-in user. Throws std::runtime_error (or EServiceError) with a readable text.
int print(const HostOptions &options, FILE *out);

}  // namespace HistoryReport
