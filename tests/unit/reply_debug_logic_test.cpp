/*
 * Tests the debug-window reply trial and how its bubbles become page script. runReplyTrial takes a
 * buyer message, the rule database, the settings and a random source, and returns the bubbles the
 * window shows: the buyer's own bubble followed by one reply or system bubble, or nothing at all
 * for an empty message. The fixture writes a rule template into a temporary account directory and
 * opens it twice, once for the trial to read and once for saveRules to write. Before each trial,
 * each case rewrites the switches and the rules. htmlText and debugBubbleScript are checked
 * separately for escaping text into markup and into a script string.
 */
#include "autoreply/reply_debug_logic.h"

#include "autoreply/emoji_codes.h"
#include "common/crypto.h"
#include "common/text.h"
#include "core/app_state.h"
#include "core/rule_database.h"
#include "core/rule_store.h"
#include "core/settings_store.h"
#include "support/fake_random_source.h"
#include "support/test_files.h"
#include "support/test_texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

using namespace korvane;
using namespace korvane::testing;

namespace {

using Bubbles = std::vector<DebugBubble>;

// buyer and sys pass their UTF-8 literal through G, while reply takes its text as given, so a case
// builds an expected reply's whole prefixed text itself.
DebugBubble buyer(const char* utf8)
{
    return {DebugBubbleKind::Buyer, G(utf8)};
}
DebugBubble reply(const std::string& gbkText)
{
    return {DebugBubbleKind::Reply, gbkText};
}
DebugBubble sys(const char* utf8)
{
    return {DebugBubbleKind::System, G(utf8)};
}

// The two system texts a trial can end with: kSwitchesOff when keyword and random replies are both
// off, and kNothingFound when an enabled path yields no reply.
const char* const kSwitchesOff = "关键词回复或随机回复功能尚未开启!";
const char* const kNothingFound = "很遗憾,未匹配到任何内容!";

class ReplyTrialTest : public ::testing::Test
{
protected:
    // Each test gets a fresh TempDir as the account directory, so the template database and the
    // settings file start from scratch for every test.
    ReplyTrialTest()
    {
        m_state.accountDir.set(m_dir.path());
        const auto path = m_dir.path() / "autoreply.db";
        EXPECT_TRUE(RuleStore::writeTemplate(path));
        EXPECT_TRUE(m_database.open(path));
        EXPECT_TRUE(m_writer.open(path));
    }

    // keywords and random are the two main switches; randomText false makes the random path answer
    // with an emoji code instead of a text, and disabledEmoji is the list of emoji left out of
    // that choice.
    struct Switches {
        bool keywords;
        bool random;
        bool randomText;
        std::string disabledEmoji;
    };
    // All four settings are written every time, so one case's switches never carry over into the
    // next case of the same loop.
    void set(const Switches& s)
    {
        ASSERT_TRUE(m_settings.write(Setting::KeywordsReply, s.keywords));
        ASSERT_TRUE(m_settings.write(Setting::RandomReply, s.random));
        ASSERT_TRUE(m_settings.write(Setting::RandomReplyText, s.randomText));
        ASSERT_TRUE(m_settings.write(Setting::RandomReplyExpression, s.disabledEmoji));
    }

    // The keyword rules 发货 (fuzzy) -> 今天发货, 在吗 (exact, disabled) -> 在的 and
    // 表情 (exact) -> [微笑], and the given random replies, all enabled.
    void saveRules(const std::vector<const char*>& randomReplies)
    {
        // The second field is the enabled flag and the third the match type; 在吗 is the only rule
        // with "0", which the "disabled rule never matches" case depends on.
        std::vector<KeywordRule> rules{
            {0, "1", "1", G("发货"), G("今天发货")},
            {0, "0", "2", G("在吗"), G("在的")},
            {0, "1", "2", G("表情"), G("[微笑]")},
        };
        std::vector<RandomReply> replies;
        for (const char* text : randomReplies)
            replies.push_back({0, "1", G(text)});
        // replaceAllRules replaces every keyword rule and random reply, so a case with an empty
        // random list really has none, whatever the previous case saved.
        ASSERT_TRUE(m_writer.replaceAllRules(rules, replies));
    }

