#pragma once

#include "host/HostContract.h"

#include <cstdint>

// The row colours qvhost writes into the host settings block for the modules'
// grids: 32-bit Windows colour values (0x00BBGGRR) at fixed byte offsets.
namespace HostColours {

constexpr uint32_t Rgb(int r, int g, int b)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}

constexpr uint32_t OrdinaryRow = Rgb(255, 255, 255);
constexpr uint32_t EvenRow = Rgb(238, 245, 252);
constexpr uint32_t HighlightedRow = Rgb(255, 226, 148);
constexpr uint32_t UnverifiedFont = Rgb(192, 0, 0);

// Writes the four colours into a mapped block of at least 312 bytes.
void Write(void *block);

}  // namespace HostColours
