/*
 * Tests finding and leaving the program's own error page. isErrorPageAddress accepts only a local
 * file: address that decodes to data/error.html under the given folder. leaveErrorPage loads a new
 * chat page into a view that shows it, but not while a load is under way.
 */
#include "browser/error_page_recovery.h"

#include "support/fake_browser_bridge.h"

#include <gtest/gtest.h>

using namespace korvane;

TEST(ErrorPageAddress, OnlyTheProgramFoldersErrorPage)
{
    // Addresses as the view reports them: a file: address, percent-encoded.
    const std::filesystem::path home = "/home/店主/korvane 1";
    const struct {
        const char* address;
        bool errorPage;
    } cases[] = {
        {"file:///home/%E5%BA%97%E4%B8%BB/korvane%201/data/error.html", true},
        {"file:///home/%e5%ba%97%e4%b8%bb/korvane%201/data/./error.html", true},
        {"file:///home/%E5%BA%97%E4%B8%BB/korvane%201/data/error.html?x=1#top", true},
        {"file:///home/%E5%BA%97%E4%B8%BB/korvane%201/data/test.html", false},
        {"file:///home/other/data/error.html", false},
        {"file://host/home/%E5%BA%97%E4%B8%BB/korvane%201/data/error.html", false},
        {"https://mms.pinduoduo.com/home/%E5%BA%97%E4%B8%BB/korvane%201/data/error.html", false},
        {"file:///home/%E5%BA%97%E4%B8%BB/korvane%201/data/error.html%", false},
        {"", false},
    };
    // Lowercase percent escapes, a "./" segment, a query and a fragment still match. A host part,
    // another scheme, another file or folder, or a trailing "%" with nothing after it do not.
    for (const auto& c : cases)
        EXPECT_EQ(isErrorPageAddress(c.address, home), c.errorPage) << c.address;
}

TEST(ErrorPageAddress, AViewOnItLoadsTheChatPageAgain)
{
    AppState state;
    state.programDir.set("/opt/korvane");
    state.platformUrl.set("http://127.0.0.1:8080");
    fakes::FakeBrowserBridge bridge;
    const BrowserHandle view = bridge.createBrowser("file:///opt/korvane/data/error.html", BrowserHost::Chat);
    bridge.clearCalls();
    // A load under way (the address stays the error page's until it ends) is left to finish.
    bridge.setLoading(view, true);
    EXPECT_FALSE(leaveErrorPage(state, bridge, view));
    EXPECT_EQ(bridge.calls().size(), 0u);
    bridge.setLoading(view, false);
    EXPECT_TRUE(leaveErrorPage(state, bridge, view));
    const std::string chatPage = "http://127.0.0.1:8080/chat-merchant/index.html?r=";
    ASSERT_EQ(bridge.calls().size(), 1u);
    // The fraction after "r=" differs per call, so only the prefix is compared: "load ", the
    // handle, a space, then the chat address.
    EXPECT_EQ(bridge.calls()[0].substr(0, 5 + std::to_string(view).size() + 1 + chatPage.size()),
              "load " + std::to_string(view) + " " + chatPage);

    // Now on the chat page's address: nothing more.
    EXPECT_FALSE(leaveErrorPage(state, bridge, view));
    // Handle 0 also gives false and adds no call.
    EXPECT_FALSE(leaveErrorPage(state, bridge, 0));
    EXPECT_EQ(bridge.calls().size(), 1u);
}
