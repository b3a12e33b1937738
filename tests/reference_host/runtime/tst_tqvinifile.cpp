/*
 * Checks reading and writing of INI settings files, with a byte-for-byte comparison after writes.
 * A fresh copy of a hand-written sample is laid down before each test; tests then read through
 * TqvIniFile or change the file and compare it with the sample edited in the same way. The rule
 * behind most write tests is that a change touches its own line and leaves comments, spelling,
 * blank lines and line endings alone. Writes reach the disk at once, since several tests read the
 * file while the object still exists. Refused or failed writes throw EIniFileError.
 */
#include "host/TqvIniFile.h"
#include "host/qvLib.h"

#include <QFile>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <QtTest>

namespace {
// A settings file as a person writes one: comments, blank lines, odd case,
// blanks around "=", quotes, Chinese names and values, CRLF line endings, and
// a last line without an ending.
const QByteArray handWritten =
    "; host settings\r\n"
    "[SysInfo]\r\n"
    "AccountDateStep = -1\r\n"
    "; the next one is quoted\r\n"
    "Title=\"  基金估值  \"\r\n"
    "\r\n"
    "[lastselect]\r\n"
    "iCount=3\r\n"
    "FieldValue1=浦发银行 ; not a comment\r\n"
    "Hex=0x1A\r\n"
    "Dollar=$ff\r\n"
    "Bad=12abc\r\n"
    "[账套]\r\n"
    "名称=测试基金";
}  // namespace

