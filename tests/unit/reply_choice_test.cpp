/*
 * Tests how an automatic reply is chosen: keyword rules matched in ID order by similar, fuzzy or
 * exact comparison; random replies with an optional suffix of random two-byte characters; random
 * emoji codes minus those a setting disables; and conversion to traditional characters. The
 * fixture writes a template database file and opens it twice, through RuleDatabase for lookups and
 * through RuleStore for saving as the settings window does, so a test can save rules and then see
 * what the lookups answer. Texts are written in UTF-8 and pass through gbk before they reach the
 * code under test.
 */
#include "autoreply/reply_choice.h"

#include "autoreply/emoji_codes.h"
#include "autoreply/traditional_text.h"
#include "common/random.h"
#include "common/text.h"
#include "core/app_state.h"
#include "core/rule_database.h"
#include "core/rule_store.h"
#include "core/settings_store.h"
#include "support/fake_random_source.h"
#include "support/sqlite_file.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace korvane;
using namespace korvane::testing;

namespace {

// enabled is "1" or "0"; matchType "0" is similar, "1" fuzzy and "2" exact, and the table shows
// that any other text leaves the rule inert.
struct RuleSpec {
    const char* enabled;
    const char* matchType;
    const char* keyword;  // UTF-8 in the table, GBK in the database
    const char* reply;
};

class ReplyChoiceTest : public ::testing::Test
{
protected:
    // Both handles open the same file, so whatever is saved through m_settingsWindow is what
    // m_database answers from.
    ReplyChoiceTest()
    {
        m_state.accountDir.set(m_dir.path());
        m_path = m_dir.path() / "autoreply.db";
        EXPECT_TRUE(RuleStore::writeTemplate(m_path));
        EXPECT_TRUE(m_database.open(m_path));
        EXPECT_TRUE(m_settingsWindow.open(m_path));
    }

    // Saves rules and random replies as the settings window does.
    void save(const std::vector<RuleSpec>& rules, const std::vector<RandomReply>& replies = {})
    {
        // Every rule is passed with ID 0. replaceAllRules drops what was saved before; without
        // that, an earlier case's "价格" rule would keep a lower ID and answer in the second case.
        std::vector<KeywordRule> keywordRules;
        for (const RuleSpec& r : rules)
            keywordRules.push_back({0, r.enabled, r.matchType, gbk(r.keyword), gbk(r.reply)});
        ASSERT_TRUE(m_settingsWindow.replaceAllRules(keywordRules, replies));
    }

    TempDir m_dir;
    AppState m_state;
    SettingsStore m_settings{m_state};
    std::filesystem::path m_path;
    RuleDatabase m_database;
    RuleStore m_settingsWindow;
    fakes::FakeRandomSource m_random{7};
};

} // namespace

TEST(SplitKeywords, CommasAndEmptyKeywords)
{
    using List = std::vector<std::string_view>;
    struct Case {
        const char* text;
        List keywords;
    };
    // Only a single trailing empty item is dropped: "a,," splits into a, empty, empty and keeps
    // the first empty one, and "," keeps one empty keyword.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a,b", {"a", "b"}},
        {"a,", {"a"}},
        {"a,,", {"a", ""}},
        {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}},
        {",", {""}},
        {",,", {"", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitKeywords(c.text), c.keywords) << c.text;
}

