#include "ui/settings_window_logic.h"

#include "core/app_state.h"
#include "core/rule_store.h"
#include "core/settings_store.h"
#include "ui/rule_list.h"
#include "ui/rule_texts.h"

#include "support/test_files.h"
#include "support/test_texts.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

using namespace korvane;
using namespace korvane::testing;

namespace {

using Texts = std::vector<std::string>;

// Changes the database file directly, beside the program's connections.
void dropColumn(const std::filesystem::path& file, const std::string& table, const std::string& column)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const std::string sql = "alter table " + table + " drop column " + column;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

int countRows(const std::filesystem::path& file, const std::string& table)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    int rows = -1;
    const std::string sql = "select count(*) from " + table;
    const bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK
                    && sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK;
    if (ok && sqlite3_step(stmt) == SQLITE_ROW)
        rows = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

class SettingsWindowLogicTest : public ::testing::Test
{
protected:
    SettingsWindowLogicTest() { m_state.accountDir.set(m_dir.path()); }

    std::filesystem::path file(const char* name) const { return m_dir.path() / name; }

    TempDir m_dir;
    AppState m_state;
    SettingsStore m_settings{m_state};
};

} // namespace

TEST_F(SettingsWindowLogicTest, EmptySettingsFileGivesTheDefaults)
{
    const SettingsWindowValues defaults = readSettingsWindowValues(m_settings);
    EXPECT_FALSE(defaults.keywordsReply || defaults.randomReply || defaults.delayReply);
    EXPECT_FALSE(defaults.randomCharacter || defaults.keywordRandomCharacter);
    EXPECT_TRUE(defaults.randomReplyText);
    EXPECT_TRUE(defaults.mobileMode);
    EXPECT_EQ(defaults.delayReplyTime, "120");
}

TEST_F(SettingsWindowLogicTest, SaveWritesTheEightSettingsInOrderThenTheEmoji)
{
    // Every control changed from what the window showed when it opened (the defaults).
    const SettingsWindowValues opened = readSettingsWindowValues(m_settings);
    SettingsWindowValues values;
    values.keywordsReply = true;
    values.randomReply = true;
    values.randomCharacter = true;
    values.keywordRandomCharacter = true;
    values.randomReplyText = false;
    values.delayReply = true;
    values.mobileMode = false;
    values.delayReplyTime = "90";
    EXPECT_TRUE(writeSettingsWindowValues(m_settings, values, opened, "5,1"));
    // A new key goes after the last one of its section, so the file shows the order of the writes.
    EXPECT_EQ(readFileBytes(file("system.ini")),
              "[system]\r\n"
              "keywords-reply=true\r\n"
              "random-reply=true\r\n"
              "random-character=true\r\n"
              "keyword-random-character=true\r\n"
              "random-reply-text=false\r\n"
              "delay-reply=true\r\n"
              "mobile-mode=false\r\n"
              "delay-reply-time=90\r\n"
              "random-reply-expression=5,1\r\n");
    EXPECT_EQ(readSettingsWindowValues(m_settings), values);

    // Nothing disabled any more: the key is written empty, not left as it was.
    writeSettingsWindowValues(m_settings, values, values, "");
    EXPECT_EQ(m_settings.readText(Setting::RandomReplyExpression), "");
}

// While the window is open the floating bar's menu switches replies off (or on): "确定" writes
// only what was changed in the window, so the bar's switches stay as the bar left them.
TEST_F(SettingsWindowLogicTest, SaveLeavesWhatTheWindowDidNotChange)
{
    ASSERT_TRUE(m_settings.write(Setting::KeywordsReply, true));
    ASSERT_TRUE(m_settings.write(Setting::RandomReply, true));
    ASSERT_TRUE(m_settings.write(Setting::DelayReply, false));
    const SettingsWindowValues opened = readSettingsWindowValues(m_settings);

    // The bar: keyword and random replies off, delayed reply on.
    ASSERT_TRUE(m_settings.write(Setting::KeywordsReply, false));
    ASSERT_TRUE(m_settings.write(Setting::RandomReply, false));
    ASSERT_TRUE(m_settings.write(Setting::DelayReply, true));

    // The window: its own switch changed, the seconds changed, the rest as shown at opening.
    SettingsWindowValues shown = opened;
    shown.keywordRandomCharacter = true;
    shown.delayReplyTime = " 95";
    EXPECT_TRUE(writeSettingsWindowValues(m_settings, shown, opened, ""));
    EXPECT_FALSE(m_settings.readSwitch(Setting::KeywordsReply));
    EXPECT_FALSE(m_settings.readSwitch(Setting::RandomReply));
    EXPECT_TRUE(m_settings.readSwitch(Setting::DelayReply));
    EXPECT_TRUE(m_settings.readSwitch(Setting::KeywordRandomCharacter));
    // The box's blanks mean nothing to the reader; the file keeps the number as it reads.
    EXPECT_EQ(m_settings.readText(Setting::DelayReplyTime), "95");

    // A switch the window did change is written, whatever the bar did.
    shown.keywordsReply = !opened.keywordsReply;
    EXPECT_TRUE(writeSettingsWindowValues(m_settings, shown, opened, ""));
    EXPECT_EQ(m_settings.readSwitch(Setting::KeywordsReply), shown.keywordsReply);
}

