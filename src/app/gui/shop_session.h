#pragma once

#include "autoreply/chat_page_check.h"
#include "autoreply/chat_reply_sender.h"
#include "autoreply/page_poller.h"
#include "browser/auto_refresh.h"
#include "browser/gui/refresh_options.h"
#include "browser/shop_watcher.h"
#include "core/account_storage.h"
#include "core/miss_log.h"
#include "core/rule_database.h"
#include "core/settings_store.h"
#include "ui/floating_bar_logic.h"
#include "ui/gui/companion_launcher.h"
#include "ui/gui/floating_bar_adapters.h"

#include <functional>
#include <memory>

namespace korvane {

class BrowserWindow;
class FloatingBar;
class OperationLog;
class QtBrowserBridge;
class RandomSource;
class Shell;
class UiDispatcher;

// The objects that live for the signed-in shop's automatic replies: the shop watcher (started
// with the browser window), the floating bar it has loaded, the account's storage and the bar's database
// connection, and the two workers the bar's creation starts (page poller with the chat-page
// check, auto-refresh). Its random draws come from random, which must outlive it. Made and
// destroyed on the user-interface thread; the dispatcher must be
// closed before it is destroyed, so that no worker waits for the user-interface thread while
// its thread is joined.
class ShopSession final : private FloatingBarCreationUi
{
public:
    ShopSession(AppState& state, UiDispatcher& dispatcher, QtBrowserBridge& bridge, BrowserWindow& window,
                const OperationLog& log, Shell& shell, RandomSource& random);
    ~ShopSession() override;
    ShopSession(const ShopSession&) = delete;
    ShopSession& operator=(const ShopSession&) = delete;

    // Starts the shop watcher; once the browser window is created.
    void start();

    // onAccountLabelFeedback: loads the floating bar once; later calls only bring it to the front.
    void openFloatingBar();
    // Null until the label's feedback loaded the bar.
    FloatingBar* floatingBar() const { return m_bar.get(); }

    // The debugging window is opened from the bar's menu through this.
    void setDebugWindowOpener(std::function<void()> open) { m_openDebugWindow = std::move(open); }
    // The bar's database connection, which the chat-page check and the debugging window share.
    RuleDatabase& barConnection() { return m_rules; }
    const SettingsStore& settings() const { return m_settings; }
    const PagePoller& pagePoller() const { return m_poller; }

private:
    void showSettingsMenuItem() override;
    void showAutoRefreshCheckBox() override;
    void applyRefreshControls(const RefreshControls& controls) override;
    void startWorkers();

    AppState& m_state;
    BrowserWindow& m_window;
    Shell& m_shell;
    std::function<void()> m_openDebugWindow;

    SettingsStore m_settings;
    MissLog m_missLog;
    RuleDatabase m_rules;
    AccountStorage m_account;
    RefreshOptions m_refreshOptions;
    QtShopWatcherUi m_shopUi;
    QtChatCheckUi m_chatUi;
    CompanionLauncher m_companion;
    FloatingBarLogic m_barLogic;
    std::unique_ptr<FloatingBar> m_bar;
    ChatReplySender m_sender;
    ChatPageCheck m_check;
    // The workers last: their threads are joined before anything they use goes.
    PagePoller m_poller;
    AutoRefreshWorker m_refresher;
    ShopWatcher m_watcher;
};

} // namespace korvane
