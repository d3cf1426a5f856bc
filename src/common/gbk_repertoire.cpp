/*
 * Reads GBK, GB2312 and Big5 two-byte codes through iconv, once, into tables of UTF-16 characters.
 * It also classes every character of the basic plane by how it is used and which writing holds it.
 * repertoire() builds these tables on its first call. gbkCodeCharacter, big5CodeCharacter,
 * chineseUse, chineseScript and inGb2312 only index them, and characters above 0xFFFF get fixed
 * answers.
 */
#include "common/gbk_repertoire.h"

#include "common/gbk_character.h"

#include <iconv.h>

#include <array>
#include <memory>

namespace korvane {

namespace {

// 126 lead bytes by 191 trail bytes; a code sits at (lead - 0x81) * 191 + trail - 0x40, so 0x82
// 0x40 is entry 191.
constexpr int kLeads = 0xFE - 0x81 + 1;
constexpr int kTrails = 0xFE - 0x40 + 1;

// The character of one two-byte code in a code page, or 0.
class PairReader final
{
public:
    explicit PairReader(const char* codePage) : m_handle(iconv_open("UTF-16LE", codePage)) {}
    ~PairReader()
    {
        if (m_handle != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_handle);
    }
    PairReader(const PairReader&) = delete;
    PairReader& operator=(const PairReader&) = delete;

