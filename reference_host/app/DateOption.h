#pragma once

#include <QCommandLineParser>
#include <QDate>
#include <QString>
#include <optional>

// The date given to the command line's option name, written yyyy-MM-dd; none
// when the option is not set. Throws std::runtime_error naming the option for
// a text of another form or a day the calendar does not have.
std::optional<QDate> DateOption(const QCommandLineParser &parser, const QString &name);
