#pragma once

#include "core/app_state.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string_view>
#include <thread>

namespace korvane {

class BrowserBridge;
class WorkerClock;

// What the poller runs on each page source: the chat-page check.
using PageCheck = std::function<void(std::string_view source, BrowserHandle browser, std::stop_token stop)>;

// The page poller: every five seconds it asks the chat view (entry 1 of browserList) for its
// page source and runs the check on it, on the poller's own thread. Requests keep a fixed
// rhythm, measured from request to request; a check never overlaps another: a request that
// falls due while a check still runs is skipped, and the next goes out at the following beat.
// Before the chat view exists the poller only waits.
class PagePoller final
{
public:
    static constexpr std::chrono::milliseconds kPeriod{std::chrono::seconds(5)};
    // How long a request waits for its page source; a source that does not come counts as
    // empty (no chat page).
    static constexpr std::chrono::milliseconds kSourceTimeout{std::chrono::seconds(4)};

    PagePoller(const AppState& state, BrowserBridge& bridge, PageCheck check);
    PagePoller(const AppState& state, BrowserBridge& bridge, PageCheck check, WorkerClock& clock,
               std::chrono::milliseconds period = kPeriod);
    ~PagePoller();
    PagePoller(const PagePoller&) = delete;
    PagePoller& operator=(const PagePoller&) = delete;

    // One request and its check (nothing while there is no chat view).
    void poll(std::stop_token stop = {});
    // Polls on the fixed rhythm until a stop is requested.
    void runLoop(std::stop_token stop);
    // Starts runLoop on the poller's own thread; a second call does nothing.
    void start();

    // How many polls have started and ended their check of the chat view: what follows a
    // moment is known once the polls after it have ended (tests wait for that, not for a time).
    std::uint64_t pollsStarted() const { return m_started.load(); }
    std::uint64_t pollsEnded() const { return m_ended.load(); }

private:
    const AppState& m_state;
    BrowserBridge& m_bridge;
    PageCheck m_check;
    WorkerClock& m_clock;
    const std::chrono::milliseconds m_period;
    std::atomic<std::uint64_t> m_started{0};
    std::atomic<std::uint64_t> m_ended{0};
    std::jthread m_thread;  // last: stopped and joined before the members it uses go
};

// The next beat after a poll that started at `due` and ended at `now`: due + period, or, when
// the poll ran past that, the first beat of the rhythm at or after now.
std::chrono::steady_clock::time_point nextBeat(std::chrono::steady_clock::time_point due,
                                              std::chrono::steady_clock::time_point now,
                                              std::chrono::milliseconds period);

} // namespace korvane
