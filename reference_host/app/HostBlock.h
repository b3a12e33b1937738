#pragma once

#include <QString>
#include <memory>

class TSharedMemory;

// The host's own settings block, which its modules open by name.
namespace HostBlock {

// Removes the blocks "<prefix><pid>" that this user's ended hosts left behind,
// creates `name` (of `size` zero bytes) for this host alone and has it removed
// when SIGTERM, SIGINT or SIGHUP ends the host. Throws std::runtime_error naming
// the block when another user holds the name: writing into such a block would
// hand him the host's settings, and what the modules read would be his.
std::unique_ptr<TSharedMemory> Create(const QString &name, const QString &prefix, int size);

}  // namespace HostBlock
