#pragma once

#include "platform-sim/platform_simulator.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane::soak {

// A keyword rule of the soak's account, as the settings window stores it. Texts are UTF-8.
struct SoakRule {
    std::string matchType;  // "0" similar, "1" fuzzy, "2" exact
    std::string keyword;
    std::string reply;
};

// The rules, in ID order: one of each match kind.
const std::vector<SoakRule>& soakRules();

// One buyer of the soak and the one message they write. Buyer after buyer the messages take
// each rule in turn and then one that no rule matches, which a random reply answers.
struct BuyerTurn {
    std::string id;  // a number, as the platform's buyer ids are
    std::string nickname;
    std::string message;
    std::optional<std::string> keywordReply;  // nothing: any enabled random reply is right
};

BuyerTurn buyerTurn(int index);

// Which buyers got exactly the reply their rules give, once.
struct ReplyCheck {
    int correct = 0;
    std::vector<std::string> problems;  // one line each, for the report
};

ReplyCheck checkReplies(const std::vector<BuyerTurn>& buyers, const std::vector<ChatText>& replies,
                        const std::vector<std::string>& randomReplies);

} // namespace korvane::soak
