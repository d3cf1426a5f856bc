#pragma once

// What the converter knows of GBK and of Chinese text, read from glibc's own
// code page tables once: the character of every two-byte GBK code, and for
// every character of the Basic Multilingual Plane whether GBK holds it, how
// common it is in Chinese text and whether it belongs to simplified or
// traditional writing only.
//
// Common characters are those of GB2312 level 1 (the 3,755 common simplified
// characters) and of Big5 level 1 (the 5,401 common traditional ones); rarer
// ones those of GB2312 level 2 and Big5 level 2. A character of GB2312 that
// Big5 lacks is simplified only, one of Big5 that GB2312 lacks traditional
// only.

#include <cstdint>

namespace korvane {

// The character of the GBK code lead, trail (a code point of the Basic
// Multilingual Plane) as the converter reads it, or 0 when the code page has
// none: the user-defined areas, unassigned codes such as A8 BF and FE 50, and
// every pair that is not of GBK's shape.
char16_t gbkCodeCharacter(unsigned char lead, unsigned char trail);

// The character of the Big5 code lead, trail as the converter reads it, or 0.
// Korvane does not read Big5 files; it tells them apart to refuse them.
char16_t big5CodeCharacter(unsigned char lead, unsigned char trail);

enum class ChineseUse : uint8_t {
    Unheld,       // GBK cannot hold it (emoji, Korean, most Latin letters with marks)
    Ascii,        // 0x00 to 0x7F
    Common,       // GB2312 level 1 or Big5 level 1
    Punctuation,  // GB2312 rows 1 and 3: 、。“”（），！？ and the full-width forms
    Rare,         // GB2312 level 2 or Big5 level 2
    Other,        // anything else GBK holds: kana, Greek, Cyrillic, box drawing, rare ideographs, €
};

ChineseUse chineseUse(char32_t character);

enum class ChineseScript : uint8_t {
    Shared,           // both writings, or no Chinese character
    SimplifiedOnly,   // in GB2312, not in Big5
    TraditionalOnly,  // in Big5, not in GB2312
};

ChineseScript chineseScript(char32_t character);

// Whether GB2312 (rows 1 to 9 and both levels, the characters that GB2312
// itself holds) has the character; not for ASCII.
bool inGb2312(char32_t character);

} // namespace korvane
