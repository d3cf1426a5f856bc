#include "app/gui/korvane_app.h"

#include "app/gui/shop_session.h"
#include "autoreply/gui/reply_debug_window.h"
#include "browser/engine_start.h"
#include "browser/gui/browser_event_handler.h"
#include "browser/gui/browser_window.h"
#include "browser/gui/qt_browser_bridge.h"
#include "browser/resource_monitor.h"
#include "core/account_storage.h"
#include "core/gui/program_startup.h"
#include "platform/gui/file_chooser.h"
#include "platform/gui/message_box.h"
#include "platform/gui/qt_shell.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/qt_ui_dispatcher.h"
#include "platform/gui/skinned_window.h"
#include "platform/gui/window_kit.h"
#include "ui/gui/floating_bar.h"
#include "ui/gui/settings_window.h"

#include <QApplication>

namespace korvane {

namespace {

AppState& prepared(AppState& state, const ProgramOptions& options)
{
    std::error_code error;
    const std::filesystem::path home = std::filesystem::absolute(options.home, error);
    state.programDir.set(error ? options.home : home);
    state.platformUrl.set(options.platformUrl);
    state.updateUrl.set(options.updateUrl);
    return state;
}

} // namespace

KorvaneApp::KorvaneApp(const ProgramOptions& options, std::unique_ptr<Shell> shell, bool ownsProgramFolder,
                       RandomSource& random)
    : m_random(random),
      m_dispatcher(std::make_unique<QtUiDispatcher>()),
      m_shell(shell ? std::move(shell) : std::make_unique<QtShell>()),
      m_log(prepared(m_state, options)),
      m_debugWindow(std::make_unique<SingleWindow<ReplyDebugWindow>>(&ReplyDebugWindow::closed))
{
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // The program ends only through its exit question, never because a window was hidden.
        application->setQuitOnLastWindowClosed(false);
        installTooltipStyle(*application);
    }

    // Start-up work: the update check, the browser profiles of earlier runs removed, the support
    // files written. Before the bridge makes this run's profile folder, which it would remove.
    m_startup = std::make_unique<ProgramStartup>(m_state, *m_dispatcher, *m_shell);
    m_startup->run(ownsProgramFolder);

    m_bridge = std::make_unique<QtBrowserBridge>(*m_dispatcher, newProfileFolder(m_state.programDir.get()),
                                                 m_state.platformUrl.get());
    m_monitor = std::make_unique<ResourceMonitor>(*m_bridge);
    m_window = std::make_unique<BrowserWindow>(m_state, *m_bridge, *m_monitor, m_log, *m_shell);
    m_events = std::make_unique<BrowserEventHandler>(m_state, *m_bridge, *m_window, *m_shell);
    m_bridge->setEventHandler(m_events.get());
    m_files = std::make_unique<QtFileChooser>();
    m_settings = std::make_unique<SettingsWindowOpener>(m_state, m_log, *m_shell, *m_files);
    m_window->setSettingsOpener([this] { openSettingsWindow(); });

    // The shop watcher, the floating bar and its workers. The debugging window works on the
    // bar's connection; the bar's menu and the settings window's button open it.
    m_session = std::make_unique<ShopSession>(m_state, *m_dispatcher, *m_bridge, *m_window, m_log, *m_shell, m_random);
    const auto openDebugWindow = [this] { openReplyDebugWindow(m_session->barConnection()); };
    m_session->setDebugWindowOpener(openDebugWindow);
    m_settings->setDebugWindowOpener(openDebugWindow);
}

KorvaneApp::~KorvaneApp()
{
    // Workers waiting on the user-interface thread are released first, then the views stop
    // reporting, then the window (with its views) goes before the engine's profile.
    m_dispatcher->close();
    m_debugWindow.reset();
    m_settings.reset();
    // The workers' threads are joined while everything they use still exists.
    m_session.reset();
    m_bridge->setEventHandler(nullptr);
    m_events.reset();
    m_window.reset();
    m_monitor.reset();
    m_bridge.reset();
}

bool KorvaneApp::refuseForAnotherAccount()
{
    if (!isAnotherAccountSignedIn(m_state))
        return false;
    FloatingBar* bar = m_session->floatingBar();
    showMessage(bar ? bar->window() : m_window->window(),
                qtText(accountChangedMessage(m_state.folderAccount.get())));
    return true;
}

void KorvaneApp::openSettingsWindow()
{
    if (refuseForAnotherAccount())
        return;
    m_settings->open();
}

void KorvaneApp::start(Start what)
{
    m_window->create();
    if (what == Start::Everything)
        m_session->start();
    m_window->window()->show();
}

void KorvaneApp::openReplyDebugWindow(RuleDatabase& rules)
{
    if (refuseForAnotherAccount())
        return;
    // A closed window goes, with its view and profile, once its close has been handled.
    m_debugWindow->open([&] {
        auto window = std::make_unique<ReplyDebugWindow>(m_state, rules, m_random);
        window->create();
        return window;
    });
}

ReplyDebugWindow* KorvaneApp::replyDebugWindow() const
{
    return m_debugWindow ? m_debugWindow->current() : nullptr;
}

} // namespace korvane
