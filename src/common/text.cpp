#include "common/text.h"

#include "common/gbk_character.h"
#include "common/text_scan.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

namespace korvane {

namespace {

// A lead byte in the last position of a text ends a search's walk.
bool leadEndsText(std::string_view text, size_t pos)
{
    return pos + 1 == text.size() && isGbkLeadByte(static_cast<unsigned char>(text[pos]));
}

constexpr unsigned char foldAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

bool equalFolded(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (foldAscii(static_cast<unsigned char>(a[i])) != foldAscii(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Texts up to this many bytes are searched without the screening set-up.
constexpr size_t kShortText = 64;

// 0-based offset of the first match at a character start at or after from,
// walking characters from `from`; npos when there is none. Candidates come
// from the screening search; each is checked against the character starts,
// which only move forward, so a search stays linear in the text.
size_t findFrom(std::string_view text, std::string_view needle, size_t from, bool ignoreCase)
{
    const size_t n = text.size();
    const size_t m = needle.size();
    if (from >= n || m > n - from)
        return std::string_view::npos;
    if (n - from <= kShortText) {
        // A short text is walked directly, one character at a time.
        for (size_t pos = from; pos + m <= n; pos += gbkCharacterLength(text, pos)) {
            if (leadEndsText(text, pos))
                break;
            if (ignoreCase ? equalFolded(text.data() + pos, needle.data(), m)
                           : std::memcmp(text.data() + pos, needle.data(), m) == 0)
                return pos;
        }
        return std::string_view::npos;
    }
    const NeedleSearch search(needle, ignoreCase ? CaseFolding::AsciiLetterBytes : CaseFolding::None);
    CharacterStarts starts(text, from);
    const size_t pos = findAtCharacterStart(text, search, from, n, starts);
    if (pos != std::string_view::npos && leadEndsText(text, pos))
        return std::string_view::npos;
    return pos;
}

const std::string& quoteMarker()
{
    static const std::string marker = gbk("#引号");
    return marker;
}

// ---- iconv ----------------------------------------------------------------

std::string iconvName(int codePage)
{
    switch (codePage) {
    case 0:   // CP_ACP
    case 1:   // CP_OEMCP
    case 3:   // CP_THREAD_ACP
    case 936:
        return "CP936";
    case 65001:
        return "UTF-8";
    case 1200:
        return "UTF-16LE";
    case 1201:
        return "UTF-16BE";
    case 20127:
        return "ASCII";
    case 28591:
        return "ISO-8859-1";
    case 54936:
        return "GB18030";
    default:
        if (codePage > 0)
            return "CP" + std::to_string(codePage);
        return {};
    }
}

enum class InputKind { Bytes, Gbk, Utf8, Utf16 };

// An input character that the conversion replaced: where its replacement
// starts in the result, and its bytes in the input.
struct SkippedCharacter {
    size_t at;
    std::string_view input;
};

// Length of the input character at the start of `in`, so that one character
// that cannot be converted becomes one replacement.
size_t characterLength(std::string_view in, InputKind kind)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(in[i]); };
    switch (kind) {
    case InputKind::Utf16:
        // A surrogate pair is one character; a lone surrogate is one of its own.
        if (in.size() >= 4) {
            const unsigned unit = byte(0) | (byte(1) << 8);
            const unsigned next = byte(2) | (byte(3) << 8);
            if (unit >= 0xD800 && unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF)
                return 4;
        }
        return 2;
    case InputKind::Gbk:
        // A well-formed pair that the code page has no character for is one
        // character; a byte that starts no pair is one.
        return gbkCharacterLength(in, 0);
    case InputKind::Utf8: {
        const unsigned char lead = byte(0);
        const size_t len = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 1;
        if (len > in.size())
            return 1;
        for (size_t i = 1; i < len; ++i) {
            if ((byte(i) & 0xC0) != 0x80)
                return 1;
        }
        return len;
    }
    case InputKind::Bytes:
        break;
    }
    return 1;
}

// One converter per direction and thread; iconv_t is not shared across threads.
class Converter final
{
public:
    Converter(const std::string& to, const std::string& from)
        : m_handle(iconv_open(to.c_str(), from.c_str()))
    {
    }
    ~Converter()
    {
        if (valid())
            iconv_close(m_handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return m_handle != reinterpret_cast<iconv_t>(-1); }

    // Converts input; an input character that cannot be converted is skipped
    // (to the end when incomplete) and replaced by `replacement`. With
    // `skipped`, each such character is listed with the place of its
    // replacement in the result.
    std::string convert(std::string_view input, InputKind kind, std::string_view replacement,
                        std::vector<SkippedCharacter>* skipped = nullptr) const
    {
        iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        out.resize(input.size() * 2 + 16);
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        size_t written = 0;
        while (inLeft > 0) {
            char* outPtr = out.data() + written;
            size_t outLeft = out.size() - written;
            const size_t rc = iconv(m_handle, &in, &inLeft, &outPtr, &outLeft);
            written = out.size() - outLeft;
            if (rc != static_cast<size_t>(-1))
                break;
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // EILSEQ (unconvertible or invalid) or EINVAL (incomplete at the end).
            size_t skip = characterLength(std::string_view(in, inLeft), kind);
            if (errno == EINVAL || skip > inLeft)
                skip = inLeft;
            if (skipped)
                skipped->push_back({written, std::string_view(in, skip)});
            in += skip;
            inLeft -= skip;
            if (written + replacement.size() > out.size())
                out.resize(out.size() * 2 + replacement.size());
            std::memcpy(out.data() + written, replacement.data(), replacement.size());
            written += replacement.size();
        }
        // Flush any shift state.
        char* outPtr = out.data() + written;
        size_t outLeft = out.size() - written;
        iconv(m_handle, nullptr, nullptr, &outPtr, &outLeft);
        written = out.size() - outLeft;
        out.resize(written);
        return out;
    }

private:
    iconv_t m_handle;
};

const Converter* converter(const std::string& to, const std::string& from)
{
    thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<Converter>> cache;
    auto& slot = cache[{to, from}];
    if (!slot)
        slot = std::make_unique<Converter>(to, from);
    return slot->valid() ? slot.get() : nullptr;
}

std::string_view untilZero(std::string_view text)
{
    const size_t zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

std::u16string_view untilZero(std::u16string_view wide)
{
    const size_t zero = wide.find(u'\0');
    return zero == std::u16string_view::npos ? wide : wide.substr(0, zero);
}

std::string littleEndianBytes(std::u16string_view wide)
{
    std::string bytes(wide.size() * 2, '\0');
    for (size_t i = 0; i < wide.size(); ++i) {
        bytes[2 * i] = static_cast<char>(wide[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(wide[i] >> 8);
    }
    return bytes;
}

std::u16string wideFromLittleEndian(std::string_view bytes)
{
    std::u16string wide(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < wide.size(); ++i) {
        wide[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i])
                                        | (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return wide;
}

constexpr std::string_view kUtf16Replacement("\xFD\xFF", 2);  // U+FFFD, little-endian

std::string convertBytes(std::string_view text, const std::string& from, const std::string& to,
                         InputKind kind)
{
    text = untilZero(text);
    if (text.empty())
        return {};
    const Converter* conv = converter(to, from);
    if (!conv)
        return {};
    return conv->convert(text, kind, "?");
}

} // namespace

int findText(std::string_view text, std::string_view needle, std::optional<int> start, bool ignoreCase)
{
    size_t from = 0;
    if (start && *start >= 1) {
        if (static_cast<size_t>(*start) > text.size())
            return -1;
        from = static_cast<size_t>(*start - 1);
    }
    if (needle.empty())
        return from < text.size() ? 1 : -1;
    const size_t pos = findFrom(text, needle, from, ignoreCase);
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos + 1);
}

int findTextBackward(std::string_view text, std::string_view needle, std::optional<int> start,
                     bool ignoreCase)
{
    if (start) {
        if (*start <= 1)
            return -1;
        if (static_cast<size_t>(*start - 1) < text.size())
            text = text.substr(0, static_cast<size_t>(*start - 1));
    }
    if (needle.empty())
        return text.empty() ? -1 : 1;
    int last = -1;
    size_t from = 0;
    while (true) {
        const size_t pos = findFrom(text, needle, from, ignoreCase);
        if (pos == std::string_view::npos)
            break;
        last = static_cast<int>(pos + 1);
        from = pos + gbkCharacterLength(text, pos);
    }
    return last;
}

std::string textBetween(std::string_view text, std::string_view left, std::string_view right,
                        std::optional<int> start, bool ignoreCase)
{
    const std::string leftMarker = replaceAll(left, quoteMarker(), "\"");
    const std::string rightMarker = replaceAll(right, quoteMarker(), "\"");
    const int p = findText(text, leftMarker, start, ignoreCase);
    if (p < 0)
        return {};
    const int s = p + static_cast<int>(leftMarker.size());
    const int e = findText(text, rightMarker, s, ignoreCase);
    if (e < s)
        return {};
    return std::string(text.substr(static_cast<size_t>(s - 1), static_cast<size_t>(e - s)));
}

std::string textBefore(std::string_view text, std::string_view delimiter, std::optional<int> start,
                       bool ignoreCase)
{
    const int from = (start && *start >= 1) ? *start : 1;
    const int p = findText(text, delimiter, from, ignoreCase);
    if (p < 1)
        return {};
    return std::string(text.substr(0, static_cast<size_t>(p - 1)));
}

std::string textAfterLast(std::string_view text, std::string_view separator, std::optional<int> start,
                          bool ignoreCase)
{
    const int p = findTextBackward(text, separator, start, ignoreCase);
    if (p < 1)
        return {};
    const size_t after = static_cast<size_t>(p - 1) + separator.size();
    return after >= text.size() ? std::string() : std::string(text.substr(after));
}

namespace {

// Length in bytes of the counted character at i (see splitCharacters).
size_t countedCharacterLength(std::string_view text, size_t i)
{
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        return 2;
    return gbkCharacterLength(text, i);
}

} // namespace

int splitCharacters(std::string_view text, std::vector<std::string>& pieces)
{
    pieces.clear();
    for (size_t i = 0; i < text.size();) {
        const size_t len = countedCharacterLength(text, i);
        pieces.emplace_back(text.substr(i, len));
        i += len;
    }
    return static_cast<int>(pieces.size());
}

int characterCount(std::string_view text)
{
    int count = 0;
    for (size_t i = 0; i < text.size(); ++count)
        i += countedCharacterLength(text, i);
    return count;
}

std::string truncateCharacters(std::string_view text, int n)
{
    size_t i = 0;
    for (int count = 0; count < n && i < text.size(); ++count)
        i += countedCharacterLength(text, i);
    return std::string(text.substr(0, i));
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (true) {
        const size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos)
            break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::string asciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(foldAscii(static_cast<unsigned char>(c)));
    return out;
}

std::string asciiUpper(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - ('a' - 'A'));
    }
    return out;
}

bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && equalFolded(a.data(), b.data(), a.size());
}

std::u16string wideFromMultiByte(std::string_view text, int codePage)
{
    text = untilZero(text);
    const std::string from = iconvName(codePage);
    if (text.empty() || from.empty())
        return {};
    const Converter* conv = converter("UTF-16LE", from);
    if (!conv)
        return {};
    const InputKind kind = codePage == kCodePageUtf8 ? InputKind::Utf8 : from == "CP936" ? InputKind::Gbk : InputKind::Bytes;
    return wideFromLittleEndian(conv->convert(text, kind, kUtf16Replacement));
}

std::string multiByteFromWide(std::u16string_view wide, int codePage)
{
    wide = untilZero(wide);
    const std::string to = iconvName(codePage);
    if (wide.empty() || to.empty())
        return {};
    const Converter* conv = converter(to, "UTF-16LE");
    if (!conv)
        return {};
    return conv->convert(littleEndianBytes(wide), InputKind::Utf16, "?");
}

GbkConversion gbkFromWide(std::u16string_view wide)
{
    GbkConversion result;
    wide = untilZero(wide);
    const Converter* conv = converter("CP936", "UTF-16LE");
    if (wide.empty() || !conv)
        return result;
    const std::string bytes = littleEndianBytes(wide);  // what the skipped characters point into
    std::vector<SkippedCharacter> skipped;
    result.text = conv->convert(bytes, InputKind::Utf16, "?", &skipped);
    for (const SkippedCharacter& character : skipped)
        result.unheld.push_back({character.at, wideFromLittleEndian(character.input)});
    return result;
}

char32_t codePoint(std::u16string_view character)
{
    if (character.empty())
        return 0;
    if (character.size() >= 2 && character[0] >= 0xD800 && character[0] <= 0xDBFF && character[1] >= 0xDC00
        && character[1] <= 0xDFFF)
        return 0x10000 + ((static_cast<char32_t>(character[0]) - 0xD800) << 10) + (character[1] - 0xDC00);
    return character[0];
}

std::string gbkFromUnicodeFile(std::string_view bytes, int codePage, std::string_view replacement)
{
    std::string swapped;
    InputKind kind = InputKind::Utf16;
    const char* from = "UTF-16LE";
    switch (codePage) {
    case kCodePageUtf8:
        kind = InputKind::Utf8;
        from = "UTF-8";
        break;
    case kCodePageUtf16BigEndian:
        // Read as little-endian, so that a surrogate pair is known as one character.
        swapped.assign(bytes);
        for (size_t i = 0; i + 1 < swapped.size(); i += 2)
            std::swap(swapped[i], swapped[i + 1]);
        bytes = swapped;
        break;
    case kCodePageUtf16:
        break;
    default:
        return {};
    }
    const Converter* conv = converter("CP936", from);
    if (bytes.empty() || !conv)
        return {};
    return conv->convert(bytes, kind, replacement);
}

std::string utf8ToAnsi(std::string_view utf8)
{
    // Same result as the round trip through UTF-16, in one conversion: an
    // invalid UTF-8 byte and a character GBK cannot hold each become '?'.
    return convertBytes(utf8, "UTF-8", "CP936", InputKind::Utf8);
}

std::string ansiToUtf8(std::string_view gbkText)
{
    return convertBytes(gbkText, "CP936", "UTF-8", InputKind::Gbk);
}

std::optional<std::string> gbkExactly(std::string_view utf8)
{
    if (utf8.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string text = utf8ToAnsi(utf8);
    // The conversion writes "?" for each character it cannot convert, and "?" (never the second
    // byte of a GBK character) for nothing else but "?" itself.
    if (std::count(text.begin(), text.end(), '?') != std::count(utf8.begin(), utf8.end(), '?'))
        return std::nullopt;
    return text;
}

std::string gbk(std::string_view utf8Literal)
{
    return utf8ToAnsi(utf8Literal);
}

} // namespace korvane
