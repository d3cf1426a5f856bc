/*
 * Each byte of the text is combined with scrambleMask by exclusive or and written as two
 * upper-case hexadecimal digits, then nine upper-cased characters of the MD5 text of digestText
 * follow.
 */
#include "common/text_scrambler.h"

#include "common/crypto.h"
#include "common/text.h"

namespace korvane {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void appendHex(std::string& out, uint8_t byte)
{
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 0x0F]);
}

} // namespace

std::string hexOfByte(uint8_t byte)
{
    std::string out;
    appendHex(out, byte);
    return out;
}

std::string hexOfBytes(std::string_view bytes)
{
    std::string out;
    out.reserve(2 * bytes.size());
    for (const char c : bytes)
        appendHex(out, static_cast<uint8_t>(c));
    return out;
}

std::string scrambleText(std::string_view text, std::string_view digestText)
{
    std::string out;
    out.reserve(2 * text.size() + 9);
    for (const char c : text)
        appendHex(out, static_cast<uint8_t>(static_cast<uint8_t>(c) ^ scrambleMask));
    const std::string digest = md5Hex(digestText);
    // substr(2, 9) takes characters 3 to 11; a digest shorter than 11 characters, such as an empty
    // one, adds nothing.
    if (digest.size() >= 11)
        out += asciiUpper(std::string_view(digest).substr(2, 9));
    return out;
}

} // namespace korvane
