#pragma once

#include "reference_host/app/DatabaseOptions.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// What qvhost was asked to do on its command line.
struct HostOptions {
    QString user;             // who signs in
    DatabaseOptions database;  // the business database, and the history report
    std::optional<int> fund;  // account set to choose once the window is up
    std::optional<QDate> date;  // adjustment date to set once the window is up
    QString screenshotFile;   // render the loaded window there and exit
    // Export the constituents to, or import them from, this workbook without a
    // person at the screen, then exit (at most one of them; needs fund).
    QString exportFile;
    QString importFile;
    bool workbookRun() const { return !exportFile.isEmpty() || !importFile.isEmpty(); }
    // Nobody looks at the window: it runs offscreen and asks nothing.
    bool unattended() const { return !screenshotFile.isEmpty() || workbookRun(); }

    // Reads the arguments (arguments[0] is the program); needs no application
    // object. Prints help or the version and answers none when asked to; throws
    // std::runtime_error with a readable text for a bad option.
    static std::optional<HostOptions> parse(const QStringList &arguments);
};
