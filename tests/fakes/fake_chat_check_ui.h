/*
 * A fake of the chat-check UI that keeps the badge and window state behind one mutex, and logs
 * each change the code under test makes in a CallLog. The test-control setters change state
 * without logging, so a test can set up a scene and then read in calls() only what the code under
 * test did.
 */
#pragma once

#include "autoreply/chat_check_ui.h"
#include "fakes/call_log.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace korvane::fakes {

// The badge and the browser window for the chat-page check: the state is kept here and every
// write (and every flash or restore) is recorded as a line, e.g. "text 3", "width 14",
// "visible 1", "flash", "restore". onRestore runs inside restoreBrowserWindowIfMinimized.
class FakeChatCheckUi final : public ChatCheckUi
{
public:
    int badgeWidth() override
    {
        std::lock_guard lock(m_mutex);
        return m_width;
    }
    bool isBadgeVisible() override
    {
        std::lock_guard lock(m_mutex);
        return m_visible;
    }
    void setBadgeText(const std::string& text) override
    {
        std::lock_guard lock(m_mutex);
        m_text = text;
        m_log.record("text " + text);
    }
    void setBadgeWidth(int width) override
    {
        std::lock_guard lock(m_mutex);
        m_width = width;
        m_log.record("width " + std::to_string(width));
    }
    void setBadgeVisible(bool visible) override
    {
        std::lock_guard lock(m_mutex);
        m_visible = visible;
        m_log.record(visible ? "visible 1" : "visible 0");
    }
    bool isBrowserWindowActive() override
    {
        std::lock_guard lock(m_mutex);
        return m_active;
    }
    void flashBrowserWindow() override { m_log.record("flash"); }
    void restoreBrowserWindowIfMinimized() override
    {
        // The hook is copied under the lock and run after it is released, so a hook that calls
        // back into this fake (for example isBadgeVisible) does not deadlock on the non-recursive
        // std::mutex.
        std::function<void()> hook;
        {
            std::lock_guard lock(m_mutex);
            // The restore is logged only when the window was minimized, so a second call in a row
            // records nothing.
            if (m_minimized)
                m_log.record("restore");
            m_minimized = false;
            hook = m_onRestore;
        }
        if (hook)
            hook();
    }

    // Test controls and readings.
    void setBadge(const std::string& text, int width, bool visible)
    {
        // Nothing is recorded here, so a badge set up by the test does not appear in calls().
        std::lock_guard lock(m_mutex);
        m_text = text;
        m_width = width;
        m_visible = visible;
    }
    void setActive(bool active)
    {
        std::lock_guard lock(m_mutex);
        m_active = active;
    }
    void setMinimized(bool minimized)
    {
        std::lock_guard lock(m_mutex);
        m_minimized = minimized;
    }
    void setOnRestore(std::function<void()> hook)
    {
        std::lock_guard lock(m_mutex);
        m_onRestore = std::move(hook);
    }
    std::string badgeText()
    {
        std::lock_guard lock(m_mutex);
        return m_text;
    }
    std::vector<std::string> calls() const { return m_log.calls(); }
    void clearCalls() { m_log.clear(); }

private:
    std::mutex m_mutex;
    std::string m_text;
    // A new fake starts with an empty badge 14 wide and hidden, and an active window that is not
    // minimized.
    int m_width = 14;
    bool m_visible = false;
    bool m_active = true;
    bool m_minimized = false;
    std::function<void()> m_onRestore;
    CallLog m_log;
};

} // namespace korvane::fakes
