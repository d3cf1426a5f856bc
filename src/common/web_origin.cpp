/*
 * Parses http and https addresses into a scheme, a lower-cased host and a port, and writes an
 * origin back in location.origin form. hasOrigin parses the address and compares all three fields,
 * so an address that webOriginOf rejects never has an origin.
 */
#include "common/web_origin.h"

#include "common/text.h"

namespace korvane {

namespace {

bool isSlash(char c) { return c == '/' || c == '\\'; }

} // namespace

std::string WebOrigin::text() const
{
    std::string origin = scheme + "://";
    // Only a bracketed IPv6 host can hold a colon, so this puts back the brackets that webOriginOf
    // stripped.
    origin += host.find(':') == std::string::npos ? host : "[" + host + "]";
    const std::uint16_t defaultPort = scheme == "https" ? 443 : 80;
    if (port != defaultPort)
        origin += ":" + std::to_string(port);
    return origin;
}

std::optional<WebOrigin> webOriginOf(std::string_view address)
{
    const size_t colon = address.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    WebOrigin origin;
    origin.scheme = asciiLower(address.substr(0, colon));
    if (origin.scheme != "http" && origin.scheme != "https")
        return std::nullopt;
    std::string_view rest = address.substr(colon + 1);
    if (rest.size() < 2 || !isSlash(rest[0]) || !isSlash(rest[1]))
        return std::nullopt;
    rest.remove_prefix(2);

    std::string_view authority = rest.substr(0, rest.find_first_of("/\\?#"));
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host;
    std::string_view port;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':')
            return std::nullopt;
        port = after.empty() ? after : after.substr(1);
    } else {
        // The first colon splits host from port; any later colon stays in the port and fails the
        // digit check.
        const size_t portColon = authority.find(':');
        host = authority.substr(0, portColon);
        port = portColon == std::string_view::npos ? std::string_view() : authority.substr(portColon + 1);
    }
    if (host.empty())
        return std::nullopt;
    origin.host = asciiLower(host);

    origin.port = origin.scheme == "https" ? 443 : 80;
    if (!port.empty()) {
        unsigned long value = 0;
        for (char c : port) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + static_cast<unsigned long>(c - '0');
            // The limit is checked after every digit, so value never overflows; leading zeros
            // pass, "0080" giving 80.
            if (value > 65535)
                return std::nullopt;
        }
        origin.port = static_cast<std::uint16_t>(value);
    }
    return origin;
}

bool hasOrigin(std::string_view address, const WebOrigin& origin)
{
    const std::optional<WebOrigin> own = webOriginOf(address);
    return own && *own == origin;
}

} // namespace korvane
