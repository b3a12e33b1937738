#include "platform/os/TSharedMemory.h"

#include "platform/os/EOSError.h"

#if defined(_WIN32)
#include <aclapi.h>
#include <sddl.h>
#include <vector>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

TSharedMemory::TSharedMemory(const QString &name, qintptr handle, qsizetype size, bool created)
    : m_name(name), m_handle(handle), m_size(size), m_created(created)
{
}

#if defined(_WIN32)

namespace {
HANDLE asHandle(qintptr h) { return reinterpret_cast<HANDLE>(h); }
std::wstring wideName(const QString &name) { return name.toStdWString(); }

// Whether the mapping's owner is the one this process gives the objects it
// creates (the token's default owner): only then did a process of ours make it.
bool ownedByThisUser(HANDLE h)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetSecurityInfo(h, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &sd) != ERROR_SUCCESS)
        return false;
    bool same = false;
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        DWORD size = 0;
        GetTokenInformation(token, TokenOwner, nullptr, 0, &size);
        std::vector<BYTE> buffer(size);
        if (size && GetTokenInformation(token, TokenOwner, buffer.data(), size, &size))
            same = EqualSid(owner, reinterpret_cast<TOKEN_OWNER *>(buffer.data())->Owner) != FALSE;
        CloseHandle(token);
    }
    LocalFree(sd);
    return same;
}

// A new mapping with all access for its owner (the current user) and none for
// anybody else; sets `existed` when the name was already taken.
HANDLE createMapping(const QString &name, qsizetype size, bool &existed)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;GA;;;OW)", SDDL_REVISION_1, &sd, nullptr))
        throw EOSError(QStringLiteral("CreateFileMapping"), EOSError::LastError());
    SECURITY_ATTRIBUTES sa{sizeof sa, sd, FALSE};
    HANDLE h = CreateFileMappingW(INVALID_HANDLE_VALUE, &sa, PAGE_READWRITE, 0, DWORD(size), wideName(name).c_str());
    const int code = EOSError::LastError();
    LocalFree(sd);
    if (!h)
        throw EOSError(QStringLiteral("CreateFileMapping"), code);
    existed = code == ERROR_ALREADY_EXISTS;
    return h;
}
}  // namespace

std::unique_ptr<TSharedMemory> TSharedMemory::Open(const QString &name, qsizetype minSize)
{
    HANDLE h = OpenFileMappingW(FILE_MAP_ALL_ACCESS | READ_CONTROL, FALSE, wideName(name).c_str());
    if (!h) {
        const int code = EOSError::LastError();
        if (code == ERROR_FILE_NOT_FOUND)
            return nullptr;
        throw EOSError(QStringLiteral("OpenFileMapping"), code);
    }
    std::unique_ptr<TSharedMemory> block(new TSharedMemory(name, qintptr(h), minSize, false));
    if (!ownedByThisUser(h))
        throw EOSError(QStringLiteral("OpenFileMapping %1").arg(name), ERROR_ACCESS_DENIED);
    // A mapping's size is only known from a view of it.
    void *view = block->Map();
    MEMORY_BASIC_INFORMATION info{};
    VirtualQuery(view, &info, sizeof info);
    if (qsizetype(info.RegionSize) < minSize)
        throw EOSError(QStringLiteral("OpenFileMapping"), ERROR_INVALID_DATA);
    block->m_size = qsizetype(info.RegionSize);
    block->Unmap();
    return block;
}

std::unique_ptr<TSharedMemory> TSharedMemory::OpenOrCreate(const QString &name, qsizetype size)
{
    if (auto existing = Open(name, size))
        return existing;
    bool existed = false;
    HANDLE h = createMapping(name, size, existed);
    if (existed) {
        // Made by another between the two calls: it must pass the same checks.
        CloseHandle(h);
        return OpenOrCreate(name, size);
    }
    return std::unique_ptr<TSharedMemory>(new TSharedMemory(name, qintptr(h), size, true));
}

std::unique_ptr<TSharedMemory> TSharedMemory::Create(const QString &name, qsizetype size)
{
    // A mapping ends with its last handle, so one that exists belongs to a live process.
    bool existed = false;
    HANDLE h = createMapping(name, size, existed);
    if (existed) {
        CloseHandle(h);
        throw EOSError(QStringLiteral("CreateFileMapping %1").arg(name), ERROR_ALREADY_EXISTS);
    }
    return std::unique_ptr<TSharedMemory>(new TSharedMemory(name, qintptr(h), size, true));
}

void *TSharedMemory::Map()
{
    if (!m_view) {
        m_view = MapViewOfFile(asHandle(m_handle), FILE_MAP_ALL_ACCESS, 0, 0, 0);
        if (!m_view)
            throw EOSError(QStringLiteral("MapViewOfFile"), EOSError::LastError());
    }
    return m_view;
}

