#include "common/integer_text.h"

#include "common/gbk_character.h"

#include <climits>
#include <cstdint>

namespace korvane {

namespace {

// The half-width form of the character at `pos` and its length in bytes.
// GBK keeps the full-width ASCII forms at A3A1..A3FE and the ideographic
// space at A1A1.
char halfWidthAt(std::string_view text, size_t pos, size_t& length)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    length = gbkCharacterLength(text, pos);
    if (length == 1)
        return lead < 0x80 ? static_cast<char>(lead) : '\x01';
    const auto trail = static_cast<unsigned char>(text[pos + 1]);
    if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE)
        return static_cast<char>(trail - 0x80);
    if (lead == 0xA1 && trail == 0xA1)
        return ' ';
    return '\x01';  // any other character: neither blank, sign nor digit
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

int readInteger(std::string_view text)
{
    size_t pos = 0;
    size_t length = 0;
    char c = 0;
    while (pos < text.size() && isBlank(c = halfWidthAt(text, pos, length)))
        pos += length;
    if (pos >= text.size())
        return 0;

    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        pos += length;
    }

    int64_t value = 0;
    while (pos < text.size()) {
        c = halfWidthAt(text, pos, length);
        if (c < '0' || c > '9')
            break;
        if (value <= int64_t(INT_MAX) + 1)
            value = value * 10 + (c - '0');
        pos += length;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace korvane
