#pragma once

// The origin of a web address (scheme, host and port), as browsers compare pages and responses.
// The platform's own origin is that of its base address: pages and responses of that origin are
// the platform's; everything else (another host, another port, http instead of https, data:,
// file:, ...) is not, however the address looks otherwise.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct WebOrigin {
    std::string scheme;  // "http" or "https"
    std::string host;    // lower case; an IPv6 address without its brackets
    std::uint16_t port = 0;  // the scheme's default port when the address names none

    bool operator==(const WebOrigin&) const = default;

    // As a page's location.origin reads: "https://mms.pinduoduo.com", "http://127.0.0.1:8080",
    // "http://[::1]:8080"; the default port is left out.
    std::string text() const;
};

// The origin of an http or https address. Nothing for any other scheme and for an address
// without a host or with a port that is no number up to 65535. As in browsers, '\' ends the
// host like '/', and a user name before '@' is no part of it.
std::optional<WebOrigin> webOriginOf(std::string_view address);

// The address is http or https with exactly that origin.
bool hasOrigin(std::string_view address, const WebOrigin& origin);

} // namespace korvane
