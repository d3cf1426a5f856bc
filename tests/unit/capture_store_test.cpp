#include "browser/capture_store.h"
#include "browser/resource_monitor.h"
#include "support/fake_browser_bridge.h"

#include <gtest/gtest.h>

#include <thread>

using namespace korvane;

TEST(WildcardMatch, Cases)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        {"*https://mms.pinduoduo.com/janus/api/new/userinfo", "https://mms.pinduoduo.com/janus/api/new/userinfo", true},
        {"*https://mms.pinduoduo.com/janus/api/new/userinfo", "https://mms.pinduoduo.com/janus/api/new/userinfo?x=1", false},
        {"*https://mms.pinduoduo.com/chats/getToken*", "https://mms.pinduoduo.com/chats/getToken?v=2", true},
        {"*https://mms.pinduoduo.com/chats/getToken*", "https://mms.pinduoduo.com/chats/gettoken", false},
        {"*/a*b*c", "x/aXXbYYc", true},
        {"*/a*b*c", "x/aXXbYYcd", false},
        {"a*a*a", "aaa", true},
        {"a*a*a", "aa", false},
        {"*", "", true},
        {"", "", true},
        {"", "x", false},
        {"abc", "abc", true},
        {"ab", "abc", false},
        {"**x", "yyx", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wildcardMatch(c.pattern, c.text), c.matches) << c.pattern << " / " << c.text;
}

TEST(PlatformCapture, BothThePageAndTheResponseMustBeOfThePlatformsOrigin)
{
    const WebOrigin platform = *webOriginOf("https://mms.pinduoduo.com");
    const std::string page = "https://mms.pinduoduo.com/chat-merchant/index.html?r=0.1";
    const std::string response = "https://mms.pinduoduo.com/janus/api/new/userinfo";
    struct Case {
        std::string page;
        std::string response;
        bool kept;
    };
    const Case cases[] = {
        {page, response, true},
        {"https://mms.pinduoduo.com/home", "https://mms.pinduoduo.com:443/chats/getToken?x=1", true},
        // A response from elsewhere, whatever its address holds.
        {page, "https://elsewhere.example/?u=" + response, false},
        {page, "https://elsewhere.example/janus/api/new/userinfo", false},
        {page, "http://mms.pinduoduo.com/janus/api/new/userinfo", false},
        {page, "data:application/json,{}", false},
        {page, "file:///janus/api/new/userinfo", false},
        {page, "", false},
        // A page elsewhere, even when the response is the platform's.
        {"https://elsewhere.example/chat-merchant/index.html", response, false},
        {"file:///opt/korvane/data/error.html", response, false},
        {"about:blank", response, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPlatformCapture(c.page, c.response, platform), c.kept) << c.page << " / " << c.response;
}

TEST(CaptureStore, KeepsTheLastBodyPerViewAndPattern)
{
    CaptureStore store;
    EXPECT_TRUE(store.addPattern("*/userinfo"));
    EXPECT_TRUE(store.addPattern("*/getToken*"));
    EXPECT_TRUE(store.addPattern("*"));
    EXPECT_FALSE(store.addPattern("*/userinfo"));
    EXPECT_EQ(store.patterns().size(), 3u);

    const std::string body("{\"name\":\"\xE5\xBA\x97\"}\0tail", 19);
    EXPECT_EQ(store.store(7, "https://h/userinfo", body), 2);
    EXPECT_EQ(store.data(7, "*/userinfo"), body);
    EXPECT_EQ(store.data(7, "*/userinfo").size(), 19u);
    EXPECT_EQ(store.data(8, "*/userinfo"), "");  // another view
    EXPECT_EQ(store.data(7, "*/getToken*"), "");  // nothing matched yet
    EXPECT_EQ(store.data(7, "*/never"), "");       // never watched

    EXPECT_EQ(store.store(7, "https://h/userinfo", "second"), 2);
    EXPECT_EQ(store.data(7, "*/userinfo"), "second");
    EXPECT_EQ(store.store(7, "https://h/other", "x"), 1);
    EXPECT_EQ(store.data(7, "*/userinfo"), "second");
    EXPECT_EQ(store.data(7, "*"), "x");
}

TEST(CaptureStore, StoresAndReadsFromSeveralThreads)
{
    CaptureStore store;
    store.addPattern("*/p");
    std::jthread writer([&] {
        for (int i = 0; i < 2000; ++i)
            store.store(1, "x/p", std::string(static_cast<size_t>(i % 50), 'a'));
    });
    for (int i = 0; i < 2000; ++i) {
        const std::string body = store.data(1, "*/p");
        ASSERT_EQ(body.find_first_not_of('a'), std::string::npos);
    }
}

TEST(ResourceMonitor, ReadsTheBridgeCapturesOfOneView)
{
    fakes::FakeBrowserBridge bridge;
    ResourceMonitor monitor(bridge);
    monitor.addTarget("*/mallInfo");
    EXPECT_EQ(monitor.capturedData(1, "*/mallInfo"), "");
    bridge.captures().store(1, "https://h/mallInfo", std::string("a\0b", 3));
    EXPECT_EQ(monitor.capturedData(1, "*/mallInfo"), std::string("a\0b", 3));
    EXPECT_EQ(monitor.capturedData(2, "*/mallInfo"), "");
}
