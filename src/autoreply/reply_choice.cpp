/*
 * Turns a buyer's message into reply text. Keyword rules are cut at commas, and each keyword is
 * tried under its rule's match kind; the first match wins. Random replies and emoji codes come
 * from 1-based uniform draws on the caller's source. The random-character suffix is random
 * two-byte characters passed through the shared traditional converter, which keeps their byte
 * length. Reads of rules go through the database's connection and give "" when there is none.
 */
#include "autoreply/reply_choice.h"

#include "autoreply/emoji_codes.h"
#include "autoreply/traditional_text.h"
#include "common/text.h"
#include "core/rule_database.h"
#include "core/rule_store.h"
#include "core/settings_store.h"


namespace korvane {

namespace {

constexpr int kSuffixCharacters = 5;

bool similarMatches(std::string_view keyword, std::string_view message)
{
    // Every character of the keyword must be found somewhere in the message;
    // a repeated character needs to be found only once.
    std::vector<std::string> characters;
    // An empty keyword yields no characters, so it never matches under the similar kind.
    if (splitCharacters(keyword, characters) < 1)
        return false;
    for (const std::string& character : characters) {
        // A negative position means the character is absent, and one missing character rejects the
        // whole keyword.
        if (findText(message, character, std::nullopt, true) < 0)
            return false;
    }
    return true;
}

} // namespace

// The views point into keywordText, which must outlive them. For "a,,b," the pieces are "a", ""
// and "b": after the last comma, start equals the size, so no empty fourth piece is made.
std::vector<std::string_view> splitKeywords(std::string_view keywordText)
{
    std::vector<std::string_view> keywords;
    size_t start = 0;
    while (start < keywordText.size()) {
        const size_t comma = keywordText.find(',', start);
        if (comma == std::string_view::npos) {
            keywords.push_back(keywordText.substr(start));
            break;
        }
        keywords.push_back(keywordText.substr(start, comma - start));
        start = comma + 1;
    }
    return keywords;
}

bool keywordMatches(std::string_view matchType, std::string_view keyword, std::string_view message)
{
    if (matchType == "0")
        return similarMatches(keyword, message);
    if (matchType == "1")
        return findText(message, keyword, std::nullopt, true) > 0;
    if (matchType == "2")
        return keyword == message;
    return false;
}

std::string matchKeywordRule(std::span<const KeywordRule> enabledRules, std::string_view message)
{
    // Rules are tried in span order, and the keywords of a rule from left to right. The first hit
    // returns, so an earlier rule shadows a later one that would match the same message.
    for (const KeywordRule& rule : enabledRules) {
        for (const std::string_view keyword : splitKeywords(rule.keyword)) {
            if (keywordMatches(rule.matchType, keyword, message))
                return rule.reply;
        }
    }
    return {};
}

std::string matchKeywordRule(RuleDatabase& database, std::string_view message)
{
    RuleStore* store = database.connection();
    if (!store)
        return {};
    return matchKeywordRule(store->enabledKeywordRules(), message);
}

std::string pickRandomReply(RuleDatabase& database, const SettingsStore& settings, RandomSource& random)
{
    RuleStore* store = database.connection();
    if (!store)
        return {};
    const std::vector<RandomReply> replies = store->readEnabledRandomReplies();
    if (replies.empty())
        return {};
    // r is used as 1-based: with three replies, r of 1 to 3 picks index 0 to 2.
    const int r = randomUniform(1, static_cast<int>(replies.size()), random);
    std::string reply = replies[static_cast<size_t>(r - 1)].reply;
    if (settings.readSwitch(Setting::RandomCharacter))
        reply += randomCharacterSuffix(random);
    return reply;
}

std::string pickRandomEmoji(const SettingsStore& settings, RandomSource& random)
{
    // Emoji numbers run from 1 to kEmojiCount, and only those not disabled become candidates.
    std::vector<int> candidates;
    for (int number = 1; number <= kEmojiCount; ++number) {
        if (!settings.isEmojiDisabled(number))
            candidates.push_back(number);
    }
    if (candidates.empty())
        return {};
    const int r = randomUniform(1, static_cast<int>(candidates.size()), random);
    return emojiCode(candidates[static_cast<size_t>(r - 1)]);
}

std::string randomHanziText(int count, RandomSource& random)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        // Each byte is 256 minus a draw: a draw of 38 gives 218 and a draw of 80 gives 176. So
        // count characters make 2 * count bytes.
        text.push_back(static_cast<char>(256 - randomInRange(38, 80, random)));
        text.push_back(static_cast<char>(256 - randomInRange(38, 80, random)));
    }
    return text;
}

std::string randomCharacterSuffix(RandomSource& random)
{
    // kSuffixCharacters two-byte characters give ten bytes, and the converter keeps that length.
    return traditionalConverter().toTraditional(randomHanziText(kSuffixCharacters, random));
}

} // namespace korvane
