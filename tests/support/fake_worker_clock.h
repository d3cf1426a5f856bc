#pragma once

#include "platform/worker_clock.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

namespace korvane::fakes {

// Virtual time for worker loops: a sleep returns at once with the clock moved on to its
// deadline, so a loop of minute ticks runs in microseconds. Every sleep is recorded (its
// length) and then handed to the hook, which may change what the worker will see next or
// request the stop that ends the loop. advance() stands for time spent working.
class FakeWorkerClock final : public WorkerClock
{
public:
    using Hook = std::function<void(std::chrono::milliseconds slept)>;

    TimePoint now() override
    {
        std::lock_guard lock(m_mutex);
        return m_now;
    }

    bool sleepUntil(std::stop_token stop, TimePoint deadline) override
    {
        if (stop.stop_requested())
            return false;
        Hook hook;
        std::chrono::milliseconds slept{0};
        {
            std::lock_guard lock(m_mutex);
            if (deadline > m_now) {
                slept = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - m_now);
                m_now = deadline;
            }
            m_sleeps.push_back(slept);
            hook = m_hook;
        }
        if (hook)
            hook(slept);
        return !stop.stop_requested();
    }

    void advance(std::chrono::milliseconds amount)
    {
        std::lock_guard lock(m_mutex);
        m_now += amount;
    }

    // Milliseconds since the clock was made.
    long long elapsedMs()
    {
        std::lock_guard lock(m_mutex);
        return std::chrono::duration_cast<std::chrono::milliseconds>(m_now - m_start).count();
    }

    void setHook(Hook hook)
    {
        std::lock_guard lock(m_mutex);
        m_hook = std::move(hook);
    }

    std::vector<std::chrono::milliseconds> sleeps()
    {
        std::lock_guard lock(m_mutex);
        return m_sleeps;
    }

private:
    std::mutex m_mutex;
    const TimePoint m_start{std::chrono::hours(1000)};
    TimePoint m_now{m_start};
    std::vector<std::chrono::milliseconds> m_sleeps;
    Hook m_hook;
};

} // namespace korvane::fakes
