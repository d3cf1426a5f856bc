#include "platform/worker_clock.h"

#include <gtest/gtest.h>

#include <thread>

using namespace korvane;
using namespace std::chrono_literals;

// The workers' real waits: the steady worker clock.

TEST(Waits, ZeroAndPastDeadlinesReturnAtOnce)
{
    std::stop_source source;
    WorkerClock& clock = steadyWorkerClock();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(clock.sleepFor(source.get_token(), 0ms));
    EXPECT_TRUE(clock.sleepFor(source.get_token(), -5s));
    EXPECT_TRUE(clock.sleepUntil(source.get_token(), start - 1s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST(Waits, LastsItsTime)
{
    std::stop_source source;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(steadyWorkerClock().sleepFor(source.get_token(), 50ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
}

TEST(Waits, AStopRequestEndsAMinuteWait)
{
    bool finished = true;
    std::jthread worker([&](std::stop_token stop) { finished = steadyWorkerClock().sleepFor(stop, 1min); });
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
    EXPECT_FALSE(steadyWorkerClock().sleepFor(source.get_token(), 1min));
    EXPECT_FALSE(steadyWorkerClock().sleepFor(source.get_token(), 0ms));
}
