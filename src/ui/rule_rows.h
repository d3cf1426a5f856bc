#pragma once

// Between the rule database's rows and the settings window's lists: the
// lists show "启用"/"禁用" and the match labels, the database holds the flags
// "1"/"0" and the match codes. The lists carry no database ID; their order
// is the rule order.

#include "core/rule_store.h"
#include "ui/rule_list.h"

#include <vector>

namespace korvane {

// Replaces the list's rows by the rules, in the order given: status "启用"
// for the flag "1" and "禁用" for anything else, the row number, the label
// of the match code (empty for a code other than "0", "1" and "2"), the
// keyword and the reply; a keyword or reply GBK cannot hold also as its
// cell's stored text.
void fillKeywordRuleList(RuleList& keywordList, const std::vector<KeywordRule>& rules);
void fillRandomReplyList(RuleList& randomList, const std::vector<RandomReply>& replies);

// The rows to store, in list order (ids 0): flag "1" for "启用" and "0"
// otherwise; the code of a match label, and any other label text unchanged;
// the cells' stored texts, so that a text nobody changed is stored as read.
std::vector<KeywordRule> keywordRulesFromList(const RuleList& keywordList);
std::vector<RandomReply> randomRepliesFromList(const RuleList& randomList);

// 重置 (after the question ruleTexts().resetRandomQuestion, asked also for an
// empty list): the list holds exactly the eight default replies, enabled,
// numbered 1 to 8.
void resetRandomReplies(RuleList& randomList);

} // namespace korvane
