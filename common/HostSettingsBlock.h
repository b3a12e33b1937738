#pragma once

#include <QString>
#include <cstdint>

// The host settings block (its layout in host/HostContract.h): named shared
// memory that the host fills and the module only reads. Its mapping handle and
// view are the module's two module-wide variables, null until the library's
// start-up maps the block.
namespace HostSettingsBlock {

// Start-up: nothing when already mapped; otherwise opens the block `name`
// (created zero-filled, readable and writable by the current user only, when the
// host has not made it) and maps a view of it. Throws EOSError with the system's
// error, also for a block another user owns or others may reach (its colours
// would be theirs); when the view cannot be mapped the handle is closed first.
void Map(const QString &name);
// Shut-down: unmaps the view if one is mapped, then closes the handle if one is open.
void Unmap();

bool Mapped();
// The 32-bit Windows colour (0x00BBGGRR) at byte offset; 0 when not mapped.
// The offsets the row painter reads are SettingsBlockLayout's colours.
uint32_t ColorAt(int offset);

}  // namespace HostSettingsBlock
