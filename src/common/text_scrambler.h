#pragma once

// The text encoder behind the floating bar's window caption: every byte of a
// text combined with a fixed mask and written as two upper-case hexadecimal
// digits, followed by nine upper-case characters taken from an MD5 text.

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

// Combined by exclusive or with every byte of the text. Fixed: every caption
// the program ever made must keep decoding the same way.
inline constexpr uint8_t scrambleMask = 0x5A;

// The caller hands md5Hex of these bytes to scrambleText as its digest text.
// Fixed for the same reason; it is not a secret, only a constant suffix.
inline constexpr std::string_view scrambleKeyText = "Korvane.FloatingBar.Caption";

// The encoding of text (its bytes, 2n digits) followed by characters 3 to 11
// (1-based) of md5Hex(digestText), upper-cased. When the digest cannot be
// made, the hexadecimal part alone.
std::string scrambleText(std::string_view text, std::string_view digestText);

// Two upper-case hexadecimal digits for every byte, in order.
std::string hexOfBytes(std::string_view bytes);

// Two upper-case hexadecimal digits, "00" to "FF".
std::string hexOfByte(uint8_t byte);

} // namespace korvane
