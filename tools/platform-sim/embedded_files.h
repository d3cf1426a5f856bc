#pragma once

#include <cstddef>
#include <string_view>

namespace korvane {

// A file of tools/platform-sim/pages, compiled into the simulator (cmake/KorvaneEmbed.cmake).
struct EmbeddedFile {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};

extern const EmbeddedFile kEmbeddedFiles[];
extern const std::size_t kEmbeddedFileCount;

// The embedded file with that file name, or nullptr.
const EmbeddedFile* findEmbeddedFile(std::string_view name);

} // namespace korvane
