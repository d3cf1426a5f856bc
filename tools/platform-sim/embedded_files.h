#pragma once

#include "common/embedded_file.h"

#include <cstddef>

namespace korvane {

// The files of tools/platform-sim/pages, compiled into the simulator (cmake/KorvaneEmbed.cmake).
extern const EmbeddedFile kEmbeddedFiles[];
extern const std::size_t kEmbeddedFileCount;

} // namespace korvane
