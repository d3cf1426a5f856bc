// The whole program in-process on a chat page whose conversation list moves between the reading of
// an item's place and the click, as a list that shows the latest message first does: a buyer put
// on top right after an item was measured, items whose click opens nothing. Every buyer gets its
// own reply, once, and every line of the log is true. The tests run in order on one program.
#include "reply_target_fixture.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;


TEST_F(ReplyTargetTest, ABuyerPutOnTopRightAfterAnItemWasMeasuredGetsOnlyItsOwnReply)
{
    // Six times, the page puts a new buyer's conversation on top just after the position of the
    // item to be clicked was read: the click would land one item higher.
    std::vector<std::string> buyers{"40001"};
    asks("40001");
    for (int i = 0; i < 6; ++i) {
        const std::string id = std::to_string(40101 + i);
        ruleFor(id);
        h().sim().newcomerWhenMeasured(id, nickname(id), question(id));
        ASSERT_TRUE(waitFor([&] { return wrote(id); }, 30000)) << "no item was measured for " << id << "\n"
                                                              << operationLogText(h());
        buyers.push_back(id);
    }
    ASSERT_TRUE(waitFor([&] { return allAnswered(buyers); }, 90000)) << operationLogText(h());
    ASSERT_TRUE(waitForChecks(h(), 2));  // nobody is answered again
    expectEveryReplyOnceToItsOwnBuyer(buyers);
}

TEST_F(ReplyTargetTest, AConversationWhoseClickOpensNothingHoldsUpNoBuyerAndGetsNothingTyped)
{
    // A buyer whose item lies under a layer of the page, or ignores clicks, writes on top of
    // another: the click opens nothing, and the conversation open is still the last one answered.
    const struct {
        ItemClick click;
        std::string blocked;
        std::string next;
    } cases[] = {
        {ItemClick::Covered, "42001", "42002"},
        {ItemClick::Ignored, "42011", "42012"},
    };
    std::vector<std::string> answered;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocked);
        ruleFor(c.blocked);
        ASSERT_TRUE(h().sim().addBuyer(c.blocked, nickname(c.blocked)));
        ASSERT_TRUE(h().sim().setItemClick(c.blocked, c.click));
        const auto before = repliesByBuyer(h().sim());
        asks(c.next);
        ASSERT_TRUE(h().sim().buyerWrites(c.blocked, question(c.blocked)));

        // The buyer behind it is answered; two checks more pass it over again, without a word.
        ASSERT_TRUE(waitFor([&] { return allAnswered({c.next}); }, 30000)) << operationLogText(h());
        ASSERT_TRUE(waitForChecks(h(), 2));
        auto expected = before;
        expected[c.next] = {replyFor(c.next)};
        EXPECT_EQ(repliesByBuyer(h().sim()), expected) << "a reply went where it did not belong";
        const std::string log = operationLogText(h());
        EXPECT_EQ(logLinesOf(log, "[自动回复未发送]", nickname(c.blocked)),
                  std::vector<std::string>{"[自动回复未发送]    [" + nickname(c.blocked) + "|" + question(c.blocked) + "|"
                                           + replyFor(c.blocked) + "] 未打开会话"})
            << log;

        // Once its click opens it, it is answered.
        ASSERT_TRUE(h().sim().setItemClick(c.blocked, ItemClick::Opens));
        ASSERT_TRUE(waitFor([&] { return allAnswered({c.blocked}); }, 30000)) << operationLogText(h());
        answered.insert(answered.end(), {c.blocked, c.next});
    }
    expectEveryReplyOnceToItsOwnBuyer(answered);
}
