#include "platform/os/TSharedMemory.h"
#include "reference_host/app/HostBlock.h"

#include <QProcess>
#include <QUuid>
#include <QtTest>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

bool exists(const QString &name)
{
    struct stat st {};
    return stat(("/dev/shm/" + name).toUtf8().constData(), &st) == 0;
}

// A block of 352 bytes starting with 0x5A, readable by all; owned by "nobody" when asked and allowed.
bool plant(const QString &name, bool otherOwner)
{
    const int fd = shm_open(("/" + name).toUtf8().constData(), O_RDWR | O_CREAT | O_EXCL, 0644);
    bool done = fd >= 0 && ftruncate(fd, 352) == 0 && pwrite(fd, "\x5A", 1, 0) == 1;
    if (done && otherOwner)
        done = fchown(fd, 65534, 65534) == 0;
    if (fd >= 0)
        close(fd);
    return done;
}

}  // namespace

void tst_HostBlock::replacesLeftoversOfTheUser()
{
    // One left under this host's own name, one of another host that ended.
    const QString own = m_prefix + QString::number(QCoreApplication::applicationPid());
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"));
    QVERIFY(ended.waitForStarted());
    const QString orphan = m_prefix + QString::number(ended.processId());
    QVERIFY(ended.waitForFinished());
    QVERIFY(plant(own, false));
    QVERIFY(plant(orphan, false));

    std::unique_ptr<TSharedMemory> block = HostBlock::Create(own, m_prefix, 352);
    QVERIFY(block->Created());
    QCOMPARE(int(static_cast<const unsigned char *>(block->Map())[0]), 0);  // a new block, not the leftover
    QVERIFY(!exists(orphan));
    block.reset();
    QVERIFY(!exists(own));
}

void tst_HostBlock::refusesTheBlockOfAnotherUser()
{
    const QString name = m_prefix + QString::number(QCoreApplication::applicationPid());
    if (!plant(name, true)) {
        shm_unlink(("/" + name).toUtf8().constData());
        QSKIP("only root can give a block to another user");
    }
    try {
        HostBlock::Create(name, m_prefix, 352);
        QFAIL("another user's block was taken");
    } catch (const std::runtime_error &error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(name + QStringLiteral(" already exists and belongs to another user")), error.what());
    }
    QVERIFY(exists(name));  // his, left alone
    shm_unlink(("/" + name).toUtf8().constData());
}

QTEST_GUILESS_MAIN(tst_HostBlock)
#include "tst_hostblock.moc"
