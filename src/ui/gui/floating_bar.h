#pragma once

#include <QObject>
#include <QPixmap>
#include <QTimer>

#include <functional>

class QAbstractButton;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPoint;
class QWidget;

namespace korvane {

class AppState;
class FloatingBarLogic;
class Shell;
class SkinnedWindow;

// Where the bar's buttons and menu items lead: other windows and programs.
struct FloatingBarActions {
    std::function<void()> openChatPage;     // 客服平台: the browser window on its chat tab
    std::function<void()> supplementReply;  // 补回复: the companion program
    std::function<void()> openSettings;     // 系统设置, button and menu item
    std::function<void()> openDebugWindow;  // 自动回复调试
};

// FloatingBar: the small always-on-top window of the shop, described by
// resources/ui/floating_bar.ui. Made (hidden) by the browser window's label feedback, once per
// run; the shop watcher shows it. Its creation runs the creation steps: the shadow and the
// tooltips at once, then FloatingBarLogic's set-up on a one-second timer until the account is
// known. No taskbar button (a tool window), X11 window class "VellmartWindow". User-interface
// thread only.
class FloatingBar final : public QObject
{
    Q_OBJECT
public:
    static constexpr char kWindowClass[] = "VellmartWindow";
    static constexpr int kSetupIntervalMs = 1000;

    FloatingBar(const AppState& state, FloatingBarLogic& logic, Shell& shell, FloatingBarActions actions);
    ~FloatingBar() override;
    FloatingBar(const FloatingBar&) = delete;
    FloatingBar& operator=(const FloatingBar&) = delete;

    SkinnedWindow* window() const { return m_window; }
    // The timer of the set-up steps: it ticks until the account is set up, then stops.
    const QTimer& setupTimer() const { return m_setupTimer; }

    // The units the shop watcher and the chat-page check write.
    void setLogo(const QPixmap& picture);
    QPixmap logo() const;
    void setShopName(const QString& shopName);
    void setShopNameTooltip(const QString& accountName);
    // The badge 按钮EX_客服消息 with today's reception count (updateTodayBadge).
    void showTodayCount(int count);
    // Another account than the folder's is signed in: the shop-name label shows the notice (in
    // red, the message as its tooltip) for the rest of the run; later shop names are not shown.
    void showAccountChanged(const QString& notice, const QString& message);
    bool showsAccountChanged() const { return m_accountChanged; }

    // onBarFrameRightClick: ticks the menu (keep on top as the window is, the reply switches as
    // the settings file says now) and pops it up there.
    void popUpMenu(const QPoint& globalPosition);
    QMenu* menu() const { return m_menu; }

    bool isAlwaysOnTop() const;
    void setAlwaysOnTop(bool onTop);
    bool isExpanded() const { return m_expanded; }
    // onExpandCollapseClicked: 348 high when it was collapsed, 72 when it was expanded.
    void toggleExpanded();
    // confirmExitFromBar: the exit question owned by the bar; OK logs "退出" and ends the program.
    void confirmExitFromBar();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void findUnits();
    void connectUnits();
    void connectAction(const char16_t* name, std::function<void()> handler);
    void onSetupTimer();
    // The settings and debugging windows need the account's storage: before the creation steps
    // are done their buttons and items do nothing.
    void runOnceCreated(const std::function<void()>& action);

    const AppState& m_state;
    FloatingBarLogic& m_logic;
    Shell& m_shell;
    FloatingBarActions m_actions;

    SkinnedWindow* m_window = nullptr;
    QLabel* m_logo = nullptr;
    QLabel* m_shopName = nullptr;
    QAbstractButton* m_badge = nullptr;
    QAbstractButton* m_expandButton = nullptr;
    QCheckBox* m_dataUpdate = nullptr;
    QWidget* m_dataGroup = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_keepOnTop = nullptr;
    QAction* m_keywordsReply = nullptr;
    QAction* m_randomReply = nullptr;
    QAction* m_delayReply = nullptr;
    bool m_expanded = false;
    bool m_accountChanged = false;
    QTimer m_setupTimer;
};

} // namespace korvane
