#include "platform/os/SharedMemoryCleanup.h"

#if !defined(_WIN32)
#include <QDir>
#include <QSet>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace SharedMemoryCleanup {

#if defined(_WIN32)

QStringList RemoveOrphans(const QString &) { return {}; }

void RemoveOnTerminationSignals(const QString &) {}

#else

namespace {

// Where Linux keeps the blocks as files; elsewhere they cannot be listed.
const QString BlockFolder = QStringLiteral("/dev/shm");

// The names under BlockFolder starting with `prefix` that some process has open.
QSet<QString> heldOpen(const QString &prefix)
{
    QSet<QString> held;
    const QString wanted = BlockFolder + QLatin1Char('/') + prefix;
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    for (const QString &pid : processes) {
        const QString fdFolder = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString &fd : QDir(fdFolder).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            std::array<char, 4096> target{};
            const QByteArray link = (fdFolder + QLatin1Char('/') + fd).toLocal8Bit();
            const ssize_t n = readlink(link.constData(), target.data(), target.size() - 1);
            if (n <= 0)
                continue;
            const QString path = QString::fromLocal8Bit(target.data(), n);
            if (path.startsWith(wanted))
                held.insert(path.mid(BlockFolder.size() + 1));
        }
    }
    return held;
}

bool processRuns(qint64 pid)
{
    // EPERM: it runs, as another user.
    return kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// "/" + the block's name, read by the signal handler: a fixed buffer, so the
// handler neither allocates nor locks.
std::array<char, 256> SignalledBlock{};

extern "C" void removeBlockAndEnd(int signal)
{
    if (SignalledBlock[0])
        shm_unlink(SignalledBlock.data());
    // The handler was reset to the default on entry and the signal is not
    // blocked inside it: raising it again ends the process as it would have.
    raise(signal);
}

constexpr std::array<int, 3> TerminationSignals = {SIGTERM, SIGINT, SIGHUP};

}  // namespace

QStringList RemoveOrphans(const QString &prefix)
{
    QStringList candidates;
    const QStringList entries = QDir(BlockFolder).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::System);
    for (const QString &name : entries) {
        bool number = false;
        const qint64 pid = name.mid(prefix.size()).toLongLong(&number);
        struct stat st {};
        if (!number || pid <= 0 || pid > INT_MAX || lstat((BlockFolder + QLatin1Char('/') + name).toLocal8Bit().constData(), &st) != 0)
            continue;
        if (st.st_uid == geteuid() && S_ISREG(st.st_mode) && !processRuns(pid))
            candidates.append(name);
    }
    if (candidates.isEmpty())
        return {};
    // A block's number need not be a live process's (a host may choose its own
    // handle), so only a block nobody holds open is a leftover.
    const QSet<QString> held = heldOpen(prefix);
    QStringList removed;
    for (const QString &name : candidates)
        if (!held.contains(name) && shm_unlink(("/" + name).toLocal8Bit().constData()) == 0)
            removed.append(name);
    return removed;
}

void RemoveOnTerminationSignals(const QString &name)
{
    const QByteArray path = "/" + name.toLocal8Bit();
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    for (int signal : TerminationSignals)
        sigaddset(&blocked, signal);
    // No handler may read the name half written.
    sigprocmask(SIG_BLOCK, &blocked, &previous);
    SignalledBlock.fill('\0');
    if (path.size() < qsizetype(SignalledBlock.size()))
        std::memcpy(SignalledBlock.data(), path.constData(), size_t(path.size()));
    struct sigaction action {};
    action.sa_handler = removeBlockAndEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int signal : TerminationSignals) {
        // A signal ignored on purpose (nohup) stays ignored.
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

#endif

}  // namespace SharedMemoryCleanup
