/*
 * Keeps the chat page's emoji codes as one fixed table and converts them to GBK once, on first
 * use. A code's number is its position counted from 1, so number n is entry n - 1 of the converted
 * list, and the lookups in both directions go through that list.
 */
#include "autoreply/emoji_codes.h"

#include "common/text.h"

#include <array>
#include <string_view>

namespace korvane {

namespace {

// The array's size is fixed by kEmojiCount. The literals are kept in source encoding, and only the
// converted copies are ever handed out or compared.
constexpr std::array<std::string_view, kEmojiCount> kCodes = {
    "[微笑]", "[撇嘴]", "[大爱]", "[呆住]", "[酷]", "[流泪]", "[害羞]", "[困]", "[大哭]", "[耶]",
    "[嘻嘻]", "[惊讶]", "[难过]", "[囧]", "[抓狂]", "[偷笑]", "[愉快]", "[偷看]", "[馋]", "[羡慕]",
    "[汗]", "[大笑]", "[skr]", "[奋斗]", "[疑问]", "[嘘]", "[晕]", "[衰]", "[生病]", "[再见]",
    "[擦汗]", "[抠鼻]", "[鼓掌]", "[坏笑]", "[左哼哼]", "[右哼哼]", "[皱眉]", "[委屈]", "[哭了]", "[阴险]",
    "[亲亲]", "[可怜]", "[笑哭]", "[捂脸]", "[吐舌头]", "[头疼]", "[吃手]", "[吃手手]", "[小心心]", "[好的]",
    "[点赞]", "[握手]", "[强壮]", "[拥抱]", "[玫瑰]", "[凋谢]", "[爱心]", "[心碎]", "[买买买]",
};

} // namespace

const std::vector<std::string>& emojiCodes()
{
    // The lambda runs once; the function-local static is then kept for the rest of the program.
    static const std::vector<std::string> codes = [] {
        std::vector<std::string> list;
        list.reserve(kCodes.size());
        for (const std::string_view code : kCodes)
            list.push_back(gbk(code));
        return list;
    }();
    return codes;
}

std::string emojiCode(int number)
{
    // For example, 0 or 60 give the empty string, while 1 gives entry 0.
    if (number < 1 || number > kEmojiCount)
        return {};
    return emojiCodes()[static_cast<size_t>(number - 1)];
}

int emojiIndex(std::string_view text)
{
    const std::vector<std::string>& codes = emojiCodes();
    // The search is linear and compares bytes, so the text must already be GBK. The first equal
    // entry decides the number.
    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == text)
            return static_cast<int>(i) + 1;
    }
    return -1;
}

} // namespace korvane
