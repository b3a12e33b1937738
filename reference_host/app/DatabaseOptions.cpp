/*
 * Turns the database options of the command line into a checked DatabaseOptions and later tells
 * what opening the database did. declare must run before the parser parses and read after it; read
 * also looks at --fund, which the caller has to add to the same parser. The address settled in
 * read then decides the default user, the seed and the wording of the report.
 */
#include "reference_host/app/DatabaseOptions.h"

#include "reference_host/app/DateOption.h"
#include "reference_host/services/EServiceError.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdio>
#include <stdexcept>

namespace {

// The books are no other local user's to read: the folder is the owner's alone,
// whatever the umask.
QString defaultDatabaseFile()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (folder.isEmpty())
        throw std::runtime_error("no data folder for the business database; name one with --db FILE");
    // mkpath makes just the parents, so that the last folder has its restricted permissions from
    // the moment it exists. The mode given to mkdir passes through the umask, which can take bits
    // away from the owner too; setPermissions puts them back.
    if (!QFileInfo(folder).isDir()
        && (!QDir().mkpath(QFileInfo(folder).absolutePath()) || !QDir().mkdir(folder, ownerOnly)
            || !QFile::setPermissions(folder, ownerOnly)))
        throw std::runtime_error("cannot create the data folder " + folder.toStdString() + "; name a database with --db FILE");
    return QDir(folder).filePath(QStringLiteral("qvhost.db"));
}

}  // namespace

void DatabaseOptions::declare(QCommandLineParser &parser)
{
    parser.addOptions({
        {QStringLiteral("db"),
         QStringLiteral("Business database: a file (created with the demo data when missing), or "
                        "postgresql://USER@HOST:PORT/NAME (password from PGPASSWORD or ~/.pgpass)."),
         QStringLiteral("file|url")},
        {QStringLiteral("demo"), QStringLiteral("Fill a PostgreSQL database that holds no table yet with the demo data.")},
        {QStringLiteral("history"),
         QStringLiteral("Print the adjustment history of the account set --fund as CSV (UTF-8) and exit.")},
        {QStringLiteral("from"), QStringLiteral("With --history: adjustment dates from this one."), QStringLiteral("yyyy-MM-dd")},
        {QStringLiteral("to"), QStringLiteral("With --history: adjustment dates up to this one."), QStringLiteral("yyyy-MM-dd")},
    });
}

DatabaseOptions DatabaseOptions::read(const QCommandLineParser &parser)
{
    DatabaseOptions options;
    try {
        // The default folder is looked up, and created if need be, only when --db is absent or
        // empty. An EServiceError leaves as std::runtime_error with the same text, the type that
        // read promises.
        options.address = parser.value(QStringLiteral("db")).isEmpty() ? DatabaseAddress::file(defaultDatabaseFile())
                                                                        : DatabaseAddress::parse(parser.value(QStringLiteral("db")));
    } catch (const EServiceError &error) {
        throw std::runtime_error(error.what());
    }
    options.demo = parser.isSet(QStringLiteral("demo"));
    // Needs the address settled above: --demo without --db stops here, since the default is a
    // file.
    if (options.demo && options.address.engine() != DatabaseAddress::Engine::PostgreSQL)
        throw std::runtime_error("--demo fills a PostgreSQL database; a new database file gets the demo data anyway");
    options.history = parser.isSet(QStringLiteral("history"));
    options.from = DateOption(parser, QStringLiteral("from"));
    options.to = DateOption(parser, QStringLiteral("to"));
    if (options.history && !parser.isSet(QStringLiteral("fund")))
        throw std::runtime_error("--history needs the account set: --fund ID");
    if (!options.history && (options.from || options.to))
        throw std::runtime_error("--from and --to go with --history");
    return options;
}

QString DatabaseOptions::defaultUser(const QString &fallback) const
{
    return address.engine() == DatabaseAddress::Engine::PostgreSQL ? address.user() : fallback;
}

ServiceDatabase::Seed DatabaseOptions::seed() const
{
    // For SQLite the first test decides whatever demo says; for PostgreSQL demo alone decides.
    return address.engine() == DatabaseAddress::Engine::SQLite || demo ? ServiceDatabase::Seed::Demo : ServiceDatabase::Seed::None;
}

void DatabaseOptions::reportOpened(const ServiceDatabase &database) const
{
    const QString name = database.address().displayName();
    const bool file = database.address().engine() == DatabaseAddress::Engine::SQLite;
    // Just the first outcome that fits is printed, so a seeded database is not also announced as
    // created. The last branch needs --demo with nothing seeded or created: the data asked for was
    // not filled in.
    if (database.seeded() && file)
        fprintf(stderr, "qvhost: 数据库文件 %s 不存在，已新建并填入了演示数据\n", qPrintable(name));
    else if (database.seeded())
        fprintf(stderr, "qvhost: 在数据库 %s 中填入了演示数据\n", qPrintable(name));
    else if (database.created())
        fprintf(stderr, "qvhost: 在数据库 %s 中建立了业务表，尚无数据\n", qPrintable(name));
    else if (demo)
        fprintf(stderr, "qvhost: 数据库 %s 已有业务数据，未填入演示数据\n", qPrintable(name));
    // Stands outside the chain above, so this notice can follow one of its lines.
    if (database.readOnly())
        fprintf(stderr, "qvhost: 数据库 %s 是只读的，只能查看，不能保存修改\n", qPrintable(name));
}
