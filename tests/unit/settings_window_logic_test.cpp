#include "ui/settings_window_logic.h"

#include "common/text.h"
#include "core/app_state.h"
#include "core/rule_store.h"
#include "core/settings_store.h"
#include "ui/rule_list.h"
#include "ui/rule_texts.h"

#include "support/sqlite_file.h"
#include "support/test_files.h"
#include "support/test_texts.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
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

const PartSave kSaved{PartSave::Outcome::Saved, SaveProblem::None, {}};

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
    EXPECT_EQ(saveSettingsWindowValues(m_settings, values, opened, "5,1", ""), kSaved);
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
    EXPECT_EQ(saveSettingsWindowValues(m_settings, values, values, "", "5,1"), kSaved);
    EXPECT_EQ(m_settings.readText(Setting::RandomReplyExpression), "");
}

// "确定" with nothing changed writes nothing: a missing system.ini stays missing, and a file
// whose emoji list is written otherwise than the window writes it stays as it is.
TEST_F(SettingsWindowLogicTest, NothingChangedWritesNothing)
{
    const std::string handWritten = "[system]\r\nrandom-reply-expression=3,,1\r\nkeywords-reply=true\r\n";
    for (const bool fileExists : {false, true}) {
        SCOPED_TRACE(fileExists);
        std::filesystem::remove(file("system.ini"));
        if (fileExists)
            writeFileBytes(file("system.ini"), handWritten);
        const SettingsWindowValues opened = readSettingsWindowValues(m_settings);
        // The emoji lists show 1 and 3 disabled, and give them back as "1,3".
        EXPECT_EQ(saveSettingsWindowValues(m_settings, opened, opened, fileExists ? "1,3" : "", fileExists ? "1,3" : ""),
                  PartSave{});
        EXPECT_EQ(std::filesystem::exists(file("system.ini")), fileExists);
        if (fileExists) {
            EXPECT_EQ(readFileBytes(file("system.ini")), handWritten);
        }
    }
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
    EXPECT_EQ(saveSettingsWindowValues(m_settings, shown, opened, "", ""), kSaved);
    EXPECT_FALSE(m_settings.readSwitch(Setting::KeywordsReply));
    EXPECT_FALSE(m_settings.readSwitch(Setting::RandomReply));
    EXPECT_TRUE(m_settings.readSwitch(Setting::DelayReply));
    EXPECT_TRUE(m_settings.readSwitch(Setting::KeywordRandomCharacter));
    // The box's blanks mean nothing to the reader; the file keeps the number as it reads.
    EXPECT_EQ(m_settings.readText(Setting::DelayReplyTime), "95");

    // A switch the window did change is written, whatever the bar did.
    shown.keywordsReply = !opened.keywordsReply;
    EXPECT_EQ(saveSettingsWindowValues(m_settings, shown, opened, "", ""), kSaved);
    EXPECT_EQ(m_settings.readSwitch(Setting::KeywordsReply), shown.keywordsReply);
}

// A settings file that cannot be written is named; a folder that cannot be written is named
// instead, since nothing in it can be.
TEST_F(SettingsWindowLogicTest, SettingsThatCannotBeWrittenSayWhere)
{
    SettingsWindowValues shown = readSettingsWindowValues(m_settings);
    const SettingsWindowValues opened = shown;
    shown.keywordsReply = true;

    std::filesystem::create_directory(file("system.ini"));
    EXPECT_EQ(saveSettingsWindowValues(m_settings, shown, opened, "", ""),
              (PartSave{PartSave::Outcome::Failed, SaveProblem::FileNotWritable, file("system.ini")}));

    const std::filesystem::path gone = m_dir.path() / "gone";
    m_state.accountDir.set(gone);
    EXPECT_EQ(saveSettingsWindowValues(m_settings, shown, opened, "", ""),
              (PartSave{PartSave::Outcome::Failed, SaveProblem::FolderNotWritable, gone}));
}

