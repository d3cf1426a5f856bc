/*
 * Builds and wires the objects behind the signed-in shop's automatic replies from references the
 * app owns. The poller feeds each chat page to the check, and the bar logic holds a callback that
 * starts the poller and the refresher. The browser window gets hooks that ask whether the floating
 * bar exists and open it; the destructor clears them.
 */
#include "app/gui/shop_session.h"

#include "browser/gui/browser_window.h"
#include "browser/gui/qt_browser_bridge.h"
#include "platform/gui/skinned_window.h"
#include "platform/gui/window_kit.h"
#include "platform/worker_clock.h"
#include "ui/gui/floating_bar.h"

namespace korvane {

// Members are built in declaration order, not this list's; m_rules is default-constructed before
// m_account and m_check take it by reference.
ShopSession::ShopSession(AppState& state, UiDispatcher& dispatcher, QtBrowserBridge& bridge, BrowserWindow& window,
                         const OperationLog& log, Shell& shell, RandomSource& random)
    : m_state(state),
      m_window(window),
      m_shell(shell),
      m_settings(state),
      m_missLog(state),
      m_account(state, m_rules, log),
      m_refreshOptions(dispatcher, window.window(), m_settings),
      m_shopUi(dispatcher, window, [this] { return m_bar.get(); }),
      m_chatUi(dispatcher, window, [this] { return m_bar.get(); }),
      m_companion(state),
      m_barLogic(m_account, m_settings, log, *this, [this] { startWorkers(); }),
      m_sender(state, bridge, m_chatUi, steadyWorkerClock(), random),
      m_check(state, bridge, m_chatUi, m_settings, m_rules, log, m_missLog, m_sender, random, steadyWorkerClock()),
      m_poller(state, bridge,
               [this](std::string_view source, BrowserHandle browser, std::stop_token stop) {
                   m_check.checkChatPage(source, browser, stop);
               }),
      m_refresher(state, bridge, m_refreshOptions, m_settings, AutoRefreshWorker::kMinute, steadyWorkerClock(),
                  random),
      m_watcher(state, bridge, m_shopUi)
{
    m_window.setFloatingBarHooks([this] { return m_bar != nullptr; }, [this] { openFloatingBar(); });
}

ShopSession::~ShopSession()
{
    // The window outlives this session, so its hooks must not keep calling lambdas that capture
    // this.
    m_window.setFloatingBarHooks(nullptr, nullptr);
}

void ShopSession::start()
{
    m_watcher.start();
}

void ShopSession::openFloatingBar()
{
    if (m_bar) {
        bringToFront(m_bar->window());
        return;
    }
    FloatingBarActions actions;
    actions.openChatPage = [this] { m_window.onBarChatButtonClicked(); };
    actions.supplementReply = [this] { m_companion.onSupplementReplyClicked(); };
    actions.openSettings = [this] { m_window.openSettingsWindow(); };
    // The opener is set after construction and may still be empty.
    actions.openDebugWindow = [this] {
        if (m_openDebugWindow)
            m_openDebugWindow();
    };
    m_bar = std::make_unique<FloatingBar>(m_state, m_barLogic, m_shell, std::move(actions));
}

// Passed to the bar logic as its callback, so the poller and refresher start only through it, not
// with start().
void ShopSession::startWorkers()
{
    m_poller.start();
    m_refresher.start();
}

void ShopSession::showSettingsMenuItem()
{
    m_window.setSettingsMenuVisible(true);
}

void ShopSession::showAutoRefreshCheckBox()
{
    m_refreshOptions.showCheckBox();
}

void ShopSession::applyRefreshControls(const RefreshControls& controls)
{
    m_refreshOptions.apply(controls);
}

} // namespace korvane
