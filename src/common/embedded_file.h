#pragma once

#include <cstddef>
#include <string_view>

namespace korvane {

// A file built into a program as bytes: one entry of a table that cmake/KorvaneEmbed.cmake
// generates ({name, data, size}, a zero byte after the data). Header-only, so that programs
// outside korvane_logic (the platform simulator) share it.
struct EmbeddedFile {
    const char* name;
    const unsigned char* data;
    std::size_t size;

    std::string_view bytes() const { return {reinterpret_cast<const char*>(data), size}; }
};

// The entry of a generated table with that name, or nullptr.
inline const EmbeddedFile* findEmbeddedFile(const EmbeddedFile* table, std::size_t count, std::string_view name)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (name == table[i].name)
            return &table[i];
    }
    return nullptr;
}

} // namespace korvane
