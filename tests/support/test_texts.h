#pragma once

#include "autoreply/emoji_codes.h"
#include "common/text.h"

#include <string>
#include <string_view>

namespace korvane::testing {

// A fixed UTF-8 text of a test as GBK.
inline std::string G(const char* utf8)
{
    return gbk(utf8);
}

// A piece written the given number of times, for texts at and past a length limit.
inline std::string repeatText(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// A UTF-8 text as UTF-16 with its byte-order mark, as a Windows editor saves "Unicode".
inline std::string utf16WithMark(const std::string& utf8, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : wideFromMultiByte(utf8, kCodePageUtf8)) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// Every emoji number but one, as the random-reply-expression setting lists the disabled ones.
inline std::string allEmojiBut(int kept)
{
    std::string list;
    for (int number = 1; number <= kEmojiCount; ++number) {
        if (number != kept)
            list += (list.empty() ? "" : ",") + std::to_string(number);
    }
    return list;
}

// The plain character walk that the fast searches must agree with, written out
// apart from the program's own: a lead byte (0x81 to 0xFE) takes the next byte
// with it when that byte can follow it (0x40 to 0xFE but 0x7F).
inline bool isLeadByte(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x81 && b <= 0xFE;
}

inline size_t walkedCharacterLength(std::string_view text, size_t i)
{
    if (!isLeadByte(text[i]) || i + 1 >= text.size())
        return 1;
    const auto next = static_cast<unsigned char>(text[i + 1]);
    return next >= 0x40 && next <= 0xFE && next != 0x7F ? 2 : 1;
}

} // namespace korvane::testing