void TSharedMemory::Unmap()
{
    if (m_view)
        UnmapViewOfFile(m_view);
    m_view = nullptr;
}

TSharedMemory::~TSharedMemory()
{
    Unmap();
    CloseHandle(asHandle(m_handle));
}

#else

namespace {
QByteArray posixName(const QString &name) { return "/" + name.toUtf8(); }

bool privateToThisUser(const struct stat &st)
{
    return st.st_uid == geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// A new block of `size` zero bytes for the current user alone; -1 with errno
// EEXIST when the name is taken.
int createExclusive(const QString &name, qsizetype size)
{
    const int fd = shm_open(posixName(name).constData(), O_RDWR | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        if (errno == EEXIST)
            return -1;
        throw EOSError(QStringLiteral("shm_open"), errno);
    }
    // The umask may take bits away but never adds any; the mode is set anyway so
    // the block is exactly what the openers check for. A new object has size 0;
    // growing it fills it with zero bytes.
    if (fchmod(fd, S_IRUSR | S_IWUSR) != 0 || ftruncate(fd, off_t(size)) != 0) {
        const int code = errno;
        close(fd);
        shm_unlink(posixName(name).constData());
        throw EOSError(QStringLiteral("ftruncate"), code);
    }
    return fd;
}
}  // namespace

std::unique_ptr<TSharedMemory> TSharedMemory::Open(const QString &name, qsizetype minSize)
{
    const int fd = shm_open(posixName(name).constData(), O_RDWR, 0);
    if (fd < 0) {
        if (errno == ENOENT)
            return nullptr;
        throw EOSError(QStringLiteral("shm_open"), errno);
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int code = errno;
        close(fd);
        throw EOSError(QStringLiteral("fstat"), code);
    }
    if (!privateToThisUser(st)) {
        close(fd);
        throw EOSError(QStringLiteral("shm_open %1 (another user's, or open to others)").arg(name), EACCES);
    }
    if (st.st_size < minSize) {
        close(fd);
        throw EOSError(QStringLiteral("shm_open"), EINVAL);
    }
    return std::unique_ptr<TSharedMemory>(new TSharedMemory(name, fd, qsizetype(st.st_size), false));
}

std::unique_ptr<TSharedMemory> TSharedMemory::OpenOrCreate(const QString &name, qsizetype size)
{
    // O_EXCL so that of two racing creators exactly one creates and sizes the block.
    for (;;) {
        const int fd = createExclusive(name, size);
        if (fd >= 0)
            return std::unique_ptr<TSharedMemory>(new TSharedMemory(name, fd, size, true));
        if (auto existing = Open(name, size))
            return existing;
        // Unlinked between the two calls: try again.
    }
}

std::unique_ptr<TSharedMemory> TSharedMemory::Create(const QString &name, qsizetype size)
{
    for (;;) {
        const int fd = createExclusive(name, size);
        if (fd >= 0)
            return std::unique_ptr<TSharedMemory>(new TSharedMemory(name, fd, size, true));
        // Read-only is enough to learn the owner; another user's private block
        // cannot even be opened so.
        const int existing = shm_open(posixName(name).constData(), O_RDONLY, 0);
        if (existing < 0) {
            if (errno == ENOENT)
                continue;
            if (errno != EACCES)
                throw EOSError(QStringLiteral("shm_open"), errno);
            throw EOSError(QStringLiteral("shm_open %1 (another user's)").arg(name), EEXIST);
        }
        struct stat st {};
        const bool ours = fstat(existing, &st) == 0 && st.st_uid == geteuid();
        close(existing);
        if (!ours)
            throw EOSError(QStringLiteral("shm_open %1 (another user's)").arg(name), EEXIST);
        // Others cannot put a block of theirs in its place: the shared-memory
        // folder lets only an entry's owner remove it.
        shm_unlink(posixName(name).constData());
    }
}

void *TSharedMemory::Map()
{
    if (!m_view) {
        void *view = mmap(nullptr, size_t(m_size), PROT_READ | PROT_WRITE, MAP_SHARED, int(m_handle), 0);
        if (view == MAP_FAILED)
            throw EOSError(QStringLiteral("mmap"), errno);
        m_view = view;
    }
    return m_view;
}

void TSharedMemory::Unmap()
{
    if (m_view)
        munmap(m_view, size_t(m_size));
    m_view = nullptr;
}

TSharedMemory::~TSharedMemory()
{
    Unmap();
    close(int(m_handle));
    if (m_created)
        shm_unlink(posixName(m_name).constData());
}

#endif
