#include "autoreply/chat_reply_sender.h"

#include "autoreply/chat_check_ui.h"
#include "autoreply/chat_page.h"
#include "browser/browser_bridge.h"
#include "common/embedded_resources.h"
#include "common/integer_text.h"
#include "common/literal_escape.h"
#include "common/random.h"
#include "common/regex_helper.h"
#include "common/text.h"
#include "platform/worker_clock.h"

namespace korvane {

std::string positionScript(std::string_view buyerId)
{
    // The id stands in a selector string inside a script string: both layers are escaped.
    static const std::string script = gbk(embeddedResource("scripts/chat_item_top.js"));
    return replaceAll(script, chat_send::kBuyerIdPlaceholder, scriptStringContent(selectorStringContent(buyerId)));
}

std::string positionPattern(std::string_view buyerId)
{
    return replaceAll(chat_send::kPositionPattern, chat_send::kBuyerIdPlaceholder, regexLiteral(buyerId));
}

std::string replyBoxScript()
{
    return std::string(embeddedResource("scripts/reply_box_select.js"));
}

std::string replyBoxTextScript()
{
    return std::string(embeddedResource("scripts/reply_box_text.js"));
}

bool isDraft(std::string_view replyBoxText)
{
    return replyBoxText.find_first_not_of(" \t\r\n") != std::string_view::npos;
}

ChatReplySender::ChatReplySender(const AppState& state, BrowserBridge& bridge, ChatCheckUi& ui)
    : ChatReplySender(state, bridge, ui, steadyWorkerClock())
{
}

ChatReplySender::ChatReplySender(const AppState& state, BrowserBridge& bridge, ChatCheckUi& ui, WorkerClock& clock)
    : m_state(state), m_bridge(bridge), m_ui(ui), m_clock(clock)
{
}

int ChatReplySender::queryChatItemTop(std::string_view buyerId)
{
    // The bridge hands this request its own answer or nothing: an answer that comes after the
    // time-out is dropped there, never taken for a later query.
    const std::optional<std::string> source =
        m_bridge.pageSource(m_state.chatBrowser.load(), chat_send::kSourceTimeout);
    if (!source || source->empty())
        return 0;
    RegexHelper regex;
    if (!regex.execute(positionPattern(buyerId), *source))
        return 0;
    // "245.5" gives 245, "-12.5" gives -12, no match or no number 0.
    return readInteger(regex.subMatchText(1, 1));
}

std::optional<SendOutcome> ChatReplySender::replyBoxInUse(BrowserHandle browser)
{
    const std::optional<std::string> text = m_bridge.scriptResult(browser, replyBoxTextScript(), chat_send::kSourceTimeout);
    if (!text)
        return SendOutcome::NoInput;
    if (isDraft(*text))
        return SendOutcome::DraftInReplyBox;
    return std::nullopt;
}

bool ChatReplySender::merchantTyped(std::uint64_t keyPresses) const
{
    return !m_state.keyboardIdle.load() || m_state.keyPresses.load() != keyPresses;
}

SendOutcome ChatReplySender::typeReply(const ChatListEntry& entry, std::string_view reply, std::stop_token stop)
{
    const BrowserHandle browser = m_state.chatBrowser.load();
    const std::uint64_t keyPresses = m_state.keyPresses.load();
    // A draft stays where the merchant left it: no other conversation is clicked.
    if (const auto inUse = replyBoxInUse(browser))
        return *inUse;
    m_bridge.executeJavaScript(browser, positionScript(entry.buyerId));
    const int top = queryChatItemTop(entry.buyerId);
    if (top == 0)
        return SendOutcome::ItemNotFound;
    m_bridge.leftClick(browser, randomUniform(chat_send::kClickLeft, chat_send::kClickRight),
                       top + chat_send::kClickBelowTop);
    if (!m_clock.sleepFor(stop, chat_send::kPause))
        return SendOutcome::Stopped;
    m_bridge.focus(browser);
    m_bridge.executeJavaScript(browser, replyBoxScript());
    if (!m_clock.sleepFor(stop, chat_send::kPause))
        return SendOutcome::Stopped;
    if (!m_bridge.canTakeInput(browser))
        return SendOutcome::NoInput;
    // The merchant may have typed during the pauses, or the conversation clicked may hold a
    // draft of its own.
    if (merchantTyped(keyPresses))
        return SendOutcome::MerchantTyping;
    if (const auto inUse = replyBoxInUse(browser))
        return *inUse;
    m_bridge.typeText(browser, std::string(reply));
    m_ui.restoreBrowserWindowIfMinimized();
    // A key pressed while the reply went in: the text stays in the box for the merchant, unsent.
    if (merchantTyped(keyPresses))
        return SendOutcome::MerchantTyping;
    m_bridge.pressEnter(browser);
    return SendOutcome::Sent;
}

} // namespace korvane
