#include "platform/worker_clock.h"

#include "platform/waits.h"

namespace korvane {

namespace {

class SteadyWorkerClock final : public WorkerClock
{
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }

    bool sleepUntil(std::stop_token stop, TimePoint deadline) override
    {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now());
        return sleepInterruptibly(std::move(stop), left);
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
