#pragma once

// Which machines a fetch of an outside address may reach. An address that a platform response
// names (the shop logo) is fetched from the merchant's own machine, inside the merchant's own
// network: without a screen it could reach services that only trust their local network (a
// router's page, a printer, another program on this machine). A screened fetch connects only to
// public addresses, checked on the address each connection really goes to, after name
// resolution and after every redirect; the platform's own address is exempt when it is local
// (the simulator and the demo run the platform on this machine).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// An address a connection goes to: IPv4 or IPv6, with its port.
struct NetworkAddress {
    bool v6 = false;
    std::array<std::uint8_t, 16> bytes{};  // IPv4 in the first four
    std::uint16_t port = 0;

    bool operator==(const NetworkAddress&) const = default;
};

// A numeric address ("127.0.0.1", "::1", "fe80::1"); nothing for anything else.
std::optional<NetworkAddress> parseNetworkAddress(std::string_view text, std::uint16_t port = 0);

// An address of this machine or of a local network: unspecified (0.0.0.0/8, ::), loopback
// (127.0.0.0/8, ::1), private (10/8, 172.16/12, 192.168/16, the shared 100.64/10, unique local
// fc00::/7, site-local fec0::/10) or link-local (169.254/16, fe80::/10). An IPv6 address that
// carries an IPv4 one (mapped ::ffff:0:0/96, compatible ::/96, NAT64 64:ff9b::/96, 6to4
// 2002::/16) counts as that IPv4 address.
bool isLocalNetworkAddress(const NetworkAddress& address);

// The addresses the host name resolves to, each with the port; empty when it resolves to none.
std::vector<NetworkAddress> resolveHost(const std::string& host, std::uint16_t port);

// The screen of a fetch: public addresses pass; a local one only when it is one of the exempt
// addresses (same address and port).
class ConnectionScreen final
{
public:
    explicit ConnectionScreen(std::vector<NetworkAddress> exempt = {}) : m_exempt(std::move(exempt)) { }
    bool allows(const NetworkAddress& address) const;

private:
    std::vector<NetworkAddress> m_exempt;
};

// The screen for fetches that a platform response asks for: the local addresses the platform's
// host resolves to, with its port, are exempt. Resolves the name, so it may take a moment.
ConnectionScreen platformConnectionScreen(std::string_view platformUrl);

} // namespace korvane
