#pragma once

#include <cstddef>

namespace korvane {

// Allocations of this size or more get a mapping of their own from the C library, which goes
// back to the system when they are freed.
inline constexpr std::size_t kOwnMappingThreshold = std::size_t{1} << 20;

// Sets up the C library's allocator for a program that runs all day. main() calls it first,
// before Qt and Chromium start their threads. True when a setting was made (glibc); elsewhere
// there is nothing to set and the result is false.
bool configureMemoryAllocator();

} // namespace korvane
