/*
 * Holds everything the simulated platform knows behind one mutex, and turns it into the JSON the
 * chat page polls and into the bodies of the three API responses. Changes the page can see raise
 * m_revision, and recordReply returns the raised value. A buyer enters the conversation list only
 * when it first writes, and pageStateJson orders the list by first message or by latest message
 * number. The page reload and the newcomer are handed out by the next pageStateJson call and then
 * dropped. An error text is marked shown by pageStateJson and cleared by the next
 * countChatPageLoad after that.
 */
#include "platform-sim/simulator_state.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

// The conversation pane shows this many of the latest lines.
constexpr std::size_t kHistoryLines = 50;

// Indexes the three-element arrays m_apiBodies, m_apiDelays and m_apiAnswers by the enum's
// underlying value.
std::size_t apiIndex(PlatformApi api)
{
    return static_cast<std::size_t>(api);
}

// Texts handed in through the C++ interface need not be valid UTF-8: replace what is not.
std::string dump(const Json& json)
{
    // Compact output (indent -1) with non-ASCII characters written as UTF-8 rather than escaped;
    // bytes that are not valid UTF-8 become U+FFFD instead of throwing.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

void SimulatorState::signIn(MerchantProfile profile)
{
    std::lock_guard lock(m_mutex);
    m_merchant = std::move(profile);
    m_signedIn = true;
    // Every change the page can see raises the revision, so a page can tell new state from state
    // it already has.
    ++m_revision;
}

void SimulatorState::signOut()
{
    std::lock_guard lock(m_mutex);
    // Only the flag is cleared: merchant, buyers and histories stay, and pageStateJson stops after
    // the one-shot fields.
    m_signedIn = false;
    ++m_revision;
}

bool SimulatorState::isSignedIn() const
{
    std::lock_guard lock(m_mutex);
    return m_signedIn;
}

// Linear search; the caller must hold m_mutex. The pointer stays valid only until m_buyers next
// grows, since push_back may reallocate.
SimulatorState::Buyer* SimulatorState::findBuyer(const std::string& buyerId)
{
    const auto it = std::find_if(m_buyers.begin(), m_buyers.end(),
                                 [&](const Buyer& buyer) { return buyer.id == buyerId; });
    return it == m_buyers.end() ? nullptr : &*it;
}

bool SimulatorState::addBuyer(const std::string& buyerId, const std::string& nickname)
{
    // An empty id is refused before the lock is taken. A known id is only renamed: its history,
    // listing and deadline stay.
    if (buyerId.empty())
        return false;
    std::lock_guard lock(m_mutex);
    if (Buyer* known = findBuyer(buyerId))
        known->nickname = nickname;
    else
        m_buyers.push_back(Buyer{buyerId, nickname, false, false, {}, {}, 0, ItemClick::Opens});
    // A new buyer starts unlisted, not waiting and with no history, so it is absent from the page
    // until buyerWrites.
    ++m_revision;
    return true;
}

void SimulatorState::addLine(Buyer& buyer, Line line)
{
    buyer.history.push_back(std::move(line));
    // Keeps at most kHistoryLines lines: the 51st line pushes out the oldest.
    if (buyer.history.size() > kHistoryLines)
        buyer.history.erase(buyer.history.begin());
}

bool SimulatorState::buyerWrites(const std::string& buyerId, const std::string& text, int secondsLeft)
{
    std::lock_guard lock(m_mutex);
    Buyer* buyer = findBuyer(buyerId);
    if (!buyer)
        return false;
    // The first message lists the buyer once; m_listOrder never gets the same id twice.
    if (!buyer->listed) {
        buyer->listed = true;
        m_listOrder.push_back(buyerId);
    }
    buyer->waiting = true;
    // One counter for messages and replies, so a later message or reply always has the higher
    // number.
    buyer->lastMessage = ++m_messages;
    // A negative secondsLeft counts as 0. The deadline uses the settable m_clock, so tests can
    // move time without waiting.
    buyer->deadline = m_clock() + std::chrono::seconds(std::max(secondsLeft, 0));
    addLine(*buyer, Line{true, text});
    // The record for buyerMessages() takes wall-clock time, while the deadline above uses the
    // steady clock.
    m_buyerMessages.push_back(ChatText{buyerId, text, std::chrono::system_clock::now()});
    ++m_revision;
    return true;
}

void SimulatorState::setTodayCount(std::optional<int> count)
{
    std::lock_guard lock(m_mutex);
    m_todayCount = count;
    ++m_revision;
}

void SimulatorState::showError(std::string text)
{
    std::lock_guard lock(m_mutex);
    m_error = std::move(text);
    m_errorShown = false;
    ++m_revision;
}

void SimulatorState::reloadPageOnce(PageReload moment)
{
    std::lock_guard lock(m_mutex);
    // No revision change: the moment is only passed along in the next pageStateJson answer.
    m_pageReload = moment;
}

void SimulatorState::setListOrder(ListOrder order)
{
    std::lock_guard lock(m_mutex);
    m_order = order;
    ++m_revision;
}

bool SimulatorState::setItemClick(const std::string& buyerId, ItemClick click)
{
    std::lock_guard lock(m_mutex);
    Buyer* buyer = findBuyer(buyerId);
    if (!buyer)
        return false;
    buyer->click = click;
    ++m_revision;
    return true;
}

void SimulatorState::newcomerWhenMeasured(const std::string& buyerId, const std::string& nickname,
                                          const std::string& text)
{
    std::lock_guard lock(m_mutex);
    // Like reloadPageOnce, it replaces any newcomer not yet handed out and does not raise the
    // revision.
    m_newcomer = Newcomer{buyerId, nickname, text};
}

void SimulatorState::setTodayTabActiveAtStart(bool active)
{
    std::lock_guard lock(m_mutex);
    m_todayTabActiveAtStart = active;
    ++m_revision;
}

void SimulatorState::setApiBody(PlatformApi api, std::optional<std::string> body)
{
    std::lock_guard lock(m_mutex);
    // A set body is returned verbatim by apiBody; nullopt goes back to the body made from the
    // merchant.
    m_apiBodies[apiIndex(api)] = std::move(body);
}

void SimulatorState::setApiDelay(PlatformApi api, std::chrono::milliseconds delay)
{
    {
        std::lock_guard lock(m_mutex);
        m_apiDelays[apiIndex(api)] = delay;
    }
    // Notified after the lock is released, so waiters in waitForApiDelay wake, re-read the delay
    // and recompute their due time.
    m_apiDelayChanged.notify_all();
}

// The loop re-reads the delay on every wake and always counts from asked. Example: asked at t with
// 2000 ms, the delay changed to 500 ms at t+300 ms, so the wait ends at t+500 ms; had it changed
// at t+700 ms, it ends at once. Spurious wakeups just loop.
void SimulatorState::waitForApiDelay(PlatformApi api, std::chrono::steady_clock::time_point asked)
{
    std::unique_lock lock(m_mutex);
    // Snapshot of the release counter: only a releaseApiWaits call after this point ends the wait
    // early.
    const std::uint64_t releases = m_apiWaitReleases;
    for (;;) {
        const auto due = asked + m_apiDelays[apiIndex(api)];
        if (m_apiWaitReleases != releases || std::chrono::steady_clock::now() >= due)
            return;
        m_apiDelayChanged.wait_until(lock, due);
    }
}

void SimulatorState::releaseApiWaits()
{
    {
        std::lock_guard lock(m_mutex);
        // A counter rather than a flag, so a wait that starts after a release takes the new value
        // as its snapshot and still waits its full delay.
        ++m_apiWaitReleases;
    }
    m_apiDelayChanged.notify_all();
}

void SimulatorState::recordApiAnswer(PlatformApi api)
{
    std::lock_guard lock(m_mutex);
    // Timestamps are kept in the order the answers were recorded, one list per API.
    m_apiAnswers[apiIndex(api)].push_back(std::chrono::system_clock::now());
}

std::vector<std::chrono::system_clock::time_point> SimulatorState::apiAnswers(PlatformApi api) const
{
    std::lock_guard lock(m_mutex);
    return m_apiAnswers[apiIndex(api)];
}

void SimulatorState::countTrackingReport()
{
    std::lock_guard lock(m_mutex);
    ++m_trackingReports;
}

int SimulatorState::trackingReports() const
{
    std::lock_guard lock(m_mutex);
    return m_trackingReports;
}

void SimulatorState::setExtraPage(const std::string& path, std::optional<ExtraPage> page)
{
    std::lock_guard lock(m_mutex);
    // nullopt takes the page down; a present page replaces any earlier one at the same path.
    if (page)
        m_extraPages[path] = std::move(*page);
    else
        m_extraPages.erase(path);
}

std::optional<ExtraPage> SimulatorState::extraPage(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_extraPages.find(path);
    // Returns a copy, so the caller uses it without holding the lock.
    return it == m_extraPages.end() ? std::nullopt : std::optional<ExtraPage>(it->second);
}

void SimulatorState::setClock(SteadyClock clock)
{
    std::lock_guard lock(m_mutex);
    // Deadlines already stored were computed with the clock in place when the buyer wrote.
    m_clock = std::move(clock);
}

void SimulatorState::countChatPageLoad()
{
    std::lock_guard lock(m_mutex);
    ++m_chatPageLoads;
    // A page that was loaded while the error was set but has not shown it yet does not clear it:
    // the error goes with the first load after a page displayed it.
    if (m_errorShown) {
        m_error.clear();
        m_errorShown = false;
        ++m_revision;
    }
}

int SimulatorState::chatPageLoads() const
{
    std::lock_guard lock(m_mutex);
    return m_chatPageLoads;
}

std::uint64_t SimulatorState::recordReply(const std::string& buyerId, const std::string& text)
{
    std::lock_guard lock(m_mutex);
    // The reply is recorded even for an unknown buyer id; only a known buyer changes its waiting
    // flag and history.
    m_replies.push_back(ChatText{buyerId, text, std::chrono::system_clock::now()});
    if (Buyer* buyer = findBuyer(buyerId)) {
        buyer->waiting = false;
        buyer->lastMessage = ++m_messages;
        addLine(*buyer, Line{false, text});
    }
    // The returned revision includes this change, whether or not the buyer was found.
    return ++m_revision;
}

std::vector<ChatText> SimulatorState::replies() const
{
    std::lock_guard lock(m_mutex);
    return m_replies;
}

std::vector<ChatText> SimulatorState::buyerMessages() const
{
    std::lock_guard lock(m_mutex);
    return m_buyerMessages;
}

int SimulatorState::secondsLeft(const Buyer& buyer) const
{
    // The caller holds m_mutex; the time comes from m_clock, the same source as the deadline.
    const auto left = buyer.deadline - m_clock();
    // A passed deadline shows 0, never a negative count.
    if (left <= std::chrono::steady_clock::duration::zero())
        return 0;
    // Rounded up: a message written with 180 seconds shows 180 until a whole second has passed.
    return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(left).count());
}

