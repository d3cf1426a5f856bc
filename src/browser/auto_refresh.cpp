/*
 * Reloads the chat view on a timer from a worker thread, and handles the browser window's refresh
 * options. runLoop alternates runCycle with a five-second pause. A cycle sleeps one tick at a
 * time; after each tick, the timed or random step rereads the switches and settings and reloads
 * the last checked view once the count reaches its target. The option handlers write the switches
 * and clamp the minutes texts that the worker reads later.
 */
#include "browser/auto_refresh.h"

#include "browser/browser_bridge.h"
#include "browser/error_page_recovery.h"
#include "common/integer_text.h"
#include "common/random.h"
#include "core/settings_store.h"
#include "platform/worker_clock.h"

#include <algorithm>

namespace korvane {

namespace {

// This floor is applied only when a minutes box loses focus; the worker uses whatever number the
// file holds.
constexpr int kLeastMinutes = 10;

} // namespace

AutoRefreshWorker::AutoRefreshWorker(const AppState& state, BrowserBridge& bridge, AutoRefreshSwitches& switches,
                                     const SettingsStore& settings, std::chrono::milliseconds minute)
    : AutoRefreshWorker(state, bridge, switches, settings, minute, steadyWorkerClock())
{
}

AutoRefreshWorker::AutoRefreshWorker(const AppState& state, BrowserBridge& bridge, AutoRefreshSwitches& switches,
                                     const SettingsStore& settings, std::chrono::milliseconds minute,
                                     WorkerClock& clock)
    : m_state(state), m_bridge(bridge), m_switches(switches), m_settings(settings), m_minute(minute), m_clock(clock)
{
}

AutoRefreshWorker::~AutoRefreshWorker() = default;

void AutoRefreshWorker::start()
{
    if (!m_thread.joinable())
        m_thread = std::jthread([this](std::stop_token stop) { runLoop(stop); });
}

void AutoRefreshWorker::runLoop(std::stop_token stop)
{
    // The loop ends when a cycle reports a stop, or when a stop cuts the pause short.
    while (runCycle(stop) && m_clock.sleepFor(stop, kPause)) {
    }
}

bool AutoRefreshWorker::runCycle(std::stop_token stop)
{
    // With the box unticked, the cycle returns at once, so the loop just checks the switch again
    // after every pause.
    if (!m_switches.isAutoRefreshTicked())
        return !stop.stop_requested();
    // The mode is fixed for the cycle, but each tick step rechecks its own radio. Switching modes
    // therefore ends the current cycle.
    const bool timed = m_switches.isTimedTicked();
    for (int count = 1; count <= kMaxTicks; ++count) {
        if (!m_clock.sleepFor(stop, m_minute))
            return false;
        if (!(timed ? timedTickGoesOn(count) : randomTickGoesOn(count)))
            break;
    }
    return !stop.stop_requested();
}

bool AutoRefreshWorker::timedTickGoesOn(int count)
{
    // Example: with "15", ticks 1 to 14 go on and tick 15 reloads. A number of 1 or less reloads
    // on the first tick.
    const int minutes = readInteger(m_settings.readTimedRefreshTime());
    if (!m_switches.isAutoRefreshTicked() || !m_switches.isTimedTicked())
        return false;
    if (count < minutes)
        return true;
    reload();
    return false;
}

bool AutoRefreshWorker::randomTickGoesOn(int count)
{
    if (!m_switches.isAutoRefreshTicked() || !m_switches.isRandomTicked())
        return false;
    const int lower = readInteger(m_settings.readRandomRefreshMin());
    const int upper = readInteger(m_settings.readRandomRefreshMax());
    // The interval is drawn again only when a bound changed, so it stays the same from cycle
    // to cycle until the user edits a bound.
    if (lower != m_lowerBound || upper != m_upperBound) {
        m_lowerBound = lower;
        m_upperBound = upper;
        // min and max give a valid range even when the bounds are crossed: 20 and 10 draw from 10
        // to 20. The stored bounds start at 0, so the first tick with non-zero bounds always
        // draws.
        m_drawnMinutes = randomUniform(std::min(lower, upper), std::max(lower, upper));
    }
    if (count < m_drawnMinutes)
        return true;
    reload();
    return false;
}

void AutoRefreshWorker::reload()
{
    // Nothing before the first chat-page check has named a view. A view on the local error page
    // goes back to the chat page's address: reloading the error page would keep it there.
    const BrowserHandle browser = m_state.lastCheckedBrowser.load();
    if (browser != 0 && !leaveErrorPage(m_state, m_bridge, browser))
        m_bridge.reloadIgnoreCache(browser);
}

void onAutoRefreshToggled(const SettingsStore& settings, bool ticked)
{
    settings.writeSwitch(Setting::AutoRefresh, ticked);
}

void onTimedRefreshSelected(const SettingsStore& settings)
{
    settings.writeSwitch(Setting::TimedRefresh, true);
    settings.writeSwitch(Setting::RandomRefresh, false);
}

void onRandomRefreshSelected(const SettingsStore& settings)
{
    settings.writeSwitch(Setting::RandomRefresh, true);
    settings.writeSwitch(Setting::TimedRefresh, false);
}

std::string onTimedRefreshFocusLost(const SettingsStore& settings, std::string_view minutesText)
{
    std::string text(minutesText);
    // Example: "5" becomes "10", while "30" is written back exactly as typed.
    if (readInteger(text) < kLeastMinutes)
        text = std::to_string(kLeastMinutes);
    settings.write(Setting::TimedRefreshTime, text);
    return text;
}

namespace {

// A bound box that lost focus: when the two bounds are crossed (upper below lower) it takes the
// other bound's number; otherwise below 10 it becomes "10".
std::string correctedBound(std::string_view ownText, std::string_view otherText, bool isLower)
{
    const int own = readInteger(ownText);
    const int other = readInteger(otherText);
    // Crossing is checked first, so the other number wins even below 10: lower "8" with upper "5"
    // gives "5". Lower "40" with upper "30" gives "30", and lower "5" with upper "30" gives "10".
    const bool crossed = isLower ? other < own : own < other;
    if (crossed)
        return std::to_string(other);
    if (own < kLeastMinutes)
        return std::to_string(kLeastMinutes);
    return std::string(ownText);
}

} // namespace

std::string onRandomRefreshMinFocusLost(const SettingsStore& settings, std::string_view lowerText,
                                        std::string_view upperText)
{
    std::string text = correctedBound(lowerText, upperText, true);
    settings.write(Setting::RandomRefreshMin, text);
    return text;
}

std::string onRandomRefreshMaxFocusLost(const SettingsStore& settings, std::string_view lowerText,
                                        std::string_view upperText)
{
    // The upper box passes itself as the own text, so here "crossed" means it lies below the lower
    // number.
    std::string text = correctedBound(upperText, lowerText, false);
    settings.write(Setting::RandomRefreshMax, text);
    return text;
}

RefreshControls loadRefreshSettings(const SettingsStore& settings)
{
    RefreshControls controls;
    controls.minutes = settings.readTimedRefreshTime();
    controls.lower = settings.readRandomRefreshMin();
    controls.upper = settings.readRandomRefreshMax();
    controls.autoRefresh = settings.readAutoRefresh();
    controls.timed = settings.readTimedRefresh();
    return controls;
}

} // namespace korvane
