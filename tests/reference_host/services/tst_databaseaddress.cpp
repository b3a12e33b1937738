/*
 * Runs a table of address texts through DatabaseAddress::parse() and checks what comes out. A row
 * carries either the parts it should give or a refusal, and a single test body handles both: an
 * address comes back as a value, a refusal as an EServiceError. Server addresses are also written
 * out with displayName() and parsed again, which must change nothing.
 */
#include "reference_host/services/DatabaseAddress.h"
#include "reference_host/services/EServiceError.h"

#include <QtTest>

class tst_DatabaseAddress : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
};

void tst_DatabaseAddress::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parts");  // "user|host|port|name", a file's name, or "refused: <part of the message>"
    QTest::newRow("file") << "/home/a/qvhost.db" << "/home/a/qvhost.db";
    QTest::newRow("relative file") << "books.db" << "books.db";
    QTest::newRow("full URL") << "postgresql://acct@db.example:6543/books" << "acct|db.example|6543|books";
    QTest::newRow("short scheme") << "postgres://acct@10.0.0.5:5432/books" << "acct|10.0.0.5|5432|books";
    QTest::newRow("default port") << "postgresql://acct@db.example/books" << "acct|db.example|5432|books";
    // An empty host stays empty, so two bars meet in the expected text.
    QTest::newRow("local socket") << "postgresql://acct@/books" << "acct||5432|books";
    QTest::newRow("escaped name") << "postgresql://fund%20team@db/%E8%B4%A6%E5%A5%97" << "fund team|db|5432|账套";
    QTest::newRow("password") << "postgresql://acct:secret@db/books" << "refused: 密码";
    QTest::newRow("empty password") << "postgresql://acct:@db/books" << "refused: 密码";
    QTest::newRow("no user") << "postgresql://db:5432/books" << "refused: 用户名";
    QTest::newRow("no database") << "postgresql://acct@db:5432/" << "refused: 数据库名";
    QTest::newRow("path below the name") << "postgresql://acct@db/books/x" << "refused: 数据库名";
    QTest::newRow("options") << "postgresql://acct@db/books?sslmode=disable" << "refused: ?";
    // 99999 is above 65535, the highest port. Nothing follows the prefix, so the wording of the
    // message is left open.
    QTest::newRow("bad port") << "postgresql://acct@db:99999/books" << "refused: ";
}

void tst_DatabaseAddress::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, parts);
    try {
        const DatabaseAddress address = DatabaseAddress::parse(text);
        // A text that should be refused but parses fails here, showing the address it gave.
        QVERIFY2(!parts.startsWith(QStringLiteral("refused")), qPrintable(address.displayName()));
        if (address.engine() == DatabaseAddress::Engine::SQLite) {
            // A file has no user, host or port to compare, so the name is enough.
            QCOMPARE(address.name(), parts);
            return;
        }
        QCOMPARE(QStringList({address.user(), address.host(), QString::number(address.port()), address.name()}).join(u'|'), parts);
        // What messages show reads back to the same address, and never holds a password.
        const DatabaseAddress again = DatabaseAddress::parse(address.displayName());
        QCOMPARE(again.displayName(), address.displayName());
        QCOMPARE(again.name(), address.name());
    } catch (const EServiceError &error) {
        QVERIFY2(parts.startsWith(QStringLiteral("refused")), error.what());
        // The nine characters of "refused: " are cut off: "refused: 密码" must find 密码 in the
        // message.
        QVERIFY2(error.message().contains(parts.mid(9)), error.what());
        QVERIFY2(!error.message().contains(QStringLiteral("secret")), error.what());
    }
}

QTEST_GUILESS_MAIN(tst_DatabaseAddress)
#include "tst_databaseaddress.moc"
