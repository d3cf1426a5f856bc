#pragma once

namespace korvane {

// The windows as the chat-page check uses them: the floating bar's badge 按钮EX_客服消息 and the
// browser window's state. Called on the poller's thread; the adapter hands each call to the
// user-interface thread, in order, and waits for it unless it says otherwise.
class ChatCheckUi
{
public:
    virtual ~ChatCheckUi() = default;

    // Today's reception count on the badge (updateTodayBadge); queued, not waited for.
    virtual void showTodayCount(int count) = 0;

    // The browser window is the active window.
    virtual bool isBrowserWindowActive() = 0;
    // Flashes the browser window's caption (or taskbar entry) once, to draw the eye.
    virtual void flashBrowserWindow() = 0;
    // Restores the browser window when it is minimised; otherwise nothing.
    virtual void restoreBrowserWindowIfMinimized() = 0;
};

} // namespace korvane
