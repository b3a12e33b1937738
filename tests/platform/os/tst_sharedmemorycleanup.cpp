#include "platform/os/SharedMemoryCleanup.h"
#include "tests/platform/os/SharedMemoryTestSupport.h"

#include <QUuid>
#include <QtTest>

// Leftover blocks are told apart from live ones by their owner, their process
// and whether anybody holds them open. The signal handler is tried on the real
// host in tst_qvhost, as it ends the process.
class tst_SharedMemoryCleanup : public QObject {
    Q_OBJECT
private slots:
    void removesOnlyTheLeftoversOfEndedProcesses_data();
    void removesOnlyTheLeftoversOfEndedProcesses();
};


void tst_SharedMemoryCleanup::removesOnlyTheLeftoversOfEndedProcesses_data()
{
    QTest::addColumn<QString>("suffix");  // "ended" and "self" stand for process ids
    QTest::addColumn<bool>("heldOpen");
    QTest::addColumn<bool>("otherOwner");
    QTest::addColumn<bool>("removed");
    QTest::newRow("ended process") << "ended" << false << false << true;
    QTest::newRow("running process") << "self" << false << false << false;
    QTest::newRow("ended, but held open") << "ended" << true << false << false;
    QTest::newRow("another user's") << "ended" << false << true << false;
    QTest::newRow("not a process id") << "ended-copy" << false << false << false;
}

void tst_SharedMemoryCleanup::removesOnlyTheLeftoversOfEndedProcesses()
{
    QFETCH(QString, suffix);
    QFETCH(bool, heldOpen);
    QFETCH(bool, otherOwner);
    QFETCH(bool, removed);
    const QString prefix = QStringLiteral("tst_orphan_%1_").arg(QUuid::createUuid().toString(QUuid::Id128));
    const QString pid = QString::number(suffix.startsWith(QLatin1String("self")) ? QCoreApplication::applicationPid()
                                                                                 : SharedMemoryTest::EndedProcessId());
    const QString name = prefix + QString(suffix).replace(QRegularExpression(QStringLiteral("^(ended|self)")), pid);
    SharedMemoryTest::PlantedBlock block(name, 0600, otherOwner);
    if (otherOwner && !block.chowned)
        QSKIP("only root can give a block to another user");
    if (!heldOpen)
        block.Close();

    const QStringList gone = SharedMemoryCleanup::RemoveOrphans(prefix);
    QCOMPARE(gone, removed ? QStringList{name} : QStringList{});
    QCOMPARE(SharedMemoryTest::Exists(name), !removed);
}

QTEST_GUILESS_MAIN(tst_SharedMemoryCleanup)
#include "tst_sharedmemorycleanup.moc"
