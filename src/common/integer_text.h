#pragma once

#include <string_view>

namespace korvane {

// The integer that a text begins with: full-width characters count as their
// half-width forms, leading white space and one sign are allowed, reading
// stops at the first non-digit, and a text without a leading digit is 0.
// Values beyond the int range saturate.
int readInteger(std::string_view gbkText);

} // namespace korvane
