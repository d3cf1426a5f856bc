#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The merchant signed in to the simulated platform. Texts are UTF-8.
struct MerchantProfile {
    std::string userName;
    std::string shopName;
    std::string logoUrl;  // empty: the simulator's own <baseUrl>/logo.png
    std::string phone;
    std::int64_t mallId = 0;
    std::string chatToken;  // empty: "sim-token-<mallId>"
};

// A page a test puts up on the simulator, at a path the simulator does not serve otherwise: a
// hostile page on the platform's origin, or, on a second simulator, a page or an answer of
// another site. Served to GET with this content type and "Access-Control-Allow-Origin: *", as
// a site that wants its answers read from anywhere sends them.
struct ExtraPage {
    std::string contentType;  // for example "text/html; charset=utf-8"
    std::string body;
};

// A moment at which the chat page reloads itself: right after a conversation is clicked; as the
// first text goes into the reply box; at Enter in the reply box, instead of sending; 300 ms
// after it sent a reply; at Enter, sending the reply on its way out without emptying the reply
// box first. A page on its way out sends nothing more.
enum class PageReload { AfterClick, WhileTyping, AtEnter, AfterSending, WhileSending };

// "click", "typing", "enter", "sent" or "sending": the moment's name in the page and the control API.
std::string_view pageReloadName(PageReload moment);
std::optional<PageReload> pageReloadFromName(std::string_view name);

// The order of the conversation list: by first message (a new conversation at the end), or
// latest message first (a buyer's message or the merchant's reply puts the conversation on top).
enum class ListOrder { FirstMessage, LatestMessageFirst };

// "first-message" or "latest-first": the order's name in the control API.
std::string_view listOrderName(ListOrder order);
std::optional<ListOrder> listOrderFromName(std::string_view name);

// What a click on a conversation item does: it opens the conversation; nothing, since a layer of
// the page lies over the item's place; nothing, since the item ignores clicks.
enum class ItemClick { Opens, Covered, Ignored };

// "opens", "covered" or "ignored": the name in the page and the control API.
std::string_view itemClickName(ItemClick click);
std::optional<ItemClick> itemClickFromName(std::string_view name);

// The three platform responses the chat page requests and Korvane captures.
enum class PlatformApi { UserInfo, MallInfo, ChatToken };

// "/janus/api/new/userinfo", "/earth/api/mallInfo/commonMallInfo" or "/chats/getToken".
std::string_view platformApiPath(PlatformApi api);
std::optional<PlatformApi> platformApiFromPath(std::string_view path);

// One text that went between a buyer and the merchant: a buyer message or a reply the page sent.
struct ChatText {
    std::string buyerId;
    std::string text;  // UTF-8
    std::chrono::system_clock::time_point time;
};

// The Pinduoduo platform as Korvane sees it, served on 127.0.0.1: the merchant chat page, the back
// office, the three API responses, and a control API under /sim/control/ (see docs/architecture.md).
// Every control method may be called from any thread, also while pages are being served.
class PlatformSimulator final
{
public:
    PlatformSimulator();
    ~PlatformSimulator();
    PlatformSimulator(const PlatformSimulator&) = delete;
    PlatformSimulator& operator=(const PlatformSimulator&) = delete;

    // Binds 127.0.0.1 on the port (0: a free one) and serves on a thread of its own.
    // False when the port cannot be bound or the simulator already runs.
    bool start(std::uint16_t port = 0);
    void stop();
    // Listening (started, and not offline).
    bool isRunning() const;
    // The port it was started on; it stays while the simulator is offline.
    std::uint16_t port() const;
    std::string baseUrl() const;  // "http://127.0.0.1:<port>"

    // The network fails: while offline nothing listens on the port, so every connection is
    // refused (pages, platform responses, the chat page's own calls, the control API). Back
    // online it listens on the same port again and knows all it knew. False when the simulator
    // was not started, or the port cannot be bound again (it stays offline then).
    bool setOffline(bool offline);
    bool isOffline() const;
    // Offline now and for the duration, then back online by itself; returns at once. A new call
    // replaces the outage in progress.
    void goOfflineFor(std::chrono::milliseconds duration);

    // Signs the merchant in (again: replaces the profile). Until then the chat page shows a
    // login screen and the two info responses report failure.
    void signIn(MerchantProfile profile);
    // Signs the merchant out: the two info responses report failure again, and a chat page
    // loaded from now on shows the login screen.
    void signOut();
    bool isSignedIn() const;

    // Adds a buyer, or renames a known one. False for an empty id.
    bool addBuyer(const std::string& buyerId, const std::string& nickname);
    // The buyer writes: the conversation is listed (at the end, the first time), shows the text
    // and the seconds left, counting down, until the page replies. False for an unknown buyer.
    bool buyerWrites(const std::string& buyerId, const std::string& text, int secondsLeft = 180);

    // The "今日接待" count: the number of listed conversations unless overridden.
    void setTodayCount(std::optional<int> count);
    // An error text shown in the chat page (empty: none). It stays until the chat page is
    // loaded again after a page has shown it.
    void showError(std::string text);
    // Whether a freshly loaded chat page starts with the "today" tab active (default true).
    void setTodayTabActiveAtStart(bool active);
    // The next chat page that asks for its state reloads itself once at that moment.
    void reloadPageOnce(PageReload moment);
    // The order in which the chat page lists the conversations (default: by first message).
    void setListOrder(ListOrder order);
    // What a click on the buyer's conversation item does (default: it opens it). False for an
    // unknown buyer.
    bool setItemClick(const std::string& buyerId, ItemClick click);
    // Once: right after a position is stored on a conversation item (its usertop attribute, as
    // Korvane's position script leaves it), the next chat page that asks for its state puts a
    // new conversation of this buyer on top of its list at once, and the platform records the
    // buyer's message (the buyer is added, and writes with 180 seconds left).
    void newcomerWhenMeasured(const std::string& buyerId, const std::string& nickname, const std::string& text);

    // Serves these bytes as the response body of the API instead of the generated one;
    // clearApiBody returns to the generated response.
    void setApiBody(PlatformApi api, std::string body);
    void clearApiBody(PlatformApi api);
    // Every answer of the API waits this long before it goes (zero: none, at once), as on a slow
    // platform. A change, or the simulator's stop, lets the answers waiting go at their new time.
    void setApiDelay(PlatformApi api, std::chrono::milliseconds delay);
    // When each answer of the API went out, in order.
    std::vector<std::chrono::system_clock::time_point> apiAnswers(PlatformApi api) const;
    // The page's tracking reports (POST /sim/page/track): the page sends one with every reply and
    // never reads the answer, as the platform's pages do with theirs.
    int trackingReports() const;

    // Puts the page up at the path (query strings are ignored), replacing one put up before;
    // removePage takes it down.
    void servePage(const std::string& path, ExtraPage page);
    void removePage(const std::string& path);

    int chatPageLoads() const;
    std::vector<ChatText> replies() const;        // every reply the page sent, in order
    std::vector<ChatText> buyerMessages() const;  // every buyer message, in order

    // Replaces the clock that counts the seconds left down.
    void setClockForTesting(std::function<std::chrono::steady_clock::time_point()> clock);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace korvane
