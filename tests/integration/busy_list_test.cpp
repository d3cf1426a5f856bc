// The whole program in-process on a chat page that lists the latest message first while a buyer
// writes every half second, so the list moves all the time replies are typed. Every buyer gets
// its own reply, once, and every line of the log is true.
#include "reply_target_fixture.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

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
