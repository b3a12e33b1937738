#include "common/HostSettingsBlock.h"

#include "platform/os/TSharedMemory.h"

#include <cstring>
#include <memory>
#include <stdexcept>

namespace {
// The module-wide mapping handle and view.
std::unique_ptr<TSharedMemory> MapHandle;
const void *MapView = nullptr;
}  // namespace

namespace HostSettingsBlock {

void Map(const QString &name)
{
    if (MapHandle)
        return;
    auto handle = TSharedMemory::OpenOrCreate(name, Size);
    MapView = handle->Map();  // on failure the handle goes out of scope: closed, then raised
    MapHandle = std::move(handle);
}

void Unmap()
{
    if (MapView)
        MapHandle->Unmap();
    MapView = nullptr;
    MapHandle.reset();
}

bool Mapped()
{
    return MapView != nullptr;
}

uint32_t ColorAt(int offset)
{
    if (!MapView)
        return 0;
    if (offset < 0 || offset + 4 > Size)
        throw std::out_of_range("HostSettingsBlock::ColorAt: offset outside the block");
    uint32_t value = 0;
    std::memcpy(&value, static_cast<const char *>(MapView) + offset, sizeof value);
    return value;
}

}  // namespace HostSettingsBlock
