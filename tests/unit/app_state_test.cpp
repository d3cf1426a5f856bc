/*
 * Checks two parts of AppState: its list of browser views, numbered from 1 with 0 for any number
 * outside the list, where the first appended view becomes the current one, and its text fields,
 * which a reader on another thread sees only as whole values.
 */
#include "core/app_state.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace korvane;

TEST(AppState, BrowserListAndCurrentView)
{
    AppState state;
    EXPECT_EQ(state.browserAt(1), 0u);
    EXPECT_EQ(state.appendBrowser(11), 1);
    EXPECT_EQ(state.currentBrowser.load(), 11u);
    EXPECT_EQ(state.appendBrowser(22), 2);
    EXPECT_EQ(state.currentBrowser.load(), 11u);  // the second view does not change it
    EXPECT_EQ(state.browserAt(2), 22u);
    EXPECT_EQ(state.browserAt(0), 0u);
    EXPECT_EQ(state.browserAt(3), 0u);
    EXPECT_EQ(state.browserCount(), 2);
}

TEST(AppState, TextsAreReplacedWholeAcrossThreads)
{
    AppState state;
    const std::string a(64, 'a');
    const std::string b(4096, 'b');
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            state.accountName.set(i % 2 ? a : b);
    });
    // Empty is the value before the writer's first set; any other length would be a write seen
    // half done.
    for (int i = 0; i < 20000; ++i) {
        const std::string seen = state.accountName.get();
        ASSERT_TRUE(seen.empty() || seen == a || seen == b);
    }
    writer.join();
}
