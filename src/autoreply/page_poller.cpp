/*
 * Polls the chat view on a worker thread. Each beat reads the page source of browser 1 and hands
 * it to the check, or an empty view when no source came. It then sleeps until the next beat.
 * nextBeat keeps beats on a grid of whole periods from the first one, so a slow poll skips beats
 * instead of drifting.
 */
#include "autoreply/page_poller.h"

#include "browser/browser_bridge.h"
#include "platform/worker_clock.h"

#include <optional>
#include <string>

namespace korvane {

std::chrono::steady_clock::time_point nextBeat(std::chrono::steady_clock::time_point due,
                                              std::chrono::steady_clock::time_point now,
                                              std::chrono::milliseconds period)
{
    const std::chrono::steady_clock::duration step = period;
    // A zero or negative period means the next beat is now, with no wait.
    if (step <= std::chrono::steady_clock::duration::zero())
        return now;
    auto next = due + step;
    if (next < now)
        next += step * (((now - next) + step - std::chrono::steady_clock::duration(1)) / step);
    return next;
}

PagePoller::PagePoller(const AppState& state, BrowserBridge& bridge, PageCheck check)
    : PagePoller(state, bridge, std::move(check), steadyWorkerClock())
{
}

PagePoller::PagePoller(const AppState& state, BrowserBridge& bridge, PageCheck check, WorkerClock& clock,
                       std::chrono::milliseconds period)
    : m_state(state), m_bridge(bridge), m_check(std::move(check)), m_clock(clock), m_period(period)
{
}

PagePoller::~PagePoller() = default;

void PagePoller::start()
{
    // A second start while the thread runs does nothing. The jthread requests a stop and joins
    // when it is destroyed.
    if (!m_thread.joinable())
        m_thread = std::jthread([this](std::stop_token stop) { runLoop(stop); });
}

void PagePoller::poll(std::stop_token stop)
{
    const BrowserHandle chatView = m_state.browserAt(1);
    // With no chat view, the beat passes and neither count changes.
    if (chatView == 0)
        return;
    ++m_started;
    const std::optional<std::string> source = m_bridge.pageSource(chatView, kSourceTimeout);
    if (m_check)
        m_check(source ? std::string_view(*source) : std::string_view(), chatView, stop);
    ++m_ended;
}

void PagePoller::runLoop(std::stop_token stop)
{
    auto due = m_clock.now();
    while (!stop.stop_requested()) {
        poll(stop);
        due = nextBeat(due, m_clock.now(), m_period);
        // sleepUntil gives false on a stop request, which ends the loop.
        if (!m_clock.sleepUntil(stop, due))
            break;
    }
}

} // namespace korvane
