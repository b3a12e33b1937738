/*
 * Loads the built qvXELBO_PLUS library at run time and checks it from outside: the functions it
 * exports, the shared settings block it opens or makes while loading, and the widgets its two
 * exports return. A test that loads the module picks a fresh block name first and calls load()
 * after it, because the module looks for the block while it is being loaded. The export pointers
 * and the handle counter are members shared by the tests, and cleanup() unloads the library after
 * each test so that the next one goes through start-up again.
 */
#include "RecordingProvider.h"
#include "constituents/TFramXELBO_PLUS_List.h"
#include "module/qvXELBO_PLUS.h"
#include "platform/os/TSharedMemory.h"
#include "reference_host/runtime/Runtime.h"

#include <QLayout>
#include <QLibrary>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <algorithm>
#include <cstring>

namespace {
struct CallbackProbe {
    int calls = 0;
};
// The data pointer is the one handed to the list export, so a raised count in the probe shows that
// the module passes it back unchanged with the function.
bool probeCallback(void *data, QString &params)
{
    ++static_cast<CallbackProbe *>(data)->calls;
    params = QStringLiteral("<param FundID=\"001\"/>");
    return true;
}

// The page behind the widget an export hands over, or null. This test links none
// of the module's code, so the class is told by its meta-object's name, not by
// qobject_cast.
TFramXELBO_PLUS_List *asPage(QWidget *widget)
{
    // className() gives the most derived class that has its own meta-object, so the cast is made
    // on an exact match, and a subclass with a meta-object of its own gives null.
    if (!widget || qstrcmp(widget->metaObject()->className(), "TFramXELBO_PLUS_List") != 0)
        return nullptr;
    return static_cast<TFramXELBO_PLUS_List *>(widget);
}
}  // namespace

class tst_Module : public QObject {
    Q_OBJECT

    QLibrary library{QStringLiteral(QV_BINARY_DIR "/lib/qvXELBO_PLUS")};
    // Both pointers lead into the loaded library: after an unload they are stale until load()
    // resolves them again.
    TShowXelboPlus showWindow = nullptr;
    TShowXelboPlusList showList = nullptr;
    int nextHandle = 0;
    // What the main window asks the host for while it is made.
    RecordingProvider provider;

    // A fresh application handle, so every load finds its own block name.
    QString freshBlockName()
    {
        // Sixteen handles are set aside for each process: process 1000 gets 16000, 16001 and so
        // on. Test processes running side by side keep apart as long as one run takes no more than
        // sixteen names.
        Runtime::SetApplicationHandle(int(QCoreApplication::applicationPid()) * 16 + nextHandle++);
        return Runtime::SettingsBlockName();
    }

    void load()
    {
        // The path has neither prefix nor suffix; QLibrary tries the platform's own, which on
        // Linux leads to the libqvXELBO_PLUS.so that the symbol test names in full.
        QVERIFY2(library.load(), qPrintable(library.errorString()));
        showWindow = reinterpret_cast<TShowXelboPlus>(library.resolve("SHOW_XELBO_PLUS"));
        showList = reinterpret_cast<TShowXelboPlusList>(library.resolve("SHOW_XELBO_PLUS_LIST"));
        QVERIFY(showWindow);
        QVERIFY(showList);
    }

private slots:
    void initTestCase()
    {
        provider.answers["Sys_GetDatabaseDate"] = {0, QStringLiteral("2024-03-01T15:30:00"), {}};
        provider.answers["Sys_GetBookRights"] = {
            0, adoXmlOf({"vc_bookid", "vc_bookname", "l_grant", "l_grantex"}, {{"001", "测试基金", 1, 1}}, {"l_grant", "l_grantex"}), {}};
        provider.answers["Sys_GetDictionary"] = {0, adoXmlOf({"vc_key", "vc_name"}, {{"1", "上海"}, {"2", "深圳"}}), {}};
    }

    void cleanup()
    {
        // Some tests unload the library themselves and one never loads it; unload() would report
        // failure for those. After a test that failed half-way, this keeps a loaded module from
        // reaching the next one.
        if (library.isLoaded())
            QVERIFY(library.unload());
    }

