/*
 * Builds the main window from its UI resource, finds its named widgets, wires buttons, menus and
 * title-bar events to view actions, and lays both page hosts under a fixed 78-pixel header.
 * findUnits must run before connectUnits and before the hosts go to the bridge, since both use the
 * pointers it fills. create positions the window, creates the chat view and registers the watched
 * responses, but does not show it. Back, forward, reload and F5 act on AppState's currentBrowser,
 * which switchBrowserTab keeps in step, while the page menu's items act on the view that last
 * opened it.
 */
#include "browser/gui/browser_window.h"

#include "browser/engine_start.h"
#include "browser/gui/qt_browser_bridge.h"
#include "browser/resource_monitor.h"
#include "common/text.h"
#include "core/maker_links.h"
#include "core/operation_log.h"
#include "platform/gui/app_exit.h"
#include "platform/gui/feedback_label.h"
#include "platform/gui/message_box.h"
#include "platform/gui/qt_shell.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/skinned_window.h"
#include "platform/gui/tab_button.h"
#include "platform/gui/window_kit.h"
#include "platform/gui/window_shadow.h"
#include "platform/shell.h"

#include <QAbstractButton>
#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QIcon>
#include <QWebEnginePage>

namespace korvane {

namespace {

// The header above the page hosts: title bar and navigation row.
constexpr int kHeaderHeight = 78;

} // namespace

BrowserWindow::BrowserWindow(AppState& state, QtBrowserBridge& bridge, ResourceMonitor& monitor,
                             const OperationLog& log, Shell& shell)
    : m_state(state), m_bridge(bridge), m_monitor(monitor), m_log(log), m_shell(shell)
{
    m_window = loadSkinnedWindow(QStringLiteral(":/ui/browser_window.ui"), QStringLiteral("窗口EX_浏览器"));
    findUnits();
    connectUnits();
    m_bridge.setHost(BrowserHost::Chat, m_chatHost);
    m_bridge.setHost(BrowserHost::BackOffice, m_backOfficeHost);
}

// The window loaded from the resource is deleted here, so it does not outlive this object.
BrowserWindow::~BrowserWindow()
{
    delete m_window;
}

void BrowserWindow::findUnits()
{
    m_accountLabel = findUnit<FeedbackLabel>(m_window, QStringLiteral("标签EX_浏览器_账号"));
    m_accountLabel->setTextFormat(Qt::PlainText);  // the platform's shop name
    m_chatTab = findUnit<TabButton>(m_window, QStringLiteral("超级按钮EX_浏览器_客服平台"));
    m_backOfficeTab = findUnit<TabButton>(m_window, QStringLiteral("超级按钮EX_浏览器_商家后台"));
    m_backButton = findUnit<QAbstractButton>(m_window, QStringLiteral("按钮EX_浏览器_后退"));
    m_forwardButton = findUnit<QAbstractButton>(m_window, QStringLiteral("按钮EX_浏览器_前进"));
    m_reloadButton = findUnit<QAbstractButton>(m_window, QStringLiteral("按钮EX_浏览器_刷新"));
    m_chatHost = findUnit<QWidget>(m_window, QStringLiteral("图片框_客服平台"));
    m_backOfficeHost = findUnit<QWidget>(m_window, QStringLiteral("图片框_商家后台"));
    m_pageMenu = findUnit<QMenu>(m_window, QStringLiteral("CEF右键菜单"));
    m_moreMenu = findUnit<QMenu>(m_window, QStringLiteral("更多"));
    m_settingsAction = findUnit<QAction>(m_window, QStringLiteral("菜单_更多_系统设置"));
    m_pageBackAction = findUnit<QAction>(m_window, QStringLiteral("菜单_页面_后退"));
    m_pageForwardAction = findUnit<QAction>(m_window, QStringLiteral("菜单_页面_前进"));
    m_logoBox = findUnit<QLabel>(m_window, QStringLiteral("图片框EX_浏览器_PDD头像"));
    findUnit<QWidget>(m_window, QStringLiteral("选择框EX_浏览器_自动刷新"));
    findUnit<QWidget>(m_window, QStringLiteral("选择夹EX_浏览器_自动刷新"));
}

void BrowserWindow::connectUnits()
{
    connect(m_window, &SkinnedWindow::titleButtonClicked, this, &BrowserWindow::onTitleButton);
    connect(m_window, &SkinnedWindow::frameDoubleClicked, this, &BrowserWindow::onFrameDoubleClicked);
    connect(m_window, &SkinnedWindow::frameKeyPressed, this, &BrowserWindow::onFrameKeyDown);
    connect(m_accountLabel, &FeedbackLabel::feedback, this, &BrowserWindow::onAccountLabelFeedback);
    connect(m_chatTab, &QAbstractButton::clicked, this, [this] { switchBrowserTab(1); });
    connect(m_backOfficeTab, &QAbstractButton::clicked, this, [this] { switchBrowserTab(2); });
    connect(m_backButton, &QAbstractButton::clicked, this, &BrowserWindow::goBackCurrentBrowser);
    connect(m_forwardButton, &QAbstractButton::clicked, this, &BrowserWindow::goForwardCurrentBrowser);
    connect(m_reloadButton, &QAbstractButton::clicked, this, &BrowserWindow::reloadCurrentBrowser);

    connect(m_pageBackAction, &QAction::triggered, this, &BrowserWindow::goBackCurrentBrowser);
    connect(m_pageForwardAction, &QAction::triggered, this, &BrowserWindow::goForwardCurrentBrowser);
    // Each row pairs an action's object name with the member it triggers, so one more menu item is
    // one more row.
    const std::pair<const char16_t*, void (BrowserWindow::*)()> items[] = {
        {u"菜单_页面_刷新", &BrowserWindow::reloadCurrentBrowser},
        {u"菜单_更多_用户使用手册", &BrowserWindow::onMoreManualMenu},
        {u"菜单_更多_退出", &BrowserWindow::confirmExit},
    };
    for (const auto& [name, handler] : items)
        connect(findUnit<QAction>(m_window, name), &QAction::triggered, this, handler);
    const std::pair<const char16_t*, QWebEnginePage::WebAction> editing[] = {
        {u"菜单_页面_撤销", QWebEnginePage::Undo},  {u"菜单_页面_剪切", QWebEnginePage::Cut},
        {u"菜单_页面_复制", QWebEnginePage::Copy},  {u"菜单_页面_粘贴", QWebEnginePage::Paste},
        {u"菜单_页面_全选", QWebEnginePage::SelectAll},
    };
    // The editing items act on m_pageMenuBrowser, the view that last opened the page menu, not on
    // the selected tab.
    for (const auto& [name, webAction] : editing) {
        connect(findUnit<QAction>(m_window, name), &QAction::triggered, this,
                [this, webAction = webAction] { runOnPageMenuBrowser(webAction); });
    }
    const std::pair<const char16_t*, std::string_view> links[] = {
        {u"菜单_更多_软件官网", kMakerWebsiteUrl},
        {u"菜单_更多_联系客服", kMakerContactUrl},
    };
    // These links open in the default browser through the shell, never in one of the views.
    for (const auto& [name, address] : links) {
        connect(findUnit<QAction>(m_window, name), &QAction::triggered, this,
                [this, address = address] { m_shell.shellOpenAddress(address); });
    }
    connect(m_settingsAction, &QAction::triggered, this, &BrowserWindow::openSettingsWindow);

    // Without this filter a system close would really close the window, and the hosts would not
    // follow resizes.
    m_window->installEventFilter(this);
}

void BrowserWindow::create()
{
    attachWindowShadow(m_window, QColor(0x60, 0x60, 0x60), 5);
    m_backButton->setToolTip(QStringLiteral("后退"));
    m_forwardButton->setToolTip(QStringLiteral("前进"));
    m_reloadButton->setToolTip(QStringLiteral("刷新（F5）"));
    const std::pair<QAbstractButton*, const char*> pictures[] = {
        {m_backButton, ":/icons/back.png"}, {m_forwardButton, ":/icons/forward.png"}, {m_reloadButton, ":/icons/reload.png"}};
    for (const auto& [button, picture] : pictures) {
        button->setIcon(QIcon(QString::fromLatin1(picture)));
        // The icon size is the button's own size, so the picture fills the whole button.
        button->setIconSize(button->size());
    }

    // Centres the window in the primary screen's available area; with no primary screen it stays
    // where it was loaded.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_window->move(screen->availableGeometry().center() - m_window->rect().center());
    // The hosts get their size here once, before the first view is created inside the chat host.
    layoutHosts();

    const std::string platform = m_state.platformUrl.get();
    m_bridge.createBrowser(chatAddress(platform), BrowserHost::Chat);
    // Targets are added in the order watchedResponsePatterns gives them: user info, shop info,
    // chat token.
    for (const std::string& pattern : watchedResponsePatterns(platform))
        m_monitor.addTarget(pattern);
}

void BrowserWindow::switchBrowserTab(int tab)
{
    // Tab numbers match AppState's browser positions: browserAt(1) is the chat view and
    // browserAt(2) the back office.
    if (tab != 1 && tab != 2)
        return;
    TabButton* chosen = tab == 1 ? m_chatTab : m_backOfficeTab;
    TabButton* other = tab == 1 ? m_backOfficeTab : m_chatTab;
    // Choosing the tab already shown returns at once, leaving currentBrowser and the buttons
    // alone.
    if (chosen->isSelected())
        return;
    chosen->setSelected(true);
    other->setSelected(false);
    (tab == 1 ? m_chatHost : m_backOfficeHost)->show();
    (tab == 1 ? m_backOfficeHost : m_chatHost)->hide();
    // A tab's view may not be in the list yet: with one browser, choosing tab 2 shows the
    // back-office host but leaves currentBrowser and the buttons on the chat view.
    if (m_state.browserCount() >= tab) {
        const BrowserHandle browser = m_state.browserAt(tab);
        m_state.currentBrowser.store(browser);
        setNavigationButtons(m_bridge.canGoBack(browser), m_bridge.canGoForward(browser));
    }
}

bool BrowserWindow::isTabSelected(int tab) const
{
    if (tab == 1)
        return m_chatTab->isSelected();
    if (tab == 2)
        return m_backOfficeTab->isSelected();
    return false;
}

void BrowserWindow::setNavigationButtons(bool canGoBack, bool canGoForward)
{
    m_backButton->setEnabled(canGoBack);
    m_forwardButton->setEnabled(canGoForward);
}

void BrowserWindow::showPageMenu(BrowserHandle browser, const QPoint& globalPosition, bool canGoBack, bool canGoForward)
{
    // The view is kept so that menu items triggered later act on the view that asked for the menu,
    // even if the tab changes first.
    m_pageMenuBrowser = browser;
    m_pageBackAction->setEnabled(canGoBack);
    m_pageForwardAction->setEnabled(canGoForward);
    m_pageMenu->popup(globalPosition);
}

void BrowserWindow::runOnPageMenuBrowser(int action)
{
    // The int holds a WebAction stored in connectUnits; the cast only gives it back its type.
    m_bridge.triggerPageAction(m_pageMenuBrowser, static_cast<QWebEnginePage::WebAction>(action));
}

void BrowserWindow::reloadCurrentBrowser()
{
    // While currentBrowser is still 0 this does nothing; otherwise the page reloads without its
    // cache.
    if (const BrowserHandle browser = m_state.currentBrowser.load())
        m_bridge.reloadIgnoreCache(browser);
}

void BrowserWindow::goBackCurrentBrowser()
{
    if (const BrowserHandle browser = m_state.currentBrowser.load())
        m_bridge.goBack(browser);
}

void BrowserWindow::goForwardCurrentBrowser()
{
    if (const BrowserHandle browser = m_state.currentBrowser.load())
        m_bridge.goForward(browser);
}

void BrowserWindow::onTitleButton(int number)
{
    // Title button 1 opens the 更多 menu; button 4 hides the window once the floating bar reports
    // loaded, and otherwise asks to exit; other numbers are ignored.
    if (number == 1) {
        popUpMoreMenu();
    } else if (number == 4) {
        if (m_isFloatingBarLoaded && m_isFloatingBarLoaded())
            m_window->hide();
        else
            confirmExit();
    }
}

void BrowserWindow::popUpMoreMenu()
{
    m_moreMenu->popup(QCursor::pos());
}

void BrowserWindow::confirmExit()
{
    // Declining changes nothing; only a yes writes the log line and requests exit with code 0.
    if (!askQuestion(m_window, QStringLiteral("确认要退出Korvane？")))
        return;
    m_log.write(gbk("退出"));
    requestApplicationExit(0);
}

void BrowserWindow::onFrameDoubleClicked()
{
    if (m_window->isMaximized())
        m_window->showNormal();
    else
        m_window->showMaximized();
}

void BrowserWindow::onFrameKeyDown(int key)
{
    if (key == Qt::Key_F5)
        reloadCurrentBrowser();
}

void BrowserWindow::onAccountLabelFeedback()
{
    if (m_openFloatingBar)
        m_openFloatingBar();
}

void BrowserWindow::onMoreManualMenu()
{
    // The manual is looked for in the program folder; when the file is missing nothing happens and
    // no message is shown.
    const std::filesystem::path manual = m_state.programDir.get() / "用户使用手册.pdf";
    if (std::filesystem::exists(manual))
        m_shell.shellRun(manual, tellOpenFailure(m_window, manual));
}

// Shows the window if hidden and selects the chat tab only if it is not already selected, so
// currentBrowser is not set again for nothing.
void BrowserWindow::onBarChatButtonClicked()
{
    if (m_window->isHidden())
        m_window->show();
    if (!m_chatTab->isSelected())
        switchBrowserTab(1);
    bringToFront(m_window);
}

void BrowserWindow::setSettingsMenuVisible(bool visible)
{
    m_settingsAction->setVisible(visible);
}

void BrowserWindow::setShopLogo(const QPixmap& picture)
{
    m_logoBox->setPixmap(picture);
}

void BrowserWindow::setAccountLabel(const QString& shopName, const QString& accountName)
{
    // The label takes plain text (set in findUnits), so markup in a shop name is shown as typed.
    m_accountLabel->setText(shopName);
    m_accountLabel->setToolTip(plainToolTip(accountName));
}

void BrowserWindow::showBackOfficeTab()
{
    if (m_backOfficeTab->isHidden())
        m_backOfficeTab->show();
}

void BrowserWindow::openSettingsWindow()
{
    if (m_openSettings)
        m_openSettings();
}

// Either hook may stay empty: onTitleButton and onAccountLabelFeedback test them before calling.
void BrowserWindow::setFloatingBarHooks(std::function<bool()> isLoaded, std::function<void()> open)
{
    m_isFloatingBarLoaded = std::move(isLoaded);
    m_openFloatingBar = std::move(open);
}

void BrowserWindow::setSettingsOpener(std::function<void()> open)
{
    m_openSettings = std::move(open);
}

void BrowserWindow::layoutHosts()
{
    // The hosts fill the window below the header, with the height clamped at 0: a window 60 pixels
    // high gives hosts of height 0, not -18.
    const QRect hosts(0, kHeaderHeight, m_window->width(), qMax(0, m_window->height() - kHeaderHeight));
    m_chatHost->setGeometry(hosts);
    m_backOfficeHost->setGeometry(hosts);
}

bool BrowserWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Close) {
            // A close request from the system only hides the window, and is always refused.
            if (m_window->isVisible())
                m_window->hide();
            // Ignoring the event and returning true keeps it from reaching the window, so the
            // window never closes.
            event->ignore();
            return true;
        }
        // A resize is only observed: the hosts are laid out again and the event still passes on
        // through the base filter.
        if (event->type() == QEvent::Resize)
            layoutHosts();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korvane
