/*
 * Lets worker-side code reach the floating bar and the browser window by handing each change or
 * reading to the dispatcher as a lambda. post is used where no answer is needed, call where a
 * value comes back, and runBlocking for the chat check's badge and window changes. The bar is
 * never held: m_bar is asked each time a lambda runs, so work for a bar that is not there is
 * dropped.
 */
#include "ui/floating_bar_adapters.h"

#include "browser/browser_window.h"
#include "platform/feedback_label.h"
#include "platform/qt_text.h"
#include "platform/skinned_window.h"
#include "platform/ui_dispatcher.h"
#include "platform/window_kit.h"
#include "ui/floating_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPixmap>

namespace korvane {

namespace {

QLabel* browserLogoBox(BrowserWindow& window)
{
    // findUnit throws MissingUnitError when the browser window's description lacks this picture
    // box.
    return findUnit<QLabel>(window.window(), QStringLiteral("图片框EX_浏览器_PDD头像"));
}

} // namespace

QtShopWatcherUi::QtShopWatcherUi(UiDispatcher& dispatcher, BrowserWindow& window, FloatingBarAccess bar)
    : m_dispatcher(dispatcher), m_window(window), m_bar(std::move(bar))
{
}

void QtShopWatcherUi::withBar(std::function<void(FloatingBar&)> f)
{
    // The bar is looked up when the lambda runs, not when it is posted, so a bar that m_bar does
    // not give at that moment makes the change a no-op.
    m_dispatcher.post([this, f = std::move(f)] {
        if (FloatingBar* bar = m_bar())
            f(*bar);
    });
}

bool QtShopWatcherUi::isFloatingBarLoaded()
{
    return m_dispatcher.call([this] { return m_bar() != nullptr; }, false);
}

void QtShopWatcherUi::raiseAccountLabelFeedback()
{
    // Unlike its neighbours, this calls the label directly rather than through the dispatcher.
    m_window.accountLabel()->raiseFeedback();
}

void QtShopWatcherUi::setBarLogo(const std::string& imageBytes)
{
    // The bytes are captured by value, so the caller's string may go away once withBar returns.
    withBar([imageBytes](FloatingBar& bar) {
        // Bytes that are no picture (or none) give an empty picture.
        QPixmap picture;
        picture.loadFromData(reinterpret_cast<const uchar*>(imageBytes.data()), static_cast<uint>(imageBytes.size()));
        bar.setLogo(picture);
    });
}

void QtShopWatcherUi::setBarShopName(const std::string& shopName)
{
    // qtText runs at once, on the calling side; the lambda keeps its own converted copy.
    withBar([name = qtText(shopName)](FloatingBar& bar) { bar.setShopName(name); });
}

void QtShopWatcherUi::setBarCaption(const std::string& caption)
{
    withBar([caption = qtText(caption)](FloatingBar& bar) { bar.window()->setWindowTitle(caption); });
}

void QtShopWatcherUi::setBarShopNameTooltip(const std::string& accountName)
{
    withBar([account = qtText(accountName)](FloatingBar& bar) { bar.setShopNameTooltip(account); });
}

void QtShopWatcherUi::showFloatingBar()
{
    withBar([](FloatingBar& bar) { bar.window()->show(); });
}

void QtShopWatcherUi::copyBarLogoToBrowserWindow()
{
    // Copies whatever picture the bar shows when this lambda runs, which is setBarLogo's picture
    // only if that lambda ran first.
    withBar([this](FloatingBar& bar) { browserLogoBox(m_window)->setPixmap(bar.logo()); });
}

void QtShopWatcherUi::setBrowserAccountLabel(const std::string& shopName, const std::string& accountName)
{
    m_dispatcher.post([this, name = qtText(shopName), account = qtText(accountName)] {
        m_window.accountLabel()->setText(name);
        // The shop name becomes the label's text and the account name its tooltip, through
        // plainToolTip.
        m_window.accountLabel()->setToolTip(plainToolTip(account));
    });
}

void QtShopWatcherUi::setBrowserCaption(const std::string& caption)
{
    m_dispatcher.post([this, caption = qtText(caption)] { m_window.window()->setWindowTitle(caption); });
}

void QtShopWatcherUi::showBackOfficeTab()
{
    m_dispatcher.post([this] {
        auto* tab = findUnit<QWidget>(m_window.window(), QStringLiteral("超级按钮EX_浏览器_商家后台"));
        // Shown only when hidden; a missing tab throws from inside the dispatched lambda.
        if (tab->isHidden())
            tab->show();
    });
}

QtChatCheckUi::QtChatCheckUi(UiDispatcher& dispatcher, BrowserWindow& window, FloatingBarAccess bar)
    : m_dispatcher(dispatcher), m_window(window), m_bar(std::move(bar))
{
}

int QtChatCheckUi::badgeWidth()
{
    return m_dispatcher.call([this] {
        FloatingBar* bar = m_bar();
        // With no bar the width reads as 0; isBadgeVisible likewise reads false.
        return bar ? bar->badge()->width() : 0;
    });
}

bool QtChatCheckUi::isBadgeVisible()
{
    return m_dispatcher.call([this] {
        FloatingBar* bar = m_bar();
        return bar && !bar->badge()->isHidden();
    });
}

void QtChatCheckUi::setBadgeText(const std::string& text)
{
    // Each of the badge setters does nothing when no bar is there.
    m_dispatcher.runBlocking([this, text = qtText(text)] {
        if (FloatingBar* bar = m_bar())
            bar->badge()->setText(text);
    });
}

void QtChatCheckUi::setBadgeWidth(int width)
{
    m_dispatcher.runBlocking([this, width] {
        if (FloatingBar* bar = m_bar())
            bar->badge()->resize(width, bar->badge()->height());
    });
}

void QtChatCheckUi::setBadgeVisible(bool visible)
{
    m_dispatcher.runBlocking([this, visible] {
        if (FloatingBar* bar = m_bar())
            bar->badge()->setVisible(visible);
    });
}

bool QtChatCheckUi::isBrowserWindowActive()
{
    return m_dispatcher.call([this] { return m_window.window()->isActiveWindow(); });
}

void QtChatCheckUi::flashBrowserWindow()
{
    m_dispatcher.runBlocking([this] { QApplication::alert(m_window.window()); });
}

void QtChatCheckUi::restoreBrowserWindowIfMinimized()
{
    m_dispatcher.runBlocking([this] {
        SkinnedWindow* window = m_window.window();
        // A window that is only behind others is left alone; only a minimised one is restored and
        // activated.
        if (window->isMinimized()) {
            window->showNormal();
            window->activateWindow();
        }
    });
}

} // namespace korvane
