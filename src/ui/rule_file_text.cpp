#include "ui/rule_file_text.h"

#include "common/gbk_character.h"
#include "common/gbk_repertoire.h"
#include "common/text.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace korvane {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";

// The mark of a character that cannot be read or stored in a converted line;
// GBK has no byte 0xFF.
constexpr std::string_view kFailureMark = "\xFF";

// How unlikely a reading is as the text of a merchant's rules: a cost per
// character, roughly minus the logarithm of how often it comes up. Measured
// on random short rules of common simplified and traditional characters, in
// UTF-8 and in Korvane's own GBK export, with and without ASCII among them
// (docs/architecture.md has the figures). By ChineseUse, in its order:
constexpr std::array<int, 6> kUseCosts = {
    40,  // Unheld: GBK cannot store it, the reading is all but ruled out
    3,   // Ascii
    8,   // Common: GB2312 or Big5 level 1
    8,   // Punctuation: 、。，！？“”（）and the full-width forms
    12,  // Rare: GB2312 or Big5 level 2
    16,  // Other: kana, Greek, Cyrillic, box drawing, other ideographs
};
static_assert(kUseCosts.size() == static_cast<size_t>(ChineseUse::Other) + 1);
// More for an ASCII character of 0x40 to 0x7E ("@", letters, "[", "`",
// "{"...) right after a character of two or more bytes, but "|": read as
// UTF-8, GBK's traditional and rarer characters leave their second bytes as
// such letters.
constexpr int kGluedAsciiCost = 8;
// For each simplified-only character beside a traditional-only one in a line:
// people write one or the other, misreadings give both.
constexpr int kMixedWritingCost = 12;
// A line that one reading maps and the other does not: so much plainer is
// the one (about six common characters).
constexpr int kOneReadingLineCost = 48;
// Readings whose costs differ by less are close: the merchant chooses.
constexpr int kCloseMargin = 8;
// How much plainer Big5 must read than the better of UTF-8 and GBK for a
// file to be refused as Big5: twice the most that a UTF-8 or GBK file of
// the measurement came out plainer as Big5 (12).
constexpr int kBig5Margin = 24;

constexpr size_t kPreviewCharacters = 40;
// A line whose first character of more than ASCII comes later than twice
// this is shown from this many characters before it, after "…": the
// readings differ only from there on.
constexpr size_t kPreviewLead = 10;

bool isAscii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Well-formed UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing
// above U+10FFFF), decoded into `out` when given.
bool decodeUtf8(std::string_view bytes, std::u32string* out)
{
    if (out)
        out->clear();
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            if (out)
                out->push_back(lead);
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned char low = 0x80;  // the range of the second byte
        unsigned char high = 0xBF;
        char32_t character = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            character = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            character = lead & 0x0F;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            character = lead & 0x07;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (bytes.size() - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if (k == 1 ? (next < low || next > high) : (next & 0xC0) != 0x80)
                return false;
            character = (character << 6) | (next & 0x3F);
        }
        if (out)
            out->push_back(character);
        i += length;
    }
    return true;
}

// A two-byte code page as the converter reads it (GBK, or Big5 through
// big5CodeCharacter), decoded into `out` when given: false at the first byte
// that starts no character it knows (a cut character, a code without a
// character, 0xFF).
template<char16_t (*codeCharacter)(unsigned char, unsigned char)>
bool decodeDoubleByte(std::string_view bytes, std::u32string* out)
{
    if (out)
        out->clear();
    for (size_t i = 0, length = 1; i < bytes.size(); i += length) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            length = 1;
            if (out)
                out->push_back(lead);
            continue;
        }
        length = gbkCharacterLength(bytes, i);
        char32_t character = lead;
        if (length == 2)
            character = codeCharacter(lead, static_cast<unsigned char>(bytes[i + 1]));
        else if (lead == 0x80 && codeCharacter == gbkCodeCharacter)
            character = 0x20AC;
        else if (isUnreadableGbkByte(lead) || lead == 0x80)
            character = 0;
        if (character == 0)
            return false;
        if (out)
            out->push_back(character);
    }
    return true;
}

bool decodeGbk(std::string_view bytes, std::u32string* out)
{
    return decodeDoubleByte<gbkCodeCharacter>(bytes, out);
}

// The text as GBK: its own characters, "?" for each byte the code page cannot read.
std::string readableGbk(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0, length = 1; i < bytes.size(); i += length) {
        length = gbkCharacterLength(bytes, i);
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const bool known = length == 2 ? gbkCodeCharacter(lead, static_cast<unsigned char>(bytes[i + 1])) != 0
                                       : !isUnreadableGbkByte(lead);
        text += known ? bytes.substr(i, length) : std::string_view("?");
    }
    return text;
}

