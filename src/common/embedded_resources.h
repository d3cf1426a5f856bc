#pragma once

#include "common/embedded_file.h"

#include <cstddef>
#include <string_view>

namespace korvane {

// The bytes of a file of resources/ that is built into the program, by its path below
// resources/ (for example "scripts/overlay_removal.js"); empty when no such file is built in.
// Files are registered in CMake with korvane_embed_resources() (cmake/KorvaneEmbed.cmake).
std::string_view embeddedResource(std::string_view path);

// The generated table behind embeddedResource.
extern const EmbeddedFile kEmbeddedResources[];
extern const std::size_t kEmbeddedResourceCount;

} // namespace korvane