    TempDir m_dir;
    AppState m_state;
    SettingsStore m_settings{m_state};
    RuleDatabase m_database;
    RuleStore m_writer;
    // One random source is shared by every trial in the fixture; each case offers at most one
    // enabled random reply or emoji, so the expected bubble does not depend on what it yields.
    fakes::FakeRandomSource m_random{11};
};

} // namespace

TEST_F(ReplyTrialTest, ChoosesTheReplyKindBySwitchesAndRules)
{
    struct Case {
        const char* name;
        Switches switches;
        std::vector<const char*> randomReplies;
        const char* message;
        Bubbles expected;
    };
    // 什么时候发货 contains 发货, so the fuzzy rule matches the longer message and its reply wins over the
    // random one. 在吗 finds nothing because its rule is disabled. An emoji code typed by the buyer
    // stays plain buyer text.
    const Case cases[] = {
        {"empty message: no bubble at all", {true, true, true, ""}, {"随便"}, "", {}},
        {"both off", {false, false, true, ""}, {"随便"}, "发货了吗", {buyer("发货了吗"), sys(kSwitchesOff)}},
        {"keyword rule wins over random", {true, true, true, ""}, {"随便"}, "什么时候发货",
         {buyer("什么时候发货"), reply(G("[关键词回复]今天发货"))}},
        {"disabled rule never matches", {true, false, true, ""}, {}, "在吗",
         {buyer("在吗"), sys(kNothingFound)}},
        {"keyword miss, random off", {true, false, true, ""}, {"随便"}, "你好",
         {buyer("你好"), sys(kNothingFound)}},
        {"keyword miss, random text", {true, true, true, ""}, {"随便"}, "你好",
         {buyer("你好"), reply(G("[随机回复]随便"))}},
        {"keywords off, random text", {false, true, true, ""}, {"随便"}, "发货",
         {buyer("发货"), reply(G("[随机回复]随便"))}},
        {"random text, no enabled reply", {false, true, true, ""}, {}, "你好",
         {buyer("你好"), sys(kNothingFound)}},
        {"random emoji: the only one left", {false, true, false, allEmojiBut(23)}, {}, "你好",
         {buyer("你好"), reply(emojiCode(23))}},
        {"random emoji: all disabled", {false, true, false, allEmojiBut(0)}, {"随便"}, "你好",
         {buyer("你好"), sys(kNothingFound)}},
        {"keyword reply that is an emoji code keeps its prefix", {true, false, true, ""}, {}, "表情",
         {buyer("表情"), reply(G("[关键词回复][微笑]"))}},
        {"buyer text that is an emoji code", {false, false, true, ""}, {}, "[微笑]",
         {buyer("[微笑]"), sys(kSwitchesOff)}},
    };
    // Settings and database are shared across the loop and rewritten by set and saveRules before
    // each trial; SCOPED_TRACE labels any failure with the case's name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set(c.switches);
        saveRules(c.randomReplies);
        EXPECT_EQ(runReplyTrial(G(c.message), m_database, m_settings, m_random), c.expected);
    }
}

TEST_F(ReplyTrialTest, KeepsTheSuffixRulesOfTheReplyChoiceAndWritesNothing)
{
    saveRules({"随便"});
    set({true, true, true, ""});
    // The keyword suffix is the check's own: the trial never appends it.
    ASSERT_TRUE(m_settings.write(Setting::KeywordRandomCharacter, true));
    ASSERT_TRUE(m_settings.write(Setting::DelayReply, true));
    // With KeywordRandomCharacter and DelayReply both on, the keyword reply still equals the bare
    // prefixed text, so neither setting changes what the trial shows.
    EXPECT_EQ(runReplyTrial(G("发货"), m_database, m_settings, m_random).back(), reply(G("[关键词回复]今天发货")));

    // The random reply keeps its own suffix: five characters, ten bytes.
    ASSERT_TRUE(m_settings.write(Setting::RandomCharacter, true));
    // The snapshot is taken after the last setting write, so the comparison at the end sees only
    // what the two following trials might change.
    const std::string settingsBefore = readFileBytes(m_settings.filePath());
    const Bubbles bubbles = runReplyTrial(G("你好"), m_database, m_settings, m_random);
    ASSERT_EQ(bubbles.size(), 2u);
    const std::string prefix = G("[随机回复]随便");
    // The reply must start with the unchanged prefixed text; the suffix after it is checked by its
    // length only, not its content.
    EXPECT_EQ(bubbles[1].text.substr(0, prefix.size()), prefix);
    EXPECT_EQ(bubbles[1].text.size(), prefix.size() + 10);

    // A miss writes no miss log and no setting changes.
    EXPECT_EQ(runReplyTrial(G("没有规则"), m_database, m_settings, m_random).size(), 2u);
    // After a miss, the test looks for keyworderrorlog.txt in the account directory and expects it
    // to be absent.
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "keyworderrorlog.txt"));
    EXPECT_EQ(readFileBytes(m_settings.filePath()), settingsBefore);
}