int readingCost(std::u32string_view characters)
{
    int cost = 0;
    int simplifiedOnly = 0;
    int traditionalOnly = 0;
    bool afterWide = false;
    for (const char32_t c : characters) {
        cost += kUseCosts[static_cast<size_t>(chineseUse(c))];
        if (afterWide && c >= 0x40 && c <= 0x7E && c != '|')
            cost += kGluedAsciiCost;
        switch (chineseScript(c)) {
        case ChineseScript::SimplifiedOnly:
            ++simplifiedOnly;
            break;
        case ChineseScript::TraditionalOnly:
            ++traditionalOnly;
            break;
        case ChineseScript::Shared:
            break;
        }
        afterWide = c >= 0x80;
    }
    return cost + kMixedWritingCost * std::min(simplifiedOnly, traditionalOnly);
}

// Whether a reading holds a character beyond ASCII and GB2312.
bool beyondGb2312(std::u32string_view characters)
{
    return std::any_of(characters.begin(), characters.end(), [](char32_t c) { return c >= 0x80 && !inGb2312(c); });
}

// The lines of an 8-bit text: each without its LF and the CR before it.
template<typename Line>
void forEachByteLine(std::string_view text, Line line)
{
    int number = 0;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string_view piece = text.substr(start, end - start);
        start = end + 1;
        if (end < text.size() && piece.ends_with('\r'))
            piece.remove_suffix(1);
        line(++number, piece);
    }
}

bool isUtf16(RuleFileEncoding encoding)
{
    return encoding == RuleFileEncoding::Utf16LittleEndian || encoding == RuleFileEncoding::Utf16BigEndian;
}

char16_t unitAt(std::string_view bytes, size_t at, bool bigEndian)
{
    const auto first = static_cast<unsigned char>(bytes[at]);
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<char16_t>(bigEndian ? (first << 8) | second : first | (second << 8));
}

// The lines of UTF-16 bytes, each without its LF and the CR before it; a last
// line of an odd number of bytes keeps its odd byte.
template<typename Line>
void forEachUtf16Line(std::string_view bytes, bool bigEndian, Line line)
{
    int number = 0;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = start;
        while (end + 1 < bytes.size() && unitAt(bytes, end, bigEndian) != u'\n')
            end += 2;
        const bool ended = end + 1 < bytes.size();
        if (!ended)
            end = bytes.size();
        size_t length = end - start;
        if (ended && length >= 2 && unitAt(bytes, end - 2, bigEndian) == u'\r')
            length -= 2;
        line(++number, bytes.substr(start, length));
        start = ended ? end + 2 : end;
    }
}

// UTF-16 with its surrogates paired and no byte left over.
bool isUtf16Text(std::string_view bytes, bool bigEndian)
{
    if (bytes.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const char16_t unit = unitAt(bytes, i, bigEndian);
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 3 >= bytes.size())
                return false;
            const char16_t next = unitAt(bytes, i + 2, bigEndian);
            if (next < 0xDC00 || next > 0xDFFF)
                return false;
            i += 2;
        }
    }
    return true;
}

bool holdsZeroUnit(std::string_view bytes)
{
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        if (bytes[i] == '\0' && bytes[i + 1] == '\0')
            return true;
    }
    return false;
}

size_t byteOrderMarkLength(std::string_view bytes, RuleFileEncoding encoding)
{
    switch (encoding) {
    case RuleFileEncoding::Utf8:
        return bytes.starts_with(kUtf8ByteOrderMark) ? kUtf8ByteOrderMark.size() : 0;
    case RuleFileEncoding::Utf16LittleEndian:
        return bytes.starts_with(kUtf16LittleEndianMark) ? kUtf16LittleEndianMark.size() : 0;
    case RuleFileEncoding::Utf16BigEndian:
        return bytes.starts_with(kUtf16BigEndianMark) ? kUtf16BigEndianMark.size() : 0;
    case RuleFileEncoding::Gbk:
        break;
    }
    return 0;
}

// Whether most of the non-empty lines fail in the encoding.
bool mostLinesFail(std::string_view bytes, RuleFileEncoding encoding)
{
    int lines = 0;
    int failed = 0;
    forEachRuleFileLine(bytes, encoding, [&](const RuleFileLine& line) {
        if (line.text.empty() && line.reading == LineReading::Read)
            return;
        ++lines;
        failed += line.reading == LineReading::Unreadable ? 1 : 0;
    });
    return failed * 2 > lines;
}

