#include "browser/gui/browser_event_handler.h"

#include "browser/gui/browser_window.h"
#include "browser/gui/qt_browser_bridge.h"
#include "core/app_state.h"
#include "platform/gui/qt_shell.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/skinned_window.h"
#include "platform/shell.h"

#include <QDir>
#include <QFile>
#include <QPoint>
#include <QUrl>
#include <QWebEngineView>

namespace korvane {

BrowserEventHandler::BrowserEventHandler(AppState& state, QtBrowserBridge& bridge, BrowserWindow& window, Shell& shell)
    : m_state(state), m_bridge(bridge), m_window(window), m_shell(shell)
{
    m_keyboardIdleTimer.setSingleShot(true);
    m_keyboardIdleTimer.setInterval(kKeyboardIdleDelay);
    QObject::connect(&m_keyboardIdleTimer, &QTimer::timeout, &m_keyboardIdleTimer,
                     [this] { m_state.keyboardIdle.store(true); });
}

std::filesystem::path BrowserEventHandler::programDir() const
{
    return m_state.programDir.get();
}

void BrowserEventHandler::updateNavigationButtons(BrowserHandle browser)
{
    m_window.setNavigationButtons(m_bridge.canGoBack(browser), m_bridge.canGoForward(browser));
}

void BrowserEventHandler::onAfterCreated(BrowserHandle browser)
{
    m_state.appendBrowser(browser);
}

void BrowserEventHandler::onBeforePopup(BrowserHandle, const std::string& address, bool personStarted)
{
    // A pop-up a page opened by itself loads in its view behind the tab on show: it never takes
    // the merchant away from the chat page.
    switch (routePopup(address, m_state.platformUrl.get(), m_state.browserCount(), personStarted)) {
    case PopupRoute::ChatView:
        if (!chatViewTakesPopup(personStarted, m_bridge.currentUrl(m_state.browserAt(1)),
                                m_bridge.platformOrigin()))
            break;
        m_bridge.loadUrl(m_state.browserAt(1), address);
        if (personStarted && !m_window.isTabSelected(1))
            m_window.switchBrowserTab(1);
        break;
    case PopupRoute::BackOfficeView:
        m_bridge.loadUrl(m_state.browserAt(2), address);
        if (personStarted && !m_window.isTabSelected(2))
            m_window.switchBrowserTab(2);
        break;
    case PopupRoute::DefaultBrowser:
        m_shell.shellOpenAddress(address);
        break;
    case PopupRoute::Nowhere:
        break;
    }
}

void BrowserEventHandler::onLoadingStateChange(BrowserHandle, bool canGoBack, bool canGoForward)
{
    m_window.setNavigationButtons(canGoBack, canGoForward);
}

void BrowserEventHandler::onLoadEnd(BrowserHandle browser, const std::string& address, bool succeeded)
{
    // A new page, with a keyboard watch of its own (or none): the reports of keys the program
    // pressed in the page before will not come.
    if (browser == m_state.browserAt(1))
        m_ownKeysUnreported = 0;
    for (const std::string& script : loadEndScripts(address, succeeded))
        m_bridge.executeJavaScript(browser, script);
    updateNavigationButtons(browser);
}

void BrowserEventHandler::onLoadError(BrowserHandle browser, const std::string& failedAddress)
{
    const std::filesystem::path page = errorPagePath(programDir());
    const QUrl pageAddress = QUrl::fromLocalFile(qtPath(page));
    // The error page itself failing must not load it again, round after round.
    if (QUrl(qtText(failedAddress)).matches(pageAddress, QUrl::None)) {
        updateNavigationButtons(browser);
        return;
    }
    QFile builtIn(QStringLiteral(":/data/error.html"));
    const QByteArray content = builtIn.open(QIODevice::ReadOnly) ? builtIn.readAll() : QByteArray();
    if (ensureErrorPage(programDir(), std::string_view(content.constData(), static_cast<size_t>(content.size()))))
        m_bridge.loadUrl(browser, addressText(pageAddress));
    updateNavigationButtons(browser);
}

void BrowserEventHandler::onBeforeContextMenu(BrowserHandle browser, ScreenPoint globalPosition)
{
    m_window.showPageMenu(browser, QPoint(globalPosition.x, globalPosition.y), m_bridge.canGoBack(browser),
                          m_bridge.canGoForward(browser));
}

bool BrowserEventHandler::onJsDialog(BrowserHandle browser, const std::string& frameOrigin, const std::string& message)
{
    const QWebEngineView* view = m_bridge.view(browser);
    const std::string pageAddress = view ? addressText(view->url()) : std::string();
    if (!isKeyboardWatchReport(browser == m_state.browserAt(1), pageAddress, frameOrigin, m_bridge.platformOrigin()))
        return isMarkedAlert(message);
    const KeyboardReport report =
        handleKeyboardAlert(message, m_state.keyboardIdle, m_state.keyPresses, m_ownKeysUnreported);
    // The page's own report of an idle keyboard dies with the page when it loads again (F5
    // pressed in it, a reload just after a key): the gate opens a second after the merchant's
    // last key all the same.
    if (report == KeyboardReport::MerchantKey)
        m_keyboardIdleTimer.start();
    return report != KeyboardReport::NotMarked;
}

void BrowserEventHandler::onOwnKeyPress(BrowserHandle browser)
{
    if (browser == m_state.browserAt(1))
        ++m_ownKeysUnreported;
}

void BrowserEventHandler::onBeforeDownload(BrowserHandle, DownloadOffer& download, bool personStarted)
{
    const std::filesystem::path folder = downloadFolder(programDir());
    if (!QDir().mkpath(qtPath(folder))) {
        download.cancel();
        return;
    }
    // An existing file is never replaced: a name that is taken gets a numbered form.
    const std::optional<std::filesystem::path> file =
        reserveDownloadFile(folder, safeDownloadName(download.suggestedFileName()));
    if (!file) {
        download.cancel();
        return;
    }
    download.accept(*file, [this, folder, file = *file, personStarted](bool completed) {
        if (completed) {
            // Shown for the merchant's own downloads only, and not again and again.
            if (m_downloadFolderPace.opensFor(personStarted, DownloadFolderPace::Clock::now()))
                m_shell.shellOpen(folder, tellOpenFailure(m_window.window(), folder));
        } else {
            // The reserved name is given back when nothing came of the download.
            std::error_code error;
            if (std::filesystem::is_regular_file(file, error) && std::filesystem::file_size(file, error) == 0)
                std::filesystem::remove(file, error);
        }
    });
}

} // namespace korvane
