/*
 * Turns a count and a unit into milliseconds. It sleeps a worker thread on a private condition
 * variable until that time passes or a stop is requested; waitPumpingEvents chains the two.
 */
#include "platform/waits.h"

#include <condition_variable>
#include <mutex>

namespace korvane {

std::chrono::milliseconds waitDuration(long long amount, WaitUnit unit)
{
    // Zero and negative amounts both give no wait. Otherwise, for example, 3 Minutes becomes
    // 180000 ms through the implicit chrono conversion.
    if (amount <= 0)
        return std::chrono::milliseconds{0};
    switch (unit) {
    case WaitUnit::Seconds:
        return std::chrono::seconds{amount};
    case WaitUnit::Minutes:
        return std::chrono::minutes{amount};
    case WaitUnit::Milliseconds:
        break;
    }
    return std::chrono::milliseconds{amount};
}

bool sleepInterruptibly(std::stop_token stop, std::chrono::milliseconds duration)
{
    // A zero wait returns at once and reports only whether a stop was already requested.
    if (duration <= std::chrono::milliseconds{0})
        return !stop.stop_requested();
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // Nothing notifies this variable: the wait ends at the deadline or on a stop request.
    wake.wait_for(lock, stop, duration, [] { return false; });
    // The deadline and a stop both end the wait; the stop state alone decides the result.
    return !stop.stop_requested();
}

bool waitPumpingEvents(std::stop_token stop, long long amount, WaitUnit unit)
{
    return sleepInterruptibly(std::move(stop), waitDuration(amount, unit));
}

} // namespace korvane