TEST_F(ReplyChoiceTest, MatchKindsAndRuleOrder)
{
    struct Case {
        const char* name;
        std::vector<RuleSpec> rules;
        std::vector<std::pair<const char*, const char*>> messageAndReply;
    };
    // Each case is saved over the previous one. Every message is matched both through the database
    // and through the list of enabled rules read back from it, and the two must agree. Under
    // similar, "发货" matches "货发了吗" because both characters appear somewhere, while "发了吗" lacks
    // "货". The empty keyword from a double comma makes a fuzzy rule match any non-empty message,
    // since every text contains it.
    const Case cases[] = {
        {"first rule by ID wins",
         {{"1", "1", "价格", "A"}, {"1", "1", "价", "B"}},
         {{"这个价格多少", "A"}, {"什么价", "B"}, {"你好", ""}}},
        {"earlier ID wins although a later keyword is longer",
         {{"1", "1", "价", "B"}, {"1", "1", "价格", "A"}},
         {{"这个价格多少", "B"}}},
        {"disabled rule never matches",
         {{"0", "1", "价格", "A"}, {"1", "1", "价", "B"}, {"0", "2", "你好", "C"}},
         {{"价格", "B"}, {"你好", ""}}},
        {"similar: every character somewhere",
         {{"1", "0", "发货", "R"}},
         {{"什么时候发货", "R"}, {"货发了吗", "R"}, {"发了吗", ""}}},
        {"similar: ASCII case and order ignored", {{"1", "0", "Ab", "R"}}, {{"bxa", "R"}, {"bx", ""}}},
        {"similar: a repeated character once", {{"1", "0", "好好", "R"}}, {{"好", "R"}, {"你", ""}}},
        {"fuzzy: contained, ASCII case ignored", {{"1", "1", "ok", "R"}}, {{"OK了", "R"}, {"o k", ""}}},
        {"fuzzy and similar: the euro sign is a character of its own",
         {{"1", "1", "123", "F"}, {"1", "0", "Ab", "S"}},
         {{"€123", "F"}, {"€b€a", "S"}}},
        {"exact: byte for byte",
         {{"1", "2", "ok", "R"}},
         {{"OK", ""}, {"ok ", ""}, {"ok", "R"}, {"", ""}}},
        {"every keyword of a rule is tried",
         {{"1", "1", "a,b", "R"}},
         {{"xa", "R"}, {"xb", "R"}, {"c", ""}}},
        {"a final comma adds no empty keyword",
         {{"1", "1", "a,", "F"}, {"1", "2", "b,", "E"}},
         {{"zzz", ""}, {"", ""}}},
        {"double comma: empty keyword under fuzzy matches any non-empty message",
         {{"1", "1", "a,,b", "R"}},
         {{"zzz", "R"}, {"", ""}}},
        {"double comma: empty keyword under similar never matches",
         {{"1", "0", "a,,b", "R"}},
         {{"zzz", ""}, {"b", "R"}}},
        {"leading comma: empty keyword under exact matches only the empty message",
         {{"1", "2", ",a", "R"}},
         {{"", "R"}, {"a", "R"}, {"z", ""}}},
        {"unknown match kind is inert",
         {{"1", "3", "a", "X"}, {"1", " 1", "a", "Y"}, {"1", "", "a", "Z"}, {"1", "1", "a", "R"}},
         {{"a", "R"}}},
    };
    for (const Case& c : cases) {
        save(c.rules);
        RuleStore reader;
        ASSERT_TRUE(reader.open(m_path));
        const std::vector<KeywordRule> inMemory = reader.readEnabledKeywordRules();
        for (const auto& [message, reply] : c.messageAndReply) {
            EXPECT_EQ(matchKeywordRule(m_database, gbk(message)), gbk(reply)) << c.name << ": " << message;
            EXPECT_EQ(matchKeywordRule(inMemory, gbk(message)), gbk(reply)) << c.name << ": " << message;
        }
    }
}

TEST_F(ReplyChoiceTest, LookupsSeeTheLatestRulesOnEveryThread)
{
    // The already open m_database sees each save without being reopened, and a lookup on another
    // thread gives the same answer.
    save({{"1", "1", "a", "first"}});
    EXPECT_EQ(matchKeywordRule(m_database, "a"), "first");
    save({{"1", "1", "a", "second"}});
    EXPECT_EQ(matchKeywordRule(m_database, "a"), "second");

    std::string onWorker;
    std::thread worker([&] { onWorker = matchKeywordRule(m_database, "a"); });
    worker.join();
    EXPECT_EQ(onWorker, "second");

    // A RuleDatabase that was never opened gives neither a keyword reply nor a random reply.
    RuleDatabase closed;
    EXPECT_EQ(matchKeywordRule(closed, "a"), "");
    EXPECT_EQ(pickRandomReply(closed, m_settings, m_random), "");
}

