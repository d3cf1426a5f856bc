#pragma once

#include <functional>

namespace korvane {

class AccountStorage;
class OperationLog;
class SettingsStore;
struct RefreshControls;

// The browser window's units that the floating bar's creation makes usable (user-interface
// thread).
class FloatingBarCreationUi
{
public:
    virtual ~FloatingBarCreationUi() = default;
    // The 更多 menu item "系统设置".
    virtual void showSettingsMenuItem() = 0;
    // The check box 选择框EX_浏览器_自动刷新.
    virtual void showAutoRefreshCheckBox() = 0;
    // The refresh options as loadRefreshSettings gives them.
    virtual void applyRefreshControls(const RefreshControls& controls) = 0;
};

// The floating bar's decisions, free of widgets. Everything runs on the user-interface thread.
class FloatingBarLogic final
{
public:
    static constexpr int kWidth = 300;
    static constexpr int kCollapsedHeight = 72;
    static constexpr int kExpandedHeight = 348;

    // startWorkers starts the page poller, then the auto-refresh worker.
    FloatingBarLogic(AccountStorage& account, const SettingsStore& settings, const OperationLog& log,
                     FloatingBarCreationUi& ui, std::function<void()> startWorkers);

    // One tick of the bar's one-second set-up timer, the first one second after the bar's
    // creation. While the account name is unknown nothing happens. Once it is known: the
    // account's storage is set up, the workers start, the "系统设置" item and the auto-refresh
    // check box become visible and the refresh settings are loaded, in this order, once.
    // Returns true when the creation is complete (the timer stops).
    bool onSetupTimer();
    bool isCreated() const { return m_created; }

    // The ticks of the right-click menu: keep on top as the window is now, the three reply
    // switches as the settings file says now.
    struct MenuTicks {
        bool keepOnTop = true;
        bool keywordsReply = false;
        bool randomReply = false;
        bool delayReply = false;

        bool operator==(const MenuTicks&) const = default;
    };
    MenuTicks menuTicks(bool alwaysOnTop) const;

    // A reply switch chosen in the menu: writes the opposite of the item's tick at that moment
    // (keywords-reply, random-reply, delay-reply). The tick itself is left as it is.
    void onKeywordsReplyChosen(bool ticked) const;
    void onRandomReplyChosen(bool ticked) const;
    void onDelayReplyChosen(bool ticked) const;

    // Keep on top chosen: the new state of the item and of the window (nothing is stored).
    static bool keepOnTopAfterChoice(bool ticked) { return !ticked; }
    // The expand button clicked while selected (expanded) or not: the bar's new height.
    static int heightAfterExpandToggle(bool selected) { return selected ? kCollapsedHeight : kExpandedHeight; }

    // The data-update box changed: data-update "true" when it is ticked now.
    void onDataUpdateToggled(bool ticked) const;

    // The answer to "确认要退出Korvane？": on OK writes "退出" to the operation log and returns
    // true (the caller ends the process); on Cancel nothing.
    bool onExitAnswer(bool ok) const;

private:
    AccountStorage& m_account;
    const SettingsStore& m_settings;
    const OperationLog& m_log;
    FloatingBarCreationUi& m_ui;
    std::function<void()> m_startWorkers;
    bool m_created = false;
};

} // namespace korvane
