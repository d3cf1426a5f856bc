/*
 * Runs AutoRefreshWorker's loop in virtual time through a fake clock whose hook sees each wait,
 * and checks the refresh settings handlers. The worker reads its minutes from SettingsStore, which
 * keeps them in system.ini under the account folder, and reads the mode from FakeSwitches. Its
 * reloads and loads go to FakeBrowserBridge, whose recorded calls the tests count. The handler
 * tests check what the focus-lost and toggle handlers write and what the worker then reads back.
 */
#include "browser/auto_refresh.h"

#include "core/settings_store.h"
#include "support/fake_browser_bridge.h"
#include "support/fake_random_source.h"
#include "support/fake_worker_clock.h"
#include "support/test_files.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace korvane;
using namespace std::chrono_literals;
using namespace korvane::testing;

namespace {

// The switches are atomics so the test can change them while the worker thread reads them; random
// mode is the opposite of timed, so one flag picks the mode.
class FakeSwitches final : public AutoRefreshSwitches
{
public:
    bool isAutoRefreshTicked() override { return box.load(); }
    bool isTimedTicked() override { return timed.load(); }
    bool isRandomTicked() override { return !timed.load(); }

    std::atomic<bool> box{true};
    std::atomic<bool> timed{true};
};

// Runs the worker's loop in virtual time and writes what happened as a timeline: "m" for a
// minute tick, "p" for the five-second pause, "R" for a reload (put before the wait that
// followed it). atTick(n) runs after the n-th wait of any kind.
class AutoRefreshTest : public ::testing::Test
{
protected:
    // The account folder must be set before SettingsStore writes. The chat view is stored as the
    // last checked view because without one the worker never reloads.
    AutoRefreshTest()
    {
        m_state.accountDir.set(m_dir.path());
        m_chatView = m_bridge.createBrowser("https://mms.pinduoduo.com/chat-merchant/index.html", BrowserHost::Chat);
        m_state.lastCheckedBrowser.store(m_chatView);
    }

    // The hook runs once per wait with its length. Reloads since the previous wait become "R"
    // before that wait's letter, and a length that is neither a minute nor the pause shows as "?".
    // Stop is requested at the waits-th wait, so runLoop returns after it.
    std::string run(int waits, const std::function<void(int wait)>& atWait = {})
    {
        AutoRefreshWorker worker(m_state, m_bridge, m_switches, m_settings, AutoRefreshWorker::kMinute, m_clock,
                                 m_random);
        std::string timeline;
        // Starts from the current count so a second run in the same test does not count the first
        // run's reloads again.
        size_t reloads = reloadCount();
        int count = 0;
        std::stop_source stop;
        m_clock.setHook([&](std::chrono::milliseconds slept) {
            const size_t now = reloadCount();
            for (; reloads < now; ++reloads)
                timeline += "R";
            timeline += slept == AutoRefreshWorker::kMinute ? "m" : slept == AutoRefreshWorker::kPause ? "p" : "?";
            ++count;
            if (atWait)
                atWait(count);
            if (count == waits)
                stop.request_stop();
        });
        worker.runLoop(stop.get_token());
        return timeline;
    }

    size_t reloadCount() const
    {
        size_t n = 0;
        // A prefix test; the bool adds 0 or 1.
        for (const std::string& call : m_bridge.calls())
            n += call.rfind("reload ", 0) == 0;
        return n;
    }

    static std::string ticks(int n) { return std::string(static_cast<size_t>(n), 'm'); }

    TempDir m_dir;
    AppState m_state;
    SettingsStore m_settings{m_state};
    fakes::FakeBrowserBridge m_bridge;
    fakes::FakeWorkerClock m_clock;
    fakes::FakeRandomSource m_random;
    FakeSwitches m_switches;
    BrowserHandle m_chatView = 0;
};

} // namespace

TEST_F(AutoRefreshTest, TimedModeReloadsEveryNMinutesPlusThePause)
{
    m_settings.write(Setting::TimedRefreshTime, "10");
    // With 10 minutes, a cycle is ten ticks, a reload and a pause: 11 waits, so 22 waits hold two
    // cycles.
    EXPECT_EQ(run(22), ticks(10) + "Rp" + ticks(10) + "Rp");
    EXPECT_EQ(m_bridge.calls().back(), "reload " + std::to_string(m_chatView));
}

TEST_F(AutoRefreshTest, AViewOnTheLocalErrorPageLoadsTheChatPageInsteadOfReloading)
{
    m_state.programDir.set(m_dir.path());
    m_state.platformUrl.set("https://mms.pinduoduo.com");
    m_settings.write(Setting::TimedRefreshTime, "10");
    // The view already shows the local error page under the program folder's data, so the cycle
    // ends with a load of the chat page plus "?r=" instead of a reload, and no "R" appears.
    m_bridge.loadUrl(m_chatView, "file://" + (m_dir.path() / "data" / "error.html").string());
    EXPECT_EQ(run(11), ticks(10) + "p");
    const std::string load = "load " + std::to_string(m_chatView) + " https://mms.pinduoduo.com/chat-merchant/index.html?r=";
    EXPECT_EQ(m_bridge.calls().back().substr(0, load.size()), load);
}

