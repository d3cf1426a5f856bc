#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvane {

// INI files as the program has always kept them: "[section]" lines and
// "key=value" lines, values as GBK bytes, section and key names compared
// without regard to ASCII case. Reading is tolerant of hand-edited files (CR LF
// or LF, blanks around names and "=", ';' comment lines, a UTF-8 BOM, no final
// line end). Nothing is cached: every call reads the file again.

// The longest value a read hands back: the reader's buffer holds 10,240 bytes
// including the terminating zero.
inline constexpr std::size_t kIniValueLimit = 10239;

// The text without the blanks and tabs at either end, as the reader takes
// names and values.
std::string_view trimBlanks(std::string_view text);

// The value of key in section, cut to kIniValueLimit bytes (never inside a
// two-byte character). defaultValue when the file, the section or the key is
// missing; a key present with an empty value gives the empty text.
std::string readIniString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                          std::string_view defaultValue = {});

// Sets key in section to value. A missing file is created with its section, a
// missing section is appended, an existing key is replaced in place; every
// other line of the file is kept byte for byte. The new content is written to
// a file beside the old one and renamed over it, so a write that dies half way
// leaves the old file whole. Writes from several threads are serialised.
// False when nothing was written: the folder is missing, the file cannot be
// read or written, a name would break the file's lines (an empty name, a line
// break or zero byte, "]" in a section, "=" in a key or a key that starts like
// a comment or a section), or the value would not read back as it is (a line
// break or zero byte, a blank or tab at either end, more than kIniValueLimit
// bytes): what is written is what every later read gives.
bool writeIniString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                    std::string_view value);

} // namespace korvane
