/*
 * Scripts the soak's buyers and grades the replies they got. buyerTurn derives each buyer's id,
 * nickname and message from its index, cycling through the three keyword rules of soakRules and
 * then a message that no rule matches. checkReplies matches the replies the simulator recorded
 * against those turns.
 */
#include "buyer_script.h"

#include <algorithm>
#include <map>

namespace korvane::soak {

const std::vector<SoakRule>& soakRules()
{
    // Built once on the first call and shared by reference. buyerTurn takes reply texts from it by
    // position, so reordering these entries changes which reply each turn expects.
    static const std::vector<SoakRule> rules = {
        {"1", "发货", "亲，付款后48小时内发货哦"},
        {"2", "在吗", "在的，亲，请问有什么可以帮您？"},
        {"0", "优惠券", "亲，店铺首页就可以领取优惠券哦"},
    };
    return rules;
}

BuyerTurn buyerTurn(int index)
{
    BuyerTurn turn;
    turn.id = std::to_string(500001 + index);
    turn.nickname = "买家" + std::to_string(index + 1);
    const std::string number = std::to_string(index + 1);
    // Example: index 5 gives id "500006" and number "6", and 5 % 4 = 1 picks the exact-match
    // message.
    switch (index % 4) {
    case 0:  // fuzzy: the message contains the keyword
        turn.message = "第" + number + "号订单什么时候发货？";
        turn.keywordReply = soakRules()[0].reply;
        break;
    case 1:  // exact: the message is the keyword
        turn.message = "在吗";
        turn.keywordReply = soakRules()[1].reply;
        break;
    case 2:  // similar: every character of the keyword occurs in the message
        turn.message = "有券吗？优惠" + number + "元的那种";
        turn.keywordReply = soakRules()[2].reply;
        break;
    default:  // no rule: a random reply
        turn.message = "谢谢老板，第" + number + "次光顾了";
        break;
    }
    return turn;
}

ReplyCheck checkReplies(const std::vector<BuyerTurn>& buyers, const std::vector<ChatText>& replies,
                        const std::vector<std::string>& randomReplies)
{
    // Replies grouped by buyer id, in arrival order for each buyer.
    std::map<std::string, std::vector<std::string>> received;
    for (const ChatText& reply : replies)
        received[reply.buyerId].push_back(reply.text);

    ReplyCheck check;
    for (const BuyerTurn& buyer : buyers) {
        const auto got = received.find(buyer.id);
        const std::size_t count = got == received.end() ? 0 : got->second.size();
        // Zero replies and several replies are both problems. A buyer listed twice meets an
        // already erased entry the second time and is reported with 0.
        if (count != 1) {
            check.problems.push_back("buyer " + buyer.id + " got " + std::to_string(count) + " replies");
        } else if (buyer.keywordReply ? got->second[0] != *buyer.keywordReply
                                      : std::find(randomReplies.begin(), randomReplies.end(), got->second[0])
                                            == randomReplies.end()) {
            check.problems.push_back("buyer " + buyer.id + " (\"" + buyer.message + "\") got \"" + got->second[0]
                                     + "\"");
        } else {
            ++check.correct;
        }
        // Erasing each checked entry leaves only replies to ids that no listed buyer has, and
        // those are reported below.
        if (got != received.end())
            received.erase(got);
    }
    for (const auto& [buyerId, texts] : received)
        check.problems.push_back("a reply to " + buyerId + ", who did not write");
    return check;
}

} // namespace korvane::soak
