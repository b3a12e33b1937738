#include "platform/os/SharedMemoryCleanup.h"

#include <QProcess>
#include <QUuid>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// Leftover blocks are told apart from live ones by their owner, their process
// and whether anybody holds them open. The signal handler is tried on the real
// host in tst_qvhost, as it ends the process.
class tst_SharedMemoryCleanup : public QObject {
    Q_OBJECT
private slots:
    void removesOnlyTheLeftoversOfEndedProcesses_data();
    void removesOnlyTheLeftoversOfEndedProcesses();
};

namespace {

bool exists(const QString &name)
{
    struct stat st {};
    return stat(("/dev/shm/" + name).toUtf8().constData(), &st) == 0;
}

// The id of a process that has ended.
qint64 endedProcess()
{
    QProcess process;
    process.start(QStringLiteral("/bin/true"));
    if (!process.waitForStarted())
        qFatal("cannot start /bin/true");
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
}

}  // namespace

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
                                                                                 : endedProcess());
    const QString name = prefix + QString(suffix).replace(QRegularExpression(QStringLiteral("^(ended|self)")), pid);
    const QByteArray path = "/" + name.toUtf8();
    const int fd = shm_open(path.constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
    QVERIFY2(fd >= 0, strerror(errno));
    if (otherOwner && fchown(fd, 65534, 65534) != 0) {
        close(fd);
        shm_unlink(path.constData());
        QSKIP("only root can give a block to another user");
    }
    if (!heldOpen)
        close(fd);

    const QStringList gone = SharedMemoryCleanup::RemoveOrphans(prefix);
    QCOMPARE(gone, removed ? QStringList{name} : QStringList{});
    QCOMPARE(exists(name), !removed);

    if (heldOpen)
        close(fd);
    shm_unlink(path.constData());
}

QTEST_GUILESS_MAIN(tst_SharedMemoryCleanup)
#include "tst_sharedmemorycleanup.moc"
