#include "reference_host/app/HostColours.h"

#include <cstring>

namespace HostColours {

void Write(void *block)
{
    struct Slot {
        int offset;
        uint32_t colour;
    };
    using namespace SettingsBlockLayout;
    static constexpr Slot colours[] = {{OrdinaryRowColour, OrdinaryRow}, {EvenRowColour, EvenRow},
                                       {HighlightedRowColour, HighlightedRow}, {UnverifiedFontColour, UnverifiedFont}};
    // In the machine's own byte order, as the modules read the block.
    for (const Slot &slot : colours)
        std::memcpy(static_cast<char *>(block) + slot.offset, &slot.colour, sizeof slot.colour);
}

}  // namespace HostColours