// Not const: it hands out and drops the one-shot fields and marks a non-empty error as shown.
std::string SimulatorState::pageStateJson(const std::string& selectedBuyer)
{
    std::lock_guard lock(m_mutex);
    Json state;
    state["rev"] = m_revision;
    state["signedIn"] = m_signedIn;
    // Handed out even when signed out, since these fields come before the signed-in check.
    if (m_pageReload) {
        state["reloadAt"] = pageReloadName(*m_pageReload);
        m_pageReload.reset();
    }
    if (m_newcomer) {
        state["newcomerWhenMeasured"] = {{"id", m_newcomer->id}, {"nickname", m_newcomer->nickname},
                                         {"text", m_newcomer->text}};
        m_newcomer.reset();
    }
    // Signed out, the page gets only rev, signedIn and any one-shot fields.
    if (!m_signedIn)
        return dump(state);

    state["user"] = m_merchant.userName;
    state["shop"] = m_merchant.shopName;
    // Without a set count, the number of buyers that have written: three listed buyers give 3.
    state["todayCount"] = m_todayCount.value_or(static_cast<int>(m_listOrder.size()));
    state["todayTabActive"] = m_todayTabActiveAtStart;
    state["error"] = m_error;
    // Marking it shown lets the next countChatPageLoad clear it.
    if (!m_error.empty())
        m_errorShown = true;

    std::vector<const Buyer*> listed;
    for (const std::string& id : m_listOrder)
        listed.push_back(findBuyer(id));
    if (m_order == ListOrder::LatestMessageFirst) {
        // Stable, so buyers with equal numbers keep first-write order. Example: A writes (1), B
        // writes (2), a reply to A (3), so A comes before B.
        std::stable_sort(listed.begin(), listed.end(),
                         [](const Buyer* a, const Buyer* b) { return a->lastMessage > b->lastMessage; });
    }
    Json conversations = Json::array();
    Json history = Json::array();
    for (const Buyer* listedBuyer : listed) {
        const Buyer& buyer = *listedBuyer;
        const std::string& id = buyer.id;
        conversations.push_back({{"id", buyer.id},
                                 {"nickname", buyer.nickname},
                                 {"message", buyer.history.empty() ? "" : buyer.history.back().text},
                                 {"waiting", buyer.waiting},
                                 {"secondsLeft", secondsLeft(buyer)},
                                 {"click", itemClickName(buyer.click)}});
        // Only the selected buyer's lines go out; an unknown or empty selection gives an empty
        // history.
        if (id == selectedBuyer) {
            for (const Line& line : buyer.history)
                history.push_back({{"fromBuyer", line.fromBuyer}, {"text", line.text}});
        }
    }
    state["conversations"] = std::move(conversations);
    state["history"] = std::move(history);
    return dump(state);
}

