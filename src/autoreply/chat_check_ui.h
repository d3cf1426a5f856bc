#pragma once

#include <string>

namespace korvane {

// The window units the chat-page check uses: the floating bar's badge 按钮EX_客服消息 and the
// browser window's state. Called on the poller's thread; the adapter hands each call to the
// user-interface thread and waits for it.
class ChatCheckUi
{
public:
    virtual ~ChatCheckUi() = default;

    virtual int badgeWidth() = 0;
    virtual bool isBadgeVisible() = 0;
    virtual void setBadgeText(const std::string& text) = 0;
    virtual void setBadgeWidth(int width) = 0;
    virtual void setBadgeVisible(bool visible) = 0;

    // The browser window is the active window.
    virtual bool isBrowserWindowActive() = 0;
    // Flashes the browser window's caption (or taskbar entry) once, to draw the eye.
    virtual void flashBrowserWindow() = 0;
    // Restores the browser window when it is minimised; otherwise nothing.
    virtual void restoreBrowserWindowIfMinimized() = 0;
};

} // namespace korvane