RuleFileReading known(std::string_view bytes, RuleFileEncoding encoding)
{
    if (mostLinesFail(bytes, encoding))
        return {RuleFileReading::Kind::NotReadable, encoding};
    return {RuleFileReading::Kind::Known, encoding};
}

using Decode = bool (*)(std::string_view, std::u32string*);

// Two readings of a file compared line by line: how much plainer the second
// reads than the first (positive) or the first than the second (negative).
// A line only one of them maps counts kOneReadingLineCost for it: the cost of
// a line depends on its length, the fact that a reading fails does not.
// Lines are decoded, and their costs reckoned, only where both map them.
class Comparison final
{
public:
    Comparison(Decode first, Decode second) : m_first(first), m_second(second) {}

    // Adds a line; false when the second reading fails it.
    bool add(std::string_view line)
    {
        const bool first = m_first(line, nullptr);
        const bool second = m_second(line, nullptr);
        if (first && second) {
            m_score += cost(m_first, line);
            m_beyondGb2312First = m_beyondGb2312First || beyondGb2312(m_characters);
            m_score -= cost(m_second, line);
        } else if (first != second) {
            m_score += second ? kOneReadingLineCost : -kOneReadingLineCost;
        }
        m_failedFirst += first ? 0 : 1;
        m_failedSecond += second ? 0 : 1;
        m_readable += first || second ? 1 : 0;
        return second;
    }

    long long score() const { return m_score; }
    int failedFirst() const { return m_failedFirst; }
    int failedSecond() const { return m_failedSecond; }
    int readable() const { return m_readable; }  // lines either reading maps
    // Whether the first reading fails a line or, where both map it, holds a
    // character beyond ASCII and GB2312.
    bool firstBeyondGb2312() const { return m_failedFirst > 0 || m_beyondGb2312First; }

private:
    long long cost(Decode decode, std::string_view line)
    {
        decode(line, &m_characters);
        return readingCost(m_characters);
    }

    Decode m_first;
    Decode m_second;
    std::u32string m_characters;
    long long m_score = 0;
    bool m_beyondGb2312First = false;
    int m_failedFirst = 0;
    int m_failedSecond = 0;
    int m_readable = 0;
};

// The lines of more than ASCII of a file without a byte-order mark, and how
// many non-empty lines it has.
template<typename Line>
int forEachWideLine(std::string_view bytes, Line line)
{
    int lines = 0;
    forEachByteLine(bytes, [&](int, std::string_view text) {
        lines += text.empty() ? 0 : 1;
        if (!isAscii(text))
            line(text);
    });
    return lines;
}

// Whether Big5 reads every line of the file and plainly better than the
// encoding chosen.
bool readsAsBig5(std::string_view bytes, Decode chosen)
{
    Comparison big5OverChosen(chosen, decodeDoubleByte<big5CodeCharacter>);
    bool everyLine = true;
    forEachWideLine(bytes, [&](std::string_view line) {
        if (everyLine)
            everyLine = big5OverChosen.add(line);
    });
    return everyLine && big5OverChosen.score() >= kBig5Margin;
}

// A file without a byte-order mark, holding more than ASCII: each line read
// as UTF-8 and as GBK, and as Big5, which Korvane does not read. GBK maps
// most Big5 codes, to nonsense, but not all: a file with codes GBK has no
// character for that Big5 reads throughout, and plainly better, is Big5 and
// refused. (Without such codes it is not: GBK's kana and traditional forms
// often read as common Big5 characters, and a file Korvane wrote must come
// back.)
RuleFileReading guessEncoding(std::string_view bytes)
{
    Comparison utf8OverGbk(decodeGbk, decodeUtf8);
    const int lines = forEachWideLine(bytes, [&](std::string_view line) { utf8OverGbk.add(line); });
    // A reading in which most lines fail is none.
    const bool gbkFits = utf8OverGbk.failedFirst() * 2 <= lines;
    const bool utf8Fits = utf8OverGbk.failedSecond() * 2 <= lines;
    if (!utf8Fits && !gbkFits)
        return {RuleFileReading::Kind::NotReadable, RuleFileEncoding::Gbk};
    const bool utf8 = !gbkFits || (utf8Fits && utf8OverGbk.score() > 0);
    const RuleFileEncoding better = utf8 ? RuleFileEncoding::Utf8 : RuleFileEncoding::Gbk;
    if (utf8OverGbk.failedFirst() > 0 && readsAsBig5(bytes, utf8 ? decodeUtf8 : decodeGbk))
        return {RuleFileReading::Kind::NotReadable, RuleFileEncoding::Gbk};
    if (!utf8Fits || !gbkFits || utf8OverGbk.readable() == 0)
        return {RuleFileReading::Kind::Known, better};
    // GBK is the rule file's own encoding, and GB2312 the writing of most of
    // the rules Korvane writes: a file whose GBK reading is all GB2312 is
    // never taken for UTF-8 without a question, however plain the UTF-8
    // reading (a short GB2312 text often reads as traditional characters).
    const long long score = utf8OverGbk.score();
    const bool close = std::llabs(score) < kCloseMargin || (utf8 && !utf8OverGbk.firstBeyondGb2312());
    return {close ? RuleFileReading::Kind::Close : RuleFileReading::Kind::Known, better};
}

} // namespace