// A RuleDatabase that was never opened serves as an unreadable database: with both switches on,
// the trial still returns the buyer bubble and kNothingFound instead of failing.
TEST(ReplyTrial, DatabaseThatCannotBeReadFindsNothing)
{
    TempDir dir;
    AppState state;
    state.accountDir.set(dir.path());
    SettingsStore settings(state);
    ASSERT_TRUE(settings.write(Setting::KeywordsReply, true));
    ASSERT_TRUE(settings.write(Setting::RandomReply, true));
    RuleDatabase closed;
    EXPECT_EQ(runReplyTrial(G("发货"), closed, settings, systemRandom()), (Bubbles{buyer("发货"), sys(kNothingFound)}));
}

TEST(DebugBubbleEscaping, HtmlTextShowsTextNotMarkup)
{
    struct Case {
        std::string text;  // GBK
        std::string html;
    };
    // Each of the five markup characters is escaped. A CR becomes &#13; while LF and backslash
    // stay as they are. An already escaped entity is escaped again, because the input counts as
    // text, not markup.
    const Case cases[] = {
        {G("你好"), G("你好")},
        {"", ""},
        {"<b>a</b> & b", "&lt;b&gt;a&lt;/b&gt; &amp; b"},
        {R"(say "hi" it's)", "say &quot;hi&quot; it&#39;s"},
        {"a\r\nb\nc\\d", "a&#13;\nb\nc\\d"},
        {"&amp;", "&amp;amp;"},
        // Second bytes of GBK characters are never taken for markup; the euro sign stands alone.
        {"\x81\\\x95\x7C", "\x81\\\x95\x7C"},
        {"\x80<", "\x80&lt;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(htmlText(c.text), c.html) << c.text;
}

TEST(DebugBubbleScript, PlainTextsGiveTheStoredTemplates)
{
    // The stored script templates; "消息文本" stands for the bubble's text. The script carries
    // "</" as "<\/", the same string to the page.
    const auto stored = [](std::string script) { return replaceAll(script, "</", "<\\/"); };
    const std::string replyTemplate = stored(
        R"(addleft("<div class=\"item-box\"><div class=\"head-left\"></div><div class=\"arrow-left\"></div>)"
        R"(<div class=\"info-left\">消息文本</div>"))");
    const std::string buyerTemplate = stored(
        R"(addright("<div class=\"item-box\"><div class=\"head-right\"></div>)"
        R"(<div class=\"arrow-right\"></div><div class=\"info-right\">消息文本</div></div>"))"
        "\r\n");
    const std::string systemTemplate = stored(
        R"(addsys("<div class=\"item-box\"><div align=\"center\"  class=\"system-info\">)"
        R"(消息文本</div></div>"))");
    const std::string emojiTemplate = stored(
        R"(addleft("<div class=\"item-box\"><div class=\"head-left\"></div><div class=\"arrow-left\"></div>)"
        R"(<div class=\"info-left\">[随机回复]<img width=\"24\" height=\"24\" )"
        R"(src=\"data:image/png;base64,消息文本\" /></div>"))");

    std::vector<int> asked;
    // The reader records each number it is asked for and returns a distinct fake picture per
    // number, so the expected script carries that picture's base64 and the test can check which
    // codes were looked up.
    const EmojiPictureReader picture = [&](int number) {
        asked.push_back(number);
        return std::string("\x89PNG picture ") + std::to_string(number);
    };
    struct Case {
        DebugBubble bubble;
        std::string expected;
    };
    // The placeholder is replaced in the UTF-8 template, and only then is the whole script passed
    // through G, as the bubbles' own texts are.
    const auto filled = [](const std::string& script, const std::string& text) {
        return G(replaceAll(script, "消息文本", text).c_str());
    };
    // The three reply bubbles that consist of nothing but an emoji code use the emoji template
    // with pictures 1, 23 and 59. Every other text is placed into its kind's template unchanged.
    const Case cases[] = {
        {reply(G("[关键词回复]今天发货")), filled(replyTemplate, "[关键词回复]今天发货")},
        {buyer("什么时候发货"), filled(buyerTemplate, "什么时候发货")},
        {sys(kNothingFound), filled(systemTemplate, kNothingFound)},
        {reply(G("[微笑]")), filled(emojiTemplate, base64Encode("\x89PNG picture 1"))},
        {reply(G("[skr]")), filled(emojiTemplate, base64Encode("\x89PNG picture 23"))},
        {reply(G("[买买买]")), filled(emojiTemplate, base64Encode("\x89PNG picture 59"))},
        // Only a whole code becomes a picture; a buyer's or a system text never does.
        {reply(G("[关键词回复][微笑]")), filled(replyTemplate, "[关键词回复][微笑]")},
        {reply(G("[微笑] ")), filled(replyTemplate, "[微笑] ")},
        {buyer("[微笑]"), filled(buyerTemplate, "[微笑]")},
        {sys("[微笑]"), filled(systemTemplate, "[微笑]")},
        // The placeholder inside a text is not filled again.
        {buyer("消息文本"), filled(buyerTemplate, "消息文本")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(debugBubbleScript(c.bubble, picture), c.expected) << ansiToUtf8(c.bubble.text);
    // Only the three whole-code replies reach the reader, in case order; the prefixed, padded,
    // buyer and system texts with the same code never do.
    EXPECT_EQ(asked, (std::vector<int>{1, 23, 59}));
}

TEST(DebugBubbleScript, OutsideTextStaysInsideItsString)
{
    // The reader always yields an empty string; none of these texts is a whole emoji code.
    const EmojiPictureReader noPicture = [](int) { return std::string(); };
    struct Case {
        DebugBubble bubble;
        std::string shownAs;  // the bubble's text as the script carries it (GBK)
    };
    // In the script, quotes become &quot;, apostrophes &#39;, a backslash is doubled, CR becomes
    // &#13; and LF becomes the two characters backslash and n. Each fragment is searched for
    // inside the script rather than compared whole.
    const Case cases[] = {
        {buyer(R"(a"b\c'd)"), R"(a&quot;b\\c&#39;d)"},
        {buyer("<img src=x onerror=alert(1)>"), "&lt;img src=x onerror=alert(1)&gt;"},
        {reply(G("1\r\n2")), R"(1&#13;\n2)"},
        {sys(R"(");alert(1);(")"), R"(&quot;);alert(1);(&quot;)"},
        {buyer("</script>"), "&lt;/script&gt;"},
        // A GBK character whose second byte is '\' is one character, not a backslash.
        {{DebugBubbleKind::Buyer, "\x81\\"}, "\x81\\"},
        // The euro sign is one byte: the backslash after it is escaped.
        {{DebugBubbleKind::Buyer, "\x80\\"}, "\x80\\\\"},
    };
    for (const Case& c : cases) {
        const std::string script = debugBubbleScript(c.bubble, noPicture);
        EXPECT_NE(script.find(c.shownAs), std::string::npos) << ansiToUtf8(script);
    }
    // A text that breaks out of neither the markup nor the string: the one script line holds
    // no raw line break and every quote in it is escaped or the argument's own.
    const std::string script = debugBubbleScript(reply(G("\"\n\r\\'</script>")), noPicture);
    // The check covers raw CR and LF; the quote and backslash escaping is covered by the cases
    // above.
    EXPECT_EQ(script.find('\n'), std::string::npos);
    EXPECT_EQ(script.find('\r'), std::string::npos);
}