    char16_t read(int lead, int trail) const
    {
        // iconv_open failed; every code then reads as 0, and the tables stay empty.
        if (m_handle == reinterpret_cast<iconv_t>(-1))
            return 0;
        char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        unsigned char out[4] = {};
        char* inPtr = in;
        char* outPtr = reinterpret_cast<char*>(out);
        size_t inLeft = sizeof in;
        size_t outLeft = sizeof out;
        // Resets the converter's state, so no earlier call affects this one.
        iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
        // Accepts only when both bytes are consumed and exactly two of the four output bytes are
        // written, that is, one UTF-16 unit; anything else reads as 0.
        if (iconv(m_handle, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0
            || outLeft != 2)
            return 0;
        return static_cast<char16_t>(out[0] | (out[1] << 8));
    }

private:
    iconv_t m_handle;
};

struct Repertoire {
    std::array<char16_t, kLeads * kTrails> gbkCodes{};
    std::array<char16_t, kLeads * kTrails> big5Codes{};
    std::array<ChineseUse, 0x10000> use{};
    std::array<ChineseScript, 0x10000> script{};
    std::array<bool, 0x10000> gb2312{};
};

// Calls add(character, lead, trail) for every code of a code page in the rows
// lead from..to with the trails given.
template<typename Add>
void forEachCode(const PairReader& reader, int fromLead, int toLead, int fromTrail, int toTrail, Add add)
{
    for (int lead = fromLead; lead <= toLead; ++lead) {
        for (int trail = fromTrail; trail <= toTrail; ++trail) {
            if (const char16_t character = reader.read(lead, trail))
                add(character, lead, trail);
        }
    }
}

std::unique_ptr<Repertoire> buildRepertoire()
{
    auto r = std::make_unique<Repertoire>();
    r->use.fill(ChineseUse::Unheld);
    // Every character starts Unheld; the bytes below 0x80 are ASCII.
    for (char16_t c = 0; c < 0x80; ++c)
        r->use[c] = ChineseUse::Ascii;
    r->use[0x20AC] = ChineseUse::Other;  // 0x80, the euro sign

    const PairReader gbkReader("CP936");
    forEachCode(gbkReader, 0x81, 0xFE, 0x40, 0xFE, [&](char16_t c, int lead, int trail) {
        r->gbkCodes[static_cast<size_t>((lead - 0x81) * kTrails + trail - 0x40)] = c;
        r->use[c] = ChineseUse::Other;
    });

    // Both writings' tables; a class is only ever raised, and only for what GBK holds.
    std::array<bool, 0x10000> simplified{};
    std::array<bool, 0x10000> traditional{};
    // A class replaces the current one only when it compares below it, and never for a character
    // GBK lacks, so the order of the passes below does not change the result.
    const auto raise = [&](char16_t c, ChineseUse use) {
        if (r->use[c] != ChineseUse::Unheld && use < r->use[c])
            r->use[c] = use;
    };
    const PairReader gb2312("GB2312");
    // Rows 0xA1 to 0xF7 mark GB2312 membership. Rows 0xA1 and 0xA3 give punctuation, rows 0xB0 to
    // 0xD7 give Common and 0xD8 to 0xF7 give Rare, and those last rows also count as simplified.
    forEachCode(gb2312, 0xA1, 0xF7, 0xA1, 0xFE, [&](char16_t c, int, int) { r->gb2312[c] = true; });
    forEachCode(gb2312, 0xA1, 0xA1, 0xA1, 0xFE, [&](char16_t c, int, int) { raise(c, ChineseUse::Punctuation); });
    forEachCode(gb2312, 0xA3, 0xA3, 0xA1, 0xFE, [&](char16_t c, int, int) { raise(c, ChineseUse::Punctuation); });
    forEachCode(gb2312, 0xB0, 0xF7, 0xA1, 0xFE, [&](char16_t c, int lead, int) {
        raise(c, lead <= 0xD7 ? ChineseUse::Common : ChineseUse::Rare);
        simplified[c] = true;
    });
    const PairReader big5("BIG5");
    forEachCode(big5, 0xA1, 0xF9, 0x40, 0xFE, [&](char16_t c, int lead, int trail) {
        // Stored in the GBK table layout, so big5CodeCharacter's GBK byte checks index it; Big5
        // rows start at 0xA1, inside that layout.
        r->big5Codes[static_cast<size_t>((lead - 0x81) * kTrails + trail - 0x40)] = c;
        const int code = (lead << 8) | trail;
        // Codes 0xA440 to 0xC67E raise to Common and codes from 0xC940 up raise to Rare; any other
        // code returns before marking the character traditional.
        if (code >= 0xA440 && code <= 0xC67E)
            raise(c, ChineseUse::Common);
        else if (code >= 0xC940)
            raise(c, ChineseUse::Rare);
        else
            return;
        traditional[c] = true;
    });
    for (size_t c = 0; c < r->script.size(); ++c) {
        // A character in both writings or in neither keeps its value-initialized entry.
        if (simplified[c] != traditional[c])
            r->script[c] = simplified[c] ? ChineseScript::SimplifiedOnly : ChineseScript::TraditionalOnly;
    }
    return r;
}

const Repertoire& repertoire()
{
    // Built on first use and shared; the initialization runs once, even across threads.
    static const std::unique_ptr<Repertoire> built = buildRepertoire();
    return *built;
}

} // namespace

char16_t gbkCodeCharacter(unsigned char lead, unsigned char trail)
{
    if (!isGbkLeadByte(lead) || !isGbkTrailByte(trail))
        return 0;
    return repertoire().gbkCodes[static_cast<size_t>((lead - 0x81) * kTrails + trail - 0x40)];
}

char16_t big5CodeCharacter(unsigned char lead, unsigned char trail)
{
    if (!isGbkLeadByte(lead) || !isGbkTrailByte(trail))
        return 0;
    return repertoire().big5Codes[static_cast<size_t>((lead - 0x81) * kTrails + trail - 0x40)];
}

ChineseUse chineseUse(char32_t character)
{
    return character < 0x10000 ? repertoire().use[character] : ChineseUse::Unheld;
}

ChineseScript chineseScript(char32_t character)
{
    return character < 0x10000 ? repertoire().script[character] : ChineseScript::Shared;
}

bool inGb2312(char32_t character)
{
    return character < 0x10000 && repertoire().gb2312[character];
}

} // namespace korvane