// A folder that cannot be written is said with its path: trying again cannot help.
TEST_F(SettingsWindowLogicTest, SaveFailureSaysWhenTheFolderCannotBeWritten)
{
    EXPECT_EQ(saveFailureMessage(m_dir.path()), G("回复规则保存失败，请重试。"));
    const std::filesystem::path gone = m_dir.path() / "gone";
    EXPECT_EQ(saveFailureMessage(gone), G("保存失败：文件夹“") + gone.string()
                                            + G("”不能写入，再试也无法保存。请检查这个文件夹的权限和磁盘空间。"));
}

TEST(SettingsWindowLogic, DelayBoxIsBroughtInto60To180)
{
    struct Case {
        const char* typed;
        const char* shown;
    };
    for (const Case& c : {Case{"30", "60"}, Case{"500", "180"}, Case{"abc", "60"}, Case{"", "60"},
                          Case{"90", "90"}, Case{"59", "60"}, Case{"60", "60"}, Case{"180", "180"},
                          Case{"181", "180"}, Case{"-5", "60"}, Case{" 95", " 95"}, Case{"100s", "100s"}}) {
        EXPECT_EQ(clampedDelayText(c.typed), c.shown) << c.typed;
    }
    EXPECT_EQ(clampedDelayText(G("１２０")), G("１２０"));  // full-width digits read as 120
}

TEST(SettingsWindowLogic, PageRowsMoveThePanelTop)
{
    EXPECT_EQ(settingsPageTop(1), 36);
    EXPECT_EQ(settingsPageTop(2), -344);
    EXPECT_EQ(settingsPageTop(3), -760);
    EXPECT_EQ(settingsPageTop(4), -1176);
    EXPECT_EQ(settingsPageTop(0), std::nullopt);
    EXPECT_EQ(settingsPageTop(5), std::nullopt);
}

TEST_F(SettingsWindowLogicTest, RuleListsLoadAndSaveInListOrder)
{
    const auto path = file("autoreply.db");
    ASSERT_TRUE(RuleStore::writeTemplate(path));
    RuleStore store;
    ASSERT_TRUE(store.open(path));
    ASSERT_TRUE(store.replaceAllRules({{0, "1", "1", G("你好"), G("在的")}, {0, "0", "7", "k", "r"}},
                                      {{0, "0", G("稍等")}}));

    RuleList keywords(kKeywordColumnCount);
    RuleList randoms(kRandomReplyColumnCount);
    const LoadedRuleTables loaded = loadRuleLists(store, keywords, randoms);
    EXPECT_EQ(loaded, (LoadedRuleTables{true, true}));
    EXPECT_EQ(unreadRuleTablesMessage(loaded), std::nullopt);
    ASSERT_EQ(keywords.rowCount(), 2);
    EXPECT_EQ(keywords.rowCells(1), (Texts{G("启用"), "1", G("模糊匹配"), G("你好"), G("在的")}));
    EXPECT_EQ(keywords.rowCells(2), (Texts{G("禁用"), "2", "", "k", "r"}));
    EXPECT_EQ(randoms.rowCells(1), (Texts{G("禁用"), "1", G("稍等")}));

    // Moved rows are saved in their new order; an unknown code goes back as it was shown.
    keywords.selectRow(2);
    moveListRow(keywords, MoveDirection::Up, true, kNumberColumn);
    ASSERT_TRUE(saveRuleLists(store, keywords, randoms, loaded));
    const auto rules = store.readKeywordRules();
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].keyword, "k");
    EXPECT_EQ(rules[0].matchType, "");
    EXPECT_EQ(rules[0].enabled, "0");
    EXPECT_EQ(rules[1].keyword, G("你好"));
    EXPECT_EQ(rules[1].matchType, "1");
    EXPECT_LT(rules[0].id, rules[1].id);
    ASSERT_EQ(store.readRandomReplies().size(), 1u);
}