TEST_F(ReplyChoiceTest, RandomReplyDraw)
{
    // With no random replies the draw is empty. With one enabled reply among disabled ones, all 20
    // draws return it. With three enabled, 200 draws reach each of them and never the disabled
    // "x".
    save({}, {});
    EXPECT_EQ(pickRandomReply(m_database, m_settings, m_random), "");

    save({}, {{0, "0", "off"}, {0, "1", "only"}, {0, "0", "off too"}});
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(pickRandomReply(m_database, m_settings, m_random), "only");

    save({}, {{0, "1", "a"}, {0, "1", "b"}, {0, "0", "x"}, {0, "1", "c"}});
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(pickRandomReply(m_database, m_settings, m_random));
    EXPECT_EQ(seen, (std::set<std::string>{"a", "b", "c"}));
}

// Rules another program wrote with a character GBK cannot hold: a buyer never gets them with
// "?" in its place; the rules after them answer as if they were not there.
TEST_F(ReplyChoiceTest, RulesGbkCannotHoldAreNeverSent)
{
    save({}, {});
    // These rows go in through SQL, not through save and its gbk conversion, so their texts hold
    // characters GBK cannot; executeSql returns the empty text on success.
    ASSERT_EQ(executeSql(m_path, "insert into 关键词回复(是否启用,匹配类型,关键词,回复内容) values"
                                 "('1','1','在','您好😀'),('1','1','好😀','X'),('1','1','在','您好');"
                                 "insert into 随机回复(是否启用,回复内容) values('1','稍等😀'),('1','稍等')"),
              "");

    // The first rule for "在" has an emoji in its reply and is skipped, so the third rule answers.
    EXPECT_EQ(matchKeywordRule(m_database, gbk("在吗")), gbk("您好"));
    // The page's text of a buyer's emoji is "?" in GBK too: the keyword with one does not match it.
    EXPECT_EQ(matchKeywordRule(m_database, gbk("好?")), "");
    // The random reply with the emoji is never drawn either.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(pickRandomReply(m_database, m_settings, m_random), gbk("稍等"));
}

TEST_F(ReplyChoiceTest, RandomReplyGetsTheSuffixWhenSwitchedOn)
{
    save({}, {{0, "1", gbk("您好")}});
    ASSERT_TRUE(m_settings.write(Setting::RandomCharacter, true));
    for (int i = 0; i < 50; ++i) {
        const std::string reply = pickRandomReply(m_database, m_settings, m_random);
        // Switched on, the reply gains 10 bytes, five two-byte characters, after the original
        // text, whose GBK form fills the first 4 bytes.
        ASSERT_EQ(reply.size(), gbk("您好").size() + 10);
        EXPECT_EQ(reply.substr(0, 4), gbk("您好"));
    }
    ASSERT_TRUE(m_settings.write(Setting::RandomCharacter, false));
    EXPECT_EQ(pickRandomReply(m_database, m_settings, m_random), gbk("您好"));
}

TEST_F(ReplyChoiceTest, DisabledEmojiAreLeftOutOfTheDraw)
{
    // all lists every emoji number from 1 to kEmojiCount and is used at the end to disable them
    // all.
    std::string all;
    for (int n = 1; n <= kEmojiCount; ++n)
        all += (n > 1 ? "," : "") + std::to_string(n);
    struct Case {
        std::string setting;
        std::set<int> disabled;
    };
    // The setting lists the emoji to leave out. Zero, negative, too-large, non-numeric and empty
    // items are ignored, so the fourth row disables none.
    const Case cases[] = {
        {"", {}},
        {"1,2,59", {1, 2, 59}},
        {"23", {23}},
        {"0,60,-1,100,abc,,x", {}},
        {"3,,17,words,42", {3, 17, 42}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_settings.write(Setting::RandomReplyExpression, c.setting));
        std::set<std::string> expected;
        for (int n = 1; n <= kEmojiCount; ++n) {
            if (!c.disabled.count(n))
                expected.insert(emojiCode(n));
        }
        std::set<std::string> seen;
        // 800 draws are used so that every code still enabled shows up.
        for (int i = 0; i < 800; ++i)
            seen.insert(pickRandomEmoji(m_settings, m_random));
        EXPECT_EQ(seen, expected) << c.setting;
    }
    ASSERT_TRUE(m_settings.write(Setting::RandomReplyExpression, all));
    // With every emoji disabled the draw yields the empty text.
    EXPECT_EQ(pickRandomEmoji(m_settings, m_random), "");
}

