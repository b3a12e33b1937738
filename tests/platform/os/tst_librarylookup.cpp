/*
 * Checks how a DLL-style library name becomes the file name of the running platform, and how an
 * exported function is looked up in a given folder. The lookup tests pass the same ".dll" names on
 * every platform and use the libraries in libDir, so qvSkin must be built there before they run.
 */
#include "platform/os/LibraryLookup.h"

#include <QTemporaryDir>
#include <QtTest>

class tst_LibraryLookup : public QObject {
    Q_OBJECT

    const QString libDir = QStringLiteral(QV_BINARY_DIR "/lib");

private slots:
    void fileNameOfADllName_data()
    {
        QTest::addColumn<QString>("dll");
        QTest::addColumn<QString>("file");
#if defined(_WIN32)
        QTest::newRow("unchanged") << "qvCommon.dll" << "qvCommon.dll";
#else
        // Off Windows the suffix is dropped in either case, then "lib" and ".so" are put around
        // the rest: qvSkin.DLL gives libqvSkin.so.
        QTest::newRow("dll suffix") << "qvCommon.dll" << "libqvCommon.so";
        QTest::newRow("upper-case suffix") << "qvSkin.DLL" << "libqvSkin.so";
        QTest::newRow("no suffix") << "qvSkin" << "libqvSkin.so";
#endif
    }
    void fileNameOfADllName()
    {
        QFETCH(QString, dll);
        QFETCH(QString, file);
        QCOMPARE(PlatformLibraryFileName(dll), file);
    }

    void findsAnExportOfALibraryInTheFolder()
    {
        QVERIFY(ResolveLibraryFunction(libDir, QStringLiteral("qvSkin.dll"), QStringLiteral("SkinDialogForm")));
    }

    void missingPiecesAreNullNotErrors_data()
    {
        QTest::addColumn<bool>("emptyFolder");
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("missing export") << false << "qvSkin.dll" << "NoSuchExport";
        QTest::newRow("missing library") << false << "qvNoSuch.dll" << "SkinDialogForm";
        // This library and export do exist in libDir, so only the folder can make the lookup fail;
        // finding qvSkin by another path would break the row.
        QTest::newRow("library elsewhere") << true << "qvSkin.dll" << "SkinDialogForm";
        QTest::newRow("no library name") << false << "" << "SkinDialogForm";
    }
    void missingPiecesAreNullNotErrors()
    {
        QFETCH(bool, emptyFolder);
        QFETCH(QString, library);
        QFETCH(QString, symbol);
        QTemporaryDir empty;
        QVERIFY(!ResolveLibraryFunction(emptyFolder ? empty.path() : libDir, library, symbol));
    }
};

QTEST_GUILESS_MAIN(tst_LibraryLookup)
#include "tst_librarylookup.moc"