TEST_F(AutoRefreshTest, TimedMinutesAreReadAtEveryTick)
{
    m_settings.write(Setting::TimedRefreshTime, "10");
    // The change after the fifth tick stretches this cycle to 12 ticks. So the minutes are read
    // again at each tick. 13 waits are 12 ticks and the pause.
    const std::string timeline = run(13, [&](int wait) {
        if (wait == 5)
            m_settings.write(Setting::TimedRefreshTime, "12");
    });
    EXPECT_EQ(timeline, ticks(12) + "Rp");
}

TEST_F(AutoRefreshTest, UntickingMidCycleEndsItWithoutReloadAndTickingAgainStartsAFreshCount)
{
    m_settings.write(Setting::TimedRefreshTime, "10");
    // Waits 1 to 5 are ticks. With the box off, wait 6 is the pause that ends the cycle and wait 7
    // is another pause. The box is ticked after wait 7, so ten fresh ticks, a reload and a pause
    // follow, then two ticks reach 20.
    const std::string timeline = run(20, [&](int wait) {
        if (wait == 5)
            m_switches.box = false;
        if (wait == 7)
            m_switches.box = true;
    });
    // Five ticks, the cycle ends; a pause with the box off; then ten fresh ticks.
    EXPECT_EQ(timeline, ticks(5) + "pp" + ticks(10) + "Rp" + ticks(2));
}

TEST_F(AutoRefreshTest, ChangingTheModeEndsTheCycle)
{
    m_settings.write(Setting::TimedRefreshTime, "10");
    // Only the first four letters are compared: after the switch the random draw decides the rest.
    const std::string timeline = run(5, [&](int wait) {
        if (wait == 3)
            m_switches.timed = false;
    });
    EXPECT_EQ(timeline.substr(0, 4), ticks(3) + "p");
    EXPECT_EQ(reloadCount(), 0u);
}

TEST_F(AutoRefreshTest, NoReloadBeforeTheFirstCheck)
{
    // No view has been checked yet: the cycles still tick and pause, but nothing is reloaded.
    m_state.lastCheckedBrowser.store(0);
    m_settings.write(Setting::TimedRefreshTime, "10");
    EXPECT_EQ(run(22), ticks(10) + "p" + ticks(10) + "p");
    EXPECT_EQ(reloadCount(), 0u);
}

TEST_F(AutoRefreshTest, BoxNotTickedOnlyPauses)
{
    // With the box off, every wait is a pause.
    m_switches.box = false;
    EXPECT_EQ(run(3), "ppp");
}

TEST_F(AutoRefreshTest, RandomDrawIsKeptUntilABoundChanges)
{
    m_switches.timed = false;
    m_settings.write(Setting::RandomRefreshMin, "10");
    m_settings.write(Setting::RandomRefreshMax, "30");
    // The seed fixes the draw. The index of the first "R" equals the ticks before it, so it is the
    // drawn minutes, and 2 * first + 4 covers two whole cycles.
    m_random.seed(11);
    const std::string timeline = run(70);
    const size_t first = timeline.find('R');
    ASSERT_NE(first, std::string::npos);
    EXPECT_GE(first, 10u);
    EXPECT_LE(first, 30u);
    // The next cycle waits the same number of minutes.
    EXPECT_EQ(timeline.substr(0, 2 * first + 4), ticks(static_cast<int>(first)) + "Rp" + ticks(static_cast<int>(first)) + "Rp");

    // A changed bound draws again, within the new bounds.
    m_settings.write(Setting::RandomRefreshMin, "40");
    // Both bounds at 40 leave 40 as the only possible draw: 40 ticks, the reload and the pause,
    // then one tick make 42 waits.
    m_settings.write(Setting::RandomRefreshMax, "40");
    EXPECT_EQ(run(42), ticks(40) + "Rp" + ticks(1));
}

TEST_F(AutoRefreshTest, RandomBoundsInEitherOrder)
{
    m_switches.timed = false;
    m_settings.write(Setting::RandomRefreshMin, "25");
    m_settings.write(Setting::RandomRefreshMax, "12");
    // The bounds are stored reversed, and each of five seeds still reloads after 12 to 25 ticks;
    // 27 waits leave room for 25 ticks and the pause.
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        m_random.seed(seed);
        const std::string timeline = run(27);
        const size_t first = timeline.find('R');
        ASSERT_NE(first, std::string::npos) << timeline;
        EXPECT_GE(first, 12u);
        EXPECT_LE(first, 25u);
    }
}

