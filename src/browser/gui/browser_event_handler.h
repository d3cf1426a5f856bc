#pragma once

#include "browser/browser_events.h"

#include <QTimer>

#include <filesystem>
#include <string>

namespace korvane {

class AppState;
class BrowserWindow;
class QtBrowserBridge;
class Shell;

// BrowserEventHandler: what the program does when a view reports. It keeps the browser list,
// sends pop-ups of the platform into the two views (never a new window; the tab switches only
// for a pop-up a person started) and those to other web addresses that a person started to the
// default browser, gives every loaded chat page the overlay-removal and keyboard-watch scripts,
// turns the chat page's keyboard alerts into keyboardIdle (opening it a second after the
// merchant's last key also when a page load cancelled the page's own report), shows the local
// error page when a load fails, puts up the program's page menu instead of the page's, saves
// downloads into programDir/Download (the folder shown for a person's download) and keeps the
// navigation buttons in step with the reporting view.
class BrowserEventHandler final : public BrowserEvents
{
public:
    BrowserEventHandler(AppState& state, QtBrowserBridge& bridge, BrowserWindow& window, Shell& shell);

    void onAfterCreated(BrowserHandle browser) override;
    void onBeforePopup(BrowserHandle browser, const std::string& target, bool personStarted) override;
    void onLoadingStateChange(BrowserHandle browser, bool canGoBack, bool canGoForward) override;
    void onLoadEnd(BrowserHandle browser, const std::string& address, bool succeeded) override;
    void onLoadError(BrowserHandle browser, const std::string& failedAddress) override;
    void onBeforeContextMenu(BrowserHandle browser, ScreenPoint globalPosition) override;
    bool onJsDialog(BrowserHandle browser, const std::string& frameOrigin, const std::string& message) override;
    void onBeforeDownload(BrowserHandle browser, DownloadOffer& download, bool personStarted) override;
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
    // Runs from each of the merchant's keys; when it ends, the keyboard is idle.
    QTimer m_keyboardIdleTimer;
    DownloadFolderPace m_downloadFolderPace;
};

} // namespace korvane
