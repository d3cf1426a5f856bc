#pragma once

#include "browser/browser_events.h"

#include <filesystem>
#include <string>

namespace korvane {

class AppState;
class BrowserWindow;
class QtBrowserBridge;
class Shell;

// BrowserEventHandler: what the program does when a view reports. It keeps the browser list,
// sends pop-ups of the platform into the two views (never a new window) and those to other web
// addresses that the user started to the default browser, gives every loaded chat page the
// overlay-removal and keyboard-watch scripts, turns the chat page's keyboard alerts into keyboardIdle,
// shows the local error page when a load fails, puts up the program's page menu instead of
// the page's, saves downloads into programDir/Download and keeps the navigation buttons in
// step with the reporting view.
class BrowserEventHandler final : public BrowserEvents
{
public:
    BrowserEventHandler(AppState& state, QtBrowserBridge& bridge, BrowserWindow& window, Shell& shell);

    void onAfterCreated(BrowserHandle browser) override;
    void onBeforePopup(BrowserHandle browser, const std::string& target, bool userInitiated) override;
    void onLoadingStateChange(BrowserHandle browser, bool canGoBack, bool canGoForward) override;
    void onLoadEnd(BrowserHandle browser, const std::string& address, bool succeeded) override;
    void onLoadError(BrowserHandle browser, const std::string& failedAddress) override;
    void onBeforeContextMenu(BrowserHandle browser, ScreenPoint globalPosition) override;
    bool onJsDialog(BrowserHandle browser, const std::string& frameOrigin, const std::string& message) override;
    void onBeforeDownload(BrowserHandle browser, DownloadOffer& download) override;
    void onOwnKeyPress(BrowserHandle browser) override;

private:
    std::filesystem::path programDir() const;
    void updateNavigationButtons(BrowserHandle browser);

    AppState& m_state;
    QtBrowserBridge& m_bridge;
    BrowserWindow& m_window;
    Shell& m_shell;
    // The keys the program pressed in the chat view whose keyboard report has not come yet.
    unsigned m_ownKeysUnreported = 0;
};

} // namespace korvane
