/*
 * Turns the argument list into a HostOptions that has passed the checks here, or into none after
 * printing help or the version. All options are declared on one parser, some of them by
 * DatabaseOptions::declare, and parsed together; the checks then go from single options to
 * combinations. The database options are read before the user is settled, because on PostgreSQL
 * the default user is the login in the address. The first check that fails throws, so a run
 * reports one problem at a time.
 */
#include "reference_host/app/HostOptions.h"

#include "reference_host/app/DateOption.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <stdexcept>

std::optional<HostOptions> HostOptions::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("指数成份股 — reference host of the constituent screen"));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Sign in as <id> (default admin; on PostgreSQL the database login)."),
                                  QStringLiteral("id"), QStringLiteral("admin"));
    const QCommandLineOption fund(QStringLiteral("fund"), QStringLiteral("Choose the account set <id> at start (default: the first fund account set of the user)."),
                                  QStringLiteral("id"));
    const QCommandLineOption date(QStringLiteral("date"), QStringLiteral("Adjustment date at start."),
                                  QStringLiteral("yyyy-MM-dd"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Render the loaded window into the picture <file> (.png, .jpg, ...) and exit."),
                                        QStringLiteral("file"));
    const QCommandLineOption exportTo(QStringLiteral("export"),
                                      QStringLiteral("Export the constituents of --fund to workbook <file> and exit."),
                                      QStringLiteral("file"));
    const QCommandLineOption importFrom(QStringLiteral("import"),
                                        QStringLiteral("Import the constituents of --fund from workbook <file> and exit."),
                                        QStringLiteral("file"));
    parser.addOptions({user, fund, date, screenshot});
    DatabaseOptions::declare(parser);
    parser.addOptions({exportTo, importFrom});
    // parse, unlike process, neither exits on a bad option nor acts on --help and --version, so
    // both are dealt with here.
    if (!parser.parse(arguments))
        throw std::runtime_error(parser.errorText().toStdString());
    // Help and version are answered before the values are checked and before DatabaseOptions::read
    // can create a data folder: --help --fund abc prints the help.
    if (parser.isSet(helpOption)) {
        // Without an application object the parser does not know the program's name.
        fputs(qPrintable(parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                   QCoreApplication::applicationName())),
              stdout);
        return std::nullopt;
    }
    if (parser.isSet(versionOption)) {
        printf("%s %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(QCoreApplication::applicationVersion()));
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty())
        throw std::runtime_error("unexpected argument: " + parser.positionalArguments().first().toStdString());

    HostOptions options;
    options.database = DatabaseOptions::read(parser);
    // Without --user, parser.value(user) is the declared default admin and serves as the fallback.
    // An explicit --user wins over the database login even when it is blank, and is then refused
    // below.
    options.user = parser.isSet(user) ? parser.value(user) : options.database.defaultUser(parser.value(user));
    if (options.user.trimmed().isEmpty())
        throw std::runtime_error("--user takes the id of the user who signs in, for example --user viewer");
    if (parser.isSet(fund)) {
        // The host chooses an account set by message, which carries the id as a number.
        static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,9}")));
        // At most nine digits keep the number within int (999999999 is below 2147483647), so toInt
        // cannot overflow. The anchored pattern refuses 12a as a whole, and also a sign or an
        // empty text.
        if (!digits.match(parser.value(fund)).hasMatch())
            throw std::runtime_error("--fund takes the account set's id, a whole number: " + parser.value(fund).toStdString());
        options.fund = parser.value(fund).toInt();
    }
    options.date = DateOption(parser, QStringLiteral("date"));
    options.screenshotFile = parser.value(screenshot);
    // An absent option and an empty file name both give an empty value; isSet tells them apart.
    if (parser.isSet(screenshot) && options.screenshotFile.isEmpty())
        throw std::runtime_error("--screenshot needs a file name");
    options.exportFile = parser.value(exportTo);
    options.importFile = parser.value(importFrom);
    // Counts the options set, not the file names, so an option with an empty name counts too.
    // --export a.xlsx with --history gives 2 and is refused.
    const int unattended = int(parser.isSet(exportTo)) + int(parser.isSet(importFrom)) + int(parser.isSet(screenshot))
                         + int(options.database.history);
    if (unattended > 1)
        throw std::runtime_error("--export, --import, --screenshot and --history each make a run of their own; give one");
    // Relies on the count above: with at most one of the two set, the joined text is empty just
    // when that one has no name. Without that check, an empty --export beside a named --import
    // would pass.
    if ((parser.isSet(exportTo) || parser.isSet(importFrom)) && (options.exportFile + options.importFile).isEmpty())
        throw std::runtime_error("--export and --import need a file name");
    // Nobody watches the screen: the account set is named, never guessed.
    if ((parser.isSet(exportTo) || parser.isSet(importFrom)) && !options.fund)
        throw std::runtime_error("--export and --import need --fund");
    return options;
}
