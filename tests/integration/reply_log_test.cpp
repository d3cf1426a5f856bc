// The whole program in-process: what the operation log says of replies held back for the
// merchant and of a reply whose page reloaded as it went out. The tests run in order on one
// program; the first one runs before any key was pressed in the chat page.
#include "road_harness.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

class ReplyLogTest : public korvane::testing::SharedRoadTest
{
protected:
    static std::vector<std::string> lines(const char* operation, const std::string& nickname)
    {
        return logLinesOf(operationLogText(h()), operation, nickname);
    }
};

} // namespace

TEST_F(ReplyLogTest, BuyersHeldForTheKeyboardMoreThanThirtySecondsAreReportedOnce)
{
    // No key has been pressed in the chat page yet: the keyboard gate is shut.
    ASSERT_TRUE(addKeywordRule(h(), "1", QStringLiteral("发货"), QStringLiteral("亲，今天下午就发货哦")));
    chooseBarMenuItem(bar(), QStringLiteral("菜单_托盘_开启关键词回复"));
    ASSERT_FALSE(h().state().keyboardIdle.load());
    ASSERT_TRUE(h().sim().addBuyer("50001", "买家50001"));
    ASSERT_TRUE(h().sim().buyerWrites("50001", "什么时候发货"));

    ASSERT_TRUE(waitFor([] { return !lines("[自动回复等待]", "买家50001").empty(); }, 60000))
        << operationLogText(h());
    ASSERT_TRUE(waitForChecks(h(), 2));  // held on, without another line
    EXPECT_EQ(lines("[自动回复等待]", "买家50001"),
              std::vector<std::string>{"[自动回复等待]    [买家50001|什么时候发货] 等待键盘空闲，买家已等待超过30秒"});
    EXPECT_TRUE(repliesByBuyer(h().sim()).empty());

    // Once the merchant has pressed a key and left the keyboard alone, the buyer is answered.
    ASSERT_TRUE(pressKeyInChatView(h()));
    ASSERT_TRUE(waitForReply(h().sim(), "50001").has_value());
    EXPECT_TRUE(waitFor([] { return lines("[自动回复]", "买家50001").size() == 1; }, 5000)) << operationLogText(h());
}

TEST_F(ReplyLogTest, AReplyThePageSentAsItReloadedIsLoggedAsSentOnce)
{
    // At Enter the page sends the reply on its way out and reloads: the reply box is never seen
    // empty on the page it was typed into. The next read of the page finds the buyer answered.
    const int loads = h().sim().chatPageLoads();
    h().sim().reloadPageOnce(PageReload::WhileSending);
    ASSERT_TRUE(h().sim().addBuyer("50002", "买家50002"));
    ASSERT_TRUE(h().sim().buyerWrites("50002", "发货了吗"));
    const auto reply = waitForReply(h().sim(), "50002");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->text, "亲，今天下午就发货哦");
    ASSERT_TRUE(waitFor([&] { return h().sim().chatPageLoads() > loads; }, 5000)) << "the page did not reload";

    ASSERT_TRUE(waitFor([] { return !lines("[自动回复]", "买家50002").empty(); }, 20000)) << operationLogText(h());
    ASSERT_TRUE(waitForChecks(h(), 2));
    EXPECT_EQ(lines("[自动回复]", "买家50002"),
              std::vector<std::string>{"[自动回复]    [买家50002|发货了吗|亲，今天下午就发货哦]"});
    EXPECT_EQ(lines("[自动回复未发送]", "买家50002"), std::vector<std::string>{}) << operationLogText(h());
    EXPECT_EQ(repliesByBuyer(h().sim())["50002"].size(), 1u);
}