TEST_F(AutoRefreshTest, WorkerThreadReloadsAndStopsWhenItGoes)
{
    m_settings.write(Setting::TimedRefreshTime, "10");
    {
        // A real clock with a one-millisecond minute lets ticks pass quickly. Unticking the box
        // after the first reload keeps the count at one.
        AutoRefreshWorker worker(m_state, m_bridge, m_switches, m_settings, 1ms, steadyWorkerClock(), m_random);
        worker.start();
        EXPECT_TRUE(korvane::testing::waitUntil([&] { return reloadCount() != 0; }));
        m_switches.box = false;  // the user-interface thread changes the box meanwhile
    }  // stops the five-second pause and joins
    EXPECT_EQ(reloadCount(), 1u);
}

TEST(RefreshHandlers, BoxCorrectionsAndTheKeysWritten)
{
    TempDir dir;
    AppState state;
    state.accountDir.set(dir.path());
    SettingsStore settings(state);
    // Looks for the raw key=value text in the account's system.ini.
    const auto stored = [&](const char* key) {
        return korvane::testing::readFileBytes(dir.path() / "system.ini").find(std::string(key)) != std::string::npos;
    };

    struct Case {
        const char* text;
        const char* corrected;
        int read;  // what the worker reads back
    };
    // Below 10, empty or not a number becomes "10". "1500" stays as typed and is written, but the
    // worker reads 999.
    for (const Case& c : {Case{"5", "10", 10}, Case{"", "10", 10}, Case{"abc", "10", 10}, Case{"10", "10", 10},
                          Case{"15", "15", 15}, Case{"1500", "1500", 999}}) {
        EXPECT_EQ(onTimedRefreshFocusLost(settings, c.text), c.corrected) << c.text;
        EXPECT_EQ(settings.readNumber(Setting::TimedRefreshTime), c.read) << c.text;
    }
    EXPECT_TRUE(stored("timed_refresh_time=1500"));

    struct BoundsCase {
        const char* lower;
        const char* upper;
        const char* lowerAfter;  // the lower box leaving focus
        const char* upperAfter;  // the upper box leaving focus
    };
    // Each row gives what the lower and upper box show after leaving focus; in the 40/30 row the
    // two boxes swap values.
    const BoundsCase bounds[] = {
        {"10", "30", "10", "30"},
        {"5", "30", "10", "30"},
        {"40", "30", "30", "40"},
        {"10", "5", "5", "10"},
        {"5", "5", "10", "10"},
        {"", "", "10", "10"},
    };
    for (const BoundsCase& c : bounds) {
        EXPECT_EQ(onRandomRefreshMinFocusLost(settings, c.lower, c.upper), c.lowerAfter) << c.lower << "-" << c.upper;
        EXPECT_EQ(onRandomRefreshMaxFocusLost(settings, c.lower, c.upper), c.upperAfter) << c.lower << "-" << c.upper;
    }
    // The last row, two empty boxes, leaves both keys at 10.
    EXPECT_TRUE(stored("random_refresh_time=10"));
    EXPECT_TRUE(stored("random_refresh1_time=10"));

    onAutoRefreshToggled(settings, true);
    EXPECT_TRUE(settings.readSwitch(Setting::AutoRefresh));
    onAutoRefreshToggled(settings, false);
    EXPECT_FALSE(settings.readSwitch(Setting::AutoRefresh));
    // Choosing random clears the TimedRefresh switch, while the file's random_refresh key holds
    // true, the opposite value.
    onRandomRefreshSelected(settings);
    EXPECT_FALSE(settings.readSwitch(Setting::TimedRefresh));
    EXPECT_TRUE(stored("random_refresh=true"));
    onTimedRefreshSelected(settings);
    EXPECT_TRUE(settings.readSwitch(Setting::TimedRefresh));
    EXPECT_TRUE(stored("random_refresh=false"));
}

TEST(RefreshHandlers, LoadRefreshSettingsGivesTheClampedTexts)
{
    TempDir dir;
    AppState state;
    state.accountDir.set(dir.path());
    SettingsStore settings(state);
    // An empty settings file gives timed 10, random 10 to 30, auto refresh off and timed mode on.
    EXPECT_EQ(loadRefreshSettings(settings), (RefreshControls{"10", "10", "30", false, true}));

    settings.write(Setting::TimedRefreshTime, "5");
    settings.write(Setting::RandomRefreshMin, "20");
    settings.write(Setting::RandomRefreshMax, "1200");
    settings.write(Setting::AutoRefresh, true);
    settings.write(Setting::TimedRefresh, false);
    // Loading raises 5 to 10 and lowers 1200 to 999, as the worker reads them.
    EXPECT_EQ(loadRefreshSettings(settings), (RefreshControls{"10", "20", "999", true, false}));
}
