#include "autoreply/reply_debug_logic.h"

#include "autoreply/emoji_codes.h"
#include "autoreply/reply_choice.h"
#include "common/crypto.h"
#include "common/literal_escape.h"
#include "common/text.h"
#include "core/settings_store.h"

namespace korvane {

namespace {

// The bubbles' HTML as the page's style classes expect it; "消息文本" stands for
// the bubble's text. The reply fragments leave their item-box open, as they
// always have; the page parses each bubble on its own, which closes it.
constexpr std::string_view kPlaceholder = "消息文本";
constexpr std::string_view kReplyHtml =
    R"(<div class="item-box"><div class="head-left"></div><div class="arrow-left"></div>)"
    R"(<div class="info-left">消息文本</div>)";
constexpr std::string_view kEmojiHtml =
    R"(<div class="item-box"><div class="head-left"></div><div class="arrow-left"></div>)"
    R"(<div class="info-left">[随机回复]<img width="24" height="24" )"
    R"(src="data:image/png;base64,消息文本" /></div>)";
constexpr std::string_view kBuyerHtml =
    R"(<div class="item-box"><div class="head-right"></div><div class="arrow-right"></div>)"
    R"(<div class="info-right">消息文本</div></div>)";
constexpr std::string_view kSystemHtml =
    R"(<div class="item-box"><div align="center"  class="system-info">消息文本</div></div>)";

constexpr std::string_view kKeywordPrefix = "[关键词回复]";
constexpr std::string_view kRandomPrefix = "[随机回复]";
constexpr std::string_view kSwitchesOff = "关键词回复或随机回复功能尚未开启!";
constexpr std::string_view kNothingFound = "很遗憾,未匹配到任何内容!";

// The template (fixed UTF-8 text) as GBK with the text in place of the placeholder.
std::string fillTemplate(std::string_view html, std::string_view text)
{
    return replaceAll(gbk(html), gbk(kPlaceholder), text);
}

} // namespace

std::vector<DebugBubble> runReplyTrial(std::string_view message, RuleDatabase& rules,
                                       const SettingsStore& settings, RandomSource& random)
{
    if (message.empty())
        return {};
    std::vector<DebugBubble> bubbles { { DebugBubbleKind::Buyer, std::string(message) } };
    const auto reply = [&](std::string text) {
        bubbles.push_back({ DebugBubbleKind::Reply, std::move(text) });
        return bubbles;
    };

    if (settings.readSwitch(Setting::KeywordsReply)) {
        if (const std::string found = matchKeywordRule(rules, message); !found.empty())
            return reply(gbk(kKeywordPrefix) + found);
    }
    if (settings.readSwitch(Setting::RandomReply)) {
        if (settings.readSwitch(Setting::RandomReplyText)) {
            if (const std::string drawn = pickRandomReply(rules, settings, random); !drawn.empty())
                return reply(gbk(kRandomPrefix) + drawn);
        } else if (std::string code = pickRandomEmoji(settings, random); !code.empty()) {
            return reply(std::move(code));
        }
    }
    // The switches are read again: the settings window may have changed them meanwhile.
    const bool anyOn = settings.readSwitch(Setting::KeywordsReply) || settings.readSwitch(Setting::RandomReply);
    bubbles.push_back({ DebugBubbleKind::System, gbk(anyOn ? kNothingFound : kSwitchesOff) });
    return bubbles;
}

std::string htmlText(std::string_view text)
{
    // Every byte replaced here lies below 0x40, where no GBK character has its second byte.
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        switch (c) {
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        case '"':
            out.append("&quot;");
            break;
        case '\'':
            out.append("&#39;");
            break;
        case '\r':
            out.append("&#13;");
            break;
        default:
            out.push_back(c);
            break;
        }
    }
    return out;
}

std::string debugBubbleScript(const DebugBubble& bubble, const EmojiPictureReader& emojiPicture)
{
    std::string function;
    std::string html;
    std::string after;
    switch (bubble.kind) {
    case DebugBubbleKind::Reply:
        function = "addleft";
        if (const int number = emojiIndex(bubble.text); number > 0) {
            // Our own picture: its base64 needs no escaping.
            html
                = fillTemplate(kEmojiHtml, base64Encode(emojiPicture ? emojiPicture(number) : std::string()));
        } else {
            html = fillTemplate(kReplyHtml, htmlText(bubble.text));
        }
        break;
    case DebugBubbleKind::Buyer:
        function = "addright";
        html = fillTemplate(kBuyerHtml, htmlText(bubble.text));
        after = "\r\n";
        break;
    case DebugBubbleKind::System:
        function = "addsys";
        html = fillTemplate(kSystemHtml, htmlText(bubble.text));
        break;
    }
    return function + "(\"" + scriptStringContent(html) + "\")" + after;
}

} // namespace korvane
