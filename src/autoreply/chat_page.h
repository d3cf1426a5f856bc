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
    bool errorShown = false;        // one of the platform's error texts is present
    bool todayTabActive = false;    // the active-tab marker is present
    std::vector<ChatListEntry> entries;   // in page order
};

// The chat-page contract, reading side.
namespace chat_page {
inline constexpr std::string_view kConversationPattern =
    R"(data-random="(.*?)-.*?nickname-span">(.*?)<.*?chat-message-content">(.*?)</p>.*?chat-unreply-time">(.*?)</p>)";
inline constexpr std::string_view kTodayTabMarker = "tabs-active-line left";
} // namespace chat_page

// Reads a chat page's HTML source (GBK). An empty source reads as a page
// without any marker.
ChatPageSummary readChatPage(std::string_view source);

} // namespace korvane