    void exportsTheTwoEntryPointsAndNoOtherFunction()
    {
        const QString nm = QStandardPaths::findExecutable(QStringLiteral("nm"));
        if (nm.isEmpty())
            QSKIP("nm (binutils) is not installed");
        QProcess process;
        // -D reads the dynamic symbol table, the one resolve() looks names up in, and
        // --defined-only drops the symbols the library merely imports.
        process.start(nm, {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                           QStringLiteral(QV_BINARY_DIR "/lib/libqvXELBO_PLUS.so")});
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.exitCode(), 0);
        QStringList functions;
        for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            // A defined symbol is printed as address, type and name; a line with another number of
            // parts, such as the empty one after the last line break, is passed over.
            const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Code symbols (T, W, i); data and the linker's markers (B, D, A...) are no functions.
            if (parts.size() == 3 && QStringLiteral("TtWi").contains(parts[1]))
                functions << parts[2];
        }
        functions.sort();
        QCOMPARE(functions, (QStringList{"SHOW_XELBO_PLUS", "SHOW_XELBO_PLUS_LIST"}));
    }

    void loadCreatesAZeroFilledBlockWhenTheHostMadeNone()
    {
        const QString name = freshBlockName();
        // Shows that the name is free before the load, so a block found afterwards must come from
        // the module.
        QVERIFY(!TSharedMemory::Open(name, 1));
        load();
        {
            // The scope ends the test's own hold on the block before the unload, so that the later
            // check sees what the module alone leaves behind.
            auto block = TSharedMemory::Open(name, 352);
            QVERIFY(block);
            QCOMPARE(block->Size(), 352);
            const auto *bytes = static_cast<const unsigned char *>(block->Map());
            QCOMPARE(std::count(bytes, bytes + 352, 0), 352);
        }
        QVERIFY(library.unload());
        // Made by the module, so gone with it.
        QVERIFY(!TSharedMemory::Open(name, 1));
    }

    void loadOpensTheBlockTheHostMade()
    {
        const QString name = freshBlockName();
        auto host = TSharedMemory::OpenOrCreate(name, 352);
        // The marker tells the host's block from a new zero-filled one, and after the unload it
        // shows that this byte was not written over.
        static_cast<unsigned char *>(host->Map())[256] = 0x5A;
        load();
        // Starts at a value other than 0, so the 0 checked below must have been written by the
        // export.
        int32_t code = 7;
        QWidget *window = reinterpret_cast<QWidget *>(showWindow(u"", 0, &code));
        QVERIFY(window);
        QCOMPARE(code, 0);
        // The window's code lives in the library, so it has to be destroyed while the library is
        // still mapped.
        delete window;
        QVERIFY(library.unload());
        // Still the host's block, untouched.
        auto again = TSharedMemory::Open(name, 352);
        QVERIFY(again);
        QCOMPARE(int(static_cast<const unsigned char *>(again->Map())[256]), 0x5A);
    }

    void showWindowGivesANewHiddenWindowOwnedByTheApplication()
    {
        freshBlockName();
        load();
        // A window is expected whatever the text and the number are, and a null pointer for the
        // code must be accepted too.
        QWidget *first = showWindow(u"ignored", 42, nullptr);
        QWidget *second = showWindow(nullptr, 0, nullptr);
        QVERIFY(first && second && first != second);
        QCOMPARE(first->parentWidget(), Runtime::Application());
        QVERIFY(first->isWindow());
        QVERIFY(!first->isVisible());
        QCOMPARE(QString::fromLatin1(first->metaObject()->className()), QStringLiteral("TFrmXELBO_PLUS"));
        // Deleted by hand although a parent would delete them in time: that would come after
        // cleanup() has unloaded their code.
        delete first;
        delete second;
    }

    void showListGivesAFrameFillingTheContainerWithTheCallback()
    {
        freshBlockName();
        load();
        QWidget container;
        container.resize(400, 300);
        CallbackProbe probe;
        auto *a = asPage(showList(&container, 1, &probeCallback, &probe));
        auto *b = asPage(showList(&container, 2, &probeCallback, &probe));
        QVERIFY(a && b && a != b);
        for (TFramXELBO_PLUS_List *frame : {a, b}) {
            QCOMPARE(frame->parentWidget(), &container);
            QCOMPARE(frame->parent(), &container);
            QCOMPARE(frame->objectName(), QString());
            QCOMPARE(frame->OnGetParams().Data, &probe);
        }
        QString params;
        // Goes through the callback stored in the page: the text proves that the function is the
        // right one, the count that it got the probe.
        QVERIFY(a->OnGetParams()(params));
        QCOMPARE(params, QStringLiteral("<param FundID=\"001\"/>"));
        QCOMPARE(probe.calls, 1);
        // With one frame gone, the other must get the whole container, which also means that the
        // layout adds no margins. activate() applies the layout at once, since no event loop runs
        // here to do it.
        delete b;
        container.layout()->activate();
        QCOMPARE(a->geometry(), container.contentsRect());
        delete a;
    }

    void showListWithoutCallbackKeepsAnUnassignedOne()
    {
        freshBlockName();
        load();
        QWidget container;
        auto *frame = asPage(showList(&container, 0, nullptr, nullptr));
        QVERIFY(frame);
        QVERIFY(!frame->OnGetParams().assigned());
        delete frame;
    }

    void startUpErrorIsRaisedByTheExports()
    {
        // A block too small to be the host's settings block: start-up cannot map it.
        const QString name = freshBlockName();
        // Held in a variable so that the block still exists when the module loads and when the
        // exports are called.
        auto unusable = TSharedMemory::OpenOrCreate(name, 8);
        // The load itself is expected to succeed; the start-up error shows only as an exception
        // from each export.
        load();
        int32_t code = 7;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, showWindow(u"", 0, &code));
        QCOMPARE(code, 0);
        QWidget container;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, showList(&container, 1, &probeCallback, nullptr));
        // The failed call must leave no half-built frame behind in the container.
        QVERIFY(container.findChildren<QWidget *>().isEmpty());
    }
};

// The tests make widgets, so this main sets up a QApplication and not just a core application.
QTEST_MAIN(tst_Module)
#include "tst_module.moc"
