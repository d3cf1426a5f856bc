#pragma once

#include "platform-sim/platform_simulator.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What the simulated platform knows: the merchant, the buyers and their conversations, the
// settings a test made, and what the page sent back. One lock guards it all; the HTTP handlers
// and the control methods meet here.
class SimulatorState final
{
public:
    using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

    void signIn(MerchantProfile profile);
    void signOut();
    bool isSignedIn() const;
    bool addBuyer(const std::string& buyerId, const std::string& nickname);
    bool buyerWrites(const std::string& buyerId, const std::string& text, int secondsLeft);
    void setTodayCount(std::optional<int> count);
    void showError(std::string text);
    void setTodayTabActiveAtStart(bool active);
    // Handed to the next page state asked for, once.
    void reloadPageOnce(PageReload moment);
    void setListOrder(ListOrder order);
    bool setItemClick(const std::string& buyerId, ItemClick click);
    // Handed to the next page state asked for, once.
    void newcomerWhenMeasured(const std::string& buyerId, const std::string& nickname, const std::string& text);
    void setApiBody(PlatformApi api, std::optional<std::string> body);
    void setApiDelay(PlatformApi api, std::chrono::milliseconds delay);
    // Waits, for an answer of the API asked for at that moment, until its delay has passed (a
    // changed delay counts from the same moment) or the answers waiting then are released.
    void waitForApiDelay(PlatformApi api, std::chrono::steady_clock::time_point asked);
    // Lets every answer waiting now go (the server is about to stop).
    void releaseApiWaits();
    void recordApiAnswer(PlatformApi api);
    std::vector<std::chrono::system_clock::time_point> apiAnswers(PlatformApi api) const;
    void countTrackingReport();
    int trackingReports() const;
    void setClock(SteadyClock clock);
    // A page put up at a path of its own (nothing: taken down).
    void setExtraPage(const std::string& path, std::optional<ExtraPage> page);
    std::optional<ExtraPage> extraPage(const std::string& path) const;

    // A chat page was requested: counted, and an error text that a page has shown is gone.
    void countChatPageLoad();
    int chatPageLoads() const;

    // The page sent a reply: recorded, and the conversation no longer waits. Returns the
    // revision of the state after the change (the page ignores older state answers).
    std::uint64_t recordReply(const std::string& buyerId, const std::string& text);
    std::vector<ChatText> replies() const;
    std::vector<ChatText> buyerMessages() const;

    // What the chat page polls, as JSON: the merchant, the counter, the error, the tab setting,
    // the conversations with their seconds left, and the history of the selected one.
    std::string pageStateJson(const std::string& selectedBuyer);
    // The body of an API response: the bytes a test set, else one made from the merchant.
    std::string apiBody(PlatformApi api, const std::string& baseUrl) const;

private:
    struct Line {
        bool fromBuyer = true;
        std::string text;
    };
    struct Buyer {
        std::string id;
        std::string nickname;
        bool listed = false;   // has written at least once
        bool waiting = false;  // the last message has no reply yet
        std::chrono::steady_clock::time_point deadline;
        std::vector<Line> history;  // the latest lines only
        std::uint64_t lastMessage = 0;  // the number of its latest message or reply (the later, the higher)
        ItemClick click = ItemClick::Opens;
    };
    struct Newcomer {
        std::string id;
        std::string nickname;
        std::string text;
    };

    Buyer* findBuyer(const std::string& buyerId);
    int secondsLeft(const Buyer& buyer) const;
    static void addLine(Buyer& buyer, Line line);

    mutable std::mutex m_mutex;
    SteadyClock m_clock = [] { return std::chrono::steady_clock::now(); };
    std::uint64_t m_revision = 1;
    bool m_signedIn = false;
    MerchantProfile m_merchant;
    std::vector<Buyer> m_buyers;           // in the order they were added
    std::vector<std::string> m_listOrder;  // buyer ids in the order they first wrote
    std::optional<int> m_todayCount;
    std::string m_error;
    bool m_errorShown = false;
    bool m_todayTabActiveAtStart = true;
    std::optional<PageReload> m_pageReload;
    ListOrder m_order = ListOrder::FirstMessage;
    std::uint64_t m_messages = 0;  // messages and replies so far, for the order
    std::optional<Newcomer> m_newcomer;
    std::array<std::optional<std::string>, 3> m_apiBodies;
    std::array<std::chrono::milliseconds, 3> m_apiDelays{};
    std::array<std::vector<std::chrono::system_clock::time_point>, 3> m_apiAnswers;
    std::condition_variable m_apiDelayChanged;
    std::uint64_t m_apiWaitReleases = 0;
    int m_trackingReports = 0;
    std::map<std::string, ExtraPage> m_extraPages;
    int m_chatPageLoads = 0;
    std::vector<ChatText> m_replies;
    std::vector<ChatText> m_buyerMessages;
};

} // namespace korvane
