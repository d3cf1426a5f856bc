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
    case SendOutcome::NotOpened:
        return std::pair(gbk("[自动回复未发送]"), detail + gbk(" 未打开会话"));
    case SendOutcome::NoInput:
        return std::pair(gbk("[自动回复未发送]"), detail + gbk(" 无法输入"));
    case SendOutcome::Reloaded:
        return std::pair(gbk("[自动回复未发送]"), detail + gbk(" 页面已刷新"));
    case SendOutcome::NotTaken:
        return std::pair(gbk("[自动回复未发送]"), detail + gbk(" 发送未确认"));
    case SendOutcome::Unconfirmed:
    case SendOutcome::MerchantTyping:
    case SendOutcome::DraftInReplyBox:
    case SendOutcome::Stopped:
        break;
    }
    return std::nullopt;
}

std::pair<std::string, std::string> unconfirmedSendLogLine(const ChatPageSummary& page, const ChatListEntry& entry,
                                                           std::string_view reply)
{
    const bool stillWaits = std::any_of(page.entries.begin(), page.entries.end(), [&](const ChatListEntry& listed) {
        return listed.buyerId == entry.buyerId && listed.lastMessage == entry.lastMessage;
    });
    return *sendLogLine(stillWaits ? SendOutcome::Reloaded : SendOutcome::Sent, entry, reply);
}

std::pair<std::string, std::string> holdLogLine(HoldReason reason, const ChatListEntry& entry)
{
    std::string detail = "[";
    detail.append(entry.nickname).append("|").append(entry.lastMessage).append("]");
    detail += reason == HoldReason::Keyboard ? gbk(" 等待键盘空闲，买家已等待超过30秒")
                                             : gbk(" 回复框中有草稿，买家已等待超过30秒");
    return std::pair(gbk("[自动回复等待]"), detail);
}

ChatPageCheck::ChatPageCheck(AppState& state, BrowserBridge& bridge, ChatCheckUi& ui, const SettingsStore& settings,
                             RuleDatabase& rules, const OperationLog& log, const MissLog& missLog,
                             ChatReplySender& sender, RandomSource& random, WorkerClock& clock)
    : m_state(state), m_bridge(bridge), m_ui(ui), m_settings(settings), m_rules(rules), m_log(log),
      m_missLog(missLog), m_sender(sender), m_random(random), m_clock(clock)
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
    settleUnconfirmedSend(page);
    noteHold(replyToWaitingBuyers(page, browser, stop));
}

std::optional<ChatPageCheck::Hold> ChatPageCheck::replyToWaitingBuyers(const ChatPageSummary& page,
                                                                       BrowserHandle browser, std::stop_token stop)
{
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
        return std::nullopt;
    }
    if (page.todayCount < 1)
        return std::nullopt;

    // The account folder's settings and rules answer the buyers of its own account only.
    if (showsAnotherAccount(browser))
        return std::nullopt;

    const ReplySettings settings = readReplySettings(m_settings);
    if (!settings.keywordsReply && !settings.randomReply)
        return std::nullopt;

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
        // whose conversation cannot be found or opened is passed over (nothing was sent), so
        // that it holds up no buyer after it.
        if (!m_state.keyboardIdle.load() || m_state.chatBrowser.load() == 0)
            return Hold{HoldReason::Keyboard, entry};
        const SendOutcome outcome = m_sender.typeReply(entry, reply, stop);
        switch (outcome) {
        case SendOutcome::ItemNotFound:
        case SendOutcome::NotOpened:
            logPassedOverOnce(outcome, entry, reply);
            continue;
        case SendOutcome::MerchantTyping:
            return Hold{HoldReason::Keyboard, entry};
        case SendOutcome::DraftInReplyBox:
            return Hold{HoldReason::Draft, entry};
        case SendOutcome::Unconfirmed:
            m_unconfirmed = UnconfirmedSend{entry, reply};
            return std::nullopt;
        default:
            if (const auto line = sendLogLine(outcome, entry, reply))
                m_log.write(line->first, line->second);
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void ChatPageCheck::settleUnconfirmedSend(const ChatPageSummary& page)
{
    // A page still building its list cannot tell whether the buyer waits: a later one does.
    if (!m_unconfirmed || page.listedItems == 0)
        return;
    const auto line = unconfirmedSendLogLine(page, m_unconfirmed->entry, m_unconfirmed->reply);
    m_log.write(line.first, line.second);
    m_unconfirmed.reset();
}

void ChatPageCheck::noteHold(const std::optional<Hold>& hold)
{
    if (!hold) {
        m_heldSince.reset();
        m_holdLogged = false;
        return;
    }
    const WorkerClock::TimePoint now = m_clock.now();
    if (!m_heldSince)
        m_heldSince = now;
    if (!m_holdLogged && now - *m_heldSince > kHoldReportedAfter) {
        const auto line = holdLogLine(hold->reason, hold->entry);
        m_log.write(line.first, line.second);
        m_holdLogged = true;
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
    m_loggedNotOpened = stillListed(m_loggedNotOpened);
}

void ChatPageCheck::logMissOnce(const ChatListEntry& entry)
{
    if (m_loggedMisses.emplace(entry.buyerId, entry.lastMessage).second)
        m_missLog.append(entry.lastMessage);
}

void ChatPageCheck::logPassedOverOnce(SendOutcome outcome, const ChatListEntry& entry, std::string_view reply)
{
    LoggedEntries& logged = outcome == SendOutcome::NotOpened ? m_loggedNotOpened : m_loggedUnfound;
    if (!logged.emplace(entry.buyerId, entry.lastMessage).second)
        return;
    if (const auto line = sendLogLine(outcome, entry, reply))
        m_log.write(line->first, line->second);
}

} // namespace korvane
