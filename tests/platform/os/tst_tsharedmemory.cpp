#include "platform/os/EOSError.h"
#include "platform/os/TSharedMemory.h"

#include <QCoreApplication>
#include <QUuid>
#include <QtTest>
#include <cstring>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

class tst_TSharedMemory : public QObject {
    Q_OBJECT

    // A name no other test run uses.
    static QString freshName() { return QStringLiteral("tst_shm_%1").arg(QUuid::createUuid().toString(QUuid::Id128)); }

private slots:
    void createsZeroFilledBlockWhenNoneExists()
    {
        const QString name = freshName();
        QVERIFY(!TSharedMemory::Open(name, 352));
        auto block = TSharedMemory::OpenOrCreate(name, 352);
        QVERIFY(block->Created());
        QCOMPARE(block->Size(), 352);
        const auto *bytes = static_cast<const unsigned char *>(block->Map());
        for (int i = 0; i < 352; ++i)
            QCOMPARE(int(bytes[i]), 0);
    }

    void opensTheBlockAnotherMade()
    {
        const QString name = freshName();
        auto host = TSharedMemory::OpenOrCreate(name, 352);
        auto *hostView = static_cast<unsigned char *>(host->Map());
        const quint32 colour = 0x00336699;
        std::memcpy(hostView + 256, &colour, 4);

        auto module = TSharedMemory::OpenOrCreate(name, 352);
        QVERIFY(!module->Created());
        quint32 seen = 0;
        std::memcpy(&seen, static_cast<const char *>(module->Map()) + 256, 4);
        QCOMPARE(seen, colour);
        // One block: a later write of the host is seen through the other view.
        hostView[308] = 0x7F;
        QCOMPARE(int(static_cast<const unsigned char *>(module->View())[308]), 0x7F);
    }

    void onlyTheCreatorRemovesTheName()
    {
        const QString name = freshName();
        auto creator = TSharedMemory::OpenOrCreate(name, 352);
        TSharedMemory::OpenOrCreate(name, 352).reset();  // an opener closes
        QVERIFY(TSharedMemory::Open(name, 352));
        creator.reset();
#if !defined(_WIN32)
        QVERIFY(!TSharedMemory::Open(name, 352));
#endif
    }

    void tooSmallBlockIsAnError()
    {
        const QString name = freshName();
        auto small = TSharedMemory::OpenOrCreate(name, 16);
        QVERIFY_THROWS_EXCEPTION(EOSError, TSharedMemory::OpenOrCreate(name, 352));
    }

    void mapTwiceGivesTheSameViewAndUnmapForgetsIt()
    {
        auto block = TSharedMemory::OpenOrCreate(freshName(), 352);
        void *view = block->Map();
        QCOMPARE(block->Map(), view);
        block->Unmap();
        QCOMPARE(block->View(), nullptr);
        block->Unmap();  // nothing mapped: nothing happens
    }

#if !defined(_WIN32)
    void createdForTheCurrentUserOnly()
    {
        const QString name = freshName();
        auto block = TSharedMemory::OpenOrCreate(name, 352);
        struct stat st {};
        QCOMPARE(stat(("/dev/shm/" + name).toUtf8().constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }
#endif

    void errorCarriesTheSystemCode()
    {
        const EOSError error(QStringLiteral("shm_open"), 2);
        QCOMPARE(error.Code(), 2);
        QVERIFY(QString::fromUtf8(error.what()).startsWith(QStringLiteral("shm_open: ")));
        QVERIFY(QString::fromUtf8(error.what()).endsWith(QStringLiteral("(2)")));
    }
};

QTEST_GUILESS_MAIN(tst_TSharedMemory)
#include "tst_tsharedmemory.moc"
