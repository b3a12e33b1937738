#include "platform/os/TSharedMemory.h"
#include "reference_host/app/HostBlock.h"
#include "tests/platform/os/SharedMemoryTestSupport.h"

#include <QUuid>
#include <QtTest>

using SharedMemoryTest::Exists;
using SharedMemoryTest::PlantedBlock;

// The host's own settings block, made where leftovers or another user's block
// stand under the names it uses.
class tst_HostBlock : public QObject {
    Q_OBJECT
private slots:
    void replacesLeftoversOfTheUser();
    void refusesTheBlockOfAnotherUser();

private:
    const QString m_prefix = QStringLiteral("tst_hostblock_%1_").arg(QUuid::createUuid().toString(QUuid::Id128));
};


void tst_HostBlock::replacesLeftoversOfTheUser()
{
    // One left under this host's own name, one of another host that ended.
    const QString own = m_prefix + QString::number(QCoreApplication::applicationPid());
    const QString orphan = m_prefix + QString::number(SharedMemoryTest::EndedProcessId());
    PlantedBlock leftover(own, 0644, false), ended(orphan, 0644, false);
    leftover.Close();
    ended.Close();

    std::unique_ptr<TSharedMemory> block = HostBlock::Create(own, m_prefix, 352);
    QVERIFY(block->Created());
    QCOMPARE(int(static_cast<const unsigned char *>(block->Map())[0]), 0);  // a new block, not the leftover
    QVERIFY(!Exists(orphan));
    block.reset();
    QVERIFY(!Exists(own));
}

void tst_HostBlock::refusesTheBlockOfAnotherUser()
{
    const QString name = m_prefix + QString::number(QCoreApplication::applicationPid());
    const PlantedBlock his(name, 0600, true);
    if (!his.chowned)
        QSKIP("only root can give a block to another user");
    try {
        HostBlock::Create(name, m_prefix, 352);
        QFAIL("another user's block was taken");
    } catch (const std::runtime_error &error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(name + QStringLiteral(" already exists and belongs to another user")), error.what());
    }
    QCOMPARE(his.FirstByte(), 0x5A);  // his, left alone
    QVERIFY(Exists(name));
}

QTEST_GUILESS_MAIN(tst_HostBlock)
#include "tst_hostblock.moc"
