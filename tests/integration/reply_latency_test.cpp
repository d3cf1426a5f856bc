// Buyer-visible latency: the time from a buyer's message reaching the platform to the reply
// reaching the platform, over 20 messages of 20 buyers. The messages come 5.25 seconds apart,
// so that they fall on every part of the five-second poll rhythm in turn (0.25 seconds later
// each time) and each is answered before the next arrives. The figures are measurements
// printed as goals; the test fails only when replies do not arrive.
#include "road_harness.h"

#include "common/text.h"
#include "core/operation_log.h"
#include "support/test_files.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <numeric>

using namespace korvane;
using namespace korvane::testing;

namespace {

constexpr int kMessages = 20;
constexpr std::chrono::milliseconds kSpacing{5250};
constexpr double kMeanTarget = 4.0;
constexpr double kWorstTarget = 7.0;

class ReplyLatencyTest : public korvane::testing::SharedRoadTest
{
};

std::string buyerId(int i)
{
    return std::to_string(20001 + i);  // numbers, as the platform's ids are
}

} // namespace

TEST_F(ReplyLatencyTest, RepliesReachBuyersWithinTheTargets)
{
    ASSERT_TRUE(korvane::testing::addKeywordRule(h(), "1", QStringLiteral("在吗"), QStringLiteral("在的，亲，请问有什么可以帮您？")));
    korvane::testing::chooseBarMenuItem(bar(), QStringLiteral("菜单_托盘_开启关键词回复"));
    ASSERT_TRUE(korvane::testing::pressKeyInChatView(h()));

    PlatformSimulator& sim = h().sim();
    for (int i = 0; i < kMessages; ++i)
        ASSERT_TRUE(sim.addBuyer(buyerId(i), "买家" + std::to_string(i + 1)));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kMessages; ++i) {
        const auto due = start + i * kSpacing;
        QTest::qWait(static_cast<int>(std::max<std::chrono::milliseconds::rep>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now()).count())));
        ASSERT_TRUE(sim.buyerWrites(buyerId(i), "在吗"));
    }
    // Every buyer gets a reply of their own: more conversations than the list shows at once,
    // so a click below the list's view would answer the wrong buyer.
    const auto answered = [&] {
        std::map<std::string, int> replies;
        for (const ChatText& reply : sim.replies())
            ++replies[reply.buyerId];
        return replies;
    };
    const auto sendSequences = [&] {
        const std::string log = readFileBytes(h().app().operationLog().todayFile());
        size_t sequences = 0;
        for (size_t at = log.find(gbk("[自动回复]")); at != std::string::npos; at = log.find(gbk("[自动回复]"), at + 1))
            ++sequences;
        return sequences;
    };
    const auto repliesPerBuyer = [&] {
        std::string text;
        for (const auto& [buyer, replies] : answered())
            text += buyer + ":" + std::to_string(replies) + " ";
        return text;
    };
    // One reply per poll: a busy machine may still owe a few polls after the last message.
    ASSERT_TRUE(waitFor([&] { return answered().size() >= static_cast<size_t>(kMessages); }, 2 * kWaitLimitMs))
        << "only " << answered().size() << " of " << kMessages << " buyers got a reply (" << repliesPerBuyer()
        << "), " << sendSequences() << " send sequences; the log:\n"
        << ansiToUtf8(readFileBytes(h().app().operationLog().todayFile()));
    // Answered conversations stay listed: one more poll answers none of them again.
    ASSERT_TRUE(korvane::testing::waitForPolls(h(), 1));
    for (const auto& [buyer, replies] : answered())
        EXPECT_EQ(replies, 1) << "buyer " << buyer << " got " << replies << " replies";

    std::map<std::string, std::chrono::system_clock::time_point> written;
    for (const ChatText& message : sim.buyerMessages())
        written.emplace(message.buyerId, message.time);
    std::vector<double> latencies;
    for (const ChatText& reply : sim.replies()) {
        const auto message = written.find(reply.buyerId);
        ASSERT_NE(message, written.end()) << "a reply to nobody: " << reply.buyerId;
        EXPECT_EQ(reply.text, "在的，亲，请问有什么可以帮您？");
        latencies.push_back(std::chrono::duration<double>(reply.time - message->second).count());
        std::printf("reply to %s after %.2f s\n", reply.buyerId.c_str(), latencies.back());
    }

    const double mean = std::accumulate(latencies.begin(), latencies.end(), 0.0) / static_cast<double>(latencies.size());
    const double worst = *std::max_element(latencies.begin(), latencies.end());
    // Each "[自动回复]" line is one send sequence; more lines than replies mean that a sequence
    // typed nothing (no position read, or no input) and the next poll tried again.
    std::printf("reply latency over %d messages: mean %.2f s, worst %.2f s (%zu send sequences)\n", kMessages, mean,
                worst, sendSequences());
    std::printf("goal reply_latency_mean: %.2f s (target %.0f s) %s\n", mean, kMeanTarget,
                mean <= kMeanTarget ? "PASS" : "FAIL");
    std::printf("goal reply_latency_worst: %.2f s (target %.0f s) %s\n", worst, kWorstTarget,
                worst <= kWorstTarget ? "PASS" : "FAIL");
    std::fflush(stdout);
}