class tst_TqvIniFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // The sample file of the current test; init() sets it, and the temporary folder around it
    // lasts for the whole run.
    QString path;

    // Opened without text mode, so line endings arrive as stored. If the file cannot be opened the
    // result is empty, which fails a comparison with the sample.
    QByteArray fileBytes() const
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private slots:
    // Qt Test calls this before every test function and every data row. Truncating wipes what the
    // previous test wrote, and the QFile closes on return, so the bytes are on disk before the
    // test starts.
    void init()
    {
        path = dir.filePath(QStringLiteral("host.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(handWritten);
    }

    void readsAsWritten_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blanks around =") << "SysInfo" << "AccountDateStep" << "-1";
        QTest::newRow("section and key in other case") << "SYSINFO" << "accountdatestep" << "-1";
        QTest::newRow("quotes taken off, inner blanks kept") << "sysinfo" << "Title" << "  基金估值  ";
        // A ";" starts a comment only at the beginning of a line; behind a value it is part of the
        // text.
        QTest::newRow("text after the value belongs to it") << "LastSelect" << "FieldValue1" << "浦发银行 ; not a comment";
        QTest::newRow("Chinese section and key") << "账套" << "名称" << "测试基金";
        QTest::newRow("comment is no key") << "SysInfo" << "; the next one is quoted" << "<none>";
        QTest::newRow("missing key") << "SysInfo" << "Nothing" << "<none>";
        QTest::newRow("missing section") << "Nothing" << "iCount" << "<none>";
        // iCount exists, but under [lastselect]; a search that ran past the end of [SysInfo] would
        // find it.
        QTest::newRow("key of another section") << "SysInfo" << "iCount" << "<none>";
    }
    void readsAsWritten()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const TqvIniFile ini(path);
        QCOMPARE(ini.ReadString(section, key, QStringLiteral("<none>")), expected);
    }

    // A default is trimmed at its end but not at its start, so one made of blanks alone comes back
    // empty.
    void defaultOfAMissingKey_data()
    {
        QTest::addColumn<QString>("defaultText");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trailing blanks dropped") << "default  \t" << "default";
        QTest::newRow("leading blanks kept") << "  default" << "  default";
        QTest::newRow("blanks only") << "   " << "";
        QTest::newRow("inner blanks kept") << "a  b " << "a  b";
    }
    void defaultOfAMissingKey()
    {
        QFETCH(QString, defaultText);
        QFETCH(QString, expected);
        QCOMPARE(TqvIniFile(path).ReadString(QStringLiteral("SysInfo"), QStringLiteral("Nothing"), defaultText), expected);
        // A key that is there gives its value, whatever the default.
        QCOMPARE(TqvIniFile(path).ReadString(QStringLiteral("账套"), QStringLiteral("名称"), defaultText), u"测试基金"_qs);
    }

    // Old files may end lines with a lone CR. If that were not seen as a line end, the whole file
    // would be one line and no key would be found.
    void aCarriageReturnAloneEndsALine()
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The doubled CR makes a blank line before [T], and the comment between the two keys must
        // not swallow the second one.
        f.write("[S]\rk=1\r; note\rn = two\r\r[T]\rk=3");
        f.close();
        const TqvIniFile ini(path);
        // Keys are listed in file order, without the comment.
        QCOMPARE(ini.ReadSection(QStringLiteral("S")), (QStringList{u"k"_qs, u"n"_qs}));
        QCOMPARE(ini.ReadString(QStringLiteral("S"), QStringLiteral("n"), QString()), u"two"_qs);
        QCOMPARE(ini.ReadInteger(QStringLiteral("T"), QStringLiteral("k"), 0), 3);
    }

    void readsIntegers_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << "iCount" << 3;
        // 0x1A is 1 * 16 + 10 = 26; $ff in the next row is 15 * 16 + 15 = 255.
        QTest::newRow("hex 0x") << "Hex" << 26;
        QTest::newRow("hex $") << "Dollar" << 255;
        // "12abc" gives the default and not 12: a value must be a number as a whole.
        QTest::newRow("not a number") << "Bad" << -99;
        QTest::newRow("missing") << "Nothing" << -99;
    }
    void readsIntegers()
    {
        QFETCH(QString, key);
        QFETCH(int, expected);
        QCOMPARE(TqvIniFile(path).ReadInteger(QStringLiteral("LastSelect"), key, -99), expected);
    }

    // Callers can preset a variable with its default, because a failed lookup leaves it alone.
    // Three cases are tried on the same variable: a missing key, a value that is no number, and a
    // missing file.
    void readIniValueSetsOnlyWhenTheKeyExists()
    {
        int step = 0;
        ReadIniValue(path, QStringLiteral("sysinfo"), QStringLiteral("ACCOUNTDATESTEP"), step);
        QCOMPARE(step, -1);
        int untouched = 5;
        ReadIniValue(path, QStringLiteral("SysInfo"), QStringLiteral("Missing"), untouched);
        ReadIniValue(path, QStringLiteral("LastSelect"), QStringLiteral("Bad"), untouched);
        ReadIniValue(dir.filePath(QStringLiteral("none.ini")), QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep"), untouched);
        QCOMPARE(untouched, 5);
    }

    void writingAnExistingKeyChangesOnlyItsValue()
    {
        {
            TqvIniFile ini(path);
            // Section and key are found in any case, and the line keeps the file's own spelling:
            // it becomes "iCount=5", not "icount=5".
            ini.WriteInteger(QStringLiteral("LASTSELECT"), QStringLiteral("icount"), 5);
            ini.WriteString(QStringLiteral("账套"), QStringLiteral("名称"), QStringLiteral("新基金"));
        }
        // The expected bytes are the sample with just the two values replaced, so the last line
        // must also stay without a line ending.
        QByteArray expected = handWritten;
        expected.replace("iCount=3", "iCount=5");
        expected.replace("名称=测试基金", "名称=新基金");
        QCOMPARE(fileBytes(), expected);
    }

    // The new line goes directly behind Title and before the blank line, so the blank line still
    // separates the two sections.
    void newKeyGoesAfterTheLastKeyOfItsSection()
    {
        TqvIniFile(path).WriteString(QStringLiteral("sysinfo"), QStringLiteral("User"), QStringLiteral("张三"));
        QByteArray expected = handWritten;
        expected.replace("Title=\"  基金估值  \"\r\n", "Title=\"  基金估值  \"\r\nUser=张三\r\n");
        QCOMPARE(fileBytes(), expected);
    }

    void newSectionGoesAtTheEnd()
    {
        TqvIniFile(path).WriteString(QStringLiteral("新节"), QStringLiteral("Key"), QStringLiteral("值"));
        // The sample ends without a line break, so one is added first; otherwise the header would
        // stick to the last value.
        QCOMPARE(fileBytes(), handWritten + "\r\n[新节]\r\nKey=值\r\n");
        QCOMPARE(TqvIniFile(path).ReadString(QStringLiteral("新节"), QStringLiteral("key"), QString()), QStringLiteral("值"));
    }

    // Both changes go through one object, so the second must build on the file as the first left
    // it.
    void deletingAndErasingRemoveOnlyTheirLines()
    {
        TqvIniFile ini(path);
        ini.DeleteKey(QStringLiteral("lastselect"), QStringLiteral("HEX"));
        ini.EraseSection(QStringLiteral("SysInfo"));
        QByteArray expected = handWritten;
        expected.replace("Hex=0x1A\r\n", "");
        // Erasing takes everything from the section's header up to the next header, including the
        // comment and the blank line in between.
        expected.remove(expected.indexOf("[SysInfo]"), expected.indexOf("[lastselect]") - expected.indexOf("[SysInfo]"));
        QCOMPARE(fileBytes(), expected);
        QCOMPARE(ini.ReadSection(QStringLiteral("LastSelect")),
                 (QStringList{"iCount", "FieldValue1", "Dollar", "Bad"}));
    }

    // Each row is a whole file before and after writing the number 7, chosen so that the section,
    // the key, the line ending or the byte order mark is the difficult part.
    void writesKeepTheRestOfAnyFile_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("after");
        // The blanks before the key and around "=" stay, while those behind the old value go with
        // it.
        QTest::newRow("blanks around = kept")
            << QByteArray("[SysInfo]\r\n  AccountDateStep \t=  -1  \r\n") << "sysinfo" << "accountdatestep"
            << QByteArray("[SysInfo]\r\n  AccountDateStep \t=  7\r\n");
        // Changing the last line does not give it an ending it did not have.
        QTest::newRow("LF, no last line ending, existing key")
            << QByteArray("[S]\nk=1") << "S" << "k" << QByteArray("[S]\nk=7");
        // Here the old last line needs an ending before a line can follow it. It gets the LF used
        // in the rest of the file, and so does the new line.
        QTest::newRow("LF, no last line ending, new key")
            << QByteArray("[S]\nk=1") << "S" << "n" << QByteArray("[S]\nk=1\nn=7\n");
        QTest::newRow("BOM and CRLF, new section")
            << QByteArray("\xEF\xBB\xBF; c\r\n[S]\r\nk=1\r\n") << "T" << "n"
            << QByteArray("\xEF\xBB\xBF; c\r\n[S]\r\nk=1\r\n[T]\r\nn=7\r\n");
        QTest::newRow("CR alone, existing key")
            << QByteArray("[S]\rk=1\r[T]\rk=2") << "s" << "K" << QByteArray("[S]\rk=7\r[T]\rk=2");
        QTest::newRow("CR alone, new key") << QByteArray("[S]\rk=1\r") << "S" << "n" << QByteArray("[S]\rk=1\rn=7\r");
        // There is no ending in the file to copy, so CRLF is used.
        QTest::newRow("no line ending yet, new section")
            << QByteArray("[S]") << "T" << "n" << QByteArray("[S]\r\n[T]\r\nn=7\r\n");
        // The key exists only in the second [s], but the first matching section is the one that
        // counts, so the key is added there. Changing the second would leave a value that reads do
        // not find.
        QTest::newRow("duplicate section: the first counts, the second stays")
            << QByteArray("[S]\na=1\n[X]\n[s]\nk=2\n") << "S" << "k"
            << QByteArray("[S]\na=1\nk=7\n[X]\n[s]\nk=2\n");
    }
    void writesKeepTheRestOfAnyFile()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QByteArray, after);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(before);
        f.close();
        TqvIniFile ini(path);
        ini.WriteInteger(section, key, 7);
        QCOMPARE(fileBytes(), after);
        // Reads through the object that did the write, to show that it sees its own change.
        QCOMPARE(ini.ReadInteger(section, key, 0), 7);
    }

    // Opening a missing file is no error and it reads as empty; the first write creates it with
    // CRLF endings, and the second adds its key to the section already there.
    void aMissingFileIsCreatedWithTheFirstWrite()
    {
        const QString fresh = dir.filePath(QStringLiteral("fresh.ini"));
        TqvIniFile ini(fresh);
        QVERIFY(!ini.SectionExists(QStringLiteral("LastSelect")));
        ini.WriteInteger(QStringLiteral("LastSelect"), QStringLiteral("iCount"), 2);
        ini.WriteString(QStringLiteral("LastSelect"), QStringLiteral("FieldName1"), QStringLiteral("vc_zqdm"));
        QFile f(fresh);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("[LastSelect]\r\niCount=2\r\nFieldName1=vc_zqdm\r\n"));
    }

    // The mark stands directly before "[SysInfo]". Taken as part of that line, it would hide the
    // section, and the read would give the default 0 instead of 2.
    void byteOrderMarkIsKeptAndNotPartOfTheFirstSection()
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("\xEF\xBB\xBF[SysInfo]\nAccountDateStep=2\n");
        f.close();
        TqvIniFile ini(path);
        QCOMPARE(ini.ReadInteger(QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep"), 0), 2);
        ini.WriteInteger(QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep"), 3);
        QCOMPARE(fileBytes(), QByteArray("\xEF\xBB\xBF[SysInfo]\nAccountDateStep=3\n"));
    }

    // Texts that would read back as something else: a line break would start a new line, here a
    // section of its own, and "=" in a key would move the border between key and value.
    void textsThatWouldBreakTheFileAreRefused_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("line break in value") << "S" << "K" << "a\r\n[Evil]";
        QTest::newRow("= in key") << "S" << "a=b" << "v";
        // A key of blanks counts as empty.
        QTest::newRow("empty key") << "S" << " " << "v";
        QTest::newRow("comment key") << "S" << ";k" << "v";
        QTest::newRow("] in section") << "S]x" << "K" << "v";
        QTest::newRow("empty section") << "" << "K" << "v";
    }
    void textsThatWouldBreakTheFileAreRefused()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        TqvIniFile ini(path);
        QVERIFY_THROWS_EXCEPTION(EIniFileError, ini.WriteString(section, key, value));
        // The refusal comes before anything is written, so the sample is still intact.
        QCOMPARE(fileBytes(), handWritten);
    }

    // The folder does not exist. Creating the object raises nothing; the error appears with the
    // write.
    void anUnwritableFileIsAnError()
    {
        TqvIniFile ini(dir.filePath(QStringLiteral("no/such/folder/x.ini")));
        QVERIFY_THROWS_EXCEPTION(EIniFileError, ini.WriteInteger(QStringLiteral("S"), QStringLiteral("K"), 1));
    }

    // A write keeps the rest of the file by reading it first. If an unreadable file were taken for
    // an empty one there, writing one key would wipe all the others, so the write must fail
    // instead.
    void aFileThatCannotBeReadIsNeverReplaced()
    {
#ifdef Q_OS_UNIX
        // Root reads files whatever their permissions, so the case is played by an
        // unprivileged child process that owns a file it may write but not read.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777)));
        // Handing the file to another user needs root. An ordinary user already owns the file, so
        // a failing chown matters only when running as root.
        QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0 || ::geteuid() != 0);
        // The owner may now write but not read.
        QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The child ends through _exit in each branch, so it does not run the destructors that
        // would remove the temporary folder the parent still uses, nor go on with the remaining
        // tests.
        if (child == 0) {
            // The group has to be dropped first: once the user id is given up, the process may no
            // longer change its group. Exit code 2 tells a failed setup from a failed check, which
            // gives 1.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(2);
            TqvIniFile ini(path);
            // Reading is lenient: the key is in the file, but the default "x" comes back.
            const bool readsAsEmpty =
                ini.ReadString(QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep"), QStringLiteral("x"))
                == QLatin1String("x");
            bool refused = false;
            try {
                ini.WriteInteger(QStringLiteral("SysInfo"), QStringLiteral("K"), 1);
            } catch (const EIniFileError &) {
                refused = true;
            }
            ::_exit(readsAsEmpty && refused ? 0 : 1);
        }
        int status = -1;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // The exit code has a meaning only if the child ended normally and not by a signal.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        // The read permission is restored so that fileBytes() can open the file for the final
        // comparison.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(fileBytes(), handWritten);
#else
        QSKIP("file permissions of this kind are POSIX");
#endif
    }
};

QTEST_GUILESS_MAIN(tst_TqvIniFile)
#include "tst_tqvinifile.moc"
