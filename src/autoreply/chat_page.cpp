#include "autoreply/chat_page.h"

#include "common/integer_text.h"
#include "common/literal_sequence.h"
#include "common/text.h"
#include "common/text_scan.h"

namespace korvane {

namespace {

// The fixed texts of the page, converted to GBK once.
struct PageTexts {
    std::string pageMarker = gbk("keywords=\"拼多多客服平台\"");
    std::string counter = gbk("今日接待");
    std::string seconds = gbk("秒");
    // The platform's error texts: signed in elsewhere, network problem,
    // connecting to the server failed, network connection failed.
    std::vector<std::string> errors = {gbk("账户在别处登录"), gbk("网络出现问题"), gbk("连接服务器失败"),
                                       gbk("网络连接失败")};
};

const PageTexts& pageTexts()
{
    static const PageTexts texts;
    return texts;
}

// The conversation pattern as RegexHelper runs it with its defaults (ignore
// case, global): its shape is a literal sequence, so the same matcher reads
// the page here directly, without RegexHelper's own copy of the page.
const LiteralSequence& conversationPattern()
{
    static const LiteralSequence pattern = *LiteralSequence::parse(chat_page::kConversationPattern, true);
    return pattern;
}

std::string_view spanText(std::string_view source, const RegexSpan& span)
{
    return span.begin == std::string_view::npos ? std::string_view()
                                                : source.substr(span.begin, span.end - span.begin);
}

} // namespace

ChatPageSummary readChatPage(std::string_view source)
{
    const PageTexts& texts = pageTexts();
    ChatPageSummary summary;
    summary.isChatPage = findText(source, texts.pageMarker) > 0;

    const std::string counter = textBetween(source, texts.counter, "<");
    summary.todayCountShown = !counter.empty();
    summary.todayCount = readInteger(textBetween(counter, "(", ")"));

    // All four texts begin with a Chinese character: one pass looks for all.
    summary.errorShown = containsAnyText(source, texts.errors);
    summary.todayTabActive = findText(source, chat_page::kTodayTabMarker) > 0;

    // Each entry is taken as its match is found, while that part of the page
    // is still in the cache.
    LiteralSequence::Scanner conversations(conversationPattern(), source);
    while (conversations.next()) {
        ChatListEntry entry;
        entry.buyerId = spanText(source, conversations.span(1));
        entry.nickname = spanText(source, conversations.span(2));
        entry.lastMessage = spanText(source, conversations.span(3));
        entry.unrepliedTime = readInteger(textBefore(spanText(source, conversations.span(4)), texts.seconds));
        summary.entries.push_back(std::move(entry));
    }
    return summary;
}

} // namespace korvane
