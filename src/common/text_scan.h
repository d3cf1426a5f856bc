#pragma once

// Building blocks for fast searches in GBK texts.
//
// A search in a GBK text has two halves: finding where the needle's bytes lie
// (NeedleSearch, which screens 16 to 64 places at a time) and deciding
// whether such a place is a character start (CharacterStarts). Characters are
// those of common/gbk_character.h. A byte of 0x00 to 0x80 or 0xFF always ends
// a character (as a character of its own or as a second byte), so the byte
// after it starts one; only a run of bytes of 0x81 to 0xFE needs counting, and
// only back to the last place already known.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Which bytes of a needle compare without regard to ASCII case.
enum class CaseFolding {
    None,                // every byte compares exactly
    AsciiLetterBytes,    // every byte that is an ASCII letter, wherever it stands
    SingleByteLetters,   // ASCII letters that are characters of their own only
};

// A needle prepared for repeated searches. It finds byte matches only; the
// caller decides whether a match stands at a character start.
class NeedleSearch final
{
public:
    NeedleSearch(std::string_view needle, CaseFolding folding);

    // Offset of the first place p in [from, to - size()] where the needle's
    // bytes match, or npos. An empty needle is never found.
    size_t findBytes(std::string_view text, size_t from, size_t to) const;

    // Whether the needle's bytes match the size() bytes at at.
    bool matchesAt(const char* at) const;

    size_t size() const { return m_lower.size(); }

private:
    std::string m_lower;      // the needle with its foldable letters in lower case
    std::string m_foldMask;   // 0x20 where a byte folds, else 0
    size_t m_anchor0 = 0;     // the two positions screened first
    size_t m_anchor1 = 0;
};

// Knowledge of where characters start in a GBK text, for positions that only
// move forward.
class CharacterStarts final
{
public:
    // knownStart: a position known to start a character (0 always does).
    CharacterStarts(std::string_view text, size_t knownStart);

    // Whether pos starts a character; pos must not lie before the last
    // position asked about or marked.
    bool isStart(size_t pos);

    // Tells that pos starts a character (pos not before the known one).
    void markStart(size_t pos) { m_known = pos; }

private:
    std::string_view m_text;
    size_t m_known;
};

// Offset of the first match of needle in [from, to) that begins at a character
// start, or npos; starts must know a start at or before from.
size_t findAtCharacterStart(std::string_view text, const NeedleSearch& needle, size_t from, size_t to,
                            CharacterStarts& starts);

// Whether the text holds any of the needles at a character start, compared
// exactly: the same answer as findText for each needle in turn, in one pass
// when every needle begins with a two-byte character (as the page's error
// texts do) and the needles have at most four different first characters.
bool containsAnyText(std::string_view text, const std::vector<std::string>& needles);

} // namespace korvane
