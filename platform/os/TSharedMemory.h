#pragma once

#include "platform_os_export.h"

#include <QString>
#include <memory>

// A named block of shared memory that other processes, and other modules of the
// same process, find by its name: a page-file backed file mapping under Win32,
// a POSIX shared-memory object ("/" + name) elsewhere.
//
// Lifetime: a Win32 mapping lives while any handle is open. A POSIX object lives
// until it is unlinked, so the TSharedMemory that created a block unlinks its
// name when it is destroyed; one that only opened a block leaves it alone.
// Errors throw EOSError with the system's error code.
//
// A block is private to its user: it is created readable and writable by the
// current user only, and a block that another user owns, or that others may
// reach, is never opened (EACCES), so no one can slip a block of his own in
// under a name that a process of ours is about to use.
class PLATFORM_OS_EXPORT TSharedMemory {
public:
    // Opens the existing block `name`; null when there is none. A block smaller
    // than minSize throws (EINVAL / ERROR_INVALID_DATA), one that is not private
    // to the current user throws EACCES.
    static std::unique_ptr<TSharedMemory> Open(const QString &name, qsizetype minSize);
    // Opens the existing block `name`, or creates it with `size` zero bytes.
    static std::unique_ptr<TSharedMemory> OpenOrCreate(const QString &name, qsizetype size);
    // Creates the block `name` with `size` zero bytes, never opening one that is
    // there. A POSIX block of the current user under that name is a leftover of
    // a process that ended without removing it and is replaced; a block of
    // another user (or, under Win32, any live mapping) throws EEXIST /
    // ERROR_ALREADY_EXISTS.
    static std::unique_ptr<TSharedMemory> Create(const QString &name, qsizetype size);

    ~TSharedMemory();  // unmaps the view, closes the handle
    TSharedMemory(const TSharedMemory &) = delete;
    TSharedMemory &operator=(const TSharedMemory &) = delete;

    // Maps a read-write view of the whole block (once; later calls return the
    // same view). Throws EOSError; the handle stays open.
    void *Map();
    void Unmap();  // nothing when no view is mapped
    void *View() const { return m_view; }

    QString Name() const { return m_name; }
    qsizetype Size() const { return m_size; }
    bool Created() const { return m_created; }  // this object created the block

private:
    TSharedMemory(const QString &name, qintptr handle, qsizetype size, bool created);
    QString m_name;
    qintptr m_handle;  // file descriptor, or the Win32 HANDLE
    qsizetype m_size;
    bool m_created;
    void *m_view = nullptr;
};
