#pragma once

// Reading the platform's merchant chat page: whether it is the chat page, the
// "今日接待" counter, the platform's error texts, the active "today" tab and
// the list of buyer conversations.

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One buyer conversation of the list. Texts are GBK, exactly as they stand in
// the page (markup and character entities are kept).
struct ChatListEntry {
    std::string buyerId;       // the item's data-random value up to its first "-"
    std::string nickname;
    std::string lastMessage;
    int unrepliedTime = 0;     // seconds left before the message times out

    bool operator==(const ChatListEntry&) const = default;
};

struct ChatPageSummary {
    bool isChatPage = false;        // the page marker is present
    bool todayCountShown = false;   // the text after "今日接待" up to "<" is not empty
    int todayCount = 0;             // the number in the counter's parentheses
    bool errorShown = false;        // one of the platform's error texts stands outside the buyers' texts
    bool todayTabActive = false;    // the active-tab marker is present
    std::vector<ChatListEntry> entries;   // the waiting conversations, in page order
    size_t listedItems = 0;         // the conversation items of the list, waiting or not
};

// The chat-page contract, reading side.
namespace chat_page {
inline constexpr std::string_view kConversationPattern =
    R"(data-random="(.*?)-.*?nickname-span">(.*?)<.*?chat-message-content">(.*?)</p>.*?chat-unreply-time">(.*?)</p>)";
inline constexpr std::string_view kTodayTabMarker = "tabs-active-line left";
// A conversation item begins with this attribute (letter case ignored).
inline constexpr std::string_view kItemStart = R"(data-random=")";
} // namespace chat_page

// Reads a chat page's HTML source (GBK). An empty source reads as a page
// without any marker.
//
// The list is read item by item: an item runs from its data-random attribute
// up to the next item's, and the conversation pattern is matched at its start
// within it. So an item on a list written on one line that lacks one of the
// four marked elements (an answered conversation has no waiting time) gives
// no entry and takes nothing from the items around it; complete items give
// their entries whether the list stands on one line or on many. A
// data-random=" inside a buyer's text (not inside a tag) starts no item.
//
// An error text inside a buyer's nickname or message is the buyer's, not the
// platform's: errorShown counts only the error texts outside them.
ChatPageSummary readChatPage(std::string_view source);

} // namespace korvane
