/*
 * Sets up one shared program for the reply-target tests and gives each buyer a rule, a question
 * and a reply built from its id, so that a misdirected reply can be told from a right one.
 * SetUpTestSuite has to finish before any helper runs: it orders the list latest first, turns
 * keyword replies on and opens the keyboard gate with a key press. asks stores the buyer's rule
 * before the buyer writes. expectEveryReplyOnceToItsOwnBuyer then compares the simulator's record
 * of sent texts and today's operation log with what each id should have got.
 */
#include "reply_target_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvane::testing {

void ReplyTargetTest::SetUpTestSuite()
{
    SharedRoadTest::SetUpTestSuite();
    h().sim().setListOrder(ListOrder::LatestMessageFirst);
    // Replies are turned on before the key press, and the key press comes last, so the suite
    // starts with both in place.
    chooseBarMenuItem(bar(), QStringLiteral("菜单_托盘_开启关键词回复"));
    ASSERT_TRUE(pressKeyInChatView(h()));
}

void ReplyTargetTest::ruleFor(const std::string& id)
{
    // The keyword is the id itself, which the buyer's question "咨询<id>" contains.
    ASSERT_TRUE(addKeywordRule(h(), "1", QString::fromStdString(id), QString::fromStdString(replyFor(id))));
}

void ReplyTargetTest::asks(const std::string& id)
{
    ruleFor(id);
    ASSERT_TRUE(h().sim().addBuyer(id, nickname(id)));
    ASSERT_TRUE(h().sim().buyerWrites(id, question(id)));
}

bool ReplyTargetTest::wrote(const std::string& id)
{
    const std::vector<ChatText> messages = h().sim().buyerMessages();
    return std::any_of(messages.begin(), messages.end(), [&](const ChatText& message) { return message.buyerId == id; });
}

bool ReplyTargetTest::allAnswered(const std::vector<std::string>& ids)
{
    const auto replies = repliesByBuyer(h().sim());
    return std::all_of(ids.begin(), ids.end(), [&](const std::string& id) { return replies.contains(id); });
}

void ReplyTargetTest::expectEveryReplyOnceToItsOwnBuyer(const std::vector<std::string>& buyers)
{
    // Counts the "[自动回复]" lines of all the given buyers together, so the wait below ends once
    // every buyer could have its line.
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
        // A buyer with no reply compares as an empty list, and two copies of its reply fail too,
        // because exactly one is expected.
        EXPECT_EQ(got == replies.end() ? std::vector<std::string>{} : got->second, std::vector<std::string>{replyFor(id)});
        EXPECT_EQ(logLinesOf(log, "[自动回复]", nickname(id)),
                  std::vector<std::string>{"[自动回复]    [" + nickname(id) + "|" + question(id) + "|" + replyFor(id) + "]"})
            << log;
        for (const auto& [other, texts] : replies) {
            if (other != id) {
                // Its own reply text must appear nowhere in another buyer's list.
                EXPECT_EQ(std::count(texts.begin(), texts.end(), replyFor(id)), 0) << "went to " << other;
            }
        }
    }
}

} // namespace korvane::testing
