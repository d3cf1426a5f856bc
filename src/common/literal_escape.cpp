#include "common/literal_escape.h"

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

// How a text is read after escaping. Scripts and selectors reach the page through the GBK
// converter, which reads 0x80 (the euro sign) and 0xFF as characters of one byte, so only 0x81
// to 0xFE start a pair there (else a '\' or a line feed after a euro sign would stay unescaped).
// RegexHelper pairs every byte of 0x80 or above, and its literals must walk the same way.
enum class Pairs { Converted, Regex };

bool startsPair(Pairs pairs, unsigned char c)
{
    return pairs == Pairs::Regex ? c >= 0x80 : c >= 0x81 && c <= 0xFE;
}

// Copies two-byte characters unchanged and hands every other byte to escapeByte(out, byte, next),
// where next is the text after the byte.
template<Pairs pairs = Pairs::Converted, typename EscapeByte>
std::string escapeByCharacters(std::string_view text, EscapeByte escapeByte)
{
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (startsPair(pairs, c) && i + 1 < text.size()) {
            out.append(text.substr(i, 2));
            ++i;
        } else {
            escapeByte(out, c, text.substr(i + 1));
        }
    }
    return out;
}

} // namespace

std::string scriptStringContent(std::string_view text)
{
    return escapeByCharacters(text, [](std::string& out, unsigned char c, std::string_view next) {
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
        if (c == '\\' || c == '"') {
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
    return escapeByCharacters<Pairs::Regex>(text, [](std::string& out, unsigned char c, std::string_view) {
        if (isControlByte(c)) {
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
