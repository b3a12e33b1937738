/*
 * Creates the host's settings block in a fixed order: leftovers are cleared first, and the name is
 * registered for removal on signals only after creation has succeeded, so that a block this host
 * did not create is not registered.
 */
#include "reference_host/app/HostBlock.h"

#include "platform/os/EOSError.h"
#include "platform/os/SharedMemoryCleanup.h"
#include "platform/os/TSharedMemory.h"

#include <cerrno>
#include <stdexcept>

namespace HostBlock {

std::unique_ptr<TSharedMemory> Create(const QString &name, const QString &prefix, int size)
{
    SharedMemoryCleanup::RemoveOrphans(prefix);
    std::unique_ptr<TSharedMemory> block;
    try {
        block = TSharedMemory::Create(name, size);
    } catch (const EOSError &error) {
        // Any error but an existing name passes on unchanged as EOSError.
        if (error.Code() != EEXIST)
            throw;
        throw std::runtime_error(QStringLiteral("the host settings block %1 already exists and belongs to another "
                                                "user; qvhost does not use it. Ask the administrator to remove it.")
                                     .arg(name)
                                     .toStdString());
    }
    SharedMemoryCleanup::RemoveOnTerminationSignals(name);
    return block;
}

}  // namespace HostBlock
