/*
 * Feeds command lines to HostOptions::parse and checks either the resulting options or the error
 * text. Two of the table tests go through outcome(), which flattens options into one line joined
 * with | and turns a thrown error into text starting with "!". workbookRuns catches the error
 * itself, because it also asks the options whether they describe a workbook run. initTestCase has
 * to come first, since one test deletes the data folder.
 */
#include "reference_host/app/HostOptions.h"

#include <QtTest>
#include <sys/stat.h>

class tst_HostOptions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void parse_data();
    void parse();
    void defaultDatabaseInDataFolder();
    void databaseOptions_data();
    void databaseOptions();
    void workbookRuns_data();
    void workbookRuns();

private:
    // Takes the arguments without the program name. The describe callback picks the fields a table
    // compares, and is called only when parsing gave options.
    static QString outcome(QStringList arguments, const std::function<QString(const HostOptions &)> &describe);
};

void tst_HostOptions::initTestCase()
{
    // Sends QStandardPaths to separate test locations. Without it defaultDatabaseInDataFolder
    // would delete the user's real data folder.
    QStandardPaths::setTestModeEnabled(true);
}

void tst_HostOptions::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");  // "user|db|fund|date|screenshot", or "!" + part of the error
    QTest::newRow("everything") << QStringList{"--user", "viewer", "--db", "/tmp/x.db", "--fund", "3", "--date",
                                               "2024-12-16", "--screenshot", "shot.png"}
                                << "viewer|/tmp/x.db|3|2024-12-16|shot.png";
    // With no --user the login in the address becomes the user; the next row shows that an
    // explicit --user wins over it.
    QTest::newRow("a server's login signs in") << QStringList{"--db", "postgresql://alice@db/books"} << "alice|books|||";
    QTest::newRow("another user named") << QStringList{"--db", "postgresql://alice@db/books", "--user", "viewer"}
                                        << "viewer|books|||";
    // With neither a login nor --user the user is admin. The two empty fields at the end are the
    // date and the screenshot.
    QTest::newRow("equals form") << QStringList{"--db=/tmp/y.db", "--fund=12"} << "admin|/tmp/y.db|12||";
    QTest::newRow("fund with letters") << QStringList{"--db", "a.db", "--fund", "1a"} << "!--fund";
    // A regular expression ending in $ also matches before a final line break, so a check written
    // that way would let this value through.
    QTest::newRow("fund with a line break") << QStringList{"--db", "a.db", "--fund", "3\n"} << "!--fund";
    QTest::newRow("negative fund") << QStringList{"--db", "a.db", "--fund", "-1"} << "!--fund";
    QTest::newRow("short date") << QStringList{"--db", "a.db", "--date", "2024-3-1"} << "!--date";
    // 2023 is not a leap year, so the text has the right shape but names no day.
    QTest::newRow("impossible date") << QStringList{"--db", "a.db", "--date", "2023-02-29"} << "!--date";
    QTest::newRow("empty user") << QStringList{"--db", "a.db", "--user", ""} << "!--user";
    QTest::newRow("blank user") << QStringList{"--db", "a.db", "--user= "} << "!--user";
    QTest::newRow("unknown option") << QStringList{"--colour", "red"} << "!colour";
    QTest::newRow("stray argument") << QStringList{"--db", "a.db", "extra"} << "!extra";
    QTest::newRow("option without value") << QStringList{"--db"} << "!db";
}

// What the options read from the arguments describe, or "!" and the error text.
QString tst_HostOptions::outcome(QStringList arguments, const std::function<QString(const HostOptions &)> &describe)
{
    // The first entry is taken as the program name, as in QCoreApplication::arguments(), so it
    // must be there for the real options to be read.
    arguments.prepend(QStringLiteral("qvhost"));
    try {
        const std::optional<HostOptions> options = HostOptions::parse(arguments);
        // Parsing may also end without options and without an error. The "!" keeps that from
        // passing as a success, and none of the expected error parts occurs in this text.
        return options ? describe(*options) : QStringLiteral("!no options");
    } catch (const std::runtime_error &error) {
        return QLatin1Char('!') + QString::fromUtf8(error.what());
    }
}

void tst_HostOptions::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    const QString got = outcome(arguments, [](const HostOptions &options) {
        // Missing values become empty strings and still keep their place, so --db=/tmp/y.db
        // --fund=12 reads admin|/tmp/y.db|12||.
        return QStringList{options.user, options.database.address.name(),
                           options.fund ? QString::number(*options.fund) : QString(),
                           options.date ? options.date->toString(Qt::ISODate) : QString(), options.screenshotFile}
            .join(u'|');
    });
    // An error row names only a part that must occur in the message, so the wording around it may
    // change.
    if (expected.startsWith(u'!'))
        QVERIFY2(got.startsWith(u'!') && got.contains(expected.mid(1)), qPrintable(got));
    else
        QCOMPARE(got, expected);
}

