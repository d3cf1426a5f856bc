#pragma once

// Outside texts put into a script, a style selector or a regular expression as plain data.
//
// Each function walks a GBK text by characters as the converter and RegexHelper read them
// (common/gbk_character.h): a two-byte character is copied unchanged, so a second byte that
// happens to be '\' or '[' is never taken apart, and every other byte is a character of its own,
// escaped where it needs to be, also after a lead byte that it cannot follow. A byte that the
// converter cannot read (a lead byte standing alone, 0xFF) is written as an escape of what the
// converter makes of it (U+FFFD), or for RegexHelper of its own value, never as itself: an escape's
// '\' after it would pair with it. Letters, digits and '_' are never changed, so an ordinary id
// gives the same text as it would unescaped.

#include <string>
#include <string_view>

namespace korvane {

// The text as the content of a script string literal in single or double quotes: '\', '\'',
// '"' are preceded by '\', line breaks and other control characters become \n, \r or \xHH,
// an unreadable byte \uFFFD, and "</" becomes "<\/" (a script inside a page cannot end its own
// element).
std::string scriptStringContent(std::string_view text);

// The text as the content of a double-quoted string of a style selector, for example an
// attribute value in [data-random="..."]: '\' and '"' are preceded by '\', control characters
// become "\HH " (hexadecimal code and a blank), an unreadable byte "\FFFD ".
std::string selectorStringContent(std::string_view text);

// The text as a regular expression that matches exactly that text: every ASCII character other
// than a letter, a digit or '_' is preceded by '\' (a control character or an unreadable byte
// becomes \x{HH}).
std::string regexLiteral(std::string_view text);

} // namespace korvane
