#pragma once

#include "common/json_document.h"
#include "core/app_state.h"

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

namespace korvane {

class BrowserBridge;
class WorkerClock;

// The windows as the shop watcher changes them. Called on the watcher's thread, one call per
// step and in the order of the pass; the Qt adapter hands each to the user-interface thread
// (queued in order; only isFloatingBarLoaded waits for its answer).
class ShopWatcherUi
{
public:
    virtual ~ShopWatcherUi() = default;

    // The floating bar window has been loaded (it may still be hidden).
    virtual bool isFloatingBarLoaded() = 0;
    // Raises the feedback event of the browser window's label 标签EX_浏览器_账号, whose handler
    // loads the floating bar; does not wait for the handler.
    virtual void raiseAccountLabelFeedback() = 0;

    // The floating bar: the picture of 图片框EX_主窗口_logo (the fetched bytes, empty for none),
    // the text and the tooltip of 标签EX_主窗口_用户名, the window's caption, showing it.
    virtual void setBarLogo(const std::string& imageBytes) = 0;
    virtual void setBarShopName(const std::string& shopName) = 0;
    virtual void setBarCaption(const std::string& caption) = 0;
    virtual void setBarShopNameTooltip(const std::string& accountName) = 0;
    virtual void showFloatingBar() = 0;

    // The browser window: 图片框EX_浏览器_PDD头像 takes the picture read back from the bar's
    // logo box; 标签EX_浏览器_账号 gets the shop name as text and the account as tooltip; the
    // window's caption; the tab button 超级按钮EX_浏览器_商家后台 is made visible when hidden.
    virtual void copyBarLogoToBrowserWindow() = 0;
    virtual void setBrowserAccountLabel(const std::string& shopName, const std::string& accountName) = 0;
    virtual void setBrowserCaption(const std::string& caption) = 0;
    virtual void showBackOfficeTab() = 0;

    // Another account than the folder's is signed in: the floating bar says so for the rest of
    // the run, and the message (GBK) is shown in a message box.
    virtual void showAccountChanged(const std::string& message) = 0;
};

// The account name a captured user-info body reports: its "result.username" exactly as sent
// (UTF-8, empty when it has none) when its "success" is true; nothing when there is no body, no
// JSON text up to the first zero byte, or no success.
std::optional<std::string> reportedAccountName(std::string_view capturedBody);
// The watched pattern of the user-info response.
std::string userInfoPattern(std::string_view platformUrl);
// Whether a captured body holds what the platform's answer for the pattern holds, so that it
// may replace the one captured before: user info a successful answer with a user name, shop
// info one with a shop name, the chat token a token (its answer is not tested for success). An
// empty, failed or unreadable answer (a HEAD's, an error's, a request the platform refused) never
// counts. A body of any other pattern counts when it is not empty.
bool isWholeAnswer(std::string_view pattern, std::string_view body);

// Fetches the shop logo: the bytes at the address, empty when it cannot be had.
using LogoFetch = std::function<std::string(const std::string& address, std::stop_token stop)>;
inline constexpr std::chrono::seconds kLogoFetchTimeout{15};
// The program's logo fetch. The address comes from a platform response: http(s) only, and only
// to public addresses, after name resolution and after every redirect, except the platform's
// own address when that is a local one (common/address_screen.h).
LogoFetch platformLogoFetch(std::string platformUrl);

// The shop watcher: every five seconds it reads the platform responses captured in the current
// view (user info, shop info, chat token), keeps the account name (setAccountName) and the shop
// texts of the state current, has the floating bar loaded the first time it sees a shop and
// fills both windows once the bar exists. When another account than the one whose folder is
// open signs in, it marks the state (noteSignedInAccount) and, once, has the windows say so. The
// loop runs on a thread of its own from start() until the object goes (the destructor stops and
// joins it).
class ShopWatcher final
{
public:
    static constexpr std::chrono::seconds kPassInterval{5};

    // The platform's base address (for the watched patterns, the back office and the logo
    // fetch) is read from the state here, once.
    ShopWatcher(AppState& state, BrowserBridge& bridge, ShopWatcherUi& ui);
    ShopWatcher(AppState& state, BrowserBridge& bridge, ShopWatcherUi& ui, LogoFetch fetch);
    ShopWatcher(AppState& state, BrowserBridge& bridge, ShopWatcherUi& ui, LogoFetch fetch, WorkerClock& clock);
    ~ShopWatcher();
    ShopWatcher(const ShopWatcher&) = delete;
    ShopWatcher& operator=(const ShopWatcher&) = delete;

    // One pass: user info, shop info, chat token.
    void runPass(std::stop_token stop = {});
    // Passes, each followed by a five-second wait, until a stop is requested.
    void runLoop(std::stop_token stop);
    // Starts runLoop on the watcher's own thread; a second call does nothing.
    void start();

private:
    // Parses the body captured for the pattern in the view into m_document; false when there
    // is none or it is no JSON text.
    bool readResponse(BrowserHandle browser, const std::string& pattern);
    bool responseSucceeded() const;
    // Shows the shop of m_document with the account the same page load reported (empty: none yet).
    void showShop(std::stop_token stop, const std::string& accountName);

    AppState& m_state;
    BrowserBridge& m_bridge;
    ShopWatcherUi& m_ui;
    LogoFetch m_fetch;
    WorkerClock& m_clock;
    const std::string m_platformUrl;
    std::string m_userInfoPattern;
    std::string m_shopInfoPattern;
    std::string m_chatTokenPattern;
    JsonDocument m_document;  // used on the watcher's thread only
    bool m_accountChangeShown = false;
    std::jthread m_thread;    // last: stopped and joined before the members it uses go
};

} // namespace korvane