// The folder of the books is the user's alone, whatever the umask.
void tst_HostOptions::defaultDatabaseInDataFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir(folder).removeRecursively();
    // With a umask of 0 nothing is masked from new folders, so tight permissions can only come
    // from parse itself. The old value is put back before the first check, because a failing check
    // returns at once.
    const mode_t previous = ::umask(0);
    const std::optional<HostOptions> options = HostOptions::parse({QStringLiteral("qvhost")});
    ::umask(previous);
    QVERIFY(options);
    QCOMPARE(options->user, QStringLiteral("admin"));
    QCOMPARE(options->database.address.engine(), DatabaseAddress::Engine::SQLite);
    QCOMPARE(QFileInfo(options->database.address.name()).absolutePath(), folder);
    QVERIFY(QFileInfo(folder).isDir());
    // Qt reports the current user's rights next to the owner's. With those bits masked out,
    // exactly read, write and enter for the owner must remain, which is mode 0700.
    QCOMPARE(QFile::permissions(folder) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void tst_HostOptions::databaseOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");  // "address|demo|history|from|to", or "!" + part of the error
    QTest::newRow("server") << QStringList{"--db", "postgresql://acct@db.example:6543/books"}
                            << "postgresql://acct@db.example:6543/books|0|0||";
    // An address without a port is shown with 5432, while the row above keeps its own 6543.
    QTest::newRow("server with demo") << QStringList{"--db", "postgresql://acct@db/books", "--demo"}
                                      << "postgresql://acct@db:5432/books|1|0||";
    // A password in the address is refused, and the message must name PGPASSWORD.
    QTest::newRow("password on the command line") << QStringList{"--db", "postgresql://acct:secret@db/books"} << "!PGPASSWORD";
    QTest::newRow("demo with a file") << QStringList{"--db", "a.db", "--demo"} << "!--demo";
    QTest::newRow("history") << QStringList{"--db", "a.db", "--history", "--fund", "1"} << "a.db|0|1||";
    QTest::newRow("history of dates") << QStringList{"--db", "a.db", "--history", "--fund", "1", "--from", "2024-01-01", "--to", "2024-12-31"}
                                      << "a.db|0|1|2024-01-01|2024-12-31";
    QTest::newRow("history without an account set") << QStringList{"--db", "a.db", "--history"} << "!--fund";
    QTest::newRow("dates without history") << QStringList{"--db", "a.db", "--from", "2024-01-01"} << "!--history";
    QTest::newRow("bad date") << QStringList{"--db", "a.db", "--history", "--fund", "1", "--to", "2024-13-01"} << "!--to";
}

void tst_HostOptions::databaseOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    // QString::number turns the two flags into 0 or 1, so a plain file with --history and no dates
    // reads a.db|0|1||.
    const QString got = outcome(arguments, [](const HostOptions &options) {
        const DatabaseOptions &db = options.database;
        return QStringList{db.address.displayName(), QString::number(db.demo), QString::number(db.history),
                           db.from ? db.from->toString(Qt::ISODate) : QString(), db.to ? db.to->toString(Qt::ISODate) : QString()}
            .join(u'|');
    });
    // Runs before the branch below, so the password may appear neither in the displayed address
    // nor in an error message.
    QVERIFY2(!got.contains(QStringLiteral("secret")), qPrintable(got));
    if (expected.startsWith(u'!'))
        QVERIFY2(got.startsWith(u'!') && got.contains(expected.mid(1)), qPrintable(got));
    else
        QCOMPARE(got, expected);
}

void tst_HostOptions::workbookRuns_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");  // "export|import", or "!" + part of the error
    // Exactly one side of the bar is filled in the rows that succeed: out.xls| is an export,
    // |in.xlsx an import.
    QTest::newRow("export") << QStringList{"--fund", "3", "--export", "out.xls"} << "out.xls|";
    QTest::newRow("import") << QStringList{"--fund", "3", "--date", "2024-12-16", "--import", "in.xlsx"} << "|in.xlsx";
    QTest::newRow("no account set named") << QStringList{"--import", "in.xlsx"} << "!--fund";
    QTest::newRow("both") << QStringList{"--fund", "3", "--export", "a.xls", "--import", "b.xls"} << "!give one";
    QTest::newRow("with a screenshot") << QStringList{"--fund", "3", "--export", "a.xls", "--screenshot", "s.png"}
                                       << "!give one";
    QTest::newRow("with a history") << QStringList{"--fund", "3", "--export", "a.xls", "--history"} << "!give one";
    // The equals form passes an empty value, which is a different case from an option with no
    // value at all.
    QTest::newRow("empty file name") << QStringList{"--fund", "3", "--export="} << "!file name";
}

void tst_HostOptions::workbookRuns()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    // Every row gets the same database, so the table lists only what differs between runs.
    arguments = QStringList{QStringLiteral("qvhost"), QStringLiteral("--db"), QStringLiteral("a.db")} + arguments;
    try {
        const std::optional<HostOptions> options = HostOptions::parse(arguments);
        QVERIFY(options);
        // A row that expects an error but parses fails here, since its expected text starts with
        // "!" and the joined file names do not.
        QCOMPARE(options->exportFile + QLatin1Char('|') + options->importFile, expected);
        QVERIFY(options->workbookRun());
    } catch (const std::runtime_error &error) {
        // An error in a row that should succeed fails here, and the message shown is the error's
        // own text.
        QVERIFY2(expected.startsWith(u'!'), error.what());
        QVERIFY2(QString::fromUtf8(error.what()).contains(expected.mid(1)), error.what());
    }
}

QTEST_GUILESS_MAIN(tst_HostOptions)
#include "tst_hostoptions.moc"