TEST(SettingsWindowLogic, SaveFailureSaysWhatFailedWhyAndWhatWasSaved)
{
    using Outcome = PartSave::Outcome;
    const std::filesystem::path folder = "/k/data/shop";
    const PartSave unchanged;
    const PartSave saved{Outcome::Saved, SaveProblem::None, {}};
    const PartSave folderFailed{Outcome::Failed, SaveProblem::FolderNotWritable, folder};
    const PartSave diskFull{Outcome::Failed, SaveProblem::DiskFull, {}};
    const std::string folderWhy = "文件夹“/k/data/shop”不能写入，再试也无法保存。请检查这个文件夹的权限和磁盘空间。";
    const struct {
        PartSave settings;
        PartSave rules;
        std::string message;  // UTF-8; empty: none, the window closes
    } cases[] = {
        {unchanged, unchanged, ""},
        {saved, saved, ""},
        {unchanged, saved, ""},
        // A read-only system.ini: the rules were saved, which the message says.
        {{Outcome::Failed, SaveProblem::FileNotWritable, folder / "system.ini"}, saved,
         "设置保存失败：文件“/k/data/shop/system.ini”不能写入，再试也无法保存。请检查这个文件的权限。\n回复规则已保存。"},
        // The rules failed after the settings were written.
        {saved, {Outcome::Failed, SaveProblem::Unknown, {}}, "回复规则保存失败，请重试。\n设置已保存。"},
        {saved, {Outcome::Failed, SaveProblem::DatabaseBusy, {}},
         "回复规则保存失败：数据库文件正被其他程序使用，请稍后再试。\n设置已保存。"},
        {unchanged, {Outcome::Failed, SaveProblem::DatabaseDamaged, folder / "autoreply.db"},
         "回复规则保存失败：数据库文件“/k/data/shop/autoreply.db”已损坏，再试也无法保存。"},
        {unchanged, {Outcome::Failed, SaveProblem::FileNotWritable, folder / "autoreply.db"},
         "回复规则保存失败：文件“/k/data/shop/autoreply.db”不能写入，再试也无法保存。请检查这个文件的权限。"},
        {unchanged, diskFull, "回复规则保存失败：磁盘空间不足，请清理磁盘后再试。"},
        // One reason for both is said once; two reasons each.
        {folderFailed, folderFailed, "设置和回复规则保存失败：" + folderWhy},
        {folderFailed, diskFull, "设置保存失败：" + folderWhy + "\n回复规则保存失败：磁盘空间不足，请清理磁盘后再试。"},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> message = saveFailureMessage(c.settings, c.rules);
        EXPECT_EQ(message, c.message.empty() ? std::nullopt : std::optional<std::string>(gbk(c.message))) << c.message;
    }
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
    LoadedRuleTables loaded = loadRuleLists(store, keywords, randoms);
    EXPECT_TRUE(loaded.keywordRules && loaded.randomReplies);
    EXPECT_EQ(unreadRuleTablesMessage(loaded, path), std::nullopt);
    ASSERT_EQ(keywords.rowCount(), 2);
    EXPECT_EQ(keywords.rowCells(1), (Texts{G("启用"), "1", G("模糊匹配"), G("你好"), G("在的")}));
    EXPECT_EQ(keywords.rowCells(2), (Texts{G("禁用"), "2", "", "k", "r"}));
    EXPECT_EQ(randoms.rowCells(1), (Texts{G("禁用"), "1", G("稍等")}));

    // Moved rows are saved in their new order; an unknown code goes back as it was shown.
    keywords.selectRow(2);
    moveListRow(keywords, MoveDirection::Up, true, kNumberColumn);
    ASSERT_EQ(saveRuleLists(store, keywords, randoms, loaded, path), kSaved);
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

// A database the window cannot open is said once, with why; its lists stay out of the save, so
// "确定" saves the settings and closes.
TEST_F(SettingsWindowLogicTest, DatabaseThatCannotBeOpenedIsSaidOnceAndLeftOut)
{
    const auto path = file("autoreply.db");
    const auto notADatabase = [&] { writeFileBytes(path, "not a database"); };
    const auto withoutRuleTables = [&] {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "create table other (x)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
    const auto aFolder = [&] { std::filesystem::create_directory(path); };
    const std::string file = "数据库文件“" + path.string();
    const struct {
        const char* name;
        std::function<void()> make;
        std::string why;
    } cases[] = {
        {"missing", [] {}, file + "”不存在"},
        {"not a database", notADatabase, file + "”已损坏"},
        {"no rule tables", withoutRuleTables, file + "”已损坏"},
        {"a folder in its place", aFolder, file + "”无法打开"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path);
        c.make();
        RuleStore store;
        EXPECT_FALSE(store.open(path));
        RuleList keywords(kKeywordColumnCount);
        RuleList randoms(kRandomReplyColumnCount);
        keywords.appendRow({"x"});
        LoadedRuleTables loaded = loadRuleLists(store, keywords, randoms);
        EXPECT_FALSE(loaded.keywordRules || loaded.randomReplies);
        EXPECT_TRUE(keywords.isEmpty());
        EXPECT_EQ(unreadRuleTablesMessage(loaded, path),
                  gbk("无法读取回复规则：" + c.why + "。这次对回复规则的修改不会保存，设置仍可保存。"));
        keywords.appendRow({G("启用"), "1", G("模糊匹配"), "a", "b"});
        EXPECT_EQ(saveRuleLists(store, keywords, randoms, loaded, path), PartSave{});
    }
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
    LoadedRuleTables loaded = loadRuleLists(store, keywords, randoms);
    EXPECT_FALSE(loaded.keywordRules);
    EXPECT_TRUE(loaded.randomReplies);
    EXPECT_TRUE(keywords.isEmpty());
    EXPECT_EQ(randoms.rowCells(1), (Texts{G("启用"), "1", "a"}));
    EXPECT_EQ(unreadRuleTablesMessage(loaded, path), G("关键词回复规则读取失败，这个列表的修改不会保存。"));

    randoms.clear();
    randoms.appendRow({G("启用"), "1", "new"});
    ASSERT_EQ(saveRuleLists(store, keywords, randoms, loaded, path), kSaved);
    ASSERT_EQ(store.readRandomReplies().size(), 1u);
    EXPECT_EQ(store.readRandomReplies()[0].reply, "new");
    EXPECT_EQ(countRows(path, "关键词回复"), 1);
}

// "确定" writes a table only when its list was changed. A rule another program wrote with a
// character GBK cannot hold shows "?" in its cell, and is written back as it was read unless
// its text is changed.
TEST_F(SettingsWindowLogicTest, OnlyChangedListsAreWrittenAndTextsGbkCannotHoldAreKept)
{
    const auto path = file("autoreply.db");
    ASSERT_TRUE(RuleStore::writeTemplate(path));
    ASSERT_EQ(executeSql(path, "insert into 关键词回复(是否启用,匹配类型,关键词,回复内容) values"
                               "('1','1','在','您好😀'),('1','1','a','b')"),
              "");
    const auto keywordTexts = [&] { return queryTexts(path, "select 回复内容 from 关键词回复 order by ID"); };
    RuleStore store;
    ASSERT_TRUE(store.open(path));
    RuleList keywords(kKeywordColumnCount);
    RuleList randoms(kRandomReplyColumnCount);
    LoadedRuleTables loaded = loadRuleLists(store, keywords, randoms);
    EXPECT_EQ(keywords.cell(1, kKeywordReplyColumn), G("您好") + "?");
    EXPECT_EQ(keywords.storedText(1, kKeywordReplyColumn), "您好😀");

    // Nothing changed: the file stays as it is.
    const std::string before = readFileBytes(path);
    EXPECT_EQ(saveRuleLists(store, keywords, randoms, loaded, path), PartSave{});
    EXPECT_EQ(readFileBytes(path), before);

    // Another rule changed: the keyword table is written, its row GBK cannot hold as it was read;
    // the random replies keep their rows (IDs 1 to 8 of the template).
    keywords.setCell(2, kKeywordReplyColumn, "c");
    keywords.selectRow(2);
    moveListRow(keywords, MoveDirection::Up, true, kNumberColumn);
    EXPECT_EQ(saveRuleLists(store, keywords, randoms, loaded, path), kSaved);
    EXPECT_EQ(keywordTexts(), (Texts{"c", "您好😀"}));
    ASSERT_EQ(store.readRandomReplies().size(), 8u);
    EXPECT_EQ(store.readRandomReplies()[7].id, 8);
    // Saved, the lists count as read: pressed again, nothing is written.
    const std::string saved = readFileBytes(path);
    EXPECT_EQ(saveRuleLists(store, keywords, randoms, loaded, path), PartSave{});
    EXPECT_EQ(readFileBytes(path), saved);

    // The merchant changes that text: it is stored as it now reads.
    keywords.setCell(2, kKeywordReplyColumn, G("您好呀"));
    EXPECT_EQ(saveRuleLists(store, keywords, randoms, loaded, path), kSaved);
    EXPECT_EQ(keywordTexts(), (Texts{"c", "您好呀"}));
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
