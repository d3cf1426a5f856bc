/*
 * Checks how captured response bodies are chosen, kept and read. wildcardMatch decides which
 * watched pattern an address meets. isPlatformCapture keeps only responses where both the page and
 * the response are on the platform's origin. A CaptureStore holds the latest body per view, page
 * load and pattern. ResourceMonitor reads the captures of the page load a view shows now, through
 * the fake bridge's store.
 */
#include "browser/capture_store.h"
#include "browser/resource_monitor.h"
#include "support/fake_browser_bridge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

using namespace korvane;

// '*' matches any run of characters, none included. Everything else must match exactly, letter
// case included, and the pattern must cover the whole text. So "a*a*a" needs at least three a's
// and fails on "aa".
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

// Both addresses are compared as origins: an explicit :443 still matches the https base, while a
// response that only carries the platform's address in its query is another origin.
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

TEST(CaptureStore, KeepsTheLastBodyPerViewPageLoadAndPattern)
{
    CaptureStore store;
    EXPECT_TRUE(store.addPattern("*/userinfo"));
    EXPECT_TRUE(store.addPattern("*/getToken*"));
    EXPECT_TRUE(store.addPattern("*"));
    EXPECT_FALSE(store.addPattern("*/userinfo"));
    EXPECT_EQ(store.patterns().size(), 3u);

    // 19 bytes with a NUL inside, so the store must keep bodies as byte strings and not stop at
    // the NUL.
    const std::string body("{\"name\":\"\xE5\xBA\x97\"}\0tail", 19);
    EXPECT_EQ(store.store(7, 1, "https://h/userinfo", body), 2);
    EXPECT_EQ(store.data(7, 1, "*/userinfo"), body);
    EXPECT_EQ(store.data(7, 1, "*/userinfo").size(), 19u);
    EXPECT_EQ(store.data(8, 1, "*/userinfo"), "");   // another view
    EXPECT_EQ(store.data(7, 2, "*/userinfo"), "");   // another page load of the view
    EXPECT_EQ(store.data(7, 1, "*/getToken*"), "");  // nothing matched yet
    EXPECT_EQ(store.data(7, 1, "*/never"), "");      // never watched

    EXPECT_EQ(store.store(7, 1, "https://h/userinfo", "second"), 2);
    EXPECT_EQ(store.data(7, 1, "*/userinfo"), "second");
    EXPECT_EQ(store.store(7, 1, "https://h/other", "x"), 1);
    EXPECT_EQ(store.data(7, 1, "*/userinfo"), "second");
    EXPECT_EQ(store.data(7, 1, "*"), "x");
    // An empty body replaces nothing.
    EXPECT_EQ(store.store(7, 1, "https://h/userinfo", ""), 0);
    EXPECT_EQ(store.data(7, 1, "*/userinfo"), "second");

    // The next page load starts with nothing of the one before, which keeps its own.
    EXPECT_EQ(store.store(7, 2, "https://h/other", "y"), 1);
    EXPECT_EQ(store.data(7, 2, "*/userinfo"), "");
    EXPECT_EQ(store.data(7, 2, "*"), "y");
    EXPECT_EQ(store.data(7, 1, "*"), "x");
}

// Only the latest kDocumentsKept page loads of a view are kept. The loop stores kDocumentsKept + 2
// loads, so loads 1 and 2 are dropped.
TEST(CaptureStore, KeepsTheLatestPageLoadsOfAView)
{
    CaptureStore store;
    store.addPattern("*/p");
    const auto loads = static_cast<std::uint64_t>(CaptureStore::kDocumentsKept) + 2;
    for (std::uint64_t load = 1; load <= loads; ++load)
        store.store(3, load, "x/p", "body " + std::to_string(load));
    // A body the store refuses makes no page load of its own.
    store.store(3, 99, "x/p", "");
    for (std::uint64_t load = 1; load <= loads; ++load) {
        // With K kept and loads = K + 2: load 3 gives 3 + K > K + 2 and is kept, while load 2
        // gives exactly K + 2 and is dropped.
        const bool kept = load + CaptureStore::kDocumentsKept > loads;
        EXPECT_EQ(store.data(3, load, "*/p"), kept ? "body " + std::to_string(load) : "") << load;
    }
    // Another body for a kept page load does not push it out.
    store.store(3, loads - 3, "x/p", "again");
    EXPECT_EQ(store.data(3, loads - 3, "*/p"), "again");
    EXPECT_EQ(store.data(3, loads, "*/p"), "body " + std::to_string(loads));
}

TEST(CaptureStore, TakesOnlyWhatTheAnswerCheckTakes)
{
    CaptureStore store([](const std::string& pattern, std::string_view body) {
        return pattern != "*/strict" || body.starts_with("ok");
    });
    store.addPattern("*/strict");
    store.addPattern("*");
    EXPECT_EQ(store.store(1, 1, "a/strict", "ok 1"), 2);
    // Refused for the strict pattern, which keeps what it had; taken for the other.
    EXPECT_EQ(store.store(1, 1, "a/strict", "bad"), 1);
    EXPECT_EQ(store.data(1, 1, "*/strict"), "ok 1");
    EXPECT_EQ(store.data(1, 1, "*"), "bad");
}

// One writer and reads on the test's thread. Every body written is only 'a's, so a read must never
// see any other byte. The jthread joins when the test ends.
TEST(CaptureStore, StoresAndReadsFromSeveralThreads)
{
    CaptureStore store;
    store.addPattern("*/p");
    std::jthread writer([&] {
        for (int i = 0; i < 2000; ++i)
            store.store(1, static_cast<std::uint64_t>(1 + i % 7), "x/p", std::string(static_cast<size_t>(1 + i % 50), 'a'));
    });
    for (int i = 0; i < 2000; ++i) {
        const std::string body = store.data(1, static_cast<std::uint64_t>(1 + i % 7), "*/p");
        ASSERT_EQ(body.find_first_not_of('a'), std::string::npos);
    }
}

// capturedData reads the captures of the view's current load generation. After
// changeLoadGeneration the earlier body is no longer returned, and an unknown view (view + 1)
// gives nothing.
TEST(ResourceMonitor, ReadsTheCapturesOfThePageLoadAViewShowsNow)
{
    fakes::FakeBrowserBridge bridge;
    ResourceMonitor monitor(bridge);
    const BrowserHandle view = bridge.createBrowser("https://h/home", BrowserHost::Chat);
    monitor.addTarget("*/mallInfo");
    EXPECT_EQ(monitor.capturedData(view, "*/mallInfo"), "");
    bridge.captures().store(view, "https://h/mallInfo", std::string("a\0b", 3));
    EXPECT_EQ(monitor.capturedData(view, "*/mallInfo"), std::string("a\0b", 3));
    EXPECT_EQ(monitor.capturedData(view + 1, "*/mallInfo"), "");
    bridge.changeLoadGeneration(view);
    EXPECT_EQ(monitor.capturedData(view, "*/mallInfo"), "");
}
