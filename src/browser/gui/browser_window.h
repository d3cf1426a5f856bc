#pragma once

#include "core/app_state.h"

#include <QObject>
#include <QPoint>

#include <functional>

class QAbstractButton;
class QAction;
class QLabel;
class QMenu;
class QPixmap;
class QWidget;

namespace korvane {

class FeedbackLabel;
class OperationLog;
class QtBrowserBridge;
class ResourceMonitor;
class Shell;
class SkinnedWindow;
class TabButton;

// BrowserWindow: the program's first window, described by resources/ui/browser_window.ui. It
// hosts the chat view (tab 1, "客服平台") and the back office (tab 2, "商家后台") with back,
// forward and reload, the page menu, the title-bar menu "更多", the shop logo and name, and
// the auto-refresh options. It lives for the whole run: closing only hides it, and the program
// ends only through confirmExit. Everything here runs on the user-interface thread.
class BrowserWindow final : public QObject
{
    Q_OBJECT
public:
    BrowserWindow(AppState& state, QtBrowserBridge& bridge, ResourceMonitor& monitor, const OperationLog& log,
                  Shell& shell);
    ~BrowserWindow() override;

    // onBrowserWindowCreated: shadow, tooltips, the chat view on a fresh chat address, the
    // watched platform responses. The window is not shown yet.
    void create();
    SkinnedWindow* window() const { return m_window; }

    // switchBrowserTab: tab 1 or 2; anything else does nothing.
    void switchBrowserTab(int tab);
    bool isTabSelected(int tab) const;
    // The navigation-button update: back and forward enabled as the reporting view can go.
    void setNavigationButtons(bool canGoBack, bool canGoForward);
    // The page menu CEF右键菜单 at the position, for the view that asked.
    void showPageMenu(BrowserHandle browser, const QPoint& globalPosition, bool canGoBack, bool canGoForward);

    void reloadCurrentBrowser();
    void goBackCurrentBrowser();
    void goForwardCurrentBrowser();

    // Asks "确认要退出Korvane？"; OK logs "退出" and ends the program.
    void confirmExit();
    // The floating bar's "客服平台" button: the window in front, on the chat tab.
    void onBarChatButtonClicked();
    // The 更多 item "系统设置" is hidden until the floating bar exists.
    void setSettingsMenuVisible(bool visible);
    FeedbackLabel* accountLabel() const { return m_accountLabel; }

    // What the shop watcher shows once the floating bar exists: the shop's logo in
    // 图片框EX_浏览器_PDD头像, the shop name in 标签EX_浏览器_账号 with the account as its tooltip,
    // and the tab button 超级按钮EX_浏览器_商家后台 once the back office opens.
    void setShopLogo(const QPixmap& picture);
    void setAccountLabel(const QString& shopName, const QString& accountName);
    void showBackOfficeTab();

    // Hooks for the windows that come later: whether the floating bar is loaded, how to open
    // it (the label's feedback event) and how to open the settings window.
    void setFloatingBarHooks(std::function<bool()> isLoaded, std::function<void()> open);
    void setSettingsOpener(std::function<void()> open);
    // openSettingsWindow: the one way to the settings window, for the 更多 item and the
    // floating bar's button and menu item.
    void openSettingsWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void findUnits();
    void connectUnits();
    void onTitleButton(int number);
    void onFrameDoubleClicked();
    void onFrameKeyDown(int key);
    void onAccountLabelFeedback();
    void onMoreManualMenu();
    void layoutHosts();
    void runOnPageMenuBrowser(int action);
    void popUpMoreMenu();

    AppState& m_state;
    QtBrowserBridge& m_bridge;
    ResourceMonitor& m_monitor;
    const OperationLog& m_log;
    Shell& m_shell;

    SkinnedWindow* m_window = nullptr;
    FeedbackLabel* m_accountLabel = nullptr;
    QLabel* m_logoBox = nullptr;
    TabButton* m_chatTab = nullptr;
    TabButton* m_backOfficeTab = nullptr;
    QAbstractButton* m_backButton = nullptr;
    QAbstractButton* m_forwardButton = nullptr;
    QAbstractButton* m_reloadButton = nullptr;
    QWidget* m_chatHost = nullptr;
    QWidget* m_backOfficeHost = nullptr;
    QMenu* m_pageMenu = nullptr;
    QMenu* m_moreMenu = nullptr;
    QAction* m_settingsAction = nullptr;
    QAction* m_pageBackAction = nullptr;
    QAction* m_pageForwardAction = nullptr;
    BrowserHandle m_pageMenuBrowser = 0;

    std::function<bool()> m_isFloatingBarLoaded;
    std::function<void()> m_openFloatingBar;
    std::function<void()> m_openSettings;
};

} // namespace korvane
