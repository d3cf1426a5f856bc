#pragma once

// The Qt side of the interfaces through which the shop watcher and the chat-page check reach
// the floating bar and the browser window. Called on the workers' threads; every call is handed
// to the user-interface thread through the dispatcher.

#include "autoreply/chat_check_ui.h"
#include "browser/shop_watcher.h"

#include <functional>

namespace korvane {

class BrowserWindow;
class FloatingBar;
class UiDispatcher;

// The floating bar while it exists (null before the label's feedback loaded it); read on the
// user-interface thread only.
using FloatingBarAccess = std::function<FloatingBar*()>;

// Each window change is queued, in the order of the pass; only isFloatingBarLoaded waits for
// its answer. The feedback is raised straight from the watcher's thread (the label posts it).
class QtShopWatcherUi final : public ShopWatcherUi
{
public:
    QtShopWatcherUi(UiDispatcher& dispatcher, BrowserWindow& window, FloatingBarAccess bar);

    bool isFloatingBarLoaded() override;
    void raiseAccountLabelFeedback() override;
    void setBarLogo(const std::string& imageBytes) override;
    void setBarShopName(const std::string& shopName) override;
    void setBarCaption(const std::string& caption) override;
    void setBarShopNameTooltip(const std::string& accountName) override;
    void showFloatingBar() override;
    void copyBarLogoToBrowserWindow() override;
    void setBrowserAccountLabel(const std::string& shopName, const std::string& accountName) override;
    void setBrowserCaption(const std::string& caption) override;
    void showBackOfficeTab() override;
    // The bar's notice, then the message box owned by the bar (by the browser window while
    // there is no bar).
    void showAccountChanged(const std::string& message) override;

private:
    // Runs f(bar) on the user-interface thread when the bar exists.
    void withBar(std::function<void(FloatingBar&)> f);

    UiDispatcher& m_dispatcher;
    BrowserWindow& m_window;
    FloatingBarAccess m_bar;
};

// The badge 按钮EX_客服消息 and the browser window's state. The count is queued (nothing shows
// it before the bar exists); every other call waits for the user-interface thread.
class QtChatCheckUi final : public ChatCheckUi
{
public:
    QtChatCheckUi(UiDispatcher& dispatcher, BrowserWindow& window, FloatingBarAccess bar);

    void showTodayCount(int count) override;
    bool isBrowserWindowActive() override;
    // QApplication::alert: the desktop marks the window as wanting attention until it is
    // activated (the urgency hint on X11).
    void flashBrowserWindow() override;
    void restoreBrowserWindowIfMinimized() override;

private:
    UiDispatcher& m_dispatcher;
    BrowserWindow& m_window;
    FloatingBarAccess m_bar;
};

} // namespace korvane
