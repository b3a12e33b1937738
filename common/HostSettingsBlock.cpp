#include "common/HostSettingsBlock.h"

#include "host/HostContract.h"
#include "platform/os/TSharedMemory.h"

#include <cstring>
#include <memory>
#include <stdexcept>

namespace {
// The module-wide mapping handle and view. Plain pointers: they must still be
// there when the library's shut-down runs, whatever order the unloading
// destroys static objects in.
TSharedMemory *MapHandle = nullptr;
const void *MapView = nullptr;
}  // namespace

namespace HostSettingsBlock {

void Map(const QString &name)
{
    if (MapHandle)
        return;
    auto handle = TSharedMemory::OpenOrCreate(name, SettingsBlockLayout::Size);
    MapView = handle->Map();  // on failure the handle goes out of scope: closed, then raised
    MapHandle = handle.release();
}

void Unmap()
{
    if (MapView)
        MapHandle->Unmap();
    MapView = nullptr;
    delete MapHandle;
    MapHandle = nullptr;
}

bool Mapped()
{
    return MapView != nullptr;
}

uint32_t ColorAt(int offset)
{
    if (!MapView)
        return 0;
    if (offset < 0 || offset + 4 > SettingsBlockLayout::Size)
        throw std::out_of_range("HostSettingsBlock::ColorAt: offset outside the block");
    uint32_t value = 0;
    std::memcpy(&value, static_cast<const char *>(MapView) + offset, sizeof value);
    return value;
}

}  // namespace HostSettingsBlock
