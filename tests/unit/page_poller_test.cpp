/*
 * Tests a poller that, on a fixed beat, reads the chat view's page source through the browser
 * bridge and hands it, with the view's handle, to a check callback. The fixture registers a chat
 * browser in the app state. runChecks drives runLoop on a fake clock: each check advances that
 * clock by its own duration, and the last check requests the stop. nextBeat is tested on its own,
 * and a final test runs the poller's own thread on the real clock.
 */
#include "autoreply/page_poller.h"

#include "support/fake_browser_bridge.h"
#include "support/fake_worker_clock.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace korvane;
using namespace std::chrono_literals;
using Times = std::vector<long long>;

namespace {

class PagePollerTest : public ::testing::Test
{
protected:
    void addChatView()
    {
        m_chatView = m_bridge.createBrowser("https://mms.pinduoduo.com/chat-merchant/index.html", BrowserHost::Chat);
        // Only once the view is in the app state does a poll check or count anything.
        m_state.appendBrowser(m_chatView);
        m_bridge.setPageSource(m_chatView, std::string("<html>page</html>"));
    }

    // Runs the loop in virtual time until `checks` checks have run; each check takes the
    // given time. Returns the virtual times (ms) at which the checks began.
    Times runChecks(size_t checks, std::function<std::chrono::milliseconds(size_t)> duration)
    {
        Times started;
        std::stop_source stop;
        PagePoller poller(m_state, m_bridge,
                          [&](std::string_view source, BrowserHandle browser, std::stop_token) {
                              EXPECT_EQ(source, "<html>page</html>");
                              EXPECT_EQ(browser, m_chatView);
                              started.push_back(m_clock.elapsedMs());
                              // started.size() is 1 in the first check, so the duration gets a
                              // 1-based check number; the check's time passes on the fake clock,
                              // not in real time.
                              m_clock.advance(duration(started.size()));
                              if (started.size() == checks)
                                  stop.request_stop();
                          },
                          m_clock);
        poller.runLoop(stop.get_token());
        return started;
    }

    AppState m_state;
    fakes::FakeBrowserBridge m_bridge;
    fakes::FakeWorkerClock m_clock;
    BrowserHandle m_chatView = 0;
};

} // namespace

TEST(NextBeat, KeepsTheRhythmAndSkipsBeatsThatFellDuringAPoll)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point t0{};
    // The beat is 5000 ms, and the next poll goes on the first later beat that is not before the
    // poll's end. Ending at 5000 ms gives 5000, but ending at 5001 ms skips to 10000.
    const struct {
        std::chrono::milliseconds ended;  // when the poll that began at t0 ended
        std::chrono::milliseconds next;
    } cases[] = {
        {0ms, 5000ms}, {1200ms, 5000ms}, {4999ms, 5000ms}, {5000ms, 5000ms},
        {5001ms, 10000ms}, {7000ms, 10000ms}, {12000ms, 15000ms},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nextBeat(t0, t0 + c.ended, 5000ms) - t0, Clock::duration(c.next)) << c.ended.count();
}

TEST_F(PagePollerTest, RequestsGoOutEveryFiveSecondsFromRequestToRequest)
{
    addChatView();
    // Starts stay 5000 ms apart, not 6200, so the period runs from start to start.
    EXPECT_EQ(runChecks(4, [](size_t) { return 1200ms; }), (Times{0, 5000, 10000, 15000}));
    // Each request asks the chat view for its source.
    EXPECT_EQ(m_bridge.calls().back(), "source " + std::to_string(m_chatView));
}

TEST_F(PagePollerTest, ARequestDueWhileACheckRunsIsSkipped)
{
    addChatView();
    // The second check takes seven seconds: the beat at 10 s falls inside it and is skipped.
    const Times started = runChecks(4, [](size_t n) { return n == 2 ? 7000ms : 100ms; });
    // Check 2 runs from 5000 to 12000 ms, past the beat at 10000, so check 3 starts at 15000.
    EXPECT_EQ(started, (Times{0, 5000, 15000, 20000}));
}

TEST_F(PagePollerTest, WithoutAChatViewThePollerOnlyWaits)
{
    std::atomic<int> checks{0};
    std::stop_source stop;
    // The hook sees each sleep already counted. Polls before the third sleep find no view, the
    // next two find it, and the fifth sleep stops the loop, giving two checks and five full waits.
    m_clock.setHook([&](std::chrono::milliseconds) {
        if (m_clock.sleeps().size() == 3)
            addChatView();
        if (m_clock.sleeps().size() == 5)
            stop.request_stop();
    });
    PagePoller poller(m_state, m_bridge, [&](std::string_view, BrowserHandle, std::stop_token) { ++checks; },
                      m_clock);
    poller.runLoop(stop.get_token());
    EXPECT_EQ(checks.load(), 2);
    EXPECT_EQ(m_clock.sleeps(), (std::vector<std::chrono::milliseconds>(5, 5000ms)));
}

TEST_F(PagePollerTest, CountsThePollsThatCheckTheChatView)
{
    using Counts = std::vector<std::pair<uint64_t, uint64_t>>;
    // Set after construction, since the check is built before the poller exists.
    const PagePoller* counted = nullptr;
    Counts duringChecks;
    PagePoller poller(m_state, m_bridge, [&](std::string_view, BrowserHandle, std::stop_token) {
        duringChecks.emplace_back(counted->pollsStarted(), counted->pollsEnded());
    });
    counted = &poller;
    poller.poll();  // no chat view yet: no poll
    EXPECT_EQ(poller.pollsStarted(), 0u);
    addChatView();
    poller.poll();
    poller.poll();
    // The started count rises before each check and the ended count after it: {1, 0} during the
    // first check, {2, 1} during the second.
    EXPECT_EQ(duringChecks, (Counts{{1, 0}, {2, 1}}));
    EXPECT_EQ(poller.pollsStarted(), 2u);
    EXPECT_EQ(poller.pollsEnded(), 2u);
}

TEST_F(PagePollerTest, AnAbsentSourceIsCheckedAsTheEmptyText)
{
    addChatView();
    m_bridge.setPageSource(m_chatView, std::nullopt);
    std::string seen = "unset";
    BrowserHandle seenView = 0;
    PagePoller poller(m_state, m_bridge, [&](std::string_view source, BrowserHandle view, std::stop_token) {
        seen = std::string(source);
        seenView = view;
    });
    poller.poll();
    EXPECT_EQ(seen, "");
    EXPECT_EQ(seenView, m_chatView);
}

TEST_F(PagePollerTest, ThreadChecksOneAtATimeAndStopsWhenThePollerGoes)
{
    addChatView();
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> checks{0};
    {
        PagePoller poller(m_state, m_bridge,
                          [&](std::string_view, BrowserHandle, std::stop_token) {
                              // A nonzero previous count means another check was still running.
                              if (running.fetch_add(1) != 0)
                                  ++overlaps;
                              // Longer than the period, so beats fall due during checks.
                              std::this_thread::sleep_for(15ms);
                              running.fetch_sub(1);
                              ++checks;
                          },
                          steadyWorkerClock(), 10ms);
        poller.start();
        EXPECT_TRUE(korvane::testing::waitUntil([&] { return checks.load() >= 3; }));
    }
    EXPECT_GE(checks.load(), 3);
    EXPECT_EQ(overlaps.load(), 0);
}
