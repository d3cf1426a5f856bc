#include "common/address_screen.h"
#include "common/http_fetch.h"
#include "support/one_shot_server.h"
#include "support/test_files.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using namespace korvane;
using namespace std::chrono_literals;

using namespace korvane::testing;

namespace {

std::string response(const std::string& status, const std::string& body)
{
    return korvane::testing::httpAnswer(status, body);
}

} // namespace

TEST(HttpFetch, GivesTheBodyBytes)
{
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    OneShotServer server(response("200 OK", png));
    EXPECT_EQ(httpGetBytes(server.address(), 5s), png);
}

TEST(HttpFetch, FailuresGiveNoBytes)
{
    OneShotServer notFound(response("404 Not Found", "missing"));
    EXPECT_EQ(httpGetBytes(notFound.address(), 5s), "");

    // A local file is never read, whatever the address says.
    korvane::testing::TempDir dir;
    korvane::testing::writeFileBytes(dir.path() / "secret.txt", "secret");
    EXPECT_EQ(httpGetBytes("file://" + (dir.path() / "secret.txt").string(), 5s), "");

    EXPECT_EQ(httpGetBytes("", 5s), "");
    EXPECT_EQ(httpGetBytes("not an address", 5s), "");
    // Nobody listens any more on the port of a server that is gone.
    std::string closedAddress;
    {
        OneShotServer gone(response("200 OK", "x"));
        closedAddress = gone.address();
    }
    EXPECT_EQ(httpGetBytes(closedAddress, 5s), "");
}

TEST(HttpFetch, GivesUpAtTheTimeOutAndOnStop)
{
    // The servers answer only once the test is over: however late a busy machine runs the
    // time-out or the stop, the answer cannot come first.
    OneShotServer slow(response("200 OK", "late"), 10min);
    EXPECT_EQ(httpGetBytes(slow.address(), 200ms), "");

    OneShotServer slower(response("200 OK", "late"), 10min);
    std::stop_source stop;
    std::thread stopper([&] {
        // Stopped while the request waits for its answer.
        korvane::testing::waitUntil([&] { return slower.connected(); });
        stop.request_stop();
    });
    EXPECT_EQ(httpGetBytes(slower.address(), 10s, stop.get_token()), "");
    stopper.join();
}

TEST(AddressScreen, LocalNetworkAddresses)
{
    struct Case {
        const char* address;
        bool local;
    };
    const Case cases[] = {
        {"127.0.0.1", true},      {"127.255.0.9", true},   {"0.0.0.0", true},        {"0.1.2.3", true},
        {"10.1.2.3", true},       {"172.16.0.1", true},    {"172.31.255.254", true}, {"192.168.1.1", true},
        {"169.254.169.254", true}, {"100.64.0.1", true},   {"100.127.255.255", true},
        {"8.8.8.8", false},       {"172.15.255.255", false}, {"172.32.0.1", false},  {"192.169.0.1", false},
        {"100.63.255.255", false}, {"100.128.0.1", false}, {"169.253.1.1", false},   {"203.0.113.7", false},
        {"::1", true},            {"::", true},            {"fe80::1", true},        {"febf::1", true},
        {"fc00::1", true},        {"fdff::1", true},       {"fec0::1", true},
        {"::ffff:127.0.0.1", true}, {"::ffff:10.0.0.1", true}, {"::127.0.0.1", true},
        {"64:ff9b::192.168.0.1", true}, {"2002:c0a8:0101::1", true},
        {"2001:db8::1", false},   {"2400:3200::1", false}, {"::ffff:8.8.8.8", false}, {"64:ff9b::8.8.8.8", false},
        {"2002:0808:0808::1", false}, {"ff02::1", false},
    };
    for (const Case& c : cases) {
        const std::optional<NetworkAddress> address = parseNetworkAddress(c.address);
        ASSERT_TRUE(address.has_value()) << c.address;
        EXPECT_EQ(isLocalNetworkAddress(*address), c.local) << c.address;
    }
    EXPECT_FALSE(parseNetworkAddress("localhost").has_value());
    EXPECT_FALSE(parseNetworkAddress("").has_value());
}

TEST(AddressScreen, OnlyThePlatformsOwnLocalAddressIsExempt)
{
    const ConnectionScreen screen = platformConnectionScreen("http://127.0.0.1:4711");
    EXPECT_TRUE(screen.allows(*parseNetworkAddress("127.0.0.1", 4711)));
    EXPECT_FALSE(screen.allows(*parseNetworkAddress("127.0.0.1", 4712)));
    EXPECT_FALSE(screen.allows(*parseNetworkAddress("127.0.0.2", 4711)));
    EXPECT_FALSE(screen.allows(*parseNetworkAddress("192.168.0.1", 80)));
    EXPECT_TRUE(screen.allows(*parseNetworkAddress("203.0.113.7", 80)));
    // A public platform exempts nothing local.
    const ConnectionScreen publicPlatform = platformConnectionScreen("https://203.0.113.7");
    EXPECT_FALSE(publicPlatform.allows(*parseNetworkAddress("127.0.0.1", 443)));
    EXPECT_TRUE(publicPlatform.allows(*parseNetworkAddress("203.0.113.8", 443)));
    // A name resolves first: localhost is this machine.
    const ConnectionScreen named = platformConnectionScreen("http://localhost:4711");
    EXPECT_TRUE(named.allows(*parseNetworkAddress("127.0.0.1", 4711)));
    EXPECT_FALSE(named.allows(*parseNetworkAddress("127.0.0.1", 4710)));
}

TEST(HttpFetch, AScreenedFetchReachesNoLocalServiceButThePlatform)
{
    const std::string png("\x89PNG\r\n\x1a\n", 8);
    // Another program's server on this machine: not even connected to.
    OneShotServer local(response("200 OK", png));
    EXPECT_EQ(httpGetBytes(local.address(), 5s, {}, platformConnectionScreen("https://203.0.113.7")), "");
    EXPECT_FALSE(local.connected());

    // The platform's own server, when the platform runs on this machine.
    OneShotServer platform(response("200 OK", png));
    EXPECT_EQ(httpGetBytes(platform.address(), 5s, {}, platformConnectionScreen(platform.base())), png);

    // A redirect from the platform's server to another local one is checked again.
    OneShotServer target(response("200 OK", png));
    OneShotServer redirecting(korvane::testing::httpAnswer("302 Found", "", "Location: " + target.address() + "\r\n"));
    EXPECT_EQ(httpGetBytes(redirecting.address(), 5s, {}, platformConnectionScreen(redirecting.base())), "");
    EXPECT_TRUE(redirecting.connected());
    EXPECT_FALSE(target.connected());
}
