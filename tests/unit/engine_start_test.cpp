/*
 * Tests the browser start-up helpers. fractionText writes a double the way the page script does,
 * and randomFractionText draws until that text is 17 characters. newProfileFolder makes a new
 * 24-character alphanumeric folder under "User Data", and the address helpers build the chat,
 * back-office and watched-response addresses from the platform base.
 */
#include "browser/capture_store.h"
#include "browser/engine_start.h"
#include "support/fake_random_source.h"

#include <gtest/gtest.h>

#include <cctype>
#include <vector>

using namespace korvane;

TEST(FractionText, WritesNumbersAsThePageScriptDoes)
{
    struct Case {
        double value;
        const char* text;
    };
    // Small values keep an exponent form behind a leading "0": 1e-7 becomes "01e-07".
    const Case cases[] = {
        {0.123456789012345, "0.123456789012345"},
        {0.5, "0.5"},
        {0.25, "0.25"},
        {0.0, "0"},
        {1e-7, "01e-07"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fractionText(c.value), c.text) << c.value;
}

TEST(RandomFractionText, DrawsAgainUntilSeventeenCharacters)
{
    // "0.5" and "0.25" are too short, so the third draw, 17 characters long, is taken and the
    // fourth is never read.
    std::vector<double> draws = {0.5, 0.25, 0.123456789012345, 0.9};
    size_t next = 0;
    int calls = 0;
    const std::string text = randomFractionText([&] {
        ++calls;
        return draws[next++];
    });
    EXPECT_EQ(text, "0.123456789012345");
    EXPECT_EQ(calls, 3);
}

TEST(RandomFractionText, GivesUpAfterTheBoundWithFifteenRandomDigits)
{
    int calls = 0;
    // With a bound of 10 and every draw too short, the source is called exactly 10 times. The
    // result is still "0." followed by 15 digits.
    const std::string text = randomFractionText(
        [&] {
            ++calls;
            return 0.5;
        },
        10);
    EXPECT_EQ(calls, 10);
    ASSERT_EQ(text.size(), 17u);
    EXPECT_EQ(text.substr(0, 2), "0.");
    for (char c : text.substr(2))
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c))) << text;
}

TEST(RandomFractionText, AlwaysSeventeenCharacters)
{
    fakes::FakeRandomSource random(11);
    for (int i = 0; i < 300; ++i) {
        const std::string text = randomFractionText(random);
        ASSERT_EQ(text.size(), 17u) << text;
        ASSERT_EQ(text.substr(0, 2), "0.") << text;
    }
}

TEST(EngineStart, ProfileFolderIsFreshPerRun)
{
    const auto first = newProfileFolder("/opt/korvane");
    const auto second = newProfileFolder("/opt/korvane");
    EXPECT_EQ(first.parent_path(), std::filesystem::path("/opt/korvane/User Data"));
    const std::string name = first.filename().string();
    ASSERT_EQ(name.size(), 24u);
    for (char c : name)
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
    // Two calls with the same program folder must give different folders.
    EXPECT_NE(first, second);
}

TEST(EngineStart, PlatformAddresses)
{
    const std::string base = "http://127.0.0.1:8080";
    // platformHost keeps the host and port but drops the scheme and any path.
    EXPECT_EQ(platformHost(base), "127.0.0.1:8080");
    EXPECT_EQ(platformHost("https://mms.pinduoduo.com"), "mms.pinduoduo.com");
    EXPECT_EQ(platformHost("https://mms.pinduoduo.com/x"), "mms.pinduoduo.com");
    EXPECT_EQ(chatAddress(base, "0.123456789012345"),
              "http://127.0.0.1:8080/chat-merchant/index.html?r=0.123456789012345");
    EXPECT_EQ(backOfficeAddress(base), "http://127.0.0.1:8080/home");

    // Without a fraction argument, chatAddress draws its own, so only the prefix and the
    // 17-character tail length are checked.
    const std::string address = chatAddress("https://mms.pinduoduo.com");
    const std::string prefix = "https://mms.pinduoduo.com/chat-merchant/index.html?r=";
    ASSERT_EQ(address.substr(0, prefix.size()), prefix);
    EXPECT_EQ(address.size() - prefix.size(), 17u);

    // Anchored at the platform's origin as the browser writes it (default port left out).
    const std::vector<std::string> expected = {
        "http://127.0.0.1:8080/janus/api/new/userinfo",
        "http://127.0.0.1:8080/earth/api/mallInfo/commonMallInfo",
        "http://127.0.0.1:8080/chats/getToken*",
    };
    EXPECT_EQ(watchedResponsePatterns(base), expected);
    // Scheme and host are lowercased and the default port 443 is dropped before the patterns are
    // built.
    EXPECT_EQ(watchedResponsePatterns("HTTPS://MMS.Pinduoduo.com:443")[0], "https://mms.pinduoduo.com/janus/api/new/userinfo");
    // Another site's address that only ends like the platform's matches no pattern.
    for (const std::string& pattern : watchedResponsePatterns(base)) {
        EXPECT_FALSE(wildcardMatch(pattern, "http://127.0.0.1:9090/x?u=http://127.0.0.1:8080/janus/api/new/userinfo"));
        EXPECT_FALSE(wildcardMatch(pattern, "http://127.0.0.1:9090/?http://127.0.0.1:8080/chats/getToken"));
    }
    // Only the getToken pattern ends in "*", so a query string after it still matches.
    EXPECT_TRUE(wildcardMatch(watchedResponsePatterns(base)[2], "http://127.0.0.1:8080/chats/getToken?v=1"));
}
