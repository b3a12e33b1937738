#pragma once

#include "reference_host/services/DatabaseAddress.h"
#include "reference_host/services/ServiceDatabase.h"

#include <QCommandLineParser>
#include <QDate>
#include <QString>
#include <optional>

// The command line's business database and what qvhost does with it: --db
// (a file, or postgresql://USER@HOST:PORT/NAME), --demo, and --history with
// --from and --to.
struct DatabaseOptions {
    DatabaseAddress address;  // the default: qvhost.db in the user's data folder
    bool demo = false;        // fill a new PostgreSQL database with the demo data
    bool history = false;     // print the account set's history as CSV and exit
    std::optional<QDate> from;
    std::optional<QDate> to;

    static void declare(QCommandLineParser &parser);
    // Reads the options once parsed; throws std::runtime_error with a readable
    // text. Creates the default data folder, owner-only, when it is missing.
    static DatabaseOptions read(const QCommandLineParser &parser);

    // Who signs in when --user is not given: on a shared database the login, who
    // alone may sign in there as a rule; otherwise fallback.
    QString defaultUser(const QString &fallback) const;
    // A new SQLite file always gets the demo data; a PostgreSQL database only when asked for.
    ServiceDatabase::Seed seed() const;
    // Tells on the error stream what the open did that the user should know of.
    void reportOpened(const ServiceDatabase &database) const;
};
