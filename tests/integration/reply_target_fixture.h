#pragma once

#include "road_harness.h"

#include <string>
#include <vector>

namespace korvane::testing {

// The whole program against a chat page that lists the latest message first, with keyword
// replies on and the keyboard left alone after a key. Each buyer asks with its id in the question,
// and a rule of its own answers with a reply that names it, so a reply that reaches another buyer
// shows.
class ReplyTargetTest : public SharedRoadTest
{
protected:
    static void SetUpTestSuite();

    static std::string nickname(const std::string& id) { return "买家" + id; }
    static std::string question(const std::string& id) { return "咨询" + id; }
    static std::string replyFor(const std::string& id) { return "给" + id + "的回复"; }
    // The rule that answers this buyer alone.
    static void ruleFor(const std::string& id);
    // The buyer, with its rule, writes its question.
    static void asks(const std::string& id);
    static bool wrote(const std::string& id);
    static bool allAnswered(const std::vector<std::string>& ids);
    // Each of these buyers got its own reply, once, and no reply meant for it went to anyone
    // else; the log has one "[自动回复]" line for each, naming that buyer, question and reply.
    static void expectEveryReplyOnceToItsOwnBuyer(const std::vector<std::string>& buyers);
};

} // namespace korvane::testing
