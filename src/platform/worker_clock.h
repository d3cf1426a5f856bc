#pragma once

#include <chrono>
#include <stop_token>

namespace korvane {

// Time as the worker threads (update check, shop watcher, page poller, auto-refresh, the reply's
// pauses) see it: a reading of a steady clock and an interruptible sleep. Replaceable, so that
// tests run the workers' loops in virtual time instead of waiting out seconds and minutes. Never
// sleep on the user-interface thread: it would freeze the windows (handlers there use timers).
class WorkerClock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~WorkerClock() = default;

    virtual TimePoint now() = 0;
    // Sleeps until the deadline (at once when it has passed). False when a stop request ended
    // the sleep, or was already made.
    virtual bool sleepUntil(std::stop_token stop, TimePoint deadline) = 0;

    bool sleepFor(std::stop_token stop, std::chrono::milliseconds duration);
};

// The steady clock; a stop request ends a sleep at once.
WorkerClock& steadyWorkerClock();

} // namespace korvane
