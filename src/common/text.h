#pragma once

// Text helpers for GBK byte strings.
//
// A text is a std::string of GBK bytes. Lengths count bytes, positions are
// 1-based byte positions and a search that finds nothing gives -1.
//
// Searches walk the text one character at a time (characters as the converter
// reads them, common/gbk_character.h), so a match is only tried where a
// character starts; a lead byte in the last position ends the walk. With
// ignoreCase only the ASCII letters are folded.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Code pages understood by the conversions.
inline constexpr int kCodePageAnsi = 0;   // the system's ANSI code page: GBK
inline constexpr int kCodePageGbk = 936;
inline constexpr int kCodePageUtf8 = 65001;
inline constexpr int kCodePageUtf16 = 1200;           // little-endian
inline constexpr int kCodePageUtf16BigEndian = 1201;

// Position of the first match of needle at or after start (1-based; none or
// below 1 searches from the first byte), or -1.
int findText(std::string_view text, std::string_view needle,
             std::optional<int> start = std::nullopt, bool ignoreCase = false);

// Position of the last match of needle that ends before start (none: the
// whole text), or -1.
int findTextBackward(std::string_view text, std::string_view needle,
                     std::optional<int> start = std::nullopt, bool ignoreCase = false);

// The part between the first left marker found from start and the first
// right marker after it; "#引号" in a marker stands for a double quote.
std::string textBetween(std::string_view text, std::string_view left, std::string_view right,
                        std::optional<int> start = std::nullopt, bool ignoreCase = false);

// Everything before the first delimiter found from start.
std::string textBefore(std::string_view text, std::string_view delimiter,
                       std::optional<int> start = std::nullopt, bool ignoreCase = false);

// Everything after the last separator (that ends before start, when given).
std::string textAfterLast(std::string_view text, std::string_view separator,
                          std::optional<int> start = std::nullopt, bool ignoreCase = false);

// Splits a text into its characters (common/gbk_character.h), CR LF counting
// as one. Returns the number of pieces.
int splitCharacters(std::string_view text, std::vector<std::string>& pieces);

// The character count that every length limit uses (as splitCharacters).
int characterCount(std::string_view text);

// The first n characters of a text by that count (a two-byte character is
// never split, CR LF stays whole), or the whole text when it is shorter.
std::string truncateCharacters(std::string_view text, int n);

// Replaces every occurrence of from by to (byte for byte, from the start).
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

// ASCII-only case folding.
std::string asciiLower(std::string_view text);
std::string asciiUpper(std::string_view text);
bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b);

// The text of a multibyte code page as UTF-16; an unknown code page or an
// empty text gives an empty result, each character that cannot be read
// becomes one U+FFFD.
std::u16string wideFromMultiByte(std::string_view text, int codePage = kCodePageUtf8);

// UTF-16 text (up to its first zero unit) in a multibyte code page; a
// character the code page cannot hold, or a lone surrogate, becomes '?'.
std::string multiByteFromWide(std::u16string_view wide, int codePage = kCodePageAnsi);

// UTF-16 text (up to its first zero unit) as GBK, saying what GBK cannot
// hold: each character it cannot hold, and each lone surrogate, becomes one
// "?" in the text and is listed, in order, with the byte offset of its "?".
struct GbkConversion {
    struct Unheld {
        size_t at = 0;
        std::u16string character;  // its UTF-16 units
        bool operator==(const Unheld&) const = default;
    };
    std::string text;
    std::vector<Unheld> unheld;
};
GbkConversion gbkFromWide(std::u16string_view wide);

// The code point of a character given as its UTF-16 units (a lone surrogate
// as itself); 0 for none.
char32_t codePoint(std::u16string_view character);

// A whole file's bytes in UTF-8 (kCodePageUtf8) or UTF-16 (kCodePageUtf16,
// kCodePageUtf16BigEndian), without byte-order mark, as GBK; zero units are
// converted like any other. Each character that cannot be read or that GBK
// cannot hold becomes `replacement`. Empty for any other code page.
std::string gbkFromUnicodeFile(std::string_view bytes, int codePage, std::string_view replacement);

// UTF-8 bytes to GBK text.
std::string utf8ToAnsi(std::string_view utf8);

// GBK text to UTF-8 bytes.
std::string ansiToUtf8(std::string_view gbk);

// UTF-8 bytes as GBK text when GBK holds them exactly, so that ansiToUtf8
// gives them back unchanged; nothing when they hold a character GBK cannot
// hold, bytes that are no UTF-8, or a zero byte.
std::optional<std::string> gbkExactly(std::string_view utf8);

// A fixed source text (UTF-8, as written in the sources) as GBK.
std::string gbk(std::string_view utf8Literal);

} // namespace korvane
