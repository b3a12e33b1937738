/*
 * Checks how the process's one settings block is attached to named shared memory, read by byte
 * offset and let go again. The tests play the host: they make, or leave out, a block under a fresh
 * name with TSharedMemory, call Map, and compare what ColorAt gives with what lies in the memory.
 * The mapping is shared static state, so each test must start with nothing mapped.
 */
#include "common/HostSettingsBlock.h"
#include "host/HostContract.h"
#include "platform/os/TSharedMemory.h"

#include <QUuid>
#include <QtTest>
#include <cstring>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

class tst_HostSettingsBlock : public QObject {
    Q_OBJECT

    static QString freshName() { return QStringLiteral("tst_hsb_%1").arg(QUuid::createUuid().toString(QUuid::Id128)); }

private slots:
    // QtTest runs this after each test, a failed one too. A mapping left behind would make the
    // next test's Map keep the old block.
    void cleanup() { HostSettingsBlock::Unmap(); }

    void opensTheBlockTheHostMade()
    {
        const QString name = freshName();
        auto host = TSharedMemory::OpenOrCreate(name, SettingsBlockLayout::Size);
        auto *bytes = static_cast<char *>(host->Map());
        const quint32 colours[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00123456};
        // Each colour takes four bytes, so the last one ends at 312, within the block's 352 bytes.
        const int offsets[] = {256, 260, 268, 308};
        for (int i = 0; i < 4; ++i)
            std::memcpy(bytes + offsets[i], &colours[i], 4);

        HostSettingsBlock::Map(name);
        QVERIFY(HostSettingsBlock::Mapped());
        for (int i = 0; i < 4; ++i)
            QCOMPARE(HostSettingsBlock::ColorAt(offsets[i]), colours[i]);
        // The host's later changes are seen: it is the host's block, not a copy.
        const quint32 changed = 0x00ABCDEF;
        std::memcpy(bytes + 308, &changed, 4);
        QCOMPARE(HostSettingsBlock::ColorAt(308), changed);
        HostSettingsBlock::Unmap();
        QVERIFY(TSharedMemory::Open(name, SettingsBlockLayout::Size));  // still the host's
    }

    void createsAZeroFilledBlockWhenTheHostMadeNone()
    {
        const QString name = freshName();
        HostSettingsBlock::Map(name);
        QVERIFY(HostSettingsBlock::Mapped());
        auto other = TSharedMemory::Open(name, SettingsBlockLayout::Size);
        QVERIFY(other);
        QCOMPARE(other->Size(), 352);
        const auto *bytes = static_cast<const unsigned char *>(other->Map());
        for (int i = 0; i < 352; ++i)
            QCOMPARE(int(bytes[i]), 0);
        for (int offset : {256, 260, 268, 308})
            QCOMPARE(HostSettingsBlock::ColorAt(offset), 0u);
    }

    void secondStartUpKeepsTheFirstMapping()
    {
        const QString first = freshName();
        HostSettingsBlock::Map(first);
        const QString second = freshName();
        HostSettingsBlock::Map(second);
        // Asks for a single byte, so that failure means that no block has the second name, not
        // that one is too small.
        QVERIFY(!TSharedMemory::Open(second, 1));
    }

    void shutDownWithoutStartUpDoesNothing()
    {
        HostSettingsBlock::Unmap();
        HostSettingsBlock::Unmap();
        QVERIFY(!HostSettingsBlock::Mapped());
        QCOMPARE(HostSettingsBlock::ColorAt(256), 0u);
    }

    void aBlockThatCannotBeMappedLeavesNothingOpen()
    {
        const QString name = freshName();
        auto tooSmall = TSharedMemory::OpenOrCreate(name, 8);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, HostSettingsBlock::Map(name));
        QVERIFY(!HostSettingsBlock::Mapped());
        // Start-up may be tried again once the block is usable.
        tooSmall.reset();
        // The only holder of the small block is gone, so Map can make one of full size under the
        // same name.
        HostSettingsBlock::Map(name);
        QVERIFY(HostSettingsBlock::Mapped());
    }

#if !defined(_WIN32)
    void aBlockOthersMayWriteIsNotUsed()
    {
        // Another local user could change the colours in it, or read what the host wrote.
        const QString name = freshName();
        auto planted = TSharedMemory::OpenOrCreate(name, SettingsBlockLayout::Size);
        // chmod gives 0 only for a file that exists, so this also checks that the block lies under
        // that path.
        QCOMPARE(chmod(("/dev/shm/" + name).toUtf8().constData(), 0666), 0);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, HostSettingsBlock::Map(name));
        QVERIFY(!HostSettingsBlock::Mapped());
    }
#endif
};

QTEST_GUILESS_MAIN(tst_HostSettingsBlock)
#include "tst_hostsettingsblock.moc"
