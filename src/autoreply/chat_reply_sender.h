#pragma once

#include "core/app_state.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class BrowserBridge;
class ChatCheckUi;
class RandomSource;
class WorkerClock;
struct ChatListEntry;

// The chat page's sending side: where a conversation item stands, the reply box.
namespace chat_send {
// The item's top as the position script stores it; "USERUID" stands for the buyer id. The
// attribute is looked for in the item's own opening tag only: on a list written on one line an
// item without it must not give the position of an item after it.
inline constexpr std::string_view kPositionPattern = R"re(data-random="USERUID-0-unTimeout"[^>]*?usertop="(.*?)")re";
inline constexpr std::string_view kBuyerIdPlaceholder = "USERUID";
// How long the position query and the reply box's reading wait at most for their answer. The wait ends when the source
// comes (some 20 to 50 ms); with several browser processes busy it took more than 100 ms in poll
// after poll, and each query that gives up costs the buyer a whole poll period.
inline constexpr std::chrono::milliseconds kSourceTimeout{1000};
// The click: x drawn from 20 to 300, y the item's top plus 30.
inline constexpr int kClickLeft = 20;
inline constexpr int kClickRight = 300;
inline constexpr int kClickBelowTop = 30;
// The pause after the click and after the reply-box selection.
inline constexpr std::chrono::milliseconds kPause{500};
// How long a question to the page waits once a reply has been typed: the page answers only after
// it has taken every typed character, which for a long reply took more than a second here
// (software rendering, a repaint per character).
inline constexpr std::chrono::milliseconds kTypedTimeout{5000};
// After Enter, the reply box is read until the page has taken the text out of it, this often and
// for this long at most. The page empties it as it sends, within a few milliseconds.
inline constexpr std::chrono::milliseconds kConfirmPoll{100};
inline constexpr std::chrono::milliseconds kConfirmWait{2000};
// How many texts typed and not sent are remembered, so that one left in the reply box is known
// for the program's own and not taken for a draft of the merchant's.
inline constexpr size_t kUnsentTextsKept = 4;
} // namespace chat_send

// The position script for a buyer: it stores the conversation item's top (viewport pixels) in
// the item's attribute usertop and returns it, or returns 0 when there is no such item. The id
// goes in as string data: it cannot end the string or change the selector.
std::string positionScript(std::string_view buyerId);
// The pattern whose group 1 is that buyer's stored top; the id is matched as literal text.
std::string positionPattern(std::string_view buyerId);
// Whether the point (viewport pixels) lies on that buyer's conversation item as the page stands
// now: the click's hit test, run right before the click, so that a list that moved since the item
// was measured is not clicked. Gives "true" or "false".
std::string hitTestScript(std::string_view buyerId, int x, int y);
// Whether the page shows that buyer's conversation as the open one: its item is the one item of
// the list marked selected (class "active"), and the open conversation's header (.chat-header),
// where the page has one, shows the nickname the item shows. Gives "true" or "false".
std::string openConversationScript(std::string_view buyerId);
// Selects the reply box replyTextarea.
std::string replyBoxScript();
// Gives the text the reply box replyTextarea holds (the empty text when there is no such box).
std::string replyBoxTextScript();
// Empties the reply box when it holds the text (white space around it aside) and gives "true";
// otherwise leaves it alone and gives "false". The text goes in as string data.
std::string replyBoxClearScript(std::string_view text);
// Whether the reply box's text holds anything but white space: a draft of the merchant's.
bool isDraft(std::string_view replyBoxText);

// How a send sequence ended.
enum class SendOutcome {
    Sent,            // typed, Enter pressed, and the page took the text out of the reply box
    ItemNotFound,    // the conversation item could not be found or measured: nothing clicked
    NotOpened,       // the item was not under the click, or the page did not show the buyer's
                     // conversation as the open one before the typing or before Enter: not sent
    NoInput,         // the view takes no typed input, or its reply box or document could not be read
    Reloaded,        // the chat view loaded again before Enter: the rest dropped, not sent
    Unconfirmed,     // Enter pressed, then the chat view loaded again before the page was seen
                     // taking the text: whether it went out, the next read of the page tells
    NotTaken,        // Enter pressed, but the page left the text in the reply box: not sent
    MerchantTyping,  // a key was pressed since the sequence began: ended without sending
    DraftInReplyBox, // the reply box holds text the merchant wrote: left alone
    Stopped,         // a stop request ended it at a pause
};

// Types a reply into the chat page the way a person would: the conversation is clicked, the
// reply box selected, the characters typed and Enter pressed. Every call goes to chatBrowser.
class ChatReplySender final
{
public:
    ChatReplySender(const AppState& state, BrowserBridge& bridge, ChatCheckUi& ui, WorkerClock& clock,
                    RandomSource& random);

    // The conversation item's top, whole part, from a fresh copy of the page source (the
    // answer of this request only); 0 when it cannot be read.
    int queryChatItemTop(std::string_view buyerId);

    // Position script, position query, then (top not 0) the click's hit test, the click, a
    // pause, focus, the reply-box selection, a pause and (the view takes input) the typing, the
    // browser window restored when minimised, Enter, and the reply box read until the page has
    // emptied it. The reply goes only to the buyer it is meant for: nothing is clicked unless the
    // item is under the point right before the click, and the page must show the buyer's
    // conversation as the open one before the typing and again right before Enter; otherwise
    // nothing more is done (NotOpened). The merchant's own typing wins: the reply box is read
    // before the click and again before the typing, and the keyboard before the typing and
    // before Enter; a draft in the box, or a key pressed since the sequence began (also one
    // followed by a second's pause), ends the sequence without typing or sending. A load of the
    // chat view after the sequence began ends it before its next step. A reply counts as sent
    // only when the box was emptied on the same page load. A text typed and not sent is taken
    // out of the box again (a key of the merchant's aside), and one that stays there anyway is
    // known for the program's own at the next sequence and taken out then. A stop request ends
    // it at a pause.
    SendOutcome typeReply(const ChatListEntry& entry, std::string_view reply, std::stop_token stop = {});

private:
    // Nothing when the reply box is empty (or white space only, or holds a text of the
    // program's own that it could take out); otherwise why not to type.
    std::optional<SendOutcome> replyBoxInUse(BrowserHandle browser);
    // The keyboard is not idle, or a key was pressed since keyPresses was read.
    bool merchantTyped(std::uint64_t keyPresses) const;
    // The page answers that the buyer's conversation is the open one.
    bool conversationOpen(BrowserHandle browser, std::string_view buyerId, std::chrono::milliseconds timeout);
    // The view loaded again since its load generation was generation.
    bool reloaded(BrowserHandle browser, std::uint64_t generation, std::chrono::milliseconds timeout);
    // After Enter: Sent once the page has emptied the reply box on the same page load.
    SendOutcome confirmSent(BrowserHandle browser, std::string_view reply, std::uint64_t generation,
                            std::stop_token stop);
    // A text typed and not sent: remembered, and taken out of the box when clear is set.
    void dropTyped(BrowserHandle browser, std::string_view reply, bool clear);

    const AppState& m_state;
    BrowserBridge& m_bridge;
    ChatCheckUi& m_ui;
    WorkerClock& m_clock;
    RandomSource& m_random;
    // The last texts typed and not sent, newest last (the poller's thread).
    std::vector<std::string> m_unsentTexts;
};

} // namespace korvane
