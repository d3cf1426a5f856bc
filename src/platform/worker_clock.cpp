#include "platform/worker_clock.h"

#include <condition_variable>
#include <mutex>

namespace korvane {

namespace {

// The workers' real waits: the thread sleeps (nothing is pumped, since workers own no window)
// until the deadline or a stop request, so the program can end without waiting out a minute
// tick.
class SteadyWorkerClock final : public WorkerClock
{
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }

    bool sleepUntil(std::stop_token stop, TimePoint deadline) override
    {
        if (deadline <= now())
            return !stop.stop_requested();
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // Nothing notifies this variable: the wait ends at the deadline or on a stop request.
        wake.wait_until(lock, stop, deadline, [] { return false; });
        return !stop.stop_requested();
    }
};

} // namespace

bool WorkerClock::sleepFor(std::stop_token stop, std::chrono::milliseconds duration)
{
    return sleepUntil(std::move(stop), now() + duration);
}

WorkerClock& steadyWorkerClock()
{
    static SteadyWorkerClock clock;
    return clock;
}

} // namespace korvane
