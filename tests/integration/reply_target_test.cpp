// The whole program in-process on a chat page whose conversation list moves while a reply is on
// its way, as a list that shows the latest message first does: a buyer put on top right after an
// item was measured, buyers writing every half second, items whose click opens nothing. Every
// buyer gets its own reply, once, and every line of the log is true. The tests run in order on
// one program.
#include "road_harness.h"

#include "ui/gui/floating_bar.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

using namespace korvane;
using namespace korvane::testing;

namespace {

class ReplyTargetTest : public korvane::testing::SharedRoadTest
{
protected:
    // Keyword replies on, the keyboard left alone after a key, the latest message first.
    static void SetUpTestSuite()
    {
        SharedRoadTest::SetUpTestSuite();
        h().sim().setListOrder(ListOrder::LatestMessageFirst);
        chooseBarMenuItem(bar(), QStringLiteral("菜单_托盘_开启关键词回复"));
        ASSERT_TRUE(pressKeyInChatView(h()));
    }

    static std::string nickname(const std::string& id) { return "买家" + id; }
    static std::string question(const std::string& id) { return "咨询" + id; }
    static std::string replyFor(const std::string& id) { return "给" + id + "的回复"; }
    // A rule that answers this buyer alone: the buyer's question holds the id, the reply names it.
    static void ruleFor(const std::string& id)
    {
        ASSERT_TRUE(addKeywordRule(h(), "1", QString::fromStdString(id), QString::fromStdString(replyFor(id))));
    }
    static void asks(const std::string& id)
    {
        ruleFor(id);
        ASSERT_TRUE(h().sim().addBuyer(id, nickname(id)));
        ASSERT_TRUE(h().sim().buyerWrites(id, question(id)));
    }
    static bool wrote(const std::string& id)
    {
        const std::vector<ChatText> messages = h().sim().buyerMessages();
        return std::any_of(messages.begin(), messages.end(), [&](const ChatText& message) { return message.buyerId == id; });
    }
    static bool allAnswered(const std::vector<std::string>& ids)
    {
        const auto replies = repliesByBuyer(h().sim());
        return std::all_of(ids.begin(), ids.end(), [&](const std::string& id) { return replies.contains(id); });
    }
    // Each of these buyers got its own reply, once, and no reply meant for it went to anyone
    // else; the log has one "[自动回复]" line for each, naming that buyer, question and reply.
    static void expectEveryReplyOnceToItsOwnBuyer(const std::vector<std::string>& buyers)
    {
        const auto sentLines = [&](const std::string& log) {
            size_t lines = 0;
            for (const std::string& id : buyers)
                lines += logLinesOf(log, "[自动回复]", nickname(id)).size();
            return lines;
        };
        // A line is written once the program has seen the page take the reply, after the page sent it.
        waitFor([&] { return sentLines(operationLogText(h())) >= buyers.size(); }, 5000);
        const std::string log = operationLogText(h());
        const auto replies = repliesByBuyer(h().sim());
        for (const std::string& id : buyers) {
            SCOPED_TRACE(id);
            const auto got = replies.find(id);
            EXPECT_EQ(got == replies.end() ? std::vector<std::string>{} : got->second,
                      std::vector<std::string>{replyFor(id)});
            EXPECT_EQ(logLinesOf(log, "[自动回复]", nickname(id)),
                      std::vector<std::string>{"[自动回复]    [" + nickname(id) + "|" + question(id) + "|" + replyFor(id) + "]"})
                << log;
            for (const auto& [other, texts] : replies) {
                if (other != id) {
                    EXPECT_EQ(std::count(texts.begin(), texts.end(), replyFor(id)), 0) << "went to " << other;
                }
            }
        }
    }
};

} // namespace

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

TEST_F(ReplyTargetTest, EveryBuyerOfAListSortedByLatestMessageWithABuyerEveryHalfSecondGetsItsOwnReplyOnce)
{
    // Every half second a buyer writes and goes on top: every fourth a question a rule answers
    // (twelve in all), the others only look around; once all have come, those write again in
    // turn, until every question is answered.
    constexpr size_t kQuestions = 12;
    std::vector<std::string> asking;
    std::vector<std::string> browsing;
    int arrivals = 0;
    QTimer timer;
    timer.setInterval(500);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const int n = arrivals++;
        if (asking.size() < kQuestions && n % 4 == 0) {
            asking.push_back(std::to_string(41001 + n));
            asks(asking.back());
        } else if (asking.size() < kQuestions) {
            browsing.push_back(std::to_string(41001 + n));
            EXPECT_TRUE(h().sim().addBuyer(browsing.back(), nickname(browsing.back())));
            EXPECT_TRUE(h().sim().buyerWrites(browsing.back(), "随便看看"));
        } else {
            EXPECT_TRUE(h().sim().buyerWrites(browsing[static_cast<size_t>(n) % browsing.size()],
                                              "随便看看" + std::to_string(n)));
        }
    });
    timer.start();
    const bool answered = waitFor([&] { return asking.size() == kQuestions && allAnswered(asking); }, 150000);
    timer.stop();
    ASSERT_TRUE(answered) << operationLogText(h());
    ASSERT_TRUE(waitForChecks(h(), 2));
    expectEveryReplyOnceToItsOwnBuyer(asking);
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
