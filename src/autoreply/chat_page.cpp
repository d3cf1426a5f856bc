#include "autoreply/chat_page.h"

#include "common/integer_text.h"
#include "common/regex_helper.h"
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

    RegexHelper regex;
    if (regex.execute(chat_page::kConversationPattern, source)) {
        const int count = regex.matchCount();
        summary.entries.reserve(static_cast<size_t>(count));
        for (int i = 1; i <= count; ++i) {
            ChatListEntry entry;
            entry.unrepliedTime = readInteger(textBefore(regex.subMatchText(i, 4), texts.seconds));
            entry.buyerId = regex.subMatchText(i, 1);
            entry.nickname = regex.subMatchText(i, 2);
            entry.lastMessage = regex.subMatchText(i, 3);
            summary.entries.push_back(std::move(entry));
        }
    }
    return summary;
}

} // namespace korvane
