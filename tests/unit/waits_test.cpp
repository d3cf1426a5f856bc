#include "platform/waits.h"

#include <gtest/gtest.h>

#include <thread>

using namespace korvane;
using namespace std::chrono_literals;

TEST(Waits, Durations)
{
    struct Case {
        long long amount;
        WaitUnit unit;
        std::chrono::milliseconds expected;
    };
    const Case cases[] = {
        {500, WaitUnit::Milliseconds, 500ms}, {5, WaitUnit::Seconds, 5000ms}, {1, WaitUnit::Minutes, 60000ms},
        {0, WaitUnit::Seconds, 0ms},          {-3, WaitUnit::Minutes, 0ms},
    };
    for (const Case& c : cases)
        EXPECT_EQ(waitDuration(c.amount, c.unit), c.expected) << c.amount;
}

TEST(Waits, ZeroReturnsAtOnce)
{
    std::stop_source source;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(waitPumpingEvents(source.get_token(), 0, WaitUnit::Seconds));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST(Waits, LastsItsTime)
{
    std::stop_source source;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(waitPumpingEvents(source.get_token(), 50, WaitUnit::Milliseconds));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
}

TEST(Waits, AStopRequestEndsAMinuteWait)
{
    bool finished = true;
    std::jthread worker([&](std::stop_token stop) { finished = waitPumpingEvents(stop, 1, WaitUnit::Minutes); });
    std::this_thread::sleep_for(20ms);
    const auto start = std::chrono::steady_clock::now();
    worker.request_stop();
    worker.join();
    EXPECT_FALSE(finished);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(Waits, AlreadyStoppedReturnsAtOnce)
{
    std::stop_source source;
    source.request_stop();
    EXPECT_FALSE(waitPumpingEvents(source.get_token(), 1, WaitUnit::Minutes));
}
