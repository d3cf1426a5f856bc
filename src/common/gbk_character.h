#pragma once

// Where a GBK character ends: the one answer that the converter, the splitter,
// the searches, RegexHelper, the escapers and the account-folder names share.
//
// It is the converter's own reading (glibc's CP936): a byte of 0x00 to 0x80 is
// a character of one byte (0x80 is the euro sign); a byte of 0x81 to 0xFE
// followed by a byte that can be a second byte (0x40 to 0xFE except 0x7F) is
// a two-byte character, known to the code page or not; any other byte (0xFF,
// or 0x81 to 0xFE before a byte that cannot follow it or at the end) stands
// alone as a character of one byte that the converter cannot read. So a quote,
// a slash, a control byte or a line feed is always a character of its own.

#include <cstddef>
#include <string_view>

namespace korvane {

constexpr bool isGbkLeadByte(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

constexpr bool isGbkTrailByte(unsigned char c)
{
    return c >= 0x40 && c <= 0xFE && c != 0x7F;
}

// Of a character of one byte: whether the converter cannot read it (every such byte above 0x80).
constexpr bool isUnreadableGbkByte(unsigned char c)
{
    return c > 0x80;
}

// The length in bytes (1 or 2) of the character that starts at pos (pos < size).
constexpr size_t gbkCharacterLength(std::string_view text, size_t pos)
{
    return isGbkLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size()
                   && isGbkTrailByte(static_cast<unsigned char>(text[pos + 1]))
               ? 2
               : 1;
}

} // namespace korvane
