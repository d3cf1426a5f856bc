#pragma once

#include "autoreply/chat_page.h"
#include "core/app_state.h"
#include "platform/worker_clock.h"

#include <chrono>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

class BrowserBridge;
class ChatCheckUi;
class ChatReplySender;
class MissLog;
class OperationLog;
class RandomSource;
class RuleDatabase;
class SettingsStore;
enum class SendOutcome;

// The badge's widths: one digit, two digits.
inline constexpr int kBadgeNarrowWidth = 14;
inline constexpr int kBadgeWideWidth = 24;

// The floating bar's badge 按钮EX_客服消息 as it shows: text, width, visibility.
struct TodayBadge {
    std::string text;
    int width = kBadgeNarrowWidth;
    bool visible = false;

    bool operator==(const TodayBadge&) const = default;
};

// The badge after today's reception count is shown on it: hidden at 0 or below, keeping its
// text and width; otherwise the count as text ("99" above 99), 14 wide for 1 to 9 and 24 above,
// shown.
TodayBadge updateTodayBadge(const TodayBadge& shown, int count);

// The script that clicks the conversation list's "today" tab.
std::string todayTabScript();

// The detail of the operation-log line of a reply: "[" nickname "|" message "|" reply "]".
std::string autoReplyDetail(std::string_view nickname, std::string_view message, std::string_view reply);

// The operation-log line of a send sequence, as operation and detail: "[自动回复]" for a reply
// the page took (sent); "[自动回复未发送]" with the reason after the detail for one that it did
// not ("未找到会话": the conversation could not be found or measured; "未打开会话": the page did
// not show the buyer's conversation as the open one; "无法输入": the page took no input;
// "页面已刷新": the chat view loaded again during the sequence; "发送未确认": Enter left the text
// in the reply box); nothing for a reply held back for the merchant (typing, a draft), for one
// whose page loaded again after Enter (the next read of the page decides: unconfirmedSendLogLine)
// or at the end.
std::optional<std::pair<std::string, std::string>> sendLogLine(SendOutcome outcome, const ChatListEntry& entry,
                                                               std::string_view reply);
// The line of a reply whose page loaded again after Enter, once a later read of the page has
// listed its conversations: "[自动回复]" when the buyer no longer waits with that message (the
// page sent it on its way out), else "[自动回复未发送]" with " 页面已刷新".
std::pair<std::string, std::string> unconfirmedSendLogLine(const ChatPageSummary& page, const ChatListEntry& entry,
                                                           std::string_view reply);

// Why waiting buyers are held back: the keyboard gate is shut (a key pressed in the chat page
// less than a second ago, or none pressed yet), or the merchant's draft is in the reply box.
enum class HoldReason { Keyboard, Draft };
// Buyers held back this long (one check after the other) are reported in the operation log, once.
inline constexpr std::chrono::seconds kHoldReportedAfter{30};
// That line: "[自动回复等待]" with "[nickname|message]" of the first buyer held and the reason,
// " 等待键盘空闲，买家已等待超过30秒" or " 回复框中有草稿，买家已等待超过30秒".
std::pair<std::string, std::string> holdLogLine(HoldReason reason, const ChatListEntry& entry);

// The chat-page check on one page source: badge and flashing, reload on an error text, and,
// with replies switched on, the reply to the first conversation (in page order) for which a
// reply is found and which the page opens for it: one whose item cannot be found, or whose
// conversation the page does not show as open after the click, is passed over for the next. A
// view that shows the local error page goes back to the chat page's address. A buyer's message
// that no keyword rule matches is written to the miss log once, and a conversation that cannot
// be found or opened to the operation log once: not again while the same buyer waits with the
// same message. A reply whose page loaded again after Enter is logged at the next check that
// reads a list (unconfirmedSendLogLine). Buyers held back for the merchant for more than
// kHoldReportedAfter are reported once per hold (holdLogLine). Nothing is answered until the
// page load the view shows has reported, in its own user-info response, the account whose
// folder is open; once another account has signed in, nothing of the folder is read or written
// and nothing is answered (noteSignedInAccount). Runs on the poller's thread; one check at a
// time.
class ChatPageCheck final
{
public:
    ChatPageCheck(AppState& state, BrowserBridge& bridge, ChatCheckUi& ui, const SettingsStore& settings,
                  RuleDatabase& rules, const OperationLog& log, const MissLog& missLog, ChatReplySender& sender,
                  RandomSource& random, WorkerClock& clock);

    // source: the page source of the view browser (empty when none arrived).
    void checkChatPage(std::string_view source, BrowserHandle browser, std::stop_token stop = {});

private:
    // A buyer held back for the merchant, and why.
    struct Hold {
        HoldReason reason;
        ChatListEntry entry;
    };
    // A reply whose page loaded again after Enter.
    struct UnconfirmedSend {
        ChatListEntry entry;
        std::string reply;
    };

    // From the count on: the reply to the first waiting buyer that can be answered. The buyer
    // held back for the merchant, if any.
    std::optional<Hold> replyToWaitingBuyers(const ChatPageSummary& page, BrowserHandle browser,
                                             std::stop_token stop);
    // Logs the reply whose page loaded after Enter, once this page lists conversations.
    void settleUnconfirmedSend(const ChatPageSummary& page);
    // Times a hold from its first check; reports it once it has lasted long enough.
    void noteHold(const std::optional<Hold>& hold);
    // The page may be another account's than the folder's: the page load the view shows has not
    // reported its account yet, or reports another one (which marks the state), or another
    // account is known already.
    bool showsAnotherAccount(BrowserHandle browser);
    // (buyer id, message) pairs.
    using LoggedEntries = std::set<std::pair<std::string, std::string>>;

    // Forgets what was logged once for conversations no longer listed with that message.
    void keepLoggedStillListed(const std::vector<ChatListEntry>& entries);
    // Writes the miss line unless this buyer's message has been written already.
    void logMissOnce(const ChatListEntry& entry);
    // Writes the line of a conversation passed over unless written already for this buyer's
    // message and outcome.
    void logPassedOverOnce(SendOutcome outcome, const ChatListEntry& entry, std::string_view reply);

    AppState& m_state;
    BrowserBridge& m_bridge;
    ChatCheckUi& m_ui;
    const SettingsStore& m_settings;
    RuleDatabase& m_rules;
    const OperationLog& m_log;
    const MissLog& m_missLog;
    ChatReplySender& m_sender;
    RandomSource& m_random;
    WorkerClock& m_clock;
    // (buyer id, message) of the misses, and of the conversations not found or not opened (one
    // set for each), logged while the conversation is listed; the poller's thread.
    LoggedEntries m_loggedMisses;
    LoggedEntries m_loggedUnfound;
    LoggedEntries m_loggedNotOpened;
    std::optional<UnconfirmedSend> m_unconfirmed;
    // Since when buyers are held back for the merchant, check after check; whether it was logged.
    std::optional<WorkerClock::TimePoint> m_heldSince;
    bool m_holdLogged = false;
};

} // namespace korvane
