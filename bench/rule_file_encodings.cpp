// Which encoding the import reads a rule file in: short one-rule files, as merchants bring them,
// through the whole import (bytes, encoding, lines, rules).
//
// Two directions: a UTF-8 file without a byte-order mark as another editor saves it, and
// Korvane's own GBK export; and Big5 files, which must be refused. Rules of common simplified characters (GB2312 level 1) and of their
// traditional forms (OpenCC), keyword 2 to 4 characters, reply 2 to 9; and, harder, fields of 1 to
// 4 and 1 to 9 characters of which about a third are ASCII. A rule is garbled when it comes back
// other than it was, lost when it does not come back; asked when the import asked the merchant,
// who answers with the file's true encoding. Seeded: every run draws the same rules.
//
// Goals: nothing garbled, nothing lost.

#include "autoreply/traditional_text.h"
#include "common/text.h"
#include "ui/rule_import_export.h"
#include "ui/rule_list.h"
#include "ui/rule_texts.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace korvane;

namespace {

constexpr int kRulesPerSet = 20000;
constexpr const char* kAscii = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ,.?!-~@#";

struct Outcome {
    bool asked = false;
    std::vector<std::string> rules;  // keyword "|" reply of each rule added
};

// One import of a file's bytes; a question is answered with the file's own encoding.
Outcome importOnce(const std::string& bytes, RuleFileEncoding truth)
{
    Outcome outcome;
    RuleList list(kKeywordColumnCount);
    importRuleFileBytes(list, bytes, [&](const EncodingQuestion&) {
        outcome.asked = true;
        return std::optional<RuleFileEncoding>(truth);
    });
    for (int row = 1; row <= list.rowCount(); ++row)
        outcome.rules.push_back(list.cell(row, kKeywordColumn) + "|" + list.cell(row, kKeywordReplyColumn));
    return outcome;
}

// GB2312 level 1 (B0A1 to D7F9) as GBK characters, simplified or in their traditional forms.
std::vector<std::string> characters(bool traditional)
{
    std::vector<std::string> pool;
    for (int lead = 0xB0; lead <= 0xD7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            if (lead == 0xD7 && trail > 0xF9)
                break;
            const std::string character{static_cast<char>(lead), static_cast<char>(trail)};
            pool.push_back(traditional ? traditionalConverter().toTraditional(character) : character);
        }
    }
    return pool;
}

struct Set {
    const char* name;
    bool traditional;
    bool utf8;  // else Korvane's own GBK export
    bool mixed;  // shorter fields, about a third ASCII
    bool asciiReply = false;  // a keyword of two characters and an ASCII reply, as 鋼筆|pen
    bool big5 = false;        // in Big5 (CP950), which Korvane does not read
    int rulesPerFile = 1;
};

struct Rates {
    int rules = 0;  // files of the set
    int garbled = 0;
    int lost = 0;
    int asked = 0;
    int withRules = 0;  // files of which at least one rule was added
};

Rates measure(const Set& set, const std::vector<std::string>& pool, unsigned seed)
{
    std::mt19937 random(seed);
    const auto draw = [&](int least, int most) {
        const int count = least + static_cast<int>(random() % static_cast<unsigned>(most - least + 1));
        std::string text;
        for (int i = 0; i < count; ++i) {
            if (set.mixed && random() % 3 == 0)
                text += kAscii[random() % std::char_traits<char>::length(kAscii)];
            else
                text += pool[random() % pool.size()];
        }
        return text;
    };
    Rates rates;
    for (int i = 0; i < kRulesPerSet; ++i) {
        std::vector<std::string> expected;
        std::string bytes;
        RuleList exported(kKeywordColumnCount);
        for (int rule = 0; rule < set.rulesPerFile; ++rule) {
            const std::string keyword = set.asciiReply ? draw(2, 2) : set.mixed ? draw(1, 4) : draw(2, 4);
            std::string reply = set.mixed ? draw(1, 9) : draw(2, 9);
            if (set.asciiReply) {
                reply.clear();
                for (int n = 2 + static_cast<int>(random() % 8); n > 0; --n)
                    reply += kAscii[random() % 52];
            }
            expected.push_back(keyword + "|" + reply);
            if (set.big5)
                bytes += multiByteFromWide(wideFromMultiByte("1|0|" + keyword + "|" + reply + "\r\n", kCodePageGbk), 950);
            else if (set.utf8)
                bytes += "1|0|" + ansiToUtf8(keyword) + "|" + ansiToUtf8(reply) + "\r\n";
            else
                exported.appendRow({ruleTexts().enabled, std::to_string(rule + 1), matchLabelForCode("0"), keyword, reply});
        }
        if (!set.big5 && !set.utf8)
            bytes = exportKeywordRules(exported);
        const Outcome outcome = importOnce(bytes, set.utf8 ? RuleFileEncoding::Utf8 : RuleFileEncoding::Gbk);
        ++rates.rules;
        rates.asked += outcome.asked ? 1 : 0;
        rates.withRules += outcome.rules.empty() ? 0 : 1;
        if (outcome.rules.size() != expected.size())
            ++rates.lost;
        else if (outcome.rules != expected)
            ++rates.garbled;
    }
    return rates;
}

} // namespace

int main()
{
    const std::vector<std::string> simplified = characters(false);
    const std::vector<std::string> traditional = characters(true);
    const Set sets[] = {
        {"utf8 simplified", false, true, false},       {"utf8 traditional", true, true, false},
        {"gbk simplified", false, false, false},       {"gbk traditional", true, false, false},
        {"utf8 simplified mixed", false, true, true},  {"utf8 traditional mixed", true, true, true},
        {"gbk simplified mixed", false, false, true},  {"gbk traditional mixed", true, false, true},
        {"utf8 simplified, ascii reply", false, true, false, true},
        {"utf8 traditional, ascii reply", true, true, false, true},
        {"gbk simplified, ascii reply", false, false, false, true},
        {"gbk traditional, ascii reply", true, false, false, true},
    };
    Rates total;
    std::printf("%-30s %8s %8s %8s %8s\n", "set", "rules", "garbled", "lost", "asked");
    unsigned seed = 2024;
    for (const Set& set : sets) {
        const Rates rates = measure(set, set.traditional ? traditional : simplified, seed++);
        std::printf("%-30s %8d %8d %8d %8d\n", set.name, rates.rules, rates.garbled, rates.lost, rates.asked);
        total.rules += rates.rules;
        total.garbled += rates.garbled;
        total.lost += rates.lost;
        total.asked += rates.asked;
    }
    std::printf("%-30s %8d %8d %8d %8d\n\n", "all", total.rules, total.garbled, total.lost, total.asked);

    // Big5 files, which Korvane does not read: each must be refused, not imported as nonsense.
    for (const int rules : {1, 5}) {
        Set set{"big5", true, false, false, false, true};
        set.rulesPerFile = rules;
        const Rates big5 = measure(set, traditional, seed++);
        std::printf("big5 traditional, %d rule(s) a file: %d files, rules imported from %d, refused %d, asked %d\n",
                    rules, big5.rules, big5.withRules, big5.rules - big5.withRules, big5.asked);
    }
    std::printf("\n");
    std::printf("goal rule_file_garbled: %d of %d (target 0) %s\n", total.garbled, total.rules,
                total.garbled == 0 ? "PASS" : "FAIL");
    std::printf("goal rule_file_lost: %d of %d (target 0) %s\n", total.lost, total.rules,
                total.lost == 0 ? "PASS" : "FAIL");
    return 0;
}
