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

#include <algorithm>

namespace korvane {

namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n";

std::string_view withoutWhiteSpaceAround(std::string_view text)
{
    const size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

// A script that finds the buyer's item: the id stands in a selector string inside a script
// string, and both layers are escaped.
std::string withBuyerId(std::string_view script, std::string_view buyerId)
{
    return replaceAll(script, chat_send::kBuyerIdPlaceholder, scriptStringContent(selectorStringContent(buyerId)));
}

} // namespace

std::string positionScript(std::string_view buyerId)
{
    static const std::string script = gbk(embeddedResource("scripts/chat_item_top.js"));
    return withBuyerId(script, buyerId);
}

std::string hitTestScript(std::string_view buyerId, int x, int y)
{
    static const std::string script = gbk(embeddedResource("scripts/chat_item_hit.js"));
    return replaceAll(replaceAll(withBuyerId(script, buyerId), "CLICKX", std::to_string(x)), "CLICKY",
                      std::to_string(y));
}

std::string openConversationScript(std::string_view buyerId)
{
    static const std::string script = gbk(embeddedResource("scripts/open_conversation.js"));
    return withBuyerId(script, buyerId);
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

std::string replyBoxClearScript(std::string_view text)
{
    static const std::string script = gbk(embeddedResource("scripts/reply_box_clear.js"));
    return replaceAll(script, "REPLYTEXT", scriptStringContent(text));
}

bool isDraft(std::string_view replyBoxText)
{
    return replyBoxText.find_first_not_of(kWhiteSpace) != std::string_view::npos;
}

ChatReplySender::ChatReplySender(const AppState& state, BrowserBridge& bridge, ChatCheckUi& ui, WorkerClock& clock,
                                 RandomSource& random)
    : m_state(state), m_bridge(bridge), m_ui(ui), m_clock(clock), m_random(random)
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
    if (!isDraft(*text))
        return std::nullopt;
    // A reply of the program's own that could not be sent is no draft: it is taken out.
    const std::string_view boxText = withoutWhiteSpaceAround(*text);
    const auto own = std::find_if(m_unsentTexts.begin(), m_unsentTexts.end(),
                                  [&](const std::string& unsent) { return withoutWhiteSpaceAround(unsent) == boxText; });
    if (own != m_unsentTexts.end()
        && m_bridge.scriptResult(browser, replyBoxClearScript(*own), chat_send::kSourceTimeout) == "true") {
        m_unsentTexts.erase(own);
        return std::nullopt;
    }
    return SendOutcome::DraftInReplyBox;
}

bool ChatReplySender::merchantTyped(std::uint64_t keyPresses) const
{
    return !m_state.keyboardIdle.load() || m_state.keyPresses.load() != keyPresses;
}

bool ChatReplySender::conversationOpen(BrowserHandle browser, std::string_view buyerId,
                                       std::chrono::milliseconds timeout)
{
    return m_bridge.scriptResult(browser, openConversationScript(buyerId), timeout) == "true";
}

bool ChatReplySender::reloaded(BrowserHandle browser, std::uint64_t generation, std::chrono::milliseconds timeout)
{
    return m_bridge.loadGeneration(browser, timeout) != generation;
}

void ChatReplySender::dropTyped(BrowserHandle browser, std::string_view reply, bool clear)
{
    m_unsentTexts.emplace_back(reply);
    if (m_unsentTexts.size() > chat_send::kUnsentTextsKept)
        m_unsentTexts.erase(m_unsentTexts.begin());
    // Where the text went, the page that loaded or the one it replaced, is not known: the box
    // is emptied if it holds it, and the text is known again at the next sequence if it stays.
    if (clear)
        m_bridge.executeJavaScript(browser, replyBoxClearScript(reply));
}

SendOutcome ChatReplySender::confirmSent(BrowserHandle browser, std::string_view reply, std::uint64_t generation,
                                         std::stop_token stop)
{
    const auto deadline = m_clock.now() + chat_send::kConfirmWait;
    for (;;) {
        const std::optional<std::string> text =
            m_bridge.scriptResult(browser, replyBoxTextScript(), chat_send::kTypedTimeout);
        // Read after the answer: the same number tells that the answer came from the page the
        // text was typed into.
        // The page may have sent the text on its way out: the next read of the page tells.
        if (reloaded(browser, generation, chat_send::kTypedTimeout)) {
            dropTyped(browser, reply, true);
            return SendOutcome::Unconfirmed;
        }
        if (text && !isDraft(*text))
            return SendOutcome::Sent;
        if (m_clock.now() >= deadline)
            break;
        if (!m_clock.sleepFor(stop, chat_send::kConfirmPoll))
            return SendOutcome::Stopped;
    }
    dropTyped(browser, reply, true);
    return SendOutcome::NotTaken;
}

SendOutcome ChatReplySender::typeReply(const ChatListEntry& entry, std::string_view reply, std::stop_token stop)
{
    const BrowserHandle browser = m_state.chatBrowser.load();
    const std::uint64_t keyPresses = m_state.keyPresses.load();
    const std::uint64_t generation = m_bridge.loadGeneration(browser, chat_send::kSourceTimeout);
    // A page that cannot say which it is cannot say either whether a reply went into it.
    if (generation == 0)
        return SendOutcome::NoInput;
    // A draft stays where the merchant left it: no other conversation is clicked.
    if (const auto inUse = replyBoxInUse(browser))
        return *inUse;
    m_bridge.executeJavaScript(browser, positionScript(entry.buyerId));
    const int top = queryChatItemTop(entry.buyerId);
    if (top == 0)
        return SendOutcome::ItemNotFound;
    // The list may have moved since the item was measured (a buyer added on top, the list sorted
    // again): only the item itself under the point is clicked.
    const int x = randomUniform(chat_send::kClickLeft, chat_send::kClickRight, m_random);
    const int y = top + chat_send::kClickBelowTop;
    if (m_bridge.scriptResult(browser, hitTestScript(entry.buyerId, x, y), chat_send::kSourceTimeout) != "true")
        return SendOutcome::NotOpened;
    m_bridge.leftClick(browser, x, y);
    if (!m_clock.sleepFor(stop, chat_send::kPause))
        return SendOutcome::Stopped;
    // A page that loaded again after the click shows another conversation, or none.
    if (reloaded(browser, generation, chat_send::kSourceTimeout))
        return SendOutcome::Reloaded;
    m_bridge.focus(browser);
    m_bridge.executeJavaScript(browser, replyBoxScript());
    if (!m_clock.sleepFor(stop, chat_send::kPause))
        return SendOutcome::Stopped;
    if (reloaded(browser, generation, chat_send::kSourceTimeout))
        return SendOutcome::Reloaded;
    if (!m_bridge.canTakeInput(browser))
        return SendOutcome::NoInput;
    // The merchant may have typed during the pauses, or the conversation clicked may hold a
    // draft of its own.
    if (merchantTyped(keyPresses))
        return SendOutcome::MerchantTyping;
    // The click may have hit another conversation, or opened none: nothing goes into a
    // conversation the page does not show as the buyer's.
    if (!conversationOpen(browser, entry.buyerId, chat_send::kSourceTimeout))
        return SendOutcome::NotOpened;
    if (const auto inUse = replyBoxInUse(browser))
        return *inUse;
    m_bridge.typeText(browser, std::string(reply));
    m_ui.restoreBrowserWindowIfMinimized();
    // A key pressed while the reply went in: the text stays in the box for the merchant, unsent.
    if (merchantTyped(keyPresses)) {
        dropTyped(browser, reply, false);
        return SendOutcome::MerchantTyping;
    }
    if (reloaded(browser, generation, chat_send::kTypedTimeout)) {
        dropTyped(browser, reply, true);
        return SendOutcome::Reloaded;
    }
    // Another conversation opened while the text went in: it is not sent there.
    if (!conversationOpen(browser, entry.buyerId, chat_send::kTypedTimeout)) {
        dropTyped(browser, reply, true);
        return SendOutcome::NotOpened;
    }
    m_bridge.pressEnter(browser);
    return confirmSent(browser, reply, generation, stop);
}

} // namespace korvane
