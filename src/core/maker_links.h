#pragma once

#include <string_view>

namespace korvane {

// The maker's web site and support contact, opened by the "软件官网" and "联系客服" menu items
// of the browser window and the floating bar.
inline constexpr std::string_view kMakerWebsiteUrl = "https://korvane.example/";
inline constexpr std::string_view kMakerContactUrl = "https://korvane.example/contact";

} // namespace korvane
