/*
 * Sorts addresses into local and public, parses numeric ones and resolves host names into lists
 * without repeats. A ConnectionScreen keeps a list of exempt addresses: allows() passes any public
 * address, and a local one only when it is on the list. platformConnectionScreen puts the platform
 * host's local addresses on that list, resolving the name once, at the call.
 */
#include "common/address_screen.h"

#include "common/web_origin.h"

#include <algorithm>
#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace korvane {

namespace {

bool isLocalV4(const std::uint8_t* a)
{
    // Masks pick the ranges. 100.64/10 needs (second byte & 0xC0) == 64, and 172.16/12 needs
    // (second byte & 0xF0) == 16. For example 172.20 gives 0x14 & 0xF0 = 0x10, which is local;
    // 172.32 gives 0x20, which is not.
    return a[0] == 0                                   // this network, 0.0.0.0 reaches this machine
           || a[0] == 10                               // private
           || (a[0] == 100 && (a[1] & 0xC0) == 64)     // shared (carrier NAT)
           || a[0] == 127                              // loopback
           || (a[0] == 169 && a[1] == 254)             // link-local
           || (a[0] == 172 && (a[1] & 0xF0) == 16)     // private
           || (a[0] == 192 && a[1] == 168);            // private
}

bool startsWith(const std::array<std::uint8_t, 16>& bytes, std::initializer_list<std::uint8_t> prefix)
{
    return std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

} // namespace

std::optional<NetworkAddress> parseNetworkAddress(std::string_view text, std::uint16_t port)
{
    // inet_pton needs a zero-terminated string, and a string_view need not be one.
    const std::string copy(text);
    NetworkAddress address;
    address.port = port;
    // On success only the first four bytes are written; the rest stay zero and v6 stays false.
    if (inet_pton(AF_INET, copy.c_str(), address.bytes.data()) == 1)
        return address;
    address.v6 = true;
    if (inet_pton(AF_INET6, copy.c_str(), address.bytes.data()) == 1)
        return address;
    return std::nullopt;
}

bool isLocalNetworkAddress(const NetworkAddress& address)
{
    const auto& b = address.bytes;
    if (!address.v6)
        return isLocalV4(b.data());
    const bool mapped = startsWith(b, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF});
    const bool compatible = startsWith(b, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // also :: and ::1
    const bool nat64 = startsWith(b, {0, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0});
    if (mapped || compatible || nat64)
        return isLocalV4(b.data() + 12);
    if (b[0] == 0x20 && b[1] == 0x02)  // 6to4
        return isLocalV4(b.data() + 2);
    // fc00::/7 takes first bytes 0xFC and 0xFD; fe80::/10 and fec0::/10 differ in the top two bits
    // of the second byte.
    return (b[0] & 0xFE) == 0xFC                      // unique local
           || (b[0] == 0xFE && (b[1] & 0xC0) == 0x80)  // link-local
           || (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0);  // site-local
}

std::vector<NetworkAddress> resolveHost(const std::string& host, std::uint16_t port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // A name that cannot be resolved gives an empty list.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0)
        return {};
    std::vector<NetworkAddress> addresses;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        NetworkAddress address;
        // The port comes from the argument: no service is asked of the resolver.
        address.port = port;
        if (entry->ai_family == AF_INET) {
            const auto* v4 = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
            std::memcpy(address.bytes.data(), &v4->sin_addr, 4);
        } else if (entry->ai_family == AF_INET6) {
            const auto* v6 = reinterpret_cast<const sockaddr_in6*>(entry->ai_addr);
            address.v6 = true;
            std::memcpy(address.bytes.data(), &v6->sin6_addr, 16);
        } else {
            continue;
        }
        // An address already listed is skipped, so each appears once, in the resolver's order.
        if (std::find(addresses.begin(), addresses.end(), address) == addresses.end())
            addresses.push_back(address);
    }
    freeaddrinfo(found);
    return addresses;
}

bool ConnectionScreen::allows(const NetworkAddress& address) const
{
    return !isLocalNetworkAddress(address)
           || std::find(m_exempt.begin(), m_exempt.end(), address) != m_exempt.end();
}

ConnectionScreen platformConnectionScreen(std::string_view platformUrl)
{
    const std::optional<WebOrigin> origin = webOriginOf(platformUrl);
    if (!origin)
        return ConnectionScreen();
    std::vector<NetworkAddress> exempt;
    for (const NetworkAddress& address : resolveHost(origin->host, origin->port)) {
        // Only local addresses are kept; public ones pass the screen anyway.
        if (isLocalNetworkAddress(address))
            exempt.push_back(address);
    }
    return ConnectionScreen(std::move(exempt));
}

} // namespace korvane
