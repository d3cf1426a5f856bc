#include "autoreply/chat_page_check.h"

#include "autoreply/chat_check_ui.h"
#include "autoreply/chat_page.h"
#include "autoreply/chat_reply_sender.h"
#include "autoreply/reply_choice.h"
#include "browser/browser_bridge.h"
#include "browser/error_page_recovery.h"
#include "browser/shop_watcher.h"
#include "common/embedded_resources.h"
#include "common/text.h"
#include "core/account_storage.h"
#include "core/miss_log.h"
#include "core/operation_log.h"
#include "core/settings_store.h"

#include <algorithm>

namespace korvane {

namespace {

constexpr int kBadgeLargest = 99;

// The switches and the threshold, read once per check in this order.
struct ReplySettings {
    bool keywordsReply = false;
    bool randomReply = false;
    bool delayReply = false;
    int delaySeconds = 0;
    bool randomReplyText = true;
};

ReplySettings readReplySettings(const SettingsStore& settings)
{
    ReplySettings read;
    read.keywordsReply = settings.readSwitch(Setting::KeywordsReply);
    read.randomReply = settings.readSwitch(Setting::RandomReply);
    read.delayReply = settings.readSwitch(Setting::DelayReply);
    read.delaySeconds = settings.readNumber(Setting::DelayReplyTime);
    read.randomReplyText = settings.readSwitch(Setting::RandomReplyText);
    return read;
}

} // namespace

TodayBadge updateTodayBadge(const TodayBadge& shown, int count)
{
    if (count <= 0)
        return TodayBadge{shown.text, shown.width, false};
    return TodayBadge{std::to_string(std::min(count, kBadgeLargest)), count <= 9 ? kBadgeNarrowWidth : kBadgeWideWidth,
                      true};
}

std::string todayTabScript()
{
    static const std::string script = gbk(embeddedResource("scripts/today_tab.js"));
    return script;
}

std::string autoReplyDetail(std::string_view nickname, std::string_view message, std::string_view reply)
{
    std::string detail = "[";
    detail.append(nickname).append("|").append(message).append("|").append(reply).append("]");
    return detail;
}

std::optional<std::pair<std::string, std::string>> sendLogLine(SendOutcome outcome, const ChatListEntry& entry,
                                                               std::string_view reply)
{
    const std::string detail = autoReplyDetail(entry.nickname, entry.lastMessage, reply);
    switch (outcome) {
    case SendOutcome::Sent:
        return std::pair(gbk("[自动回复]"), detail);
    case SendOutcome::ItemNotFound:
        return std::pair(gbk("[自动回复未发送]"), detail + gbk(" 未找到会话"));
    case SendOutcome::NoInput:
        return std::pair(gbk("[自动回复未发送]"), detail + gbk(" 无法输入"));
    case SendOutcome::Reloaded:
        return std::pair(gbk("[自动回复未发送]"), detail + gbk(" 页面已刷新"));
    case SendOutcome::NotTaken:
        return std::pair(gbk("[自动回复未发送]"), detail + gbk(" 发送未确认"));
    case SendOutcome::MerchantTyping:
    case SendOutcome::DraftInReplyBox:
    case SendOutcome::Stopped:
        break;
    }
    return std::nullopt;
}

ChatPageCheck::ChatPageCheck(AppState& state, BrowserBridge& bridge, ChatCheckUi& ui, const SettingsStore& settings,
                             RuleDatabase& rules, const OperationLog& log, const MissLog& missLog,
                             ChatReplySender& sender, RandomSource& random)
    : m_state(state), m_bridge(bridge), m_ui(ui), m_settings(settings), m_rules(rules), m_log(log),
      m_missLog(missLog), m_sender(sender), m_random(random)
{
}

void ChatPageCheck::checkChatPage(std::string_view source, BrowserHandle browser, std::stop_token stop)
{
    m_state.lastCheckedBrowser.store(browser);
    const ChatPageSummary page = readChatPage(source);
    if (!page.isChatPage) {
        // A failed load left the local error page: back to the chat page, once per poll, until
        // the network answers again.
        leaveErrorPage(m_state, m_bridge, browser);
        return;
    }
    if (m_state.chatBrowser.load() != browser)
        m_state.chatBrowser.store(browser);

    if (page.todayCountShown) {
        m_ui.showTodayCount(page.todayCount);
        // At every check while the window is in the background, whatever the count.
        if (!m_ui.isBrowserWindowActive())
            m_ui.flashBrowserWindow();
    } else {
        m_ui.showTodayCount(0);
    }

    if (page.errorShown) {
        m_bridge.reloadIgnoreCache(browser);
        return;
    }
    if (page.todayCount < 1)
        return;

    // The account folder's settings and rules answer the buyers of its own account only.
    if (showsAnotherAccount(browser))
        return;

    const ReplySettings settings = readReplySettings(m_settings);
    if (!settings.keywordsReply && !settings.randomReply)
        return;

    // Not waited for: the entries below are those of this source, read before the click.
    if (!page.todayTabActive)
        m_bridge.executeJavaScript(m_state.chatBrowser.load(), todayTabScript());

    keepLoggedStillListed(page.entries);
    for (const ChatListEntry& entry : page.entries) {
        // Only conversations with fewer seconds left than the threshold.
        if (settings.delayReply && entry.unrepliedTime >= settings.delaySeconds)
            continue;
        std::string reply;
        if (settings.keywordsReply) {
            reply = matchKeywordRule(m_rules, entry.lastMessage);
            if (!reply.empty()) {
                if (m_settings.readSwitch(Setting::KeywordRandomCharacter))
                    reply += randomCharacterSuffix(m_random);
            } else {
                logMissOnce(entry);
            }
        }
        if (reply.empty() && settings.randomReply)
            reply = settings.randomReplyText ? pickRandomReply(m_rules, m_settings, m_random)
                                             : pickRandomEmoji(m_settings, m_random);
        if (reply.empty())
            continue;

        // The first entry with a reply ends the check, also when nothing can be sent; but one
        // whose conversation cannot be found is passed over (nothing was clicked or typed), so
        // that it holds up no buyer after it.
        if (!m_state.keyboardIdle.load() || m_state.chatBrowser.load() == 0)
            return;
        const SendOutcome outcome = m_sender.typeReply(entry, reply, stop);
        const auto line = sendLogLine(outcome, entry, reply);
        if (outcome == SendOutcome::ItemNotFound) {
            if (m_loggedUnfound.emplace(entry.buyerId, entry.lastMessage).second)
                m_log.write(line->first, line->second);
            continue;
        }
        if (line)
            m_log.write(line->first, line->second);
        return;
    }
}

bool ChatPageCheck::showsAnotherAccount(BrowserHandle browser)
{
    // The user-info response of the page load the view shows now tells at once whose page this
    // is; the account name the shop watcher keeps follows only at its next pass, and from the
    // view of the current tab. An earlier load's answer counts for nothing (another account may
    // have signed in before the reload), so until this load's own has come, nothing is answered.
    const std::string captured = m_bridge.capturedData(browser, userInfoPattern(m_state.platformUrl.get()));
    const std::optional<std::string> reported = reportedAccountName(captured);
    if (!reported || reported->empty())
        return true;
    noteSignedInAccount(m_state, *reported);
    return isAnotherAccountSignedIn(m_state);
}

void ChatPageCheck::keepLoggedStillListed(const std::vector<ChatListEntry>& entries)
{
    const auto stillListed = [&](const LoggedEntries& logged) {
        LoggedEntries listed;
        for (const ChatListEntry& entry : entries) {
            const std::pair<std::string, std::string> key(entry.buyerId, entry.lastMessage);
            if (logged.contains(key))
                listed.insert(key);
        }
        return listed;
    };
    m_loggedMisses = stillListed(m_loggedMisses);
    m_loggedUnfound = stillListed(m_loggedUnfound);
}

void ChatPageCheck::logMissOnce(const ChatListEntry& entry)
{
    if (m_loggedMisses.emplace(entry.buyerId, entry.lastMessage).second)
        m_missLog.append(entry.lastMessage);
}

} // namespace korvane
