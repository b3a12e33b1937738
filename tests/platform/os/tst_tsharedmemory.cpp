/*
 * Exercises named shared-memory blocks: who creates and who opens them, when the name goes away,
 * how views behave and which errors are thrown. Names come from freshName(), so blocks of other
 * runs don't interfere. Off Windows, PlantedBlock also puts foreign or loosely protected blocks
 * under a name, to check that they are refused or replaced.
 */
#include "platform/os/EOSError.h"
#include "platform/os/TSharedMemory.h"

#include <QCoreApplication>
#include <QUuid>
#include <QtTest>
#include <cstring>

#if !defined(_WIN32)
#include "tests/platform/os/SharedMemoryTestSupport.h"

using SharedMemoryTest::ModeOf;
using SharedMemoryTest::PlantedBlock;
#endif

class tst_TSharedMemory : public QObject {
    Q_OBJECT

    // A name no other test run uses.
    static QString freshName() { return QStringLiteral("tst_shm_%1").arg(QUuid::createUuid().toString(QUuid::Id128)); }


private slots:
    void createsZeroFilledBlockWhenNoneExists()
    {
        const QString name = freshName();
        // Open returns null for a missing name and makes nothing; had it left a block behind,
        // Created() below would be false.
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
        // The colour fills bytes 256 to 259 of the 352; memcpy copies it whatever the alignment of
        // the address.
        std::memcpy(hostView + 256, &colour, 4);

        // The host must still be alive here, as the name goes with its creator.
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
        // This second object finds the name taken, so it is only an opener, and its closing must
        // leave the name for the Open below.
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
        // Kept alive so that the second call meets a 16-byte block under the name; accepting it
        // would promise 352 bytes where there are 16.
        auto small = TSharedMemory::OpenOrCreate(name, 16);
        QVERIFY_THROWS_EXCEPTION(EOSError, TSharedMemory::OpenOrCreate(name, 352));
    }

    // Mappings are not counted: after two calls of Map a single Unmap already leaves View() null.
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
    void createdForTheCurrentUserOnly_data()
    {
        QTest::addColumn<bool>("exclusive");
        QTest::newRow("open or create") << false;
        QTest::newRow("create") << true;
    }

    void createdForTheCurrentUserOnly()
    {
        QFETCH(bool, exclusive);
        const QString name = freshName();
        // Whatever the umask lets through.
        const mode_t umaskBefore = umask(0);
        auto block = exclusive ? TSharedMemory::Create(name, 352) : TSharedMemory::OpenOrCreate(name, 352);
        // The umask belongs to the whole process, so it is put back before the comparison, which
        // leaves the function when it fails.
        umask(umaskBefore);
        QCOMPARE(ModeOf(name), 0600);
    }

    void refusesBlocksNotPrivateToTheUser_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("otherOwner");
        QTest::newRow("readable by all") << 0644 << false;
        QTest::newRow("writable by all") << 0666 << false;
        QTest::newRow("readable by the group") << 0640 << false;
        // The mode is the one the class gives its own blocks, so the owner alone sets this row
        // apart.
        QTest::newRow("another user's, private") << 0600 << true;
    }

    void refusesBlocksNotPrivateToTheUser()
    {
        QFETCH(int, mode);
        QFETCH(bool, otherOwner);
        const QString name = freshName();
        const PlantedBlock planted(name, mode, otherOwner);
        if (otherOwner && !planted.chowned)
            QSKIP("only root can give a block to another user");
        // Caught by hand because the error's code and text are checked too: EACCES in every row,
        // and a message naming the block.
        try {
            TSharedMemory::OpenOrCreate(name, 352);
            QFAIL("a block not private to the user was opened");
        } catch (const EOSError &error) {
            QCOMPARE(error.Code(), EACCES);
            QVERIFY2(QString::fromUtf8(error.what()).contains(name), error.what());
        }
        // Read through the planted descriptor, not by name, so it shows the original block:
        // zero-filling it would have turned 0x5A into 0.
        QCOMPARE(planted.FirstByte(), 0x5A);  // left as it was
    }

    // Create is stricter about the result than OpenOrCreate but more lenient about what it finds:
    // a 0644 block of the same user, which OpenOrCreate refuses, is replaced by a zeroed one with
    // mode 0600.
    void createReplacesALeftoverOfTheUser()
    {
        const QString name = freshName();
        const PlantedBlock leftover(name, 0644, false);
        auto block = TSharedMemory::Create(name, 352);
        QVERIFY(block->Created());
        QCOMPARE(int(static_cast<const unsigned char *>(block->Map())[0]), 0);
        QCOMPARE(ModeOf(name), 0600);
    }

    void createRefusesTheBlockOfAnotherUser()
    {
        const QString name = freshName();
        const PlantedBlock other(name, 0666, true);
        if (!other.chowned)
            QSKIP("only root can give a block to another user");
        QVERIFY_THROWS_EXCEPTION(EOSError, TSharedMemory::Create(name, 352));
        QCOMPARE(other.FirstByte(), 0x5A);
        // Looked up by name, so it also shows that the name still leads to a block with the
        // planted mode, not to a new one with 0600.
        QCOMPARE(ModeOf(name), 0666);
    }
#endif

    void errorCarriesTheSystemCode()
    {
        // The text starts with the failed call and ends with the code in brackets; what stands
        // between them is left open.
        const EOSError error(QStringLiteral("shm_open"), 2);
        QCOMPARE(error.Code(), 2);
        QVERIFY(QString::fromUtf8(error.what()).startsWith(QStringLiteral("shm_open: ")));
        QVERIFY(QString::fromUtf8(error.what()).endsWith(QStringLiteral("(2)")));
    }
};

QTEST_GUILESS_MAIN(tst_TSharedMemory)
#include "tst_tsharedmemory.moc"
