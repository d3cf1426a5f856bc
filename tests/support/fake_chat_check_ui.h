#pragma once

#include "autoreply/chat_check_ui.h"
#include "support/call_log.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace korvane::fakes {

// The badge and the browser window for the chat-page check: every count shown (and every flash
// or restore) is recorded as a line, e.g. "today 3", "flash", "restore". onRestore runs inside
// restoreBrowserWindowIfMinimized.
class FakeChatCheckUi final : public ChatCheckUi
{
public:
    void showTodayCount(int count) override { m_log.record("today " + std::to_string(count)); }
    bool isBrowserWindowActive() override
    {
        std::lock_guard lock(m_mutex);
        return m_active;
    }
    void flashBrowserWindow() override { m_log.record("flash"); }
    void restoreBrowserWindowIfMinimized() override
    {
        std::function<void()> hook;
        {
            std::lock_guard lock(m_mutex);
            if (m_minimized)
                m_log.record("restore");
            m_minimized = false;
            hook = m_onRestore;
        }
        if (hook)
            hook();
    }

    // Test controls and readings.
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
    std::vector<std::string> calls() const { return m_log.calls(); }
    void clearCalls() { m_log.clear(); }

private:
    std::mutex m_mutex;
    bool m_active = true;
    bool m_minimized = false;
    std::function<void()> m_onRestore;
    CallLog m_log;
};

} // namespace korvane::fakes
