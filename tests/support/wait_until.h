#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace korvane::testing {

// How long a test waits for what another thread or process is bound to do: generous, since a
// machine busy with builds and other tests schedules threads late, and the wait ends as soon as
// the condition holds. A test without an event loop polls with waitUntil; the integration tests
// wait with the event loop running (app_harness.h: waitFor).
inline constexpr std::chrono::milliseconds kThreadWaitLimit{std::chrono::seconds(30)};

// Polls the condition every millisecond until it holds or the limit has passed; whether it holds.
inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = kThreadWaitLimit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace korvane::testing
