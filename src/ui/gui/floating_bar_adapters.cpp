/*
 * Carries out the shop watcher's and the chat-page check's requests on the user-interface thread,
 * called from the workers' threads. Each QtShopWatcherUi call turns its text into a QString on the
 * calling thread and posts a job through the dispatcher. Calls aimed at the bar go through
 * withBar, which looks the bar up only when the job runs. isFloatingBarLoaded and the
 * QtChatCheckUi queries about the browser window make the worker wait for the user-interface
 * thread, while the today count is only posted.
 */
#include "ui/gui/floating_bar_adapters.h"

#include "browser/gui/browser_window.h"
#include "core/account_storage.h"
#include "platform/gui/feedback_label.h"
#include "platform/gui/message_box.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/skinned_window.h"
#include "platform/gui/window_kit.h"
#include "platform/ui_dispatcher.h"
#include "ui/gui/floating_bar.h"

#include <QApplication>
#include <QPixmap>

namespace korvane {

QtShopWatcherUi::QtShopWatcherUi(UiDispatcher& dispatcher, BrowserWindow& window, FloatingBarAccess bar)
    : m_dispatcher(dispatcher), m_window(window), m_bar(std::move(bar))
{
}

void QtShopWatcherUi::withBar(std::function<void(FloatingBar&)> f)
{
    // The job captures this, so the adapter must outlive every job it has posted.
    m_dispatcher.post([this, f = std::move(f)] {
        // The bar is looked up when the job runs, not when it is queued: a call that runs while
        // there is no bar is dropped without any trace, and nothing replays it.
        if (FloatingBar* bar = m_bar())
            f(*bar);
    });
}

bool QtShopWatcherUi::isFloatingBarLoaded()
{
    // The worker blocks until the user-interface thread has answered.
    return m_dispatcher.call([this] { return m_bar() != nullptr; }, false);
}

void QtShopWatcherUi::raiseAccountLabelFeedback()
{
    m_window.accountLabel()->raiseFeedback();
}

void QtShopWatcherUi::setBarLogo(const std::string& imageBytes)
{
    withBar([imageBytes](FloatingBar& bar) {
        // Bytes that are no picture (or none) give an empty picture.
        QPixmap picture;
        // The bytes were copied into the job, so the worker's buffer may be gone by the time the
        // job decodes them here.
        picture.loadFromData(reinterpret_cast<const uchar*>(imageBytes.data()), static_cast<uint>(imageBytes.size()));
        bar.setLogo(picture);
    });
}

void QtShopWatcherUi::setBarShopName(const std::string& shopName)
{
    // The conversion runs before posting, so the job owns its own QString rather than a reference
    // to the worker's string.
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
    // The bar's logo is read when the job runs; a setBarLogo posted earlier has already run by
    // then, since jobs run in the order they were posted.
    withBar([this](FloatingBar& bar) { m_window.setShopLogo(bar.logo()); });
}

void QtShopWatcherUi::setBrowserAccountLabel(const std::string& shopName, const std::string& accountName)
{
    // The browser window exists from the start, so these calls post directly instead of going
    // through withBar.
    m_dispatcher.post([this, name = qtText(shopName), account = qtText(accountName)] {
        m_window.setAccountLabel(name, account);
    });
}

void QtShopWatcherUi::setBrowserCaption(const std::string& caption)
{
    m_dispatcher.post([this, caption = qtText(caption)] { m_window.window()->setWindowTitle(caption); });
}

void QtShopWatcherUi::showBackOfficeTab()
{
    m_dispatcher.post([this] { m_window.showBackOfficeTab(); });
}

void QtShopWatcherUi::showAccountChanged(const std::string& message)
{
    m_dispatcher.post([this, message = qtText(message)] {
        // Without a bar the message box belongs to the browser window; with one, the bar first
        // shows its notice and then owns the box.
        QWidget* owner = m_window.window();
        if (FloatingBar* bar = m_bar()) {
            bar->showAccountChanged(qtText(accountChangedBarText()), message);
            owner = bar->window();
        }
        showMessage(owner, message);
    });
}

QtChatCheckUi::QtChatCheckUi(UiDispatcher& dispatcher, BrowserWindow& window, FloatingBarAccess bar)
    : m_dispatcher(dispatcher), m_window(window), m_bar(std::move(bar))
{
}

void QtChatCheckUi::showTodayCount(int count)
{
    // Only posted: the worker does not wait, and a count that arrives before the bar exists is
    // dropped.
    m_dispatcher.post([this, count] {
        if (FloatingBar* bar = m_bar())
            bar->showTodayCount(count);
    });
}

bool QtChatCheckUi::isBrowserWindowActive()
{
    return m_dispatcher.call([this] { return m_window.window()->isActiveWindow(); });
}

void QtChatCheckUi::flashBrowserWindow()
{
    // The worker waits until the alert has been given.
    m_dispatcher.runBlocking([this] { QApplication::alert(m_window.window()); });
}

void QtChatCheckUi::restoreBrowserWindowIfMinimized()
{
    m_dispatcher.runBlocking([this] {
        // Only a minimized window is brought to the front; a window that is merely covered by
        // others stays where it is.
        if (m_window.window()->isMinimized())
            bringToFront(m_window.window());
    });
}

} // namespace korvane
