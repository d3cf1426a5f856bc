#pragma once

#include "core/app_state.h"

#include <chrono>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

namespace korvane {

class BrowserBridge;
class SettingsStore;
class WorkerClock;

// The browser window's refresh switches: the check box 选择框EX_浏览器_自动刷新 and the radios
// 单选框EX_浏览器_定时刷新 and 单选框EX_浏览器_随机刷新. The worker asks at every tick from its
// own thread; the adapter reads the units on the user-interface thread.
class AutoRefreshSwitches
{
public:
    virtual ~AutoRefreshSwitches() = default;
    virtual bool isAutoRefreshTicked() = 0;
    virtual bool isTimedTicked() = 0;
    virtual bool isRandomTicked() = 0;
};

// The chat page's timed or random reload. While the check box is ticked, each waiting cycle
// counts minute ticks (at most 9999) and reloads the view of the last chat-page check
// (lastCheckedBrowser, ignoring the cache) once the count reaches the timed minutes or the
// randomly drawn number (a view on the local error page loads the chat page's address
// instead); between cycles it pauses five seconds. The switches are asked at every
// tick, the minutes read from the settings file at every tick. The drawn number is kept until a
// bound in the file changes. Runs on a thread of its own from start() until the object goes.
class AutoRefreshWorker final
{
public:
    static constexpr int kMaxTicks = 9999;
    static constexpr std::chrono::seconds kPause{5};
    static constexpr std::chrono::milliseconds kMinute{std::chrono::minutes(1)};

    // minute: the length of one tick (shorter in tests).
    AutoRefreshWorker(const AppState& state, BrowserBridge& bridge, AutoRefreshSwitches& switches,
                      const SettingsStore& settings, std::chrono::milliseconds minute = kMinute);
    AutoRefreshWorker(const AppState& state, BrowserBridge& bridge, AutoRefreshSwitches& switches,
                      const SettingsStore& settings, std::chrono::milliseconds minute, WorkerClock& clock);
    ~AutoRefreshWorker();
    AutoRefreshWorker(const AutoRefreshWorker&) = delete;
    AutoRefreshWorker& operator=(const AutoRefreshWorker&) = delete;

    // One waiting cycle (nothing when the check box is not ticked). False when a stop ended it.
    bool runCycle(std::stop_token stop);
    // Cycles with the five-second pause after each, until a stop is requested.
    void runLoop(std::stop_token stop);
    // Starts runLoop on the worker's own thread; a second call does nothing.
    void start();

private:
    // One tick of each mode after the minute's wait: true when the cycle goes on.
    bool timedTickGoesOn(int count);
    bool randomTickGoesOn(int count);
    void reload();

    const AppState& m_state;
    BrowserBridge& m_bridge;
    AutoRefreshSwitches& m_switches;
    const SettingsStore& m_settings;
    const std::chrono::milliseconds m_minute;
    WorkerClock& m_clock;
    // The bounds of the last random draw and its result; the worker's thread only.
    int m_lowerBound = 0;
    int m_upperBound = 0;
    int m_drawnMinutes = 0;
    std::jthread m_thread;  // last: stopped and joined before the members it uses go
};

// The handlers of the refresh options (user-interface thread). They write the keys; the window
// side shows, hides, ticks and enables its units.

// The check box changed: auto_refresh "true" when it is ticked now, else "false".
void onAutoRefreshToggled(const SettingsStore& settings, bool ticked);
// A radio became ticked: timed_refresh and random_refresh, one "true" and the other "false".
void onTimedRefreshSelected(const SettingsStore& settings);
void onRandomRefreshSelected(const SettingsStore& settings);

// A minutes box lost focus: the box's text after the correction (the caller puts it back into
// the box); the key is written with that text.
// Minutes box: below 10 becomes "10"; writes timed_refresh_time.
std::string onTimedRefreshFocusLost(const SettingsStore& settings, std::string_view minutesText);
// Lower box: above the upper number it becomes the upper number, else below 10 "10"; writes
// random_refresh_time.
std::string onRandomRefreshMinFocusLost(const SettingsStore& settings, std::string_view lowerText,
                                        std::string_view upperText);
// Upper box: below the lower number it becomes the lower number, else below 10 "10"; writes
// random_refresh1_time.
std::string onRandomRefreshMaxFocusLost(const SettingsStore& settings, std::string_view lowerText,
                                        std::string_view upperText);

// What the refresh controls show once the account is known (the clamped texts of the file).
// The options page is shown and the check box ticked exactly when autoRefresh; in timed mode
// the timed radio is ticked and only the minutes box enabled, otherwise the random radio is
// ticked and only the two bound boxes enabled.
struct RefreshControls {
    std::string minutes;
    std::string lower;
    std::string upper;
    bool autoRefresh = false;
    bool timed = true;

    bool operator==(const RefreshControls&) const = default;
};
RefreshControls loadRefreshSettings(const SettingsStore& settings);

} // namespace korvane
