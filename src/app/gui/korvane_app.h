#pragma once

#include "common/random.h"
#include "core/app_state.h"
#include "core/operation_log.h"
#include "core/program_options.h"
#include "platform/shell.h"

#include <memory>

namespace korvane {

class BrowserEventHandler;
class BrowserWindow;
class FileChooser;
class ShopSession;
class ProgramStartup;
class QtBrowserBridge;
class QtUiDispatcher;
class ReplyDebugWindow;
class ResourceMonitor;
class RuleDatabase;
class SettingsWindowOpener;
template<typename W>
class SingleWindow;

// The program's object graph: the shared state, the dispatcher, the shell, the operation log,
// the browser engine with its views, the resource monitor, the browser window and its event
// handler, and the openers of the settings window and the debugging window. The program entry
// makes one; integration tests make the same in-process (with a recording shell). Made and
// destroyed on the user-interface thread, after the QApplication.
class KorvaneApp final
{
public:
    // ownsProgramFolder: no other running copy can be on the program folder (the program entry
    // holds its lock), so the browser profiles that earlier runs left there may go. random: where
    // the replies' draws come from (the random reply, the emoji code, the random characters, the
    // click point, the refresh interval); it must outlive the program's objects.
    explicit KorvaneApp(const ProgramOptions& options, std::unique_ptr<Shell> shell = nullptr,
                        bool ownsProgramFolder = true, RandomSource& random = systemRandom());
    ~KorvaneApp();
    KorvaneApp(const KorvaneApp&) = delete;
    KorvaneApp& operator=(const KorvaneApp&) = delete;

    // What start() starts: the whole program, or the browser window alone (tests of the window
    // that must not meet a shop watcher, a floating bar or a second view).
    enum class Start { Everything, BrowserWindowOnly };
    // Creates the browser window (and with it the chat view), starts the shop watcher and shows
    // the window.
    void start(Start what = Start::Everything);

    AppState& state() { return m_state; }
    QtUiDispatcher& dispatcher() { return *m_dispatcher; }
    Shell& shell() { return *m_shell; }
    const OperationLog& operationLog() const { return m_log; }
    QtBrowserBridge& bridge() { return *m_bridge; }
    ResourceMonitor& resourceMonitor() { return *m_monitor; }
    BrowserWindow& browserWindow() { return *m_window; }
    // openSettingsWindow: the browser window's 更多 item "系统设置" calls it, and so do the
    // floating bar's button and menu.
    void openSettingsWindow();
    SettingsWindowOpener& settingsWindows() { return *m_settings; }

    // Opens the auto-reply debugging window (the floating bar's menu item "自动回复调试" and the
    // settings window's button), or, while it is open, brings it to the front: there is never a
    // second one. rules is the floating bar's connection on the account's rule database; it must
    // outlive the window (the floating bar lives until the program ends). Opened without parent.
    void openReplyDebugWindow(RuleDatabase& rules);
    // The open debugging window, or null.
    ReplyDebugWindow* replyDebugWindow() const;
    // The shop watcher, the floating bar and the workers it starts.
    ShopSession& shopSession() { return *m_session; }

private:
    // Once another account than the folder's is signed in, the settings and debugging windows
    // would show and change the first account's rules for that shop: the message says why they
    // do not open.
    bool refuseForAnotherAccount();

    AppState m_state;
    RandomSource& m_random;
    std::unique_ptr<QtUiDispatcher> m_dispatcher;
    std::unique_ptr<Shell> m_shell;
    OperationLog m_log;
    std::unique_ptr<ProgramStartup> m_startup;
    std::unique_ptr<QtBrowserBridge> m_bridge;
    std::unique_ptr<ResourceMonitor> m_monitor;
    std::unique_ptr<BrowserWindow> m_window;
    std::unique_ptr<BrowserEventHandler> m_events;
    std::unique_ptr<SingleWindow<ReplyDebugWindow>> m_debugWindow;
    std::unique_ptr<FileChooser> m_files;
    std::unique_ptr<SettingsWindowOpener> m_settings;
    std::unique_ptr<ShopSession> m_session;
};

} // namespace korvane
