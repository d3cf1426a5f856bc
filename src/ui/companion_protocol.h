#pragma once

// How the floating bar's 补回复 button talks to the companion program: the
// companion listens on a local socket named after its window class; a client
// writes one request line, and the companion answers once it has acted.

#include <string_view>

namespace korvane {

inline constexpr std::string_view kCompanionServerName = "SVellmartWindow";
// Bring the window forward: restore it when minimised, show it when hidden,
// raise it unless it stays on top.
inline constexpr std::string_view kCompanionShowRequest = "show\n";
inline constexpr std::string_view kCompanionShownReply = "shown\n";

} // namespace korvane
