/*
 * Converts between the rule tables' rows and the two settings lists, in both directions. The fill
 * functions rebuild a list from scratch, so column 2 numbers the rows from 1. The readers walk the
 * list from top to bottom and return rows with id 0, whose order is the list order.
 * resetRandomReplies passes the default texts through the same fill that a load uses.
 */
#include "ui/rule_rows.h"

#include "ui/rule_texts.h"

#include <string>

namespace korvane {

void fillKeywordRuleList(RuleList& keywordList, const std::vector<KeywordRule>& rules)
{
    keywordList.clear();
    for (const KeywordRule& rule : rules) {
        // The number is taken before the append, so after clear() the third rule sees rowCount() 2
        // and gets "3".
        const int row = keywordList.appendRow({statusForFlag(rule.enabled),
                                               std::to_string(keywordList.rowCount() + 1),
                                               matchLabelForCode(rule.matchType), rule.keyword, rule.reply});
        // The rule's stored texts go beside their cells, so a keyword or reply that GBK cannot
        // hold can be written back as it was read.
        keywordList.setStoredText(row, kKeywordColumn, rule.storedKeyword);
        keywordList.setStoredText(row, kKeywordReplyColumn, rule.storedReply);
    }
}

void fillRandomReplyList(RuleList& randomList, const std::vector<RandomReply>& replies)
{
    randomList.clear();
    for (const RandomReply& reply : replies) {
        const int row = randomList.appendRow(
            {statusForFlag(reply.enabled), std::to_string(randomList.rowCount() + 1), reply.reply});
        randomList.setStoredText(row, kRandomReplyColumn, reply.storedReply);
    }
}

std::vector<KeywordRule> keywordRulesFromList(const RuleList& keywordList)
{
    std::vector<KeywordRule> rules;
    rules.reserve(static_cast<size_t>(keywordList.rowCount()));
    for (int row = 1; row <= keywordList.rowCount(); ++row) {
        // The fields follow the aggregate order: id 0, flag, code, keyword, reply, then the two
        // stored texts; a label that is none of the three passes through as its own code.
        rules.push_back({0, flagForStatus(keywordList.cell(row, kStatusColumn)),
                         matchCodeForLabel(keywordList.cell(row, kMatchLabelColumn)),
                         keywordList.cell(row, kKeywordColumn), keywordList.cell(row, kKeywordReplyColumn),
                         keywordList.storedText(row, kKeywordColumn),
                         keywordList.storedText(row, kKeywordReplyColumn)});
    }
    return rules;
}

std::vector<RandomReply> randomRepliesFromList(const RuleList& randomList)
{
    std::vector<RandomReply> replies;
    replies.reserve(static_cast<size_t>(randomList.rowCount()));
    for (int row = 1; row <= randomList.rowCount(); ++row) {
        replies.push_back({0, flagForStatus(randomList.cell(row, kStatusColumn)),
                           randomList.cell(row, kRandomReplyColumn),
                           randomList.storedText(row, kRandomReplyColumn)});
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
