#pragma once

// Outside texts put into a script, a style selector or a regular expression as plain data.
//
// Each function walks a GBK text by characters: a two-byte character is copied unchanged, so a
// trail byte that happens to be '\' or '[' is never taken apart. For scripts and selectors, which
// reach the page through the GBK converter, a pair starts at 0x81 to 0xFE (0x80, the euro sign,
// stands alone); for regular expressions at any byte of 0x80 or above, as RegexHelper reads them.
// Letters, digits and '_' are never changed, so an ordinary id gives the same text as it would
// unescaped.

#include <string>
#include <string_view>

namespace korvane {

// The text as the content of a script string literal in single or double quotes: '\', '\'',
// '"' are preceded by '\', line breaks and other control characters become \n, \r or \xHH,
// and "</" becomes "<\/" (a script inside a page cannot end its own element).
std::string scriptStringContent(std::string_view text);

// The text as the content of a double-quoted string of a style selector, for example an
// attribute value in [data-random="..."]: '\' and '"' are preceded by '\', control characters
// become "\HH " (hexadecimal code and a blank).
std::string selectorStringContent(std::string_view text);

// The text as a regular expression that matches exactly that text: every ASCII character other
// than a letter, a digit or '_' is preceded by '\' (a control character becomes \x{HH}).
std::string regexLiteral(std::string_view text);

} // namespace korvane
