#include "browser/shop_watcher.h"

#include "browser/browser_bridge.h"
#include "browser/engine_start.h"
#include "common/crypto.h"
#include "common/http_fetch.h"
#include "common/text.h"
#include "common/text_scrambler.h"
#include "core/account_storage.h"
#include "platform/worker_clock.h"

#include <utility>

namespace korvane {

namespace {

// The order in which watchedResponsePatterns lists them.
enum WatchedResponse { UserInfo = 0, ShopInfo = 1, ChatToken = 2 };

// A captured body is UTF-8 JSON; it ends at its first zero byte. False when there is none or it
// is no JSON text.
bool parseCaptured(JsonDocument& document, std::string_view captured)
{
    return !captured.empty() && document.parse(utf8ToAnsi(captured.substr(0, captured.find('\0'))));
}

bool succeeded(const JsonDocument& document)
{
    // A true boolean reads as "-1".
    return document.getText("success") == "-1";
}

} // namespace

std::optional<std::string> reportedAccountName(std::string_view capturedBody)
{
    // Read from the UTF-8 itself: the account is known by its exact name, which GBK may not hold.
    JsonDocument document;
    if (capturedBody.empty() || !document.parseUtf8(capturedBody.substr(0, capturedBody.find('\0')))
        || !succeeded(document))
        return std::nullopt;
    return document.getUtf8Text("result.username");
}

std::string userInfoPattern(std::string_view platformUrl)
{
    return watchedResponsePatterns(platformUrl).at(UserInfo);
}

bool isWholeAnswer(std::string_view pattern, std::string_view body)
{
    const auto answerOf = [&](std::string_view path) { return pattern.ends_with(path); };
    JsonDocument document;
    if (answerOf(kUserInfoPath)) {
        const std::optional<std::string> name = reportedAccountName(body);
        return name && !name->empty();
    }
    if (answerOf(kShopInfoPath))
        return parseCaptured(document, body) && succeeded(document) && !document.getText("result.mall_name").empty();
    if (answerOf(kChatTokenPath))
        return parseCaptured(document, body) && !document.getText("token").empty();
    return !body.empty();
}

LogoFetch platformLogoFetch(std::string platformUrl)
{
    return [platformUrl = std::move(platformUrl)](const std::string& address, std::stop_token stop) {
        // Resolved at each fetch, on the watcher's thread (fetches are rare: a new shop each).
        return httpGetBytes(address, kLogoFetchTimeout, std::move(stop), platformConnectionScreen(platformUrl));
    };
}

ShopWatcher::ShopWatcher(AppState& state, BrowserBridge& bridge, ShopWatcherUi& ui)
    : ShopWatcher(state, bridge, ui, platformLogoFetch(state.platformUrl.get()))
{
}

ShopWatcher::ShopWatcher(AppState& state, BrowserBridge& bridge, ShopWatcherUi& ui, LogoFetch fetch)
    : ShopWatcher(state, bridge, ui, std::move(fetch), steadyWorkerClock())
{
}

ShopWatcher::ShopWatcher(AppState& state, BrowserBridge& bridge, ShopWatcherUi& ui, LogoFetch fetch,
                         WorkerClock& clock)
    : m_state(state), m_bridge(bridge), m_ui(ui), m_fetch(std::move(fetch)), m_clock(clock),
      m_platformUrl(state.platformUrl.get())
{
    const std::vector<std::string> patterns = watchedResponsePatterns(m_platformUrl);
    m_userInfoPattern = patterns.at(UserInfo);
    m_shopInfoPattern = patterns.at(ShopInfo);
    m_chatTokenPattern = patterns.at(ChatToken);
}

ShopWatcher::~ShopWatcher() = default;

void ShopWatcher::start()
{
    if (!m_thread.joinable())
        m_thread = std::jthread([this](std::stop_token stop) { runLoop(stop); });
}

void ShopWatcher::runLoop(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        runPass(stop);
        if (!m_clock.sleepFor(stop, kPassInterval))
            break;
    }
}

bool ShopWatcher::readResponse(BrowserHandle browser, const std::string& pattern)
{
    return parseCaptured(m_document, m_bridge.capturedData(browser, pattern));
}

bool ShopWatcher::responseSucceeded() const
{
    return succeeded(m_document);
}

void ShopWatcher::runPass(std::stop_token stop)
{
    const BrowserHandle browser = m_state.currentBrowser.load();

    std::optional<std::string> accountName
        = reportedAccountName(m_bridge.capturedData(browser, m_userInfoPattern));
    // The captions name the account of the page load that reported the shop: an earlier load's
    // may be another account's, signed in before a reload. The windows show it in GBK.
    const std::string loadAccount = accountName ? utf8ToAnsi(*accountName) : std::string{};
    if (accountName) {
        // Every pass: the account's folder may have been set since the name was taken.
        noteSignedInAccount(m_state, *accountName);
        if (*accountName != m_state.accountNameUtf8.get())
            m_state.setAccountName(*accountName);
    }

    // Only a new shop name counts: a new logo, phone or id under the same name is not taken.
    if (readResponse(browser, m_shopInfoPattern) && responseSucceeded()
        && m_document.getText("result.mall_name") != m_state.shopName.get()) {
        if (m_ui.isFloatingBarLoaded()) {
            showShop(stop, loadAccount);
        } else {
            // The label's handler loads the floating bar on the user-interface thread. Nothing
            // is stored, so every pass raises the event again until the bar exists.
            m_ui.raiseAccountLabelFeedback();
        }
    }

    // The token has no "success" test.
    if (readResponse(browser, m_chatTokenPattern)) {
        std::string token = m_document.getText("token");
        if (token != m_state.chatToken.get())
            m_state.chatToken.set(std::move(token));
    }

    // Whoever noticed it (this pass, or the chat-page check on the chat view's own response),
    // the merchant is told once, after the windows took the new shop.
    if (!m_accountChangeShown && m_state.accountChanged.load()) {
        m_accountChangeShown = true;
        m_ui.showAccountChanged(accountChangedMessage(m_state.folderAccount.get()));
    }
}

void ShopWatcher::showShop(std::stop_token stop, const std::string& accountName)
{
    const std::string logoUrl = m_document.getText("result.logo");
    const std::string shopName = m_document.getText("result.mall_name");
    const std::string shopId = m_document.getText("result.mall_id");
    m_state.shopLogoUrl.set(logoUrl);
    m_state.shopPhone.set(m_document.getText("result.company_phone"));
    m_state.shopName.set(shopName);
    m_state.shopId.set(shopId);

    // The account name as known at this moment; the captions are not refreshed when it comes later.
    m_ui.setBarLogo(m_fetch ? m_fetch(logoUrl, stop) : std::string{});
    m_ui.setBarShopName(shopName);
    m_ui.setBarCaption(scrambleText(shopName + "|" + shopId, md5Hex(scrambleKeyText)));
    m_ui.setBarShopNameTooltip(accountName);
    m_ui.showFloatingBar();
    m_ui.copyBarLogoToBrowserWindow();
    m_ui.setBrowserAccountLabel(shopName, accountName);
    m_ui.setBrowserCaption(shopName + " - " + accountName);

    // The back office opens in a second view once, while the chat view is the only one.
    if (m_bridge.browserCount() == 1) {
        m_bridge.createBrowser(backOfficeAddress(m_platformUrl), BrowserHost::BackOffice);
        m_ui.showBackOfficeTab();
    }
}

} // namespace korvane