TEST(RandomHanzi, BytesFromTheCounterDrawInOrder)
{
    fakes::FakeRandomSource random;
    uint32_t counter = 0;
    random.setCounter([&counter] { return counter += 977; });
    std::string expected;
    // Each byte is 256 minus a draw from 38 to 80, so the bytes run from 176 (0xB0) to 218 (0xDA);
    // three characters take six draws, in order.
    for (int i = 0; i < 6; ++i)
        expected.push_back(static_cast<char>(256 - randomInRange(38, 80, random)));
    // Resetting the counter lets randomHanziText see the same values that built the expected text.
    counter = 0;
    EXPECT_EQ(randomHanziText(3, random), expected);

    EXPECT_EQ(randomHanziText(0, systemRandom()), "");
    const std::string text = randomHanziText(200, systemRandom());
    // 200 characters give 400 bytes, each between 0xB0 and 0xDA.
    ASSERT_EQ(text.size(), 400u);
    for (const char c : text) {
        EXPECT_GE(static_cast<unsigned char>(c), 0xB0);
        EXPECT_LE(static_cast<unsigned char>(c), 0xDA);
    }
}

TEST(RandomHanzi, SuffixIsAlwaysTenBytesOfTwoByteCharacters)
{
    // Over 500 draws from the system source, each suffix must be 10 bytes that characterCount
    // reads as 5 characters, and every even offset must hold a byte of 0x81 or above, so no pair
    // is split.
    for (int i = 0; i < 500; ++i) {
        const std::string suffix = randomCharacterSuffix(systemRandom());
        ASSERT_EQ(suffix.size(), 10u);
        ASSERT_EQ(characterCount(suffix), 5);
        for (size_t b = 0; b < suffix.size(); b += 2)
            ASSERT_GE(static_cast<unsigned char>(suffix[b]), 0x81);
    }
}

TEST(TraditionalText, CharacterByCharacter)
{
    // The test needs traditionalConverter's table to be loaded for these cases.
    const TraditionalConverter& converter = traditionalConverter();
    ASSERT_TRUE(converter.isLoaded());
    struct Case {
        const char* simplified;
        const char* expected;
    };
    // Conversion goes character by character: ASCII passes through unchanged, and a character
    // whose traditional form GBK cannot hold stays as it is.
    const Case cases[] = {
        {"发货后", "發貨後"},
        {"a发b", "a發b"},
        {"你好", "你好"},
        {"", ""},
        // Its traditional form lies outside GBK: the character stays.
        {"暅", "暅"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(converter.toTraditional(gbk(c.simplified)), gbk(c.expected)) << c.simplified;

    // Every character the suffix can hold keeps two bytes.
    for (int lead = 0xB0; lead <= 0xDA; ++lead) {
        // Together with the outer loop this covers all 43 × 43 = 1849 byte pairs from 0xB0 to
        // 0xDA, the range randomHanziText produces.
        for (int trail = 0xB0; trail <= 0xDA; ++trail) {
            const std::string character{static_cast<char>(lead), static_cast<char>(trail)};
            const std::string traditional = converter.toTraditional(character);
            ASSERT_EQ(traditional.size(), 2u) << lead << " " << trail;
            ASSERT_GE(static_cast<unsigned char>(traditional[0]), 0x81);
        }
    }
}

TEST(TraditionalText, WithoutOpenCCTheTextStaysSimplified)
{
    // Given a config path that does not exist, the converter reports itself not loaded and returns
    // its input unchanged.
    const TraditionalConverter converter("/nonexistent/s2t.json");
    EXPECT_FALSE(converter.isLoaded());
    EXPECT_EQ(converter.toTraditional(gbk("发货")), gbk("发货"));
}
