#include "autoreply/chat_page.h"

#include "common/integer_text.h"
#include "common/literal_sequence.h"
#include "common/text.h"
#include "common/text_scan.h"

#include <algorithm>
#include <optional>

namespace korvane {

namespace {

constexpr size_t npos = std::string_view::npos;

// The fixed texts of the page, converted to GBK once.
struct PageTexts {
    std::string pageMarker = gbk("keywords=\"拼多多客服平台\"");
    std::string counter = gbk("今日接待");
    std::string seconds = gbk("秒");
    // The platform's error texts: signed in elsewhere, network problem,
    // connecting to the server failed, network connection failed.
    std::vector<std::string> errors = {gbk("账户在别处登录"), gbk("网络出现问题"), gbk("连接服务器失败"),
                                       gbk("网络连接失败")};
    // Where a conversation item begins, and the two texts of an item that come from the buyer,
    // as the conversation pattern marks them (letter case ignored, as the pattern runs).
    NeedleSearch itemStart{chat_page::kItemStart, CaseFolding::SingleByteLetters};
    std::string nicknameOpen = "nickname-span\">";
    std::string messageOpen = "chat-message-content\">";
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
    return span.begin == npos ? std::string_view() : source.substr(span.begin, span.end - span.begin);
}

// The starts of the conversation items, in page order. An item begins where data-random="
// stands inside a tag: the first "<" or ">" after it is ">". A page serialises the "<" and ">"
// of a text as entities, so the same letters in a buyer's nickname or message are followed by
// the "<" of the next tag and never begin an item. ("<" and ">" are never the second byte of a
// GBK character, so they are looked for byte by byte.)
class ItemStarts final
{
public:
    explicit ItemStarts(std::string_view page) : m_page(page), m_starts(page, 0) { }

    // The first item start at or after from (from not before the last start found), or npos.
    size_t next(size_t from)
    {
        const NeedleSearch& literal = pageTexts().itemStart;
        for (size_t at = from;; at += 1) {
            at = findAtCharacterStart(m_page, literal, at, m_page.size(), m_starts);
            if (at == npos || insideTag(at + literal.size()))
                return at;
        }
    }

private:
    bool insideTag(size_t from)
    {
        // The last answer serves every later place up to it: no "<" or ">" lies between.
        if (from < m_angleFrom || from > m_angle) {
            m_angleFrom = from;
            m_angle = from;
            while (m_angle < m_page.size() && m_page[m_angle] != '<' && m_page[m_angle] != '>')
                ++m_angle;
        }
        return m_angle < m_page.size() && m_page[m_angle] == '>';
    }

    std::string_view m_page;
    CharacterStarts m_starts;
    size_t m_angleFrom = 1;   // m_angle is the first "<" or ">" at or after m_angleFrom
    size_t m_angle = 0;
};

// The entry of one conversation item (the page from its start up to the next item's start):
// the conversation pattern matched at the item's start, within the item only. The scanner is
// the caller's, reset to the item (so the items of a page cost no allocation each).
std::optional<ChatListEntry> readItem(LiteralSequence::Scanner& match, std::string_view item)
{
    match.reset(item);
    if (!match.next() || match.span(0).begin != 0)
        return std::nullopt;
    ChatListEntry entry;
    entry.buyerId = spanText(item, match.span(1));
    entry.nickname = spanText(item, match.span(2));
    entry.lastMessage = spanText(item, match.span(3));
    entry.unrepliedTime = readInteger(textBefore(spanText(item, match.span(4)), pageTexts().seconds));
    return entry;
}

// Whether [begin, end) of an item lies inside the buyer's nickname or message: the text after
// the first nickname element's opening tag up to the next "<", and the text after the first
// message element's opening tag (after the nickname) up to the next "</p>", each within the item.
bool insideBuyerText(std::string_view item, size_t begin, size_t end)
{
    const PageTexts& texts = pageTexts();
    const auto textAfter = [&](std::string_view open, std::string_view close, int from) {
        const int at = findText(item, open, from, true);
        if (at < 0)
            return std::pair<size_t, size_t>(npos, npos);
        const auto first = static_cast<size_t>(at - 1) + open.size();
        const int stop = findText(item, close, static_cast<int>(first) + 1, true);
        return std::pair<size_t, size_t>(first, stop < 0 ? item.size() : static_cast<size_t>(stop - 1));
    };
    const auto within = [&](const std::pair<size_t, size_t>& text) {
        return text.first != npos && begin >= text.first && end <= text.second;
    };
    const auto nickname = textAfter(texts.nicknameOpen, "<", 1);
    const int messageFrom = nickname.first == npos ? 1 : static_cast<int>(nickname.second) + 1;
    return within(nickname) || within(textAfter(texts.messageOpen, "</p>", messageFrom));
}

// Whether one of the platform's error texts stands outside the buyers' nicknames and messages.
bool showsPlatformError(std::string_view source, const std::vector<size_t>& itemStarts)
{
    const PageTexts& texts = pageTexts();
    // All four texts begin with a Chinese character: one pass tells whether any is there at all.
    if (!containsAnyText(source, texts.errors))
        return false;
    for (const std::string& error : texts.errors) {
        for (int at = findText(source, error); at > 0;
             at = findText(source, error, at + static_cast<int>(error.size()))) {
            const auto begin = static_cast<size_t>(at - 1);
            const auto item = std::upper_bound(itemStarts.begin(), itemStarts.end(), begin);
            if (item == itemStarts.begin())
                return true;   // before the first item
            const size_t itemBegin = *std::prev(item);
            const size_t itemEnd = item == itemStarts.end() ? source.size() : *item;
            const std::string_view itemText = source.substr(itemBegin, itemEnd - itemBegin);
            if (!insideBuyerText(itemText, begin - itemBegin, begin - itemBegin + error.size()))
                return true;
        }
    }
    return false;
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
    summary.todayTabActive = findText(source, chat_page::kTodayTabMarker) > 0;

    // Each item is read on its own, up to the next item's start, so that an item that lacks
    // one of its elements gives no entry and takes nothing from the items after it. Each entry
    // is taken as its item is found, while that part of the page is still in the cache.
    std::vector<size_t> itemStarts;
    ItemStarts items(source);
    LiteralSequence::Scanner match(conversationPattern(), {});
    for (size_t start = items.next(0); start != npos;) {
        const size_t next = items.next(start + texts.itemStart.size());
        const size_t end = next == npos ? source.size() : next;
        if (std::optional<ChatListEntry> entry = readItem(match, source.substr(start, end - start)))
            summary.entries.push_back(std::move(*entry));
        itemStarts.push_back(start);
        start = next;
    }

    summary.listedItems = itemStarts.size();
    summary.errorShown = showsPlatformError(source, itemStarts);
    return summary;
}

} // namespace korvane