RuleFileReading readRuleFileEncoding(std::string_view bytes)
{
    for (const RuleFileEncoding encoding : {RuleFileEncoding::Utf16LittleEndian, RuleFileEncoding::Utf16BigEndian}) {
        if (const size_t mark = byteOrderMarkLength(bytes, encoding)) {
            if (holdsZeroUnit(bytes.substr(mark)))
                return {RuleFileReading::Kind::NotText, encoding};
            return known(bytes, encoding);
        }
    }
    if (bytes.find('\0') != std::string_view::npos)
        return {RuleFileReading::Kind::NotText, RuleFileEncoding::Gbk};
    if (byteOrderMarkLength(bytes, RuleFileEncoding::Utf8) > 0)
        return known(bytes, RuleFileEncoding::Utf8);
    if (isAscii(bytes))
        return {RuleFileReading::Kind::Known, RuleFileEncoding::Gbk};
    return guessEncoding(bytes);
}

void forEachRuleFileLine(std::string_view bytes, RuleFileEncoding encoding,
                         const std::function<void(const RuleFileLine&)>& line)
{
    bytes.remove_prefix(byteOrderMarkLength(bytes, encoding));
    std::string converted;
    if (encoding == RuleFileEncoding::Gbk) {
        forEachByteLine(bytes, [&](int number, std::string_view text) {
            line({number, text, decodeGbk(text, nullptr) ? LineReading::Read : LineReading::Unreadable});
        });
        return;
    }
    // Converted to GBK with a mark for what GBK cannot hold; a line that
    // cannot be read is not converted.
    const auto convert = [&](int number, std::string_view text, bool read, int codePage) {
        if (!read) {
            line({number, {}, LineReading::Unreadable});
            return;
        }
        converted = gbkFromUnicodeFile(text, codePage, kFailureMark);
        const bool held = converted.find(kFailureMark) == std::string::npos;
        line({number, converted, held ? LineReading::Read : LineReading::Unheld});
    };
    if (encoding == RuleFileEncoding::Utf8) {
        forEachByteLine(bytes, [&](int number, std::string_view text) {
            convert(number, text, decodeUtf8(text, nullptr), kCodePageUtf8);
        });
        return;
    }
    const bool bigEndian = encoding == RuleFileEncoding::Utf16BigEndian;
    forEachUtf16Line(bytes, bigEndian, [&](int number, std::string_view text) {
        convert(number, text, isUtf16Text(text, bigEndian), bigEndian ? kCodePageUtf16BigEndian : kCodePageUtf16);
    });
}

std::string ruleFilePreview(std::string_view bytes, RuleFileEncoding encoding, int count)
{
    std::string preview;
    if (isUtf16(encoding))
        return preview;
    bytes.remove_prefix(byteOrderMarkLength(bytes, encoding));
    int shown = 0;
    forEachByteLine(bytes, [&](int, std::string_view line) {
        if (shown >= count || isAscii(line))
            return;
        static const std::string ellipsis = gbk("…");
        const size_t wide = static_cast<size_t>(std::find_if(line.begin(), line.end(), [](char c) {
                                                    return static_cast<unsigned char>(c) >= 0x80;
                                                }) - line.begin());
        const bool elided = wide > 2 * kPreviewLead;
        if (elided)
            line.remove_prefix(wide - kPreviewLead);
        const std::string text = (elided ? ellipsis : "")
                                 + (encoding == RuleFileEncoding::Gbk ? readableGbk(line)
                                                                      : gbkFromUnicodeFile(line, kCodePageUtf8, "?"));
        if (shown++ > 0)
            preview += "\n";
        preview += truncateCharacters(text, static_cast<int>(kPreviewCharacters));
    });
    return preview;
}

} // namespace korvane
