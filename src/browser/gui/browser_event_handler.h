#pragma once

#include "browser/gui/qt_browser_bridge.h"

#include <filesystem>

namespace korvane {

class AppState;
class BrowserWindow;
class Shell;

// BrowserEventHandler: what the program does when a view reports. It keeps the browser list,
// sends pop-ups of the platform into the two views (never a new window) and other web
// addresses to the default browser, gives every loaded chat page the overlay-removal and
// keyboard-watch scripts, turns the chat page's keyboard alerts into keyboardIdle,
// shows the local error page when a load fails, puts up the program's page menu instead of
// the page's, saves downloads into programDir/Download and keeps the navigation buttons in
// step with the reporting view.
class BrowserEventHandler final : public BrowserEvents
{
public:
    BrowserEventHandler(AppState& state, QtBrowserBridge& bridge, BrowserWindow& window, Shell& shell);

    void onAfterCreated(BrowserHandle browser) override;
    void onBeforePopup(BrowserHandle browser, const QUrl& target) override;
    void onLoadingStateChange(BrowserHandle browser, bool canGoBack, bool canGoForward) override;
    void onLoadEnd(BrowserHandle browser, const QUrl& address, bool succeeded) override;
    void onLoadError(BrowserHandle browser, const QUrl& failedAddress) override;
    void onBeforeContextMenu(BrowserHandle browser, const QPoint& globalPosition) override;
    bool onJsDialog(BrowserHandle browser, const QUrl& frameOrigin, const QString& message) override;
    void onBeforeDownload(BrowserHandle browser, QWebEngineDownloadRequest* download) override;

private:
    std::filesystem::path programDir() const;
    void updateNavigationButtons(BrowserHandle browser);

    AppState& m_state;
    QtBrowserBridge& m_bridge;
    BrowserWindow& m_window;
    Shell& m_shell;
};

} // namespace korvane
