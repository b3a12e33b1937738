#pragma once

// POSIX shared-memory blocks as others leave them, for the tests of the
// settings block's making and cleaning up.

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SharedMemoryTest {

inline bool Exists(const QString &name)
{
    struct stat st {};
    return stat(("/dev/shm/" + name).toUtf8().constData(), &st) == 0;
}

// The permission bits of the block, -1 when there is none.
inline int ModeOf(const QString &name)
{
    struct stat st {};
    return stat(("/dev/shm/" + name).toUtf8().constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// The id of a process that has ended.
inline qint64 EndedProcessId()
{
    QProcess process;
    process.start(QStringLiteral("/bin/true"));
    if (!process.waitForStarted())
        qFatal("cannot start /bin/true");
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
}

// A block put under `name` by someone else: 352 bytes starting with 0x5A, with
// `mode`, and when asked (and allowed: root) owned by the user "nobody".
// Removed with this object; `fd` stays open until then.
struct PlantedBlock {
    QByteArray path;
    int fd = -1;
    bool chowned = false;
    PlantedBlock(const QString &name, int mode, bool otherOwner) : path("/" + name.toUtf8())
    {
        fd = shm_open(path.constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd < 0 || ftruncate(fd, 352) != 0 || pwrite(fd, "\x5A", 1, 0) != 1 || fchmod(fd, mode_t(mode)) != 0)
            qFatal("cannot plant a block: %s", strerror(errno));
        chowned = otherOwner && fchown(fd, 65534, 65534) == 0;
    }
    ~PlantedBlock()
    {
        close(fd);
        shm_unlink(path.constData());
    }
    PlantedBlock(const PlantedBlock &) = delete;
    PlantedBlock &operator=(const PlantedBlock &) = delete;
    int FirstByte() const
    {
        unsigned char byte = 0;
        return pread(fd, &byte, 1, 0) == 1 ? int(byte) : -1;
    }
    // Closes it here, as a process that ended would have.
    void Close()
    {
        close(fd);
        fd = -1;
    }
};

}  // namespace SharedMemoryTest
