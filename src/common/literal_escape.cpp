#include "common/literal_escape.h"

#include "common/gbk_character.h"

namespace korvane {

namespace {

bool isWordByte(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isControlByte(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

void appendHex(std::string& out, unsigned char c)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 0x0F]);
}

// Copies two-byte characters unchanged and hands every other byte to escapeByte(out, byte, next),
// where next is the text after the byte. Characters are those the converter and RegexHelper read
// (common/gbk_character.h), so every byte that stands alone is escaped as a character of its own.
// One the converter cannot read is never copied as it is: the '\\' of an escape after it would
// make a pair with it.
template<typename EscapeByte>
std::string escapeByCharacters(std::string_view text, EscapeByte escapeByte)
{
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (size_t i = 0; i < text.size(); ++i) {
        if (gbkCharacterLength(text, i) == 2) {
            out.append(text.substr(i, 2));
            ++i;
        } else {
            escapeByte(out, static_cast<unsigned char>(text[i]), text.substr(i + 1));
        }
    }
    return out;
}

} // namespace

std::string scriptStringContent(std::string_view text)
{
    return escapeByCharacters(text, [](std::string& out, unsigned char c, std::string_view next) {
        if (isUnreadableGbkByte(c)) {
            out.append("\\uFFFD");   // what the converter makes of it
            return;
        }
        switch (c) {
        case '\\':
        case '\'':
        case '"':
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
            return;
        case '\n':
            out.append("\\n");
            return;
        case '\r':
            out.append("\\r");
            return;
        case '<':
            out.push_back('<');
            if (!next.empty() && next.front() == '/')
                out.push_back('\\');
            return;
        default:
            break;
        }
        if (isControlByte(c)) {
            out.append("\\x");
            appendHex(out, c);
        } else {
            out.push_back(static_cast<char>(c));
        }
    });
}

std::string selectorStringContent(std::string_view text)
{
    return escapeByCharacters(text, [](std::string& out, unsigned char c, std::string_view) {
        if (isUnreadableGbkByte(c)) {
            out.append("\\FFFD ");   // what the converter makes of it
        } else if (c == '\\' || c == '"') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (isControlByte(c)) {
            out.push_back('\\');
            appendHex(out, c);
            out.push_back(' ');
        } else {
            out.push_back(static_cast<char>(c));
        }
    });
}

std::string regexLiteral(std::string_view text)
{
    return escapeByCharacters(text, [](std::string& out, unsigned char c, std::string_view) {
        // RegexHelper reads a byte that stands alone as a character of its own value.
        if (isControlByte(c) || isUnreadableGbkByte(c)) {
            out.append("\\x{");
            appendHex(out, c);
            out.push_back('}');
        } else {
            if (!isWordByte(c) && c < 0x80)
                out.push_back('\\');
            out.push_back(static_cast<char>(c));
        }
    });
}

} // namespace korvane