TEST_F(SettingsWindowLogicTest, ClosedConnectionLoadsNothingAndSavesNothing)
{
    RuleStore closed;
    RuleList keywords(kKeywordColumnCount);
    RuleList randoms(kRandomReplyColumnCount);
    keywords.appendRow({"x"});
    const LoadedRuleTables loaded = loadRuleLists(closed, keywords, randoms);
    EXPECT_EQ(loaded, (LoadedRuleTables{false, false}));
    EXPECT_TRUE(keywords.isEmpty());
    EXPECT_EQ(unreadRuleTablesMessage(loaded),
              G("关键词回复规则读取失败，这个列表的修改不会保存。") + "\r\n" + G("随机回复读取失败，这个列表的修改不会保存。"));
    // Nothing can be written without a connection, and the window must say so.
    keywords.appendRow({G("启用"), "1", G("模糊匹配"), "a", "b"});
    EXPECT_FALSE(saveRuleLists(closed, keywords, randoms, loaded));
    EXPECT_FALSE(saveRuleLists(closed, keywords, randoms, {true, true}));
}

TEST_F(SettingsWindowLogicTest, TableThatCouldNotBeReadIsLeftOutOfTheSave)
{
    // A table the window's query cannot read (here: a column missing) shows an empty list; saving
    // that list must not empty the table.
    const auto path = file("autoreply.db");
    ASSERT_TRUE(RuleStore::writeTemplate(path));
    {
        RuleStore store;
        ASSERT_TRUE(store.open(path));
        ASSERT_TRUE(store.replaceAllRules({{0, "1", "1", "old", "kept"}}, {{0, "1", "a"}}));
    }
    dropColumn(path, "关键词回复", "匹配类型");
    RuleStore store;
    ASSERT_TRUE(store.open(path));
    RuleList keywords(kKeywordColumnCount);
    RuleList randoms(kRandomReplyColumnCount);
    const LoadedRuleTables loaded = loadRuleLists(store, keywords, randoms);
    EXPECT_EQ(loaded, (LoadedRuleTables{false, true}));
    EXPECT_TRUE(keywords.isEmpty());
    EXPECT_EQ(randoms.rowCells(1), (Texts{G("启用"), "1", "a"}));
    EXPECT_EQ(unreadRuleTablesMessage(loaded), G("关键词回复规则读取失败，这个列表的修改不会保存。"));

    randoms.clear();
    randoms.appendRow({G("启用"), "1", "new"});
    ASSERT_TRUE(saveRuleLists(store, keywords, randoms, loaded));
    ASSERT_EQ(store.readRandomReplies().size(), 1u);
    EXPECT_EQ(store.readRandomReplies()[0].reply, "new");
    EXPECT_EQ(countRows(path, "关键词回复"), 1);
}

TEST(SettingsWindowLogic, MatchHelpStepsThroughItsThreePages)
{
    MatchHelpPicture help;
    help.click();  // hidden: a click does nothing
    EXPECT_FALSE(help.isShown());
    EXPECT_EQ(help.page(), 1);
    help.show();
    EXPECT_TRUE(help.isShown());
    help.click();
    help.click();
    EXPECT_EQ(help.page(), 3);
    EXPECT_TRUE(help.isShown());
    help.click();
    EXPECT_FALSE(help.isShown());
    EXPECT_EQ(help.page(), 1);

    // Shown again, it stays at the page it was left on.
    help.show();
    help.click();
    help.show();
    EXPECT_EQ(help.page(), 2);
}

TEST(SettingsWindowLogic, CaptionIsTheShopNameAndTheWindowName)
{
    EXPECT_EQ(settingsWindowCaption(G("小李的杂货铺")), G("小李的杂货铺 - 系统设置"));
    EXPECT_EQ(settingsWindowCaption(""), G(" - 系统设置"));
}
