#include "platform/os/TSharedMemory.h"

#include "platform/os/EOSError.h"

#if defined(_WIN32)
#include <aclapi.h>
#include <sddl.h>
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
}  // namespace

std::unique_ptr<TSharedMemory> TSharedMemory::Open(const QString &name, qsizetype minSize)
{
    HANDLE h = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, wideName(name).c_str());
    if (!h) {
        const int code = EOSError::LastError();
        if (code == ERROR_FILE_NOT_FOUND)
            return nullptr;
        throw EOSError(QStringLiteral("OpenFileMapping"), code);
    }
    std::unique_ptr<TSharedMemory> block(new TSharedMemory(name, qintptr(h), minSize, false));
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
    // Owner (the current user) gets all access, nobody else any.
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;GA;;;OW)", SDDL_REVISION_1, &sd, nullptr))
        throw EOSError(QStringLiteral("CreateFileMapping"), EOSError::LastError());
    SECURITY_ATTRIBUTES sa{sizeof sa, sd, FALSE};
    HANDLE h = CreateFileMappingW(INVALID_HANDLE_VALUE, &sa, PAGE_READWRITE, 0, DWORD(size), wideName(name).c_str());
    const int code = EOSError::LastError();
    LocalFree(sd);
    if (!h)
        throw EOSError(QStringLiteral("CreateFileMapping"), code);
    return std::unique_ptr<TSharedMemory>(new TSharedMemory(name, qintptr(h), size, code != ERROR_ALREADY_EXISTS));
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
    if (fstat(fd, &st) != 0 || st.st_size < minSize) {
        const int code = errno ? errno : EINVAL;
        close(fd);
        throw EOSError(QStringLiteral("shm_open"), st.st_size < minSize ? EINVAL : code);
    }
    return std::unique_ptr<TSharedMemory>(new TSharedMemory(name, fd, qsizetype(st.st_size), false));
}

std::unique_ptr<TSharedMemory> TSharedMemory::OpenOrCreate(const QString &name, qsizetype size)
{
    // O_EXCL so that of two racing creators exactly one creates and sizes the block.
    for (;;) {
        const int fd = shm_open(posixName(name).constData(), O_RDWR | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
        if (fd >= 0) {
            // A new object has size 0; growing it fills it with zero bytes.
            if (ftruncate(fd, off_t(size)) != 0) {
                const int code = errno;
                close(fd);
                shm_unlink(posixName(name).constData());
                throw EOSError(QStringLiteral("ftruncate"), code);
            }
            return std::unique_ptr<TSharedMemory>(new TSharedMemory(name, fd, size, true));
        }
        if (errno != EEXIST)
            throw EOSError(QStringLiteral("shm_open"), errno);
        if (auto existing = Open(name, size))
            return existing;
        // Unlinked between the two calls: try again.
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
