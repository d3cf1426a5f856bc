#pragma once

#include "core/app_state.h"

#include <stop_token>
#include <string>
#include <string_view>

namespace korvane {

class BrowserBridge;
class ChatCheckUi;
class ChatReplySender;
class OperationLog;
class RuleDatabase;
class SettingsStore;

// The badge's widths: one digit, two digits.
inline constexpr int kBadgeNarrowWidth = 14;
inline constexpr int kBadgeWideWidth = 24;

// Shows today's reception count on the badge: hidden at 0 or below; otherwise the count as
// text ("99" above 99), 14 wide for 1 to 9 and 24 above, shown. The text is written at every
// call with a count above 0, the width and the visibility only when they change.
void updateTodayBadge(ChatCheckUi& ui, int count);

// The script that clicks the conversation list's "today" tab.
std::string todayTabScript();

// The detail of the operation-log line of a reply: "[" nickname "|" message "|" reply "]".
std::string autoReplyDetail(std::string_view nickname, std::string_view message, std::string_view reply);

// The chat-page check on one page source: badge and flashing, reload on an error text, and,
// with replies switched on, the reply to the first conversation (in page order) for which a
// reply is found. Runs on the poller's thread; one check at a time.
class ChatPageCheck final
{
public:
    ChatPageCheck(AppState& state, BrowserBridge& bridge, ChatCheckUi& ui, const SettingsStore& settings,
                  RuleDatabase& rules, const OperationLog& log, ChatReplySender& sender);

    // source: the page source of the view browser (empty when none arrived).
    void checkChatPage(std::string_view source, BrowserHandle browser, std::stop_token stop = {});

private:
    AppState& m_state;
    BrowserBridge& m_bridge;
    ChatCheckUi& m_ui;
    const SettingsStore& m_settings;
    RuleDatabase& m_rules;
    const OperationLog& m_log;
    ChatReplySender& m_sender;
};

} // namespace korvane
