#pragma once

// The one entry point every fuzz target defines. Built with libFuzzer it is
// driven by the fuzzing engine; otherwise FuzzReplay.cpp runs it over files.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);