std::string SimulatorState::apiBody(PlatformApi api, const std::string& baseUrl) const
{
    std::lock_guard lock(m_mutex);
    // A set body wins over everything, even the signed-out error.
    if (const auto& raw = m_apiBodies[apiIndex(api)])
        return *raw;

    // Signed out, each API answers with the same expired-session error.
    if (!m_signedIn) {
        return dump(Json{{"success", false}, {"error_code", 43001}, {"error_msg", "会话已过期"}});
    }
    switch (api) {
    case PlatformApi::UserInfo:
        return dump(Json{{"success", true},
                         {"error_code", 1000000},
                         {"result", {{"username", m_merchant.userName}, {"mall_id", m_merchant.mallId}}}});
    case PlatformApi::MallInfo: {
        // Without a logo URL the simulator's own address serves it: baseUrl + "/logo.png".
        const std::string logo = m_merchant.logoUrl.empty() ? baseUrl + "/logo.png" : m_merchant.logoUrl;
        return dump(Json{{"success", true},
                         {"error_code", 1000000},
                         {"result",
                          {{"mall_name", m_merchant.shopName},
                           {"logo", logo},
                           {"company_phone", m_merchant.phone},
                           {"mall_id", m_merchant.mallId}}}});
    }
    case PlatformApi::ChatToken: {
        // Without a token one is made from mallId: mall 42 gives "sim-token-42".
        const std::string token = m_merchant.chatToken.empty()
                                      ? "sim-token-" + std::to_string(m_merchant.mallId)
                                      : m_merchant.chatToken;
        return dump(Json{{"token", token}});
    }
    }
    // Reached only for a value outside the three cases above.
    return {};
}

} // namespace korvane
