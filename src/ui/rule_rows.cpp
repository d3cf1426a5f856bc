#include "ui/rule_rows.h"

#include "ui/rule_texts.h"

#include <string>

namespace korvane {

void fillKeywordRuleList(RuleList& keywordList, const std::vector<KeywordRule>& rules)
{
    keywordList.clear();
    for (const KeywordRule& rule : rules) {
        const int row = keywordList.rowCount() + 1;
        keywordList.appendRow({statusForFlag(rule.enabled), std::to_string(row),
                               matchLabelForCode(rule.matchType), rule.keyword, rule.reply});
    }
}

void fillRandomReplyList(RuleList& randomList, const std::vector<RandomReply>& replies)
{
    randomList.clear();
    for (const RandomReply& reply : replies) {
        const int row = randomList.rowCount() + 1;
        randomList.appendRow({statusForFlag(reply.enabled), std::to_string(row), reply.reply});
    }
}

std::vector<KeywordRule> keywordRulesFromList(const RuleList& keywordList)
{
    std::vector<KeywordRule> rules;
    rules.reserve(static_cast<size_t>(keywordList.rowCount()));
    for (int row = 1; row <= keywordList.rowCount(); ++row) {
        rules.push_back({0, flagForStatus(keywordList.cell(row, kStatusColumn)),
                         matchCodeForLabel(keywordList.cell(row, kMatchLabelColumn)),
                         keywordList.cell(row, kKeywordColumn), keywordList.cell(row, kKeywordReplyColumn)});
    }
    return rules;
}

std::vector<RandomReply> randomRepliesFromList(const RuleList& randomList)
{
    std::vector<RandomReply> replies;
    replies.reserve(static_cast<size_t>(randomList.rowCount()));
    for (int row = 1; row <= randomList.rowCount(); ++row) {
        replies.push_back({0, flagForStatus(randomList.cell(row, kStatusColumn)),
                           randomList.cell(row, kRandomReplyColumn)});
    }
    return replies;
}

void resetRandomReplies(RuleList& randomList)
{
    std::vector<RandomReply> replies;
    for (const std::string& reply : defaultRandomReplies())
        replies.push_back({0, "1", reply});
    fillRandomReplyList(randomList, replies);
}

} // namespace korvane
