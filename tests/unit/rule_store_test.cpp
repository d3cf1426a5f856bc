/*
 * Checks RuleStore, the SQLite store for keyword rules and random replies, and RuleDatabase, which
 * gives each thread its own RuleStore on one file. Before each RuleStoreTest case the fixture
 * writes a fresh template and opens a store on it. executeDirectly then changes the same file
 * through a separate sqlite3 connection, adding triggers, dropping columns or inserting rows the
 * store must cope with. The tests cover the template's contents, failed opens that leave
 * non-database files unchanged, quoted texts, saves that either replace both tables or change
 * nothing, readers that tell an unreadable table from an empty one, kept enabled rules that follow
 * outside changes, texts GBK cannot hold, and failure reasons.
 */
#include "core/rule_store.h"

#include "common/text.h"
#include "core/rule_database.h"
#include "support/read_only_file.h"
#include "support/sqlite_file.h"
#include "support/test_files.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

using namespace korvane;
using namespace korvane::testing;

namespace {

class RuleStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets a fresh template file in its own temporary folder; an ASSERT failure here
        // ends the test before its body runs.
        m_path = m_folder.path() / "autoreply.db";
        ASSERT_TRUE(RuleStore::writeTemplate(m_path));
        ASSERT_TRUE(m_store.open(m_path));
    }

    // Runs fixed SQL on the file through a connection of its own, outside the
    // store (to set up what the store must cope with).
    void executeDirectly(const std::string& sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(m_path.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        // sqlite3_exec runs every statement in the string, which lets one call create both
        // triggers below; any error message is printed before being freed.
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
        sqlite3_free(error);
        sqlite3_close(db);
    }

    TempDir m_folder;
    std::filesystem::path m_path;
    RuleStore m_store;
};

KeywordRule rule(const char* enabled, const char* matchType, const char* keyword, const char* reply)
{
    // Id is 0 because the store assigns ids; keyword and reply go through gbk() because the
    // readers return texts in that form, as the comparisons below show.
    return {0, enabled, matchType, gbk(keyword), gbk(reply)};
}

std::vector<std::string> keywordsOf(const std::vector<KeywordRule>& rules)
{
    std::vector<std::string> keywords;
    for (const KeywordRule& r : rules)
        keywords.push_back(r.keyword);
    return keywords;
}

} // namespace

TEST_F(RuleStoreTest, TemplateHoldsTheEightDefaultRepliesAndNoKeywordRules)
{
    // The template's random replies have ids 1..8, all enabled, in the order of
    // defaultRandomReplies.
    EXPECT_TRUE(m_store.readKeywordRules().empty());
    const std::vector<RandomReply> replies = m_store.readRandomReplies();
    ASSERT_EQ(replies.size(), 8u);
    for (size_t i = 0; i < replies.size(); ++i) {
        EXPECT_EQ(replies[i].id, static_cast<int64_t>(i + 1));
        EXPECT_EQ(replies[i].enabled, "1");
        EXPECT_EQ(replies[i].reply, defaultRandomReplies()[i]);
    }
    // The first and last defaults are spelled out, so a change to the default texts or their order
    // fails here as well.
    EXPECT_EQ(replies[0].reply, gbk("由于店主离开一下，不能及时回复，有什么问题麻烦留言，看到后会第一时间回复~"));
    EXPECT_EQ(replies[7].reply, gbk("我的主人不在电脑前，他挥一挥衣袖离开一会儿，主人回来我立即帮您转达，请您耐心等等鸭~"));

    // A normal SQLite file holding its texts as UTF-8; nothing left beside it.
    const std::string bytes = readFileBytes(m_path);
    EXPECT_EQ(bytes.substr(0, 16), std::string("SQLite format 3\0", 16));
    EXPECT_NE(bytes.find("由于店主离开一下"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(m_folder.path() / "autoreply.db.new"));
}

TEST_F(RuleStoreTest, TemplateNeverReplacesAFile)
{
    const std::filesystem::path other = m_folder.path() / "other.db";
    writeFileBytes(other, "keep me");
    // writeTemplate refuses any existing path and leaves its bytes as they were.
    EXPECT_FALSE(RuleStore::writeTemplate(other));
    EXPECT_EQ(readFileBytes(other), "keep me");
}

TEST(RuleStoreOpen, FileThatIsNoRuleDatabaseStaysUntouchedAndFails)
{
    TempDir folder;
    const std::filesystem::path good = folder.path() / "good.db";
    ASSERT_TRUE(RuleStore::writeTemplate(good));
    const std::string template_ = readFileBytes(good);
    // The damage assumes 4096-byte pages; the loop also stops at the end of the file.
    std::string middleDamaged = template_;
    // Page 2 holds the keyword table.
    for (size_t i = 4096; i < 4096 + 600 && i < middleDamaged.size(); ++i)
        middleDamaged[i] = 'x';

    struct Case {
        const char* name;
        std::string bytes;
    };
    // The header-only case is the 16-byte magic plus 84 filler bytes, a 100-byte header with no
    // pages; the first-page-only case cuts the template after its first 4096 bytes.
    const Case cases[] = {
        {"text", "this is not a database\r\n"},
        {"empty file", ""},
        {"header only", std::string("SQLite format 3\0", 16) + std::string(84, '\x7f')},
        {"first page only", template_.substr(0, 4096)},
        {"damaged table page", middleDamaged},
    };
    for (const Case& c : cases) {
        const std::filesystem::path path = folder.path() / "autoreply.db";
        writeFileBytes(path, c.bytes);
        RuleStore store;
        // Every damaged file must fail to open, leave the store closed, keep its bytes, and get no
        // rollback journal beside it.
        EXPECT_FALSE(store.open(path)) << c.name;
        EXPECT_FALSE(store.isOpen()) << c.name;
        EXPECT_EQ(readFileBytes(path), c.bytes) << c.name;
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "autoreply.db-journal")) << c.name;
    }

    RuleStore store;
    // Opening a missing path fails without creating the file.
    EXPECT_FALSE(store.open(folder.path() / "missing.db"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing.db"));
}

TEST(RuleStoreOpen, ClosedStoreDoesNothing)
{
    RuleStore store;
    // A store that was never opened returns false for every write and empty lists for reads.
    EXPECT_FALSE(store.clearRuleTable(kKeywordRuleTable));
    EXPECT_FALSE(store.insertRandomReply("1", "a"));
    EXPECT_FALSE(store.replaceAllRules({}, {}));
    EXPECT_TRUE(store.readRandomReplies().empty());
    EXPECT_TRUE(store.enabledKeywordRules().empty());
}

TEST_F(RuleStoreTest, QuotesAndSqlTextAreStoredUnchanged)
{
    const std::vector<std::string> texts = {
        "it's", "''", "'", gbk("亲'在吗''"), gbk("a'); delete from 随机回复; --"), "\"x\" ; select 1",
    };
    // Both tables are cleared first, including the eight template replies, so read index i matches
    // text i.
    ASSERT_TRUE(m_store.clearRuleTable(kKeywordRuleTable));
    ASSERT_TRUE(m_store.clearRuleTable(kRandomReplyTable));
    for (const std::string& text : texts) {
        ASSERT_TRUE(m_store.insertKeywordRule("1", "1", text, text + "|reply"));
        ASSERT_TRUE(m_store.insertRandomReply("1", text));
    }
    const std::vector<KeywordRule> rules = m_store.readKeywordRules();
    const std::vector<RandomReply> replies = m_store.readRandomReplies();
    ASSERT_EQ(rules.size(), texts.size());
    ASSERT_EQ(replies.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(rules[i].keyword, texts[i]);
        EXPECT_EQ(rules[i].reply, texts[i] + "|reply");
        EXPECT_EQ(replies[i].reply, texts[i]);
    }
}

TEST_F(RuleStoreTest, ClearEmptiesOneTableAndIdsKeepGrowing)
{
    // Only the two table constants are accepted; 3 and 0 are refused.
    EXPECT_FALSE(m_store.clearRuleTable(3));
    EXPECT_FALSE(m_store.clearRuleTable(0));
    ASSERT_TRUE(m_store.insertKeywordRule("1", "2", "a", "b"));
    // Clearing the random-reply table leaves the keyword rule in place.
    ASSERT_TRUE(m_store.clearRuleTable(kRandomReplyTable));
    EXPECT_TRUE(m_store.readRandomReplies().empty());
    EXPECT_EQ(m_store.readKeywordRules().size(), 1u);

    ASSERT_TRUE(m_store.insertRandomReply("0", gbk("新的")));
    const std::vector<RandomReply> replies = m_store.readRandomReplies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].id, 9);  // after the eight template rows, never reused
    EXPECT_EQ(replies[0].enabled, "0");
    EXPECT_EQ(replies[0].reply, gbk("新的"));
}

TEST_F(RuleStoreTest, WholeSaveTwiceKeepsListOrderOnce)
{
    const std::vector<KeywordRule> keywordRules = {
        rule("1", "1", "价格", "十元"), rule("0", "0", "发货", "今天发"), rule("1", "2", "在吗", "在的"),
    };
    const std::vector<RandomReply> randomReplies = {{0, "1", "b"}, {0, "0", "a"}};
    // replaceAllRules replaces both tables, so a second identical save leaves three rules, not
    // six.
    ASSERT_TRUE(m_store.replaceAllRules(keywordRules, randomReplies));
    ASSERT_TRUE(m_store.replaceAllRules(keywordRules, randomReplies));

    const std::vector<KeywordRule> rules = m_store.readKeywordRules();
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(keywordsOf(rules), keywordsOf(keywordRules));
    // Ids grow in list order, and the random replies' ids lie above the template's 8 because ids
    // are not reused.
    EXPECT_LT(rules[0].id, rules[1].id);
    EXPECT_LT(rules[1].id, rules[2].id);
    EXPECT_EQ(rules[1].enabled, "0");
    EXPECT_EQ(rules[1].matchType, "0");
    EXPECT_EQ(rules[2].reply, gbk("在的"));

    const std::vector<RandomReply> replies = m_store.readRandomReplies();
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].reply, "b");
    EXPECT_EQ(replies[1].reply, "a");
    EXPECT_GT(replies[0].id, 8);

    // The enabled readers keep ID order and leave out disabled rows.
    EXPECT_EQ(keywordsOf(m_store.readEnabledKeywordRules()),
              (std::vector<std::string>{gbk("价格"), gbk("在吗")}));
    ASSERT_EQ(m_store.readEnabledRandomReplies().size(), 1u);
    EXPECT_EQ(m_store.readEnabledRandomReplies()[0].reply, "b");
}

TEST_F(RuleStoreTest, FailedSaveLeavesBothTablesAsTheyWere)
{
    ASSERT_TRUE(m_store.replaceAllRules({rule("1", "1", "old", "old reply")}, {{0, "1", "old random"}}));
    // The third keyword insert of the next save fails; so does the second random one.
    executeDirectly("create trigger fail_keyword before insert on 关键词回复 when new.关键词 = 'boom' "
                    "begin select raise(abort, 'forced'); end;"
                    "create trigger fail_random before insert on 随机回复 when new.回复内容 = 'boom' "
                    "begin select raise(abort, 'forced'); end;");
    // These rows are read after the triggers exist, and their ids are compared below to show the
    // old rows were kept, not reinserted.
    const std::vector<KeywordRule> before = m_store.readKeywordRules();
    const std::vector<RandomReply> beforeRandom = m_store.readRandomReplies();

    struct Case {
        std::vector<KeywordRule> keywordRules;
        std::vector<RandomReply> randomReplies;
    };
    // The first case fails on its third keyword insert. The second gets through its keyword insert
    // and fails on the second random reply, so a failure in either table must undo both.
    const Case cases[] = {
        {{rule("1", "1", "a", "1"), rule("1", "1", "b", "2"), rule("1", "1", "boom", "3")}, {}},
        {{rule("1", "1", "a", "1")}, {{0, "1", "x"}, {0, "1", "boom"}}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(m_store.replaceAllRules(c.keywordRules, c.randomReplies));
        const std::vector<KeywordRule> after = m_store.readKeywordRules();
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after[0].id, before[0].id);
        EXPECT_EQ(after[0].keyword, "old");
        const std::vector<RandomReply> afterRandom = m_store.readRandomReplies();
        ASSERT_EQ(afterRandom.size(), 1u);
        EXPECT_EQ(afterRandom[0].id, beforeRandom[0].id);
        EXPECT_EQ(afterRandom[0].reply, "old random");
        // The kept enabled rules also still show the one old rule.
        EXPECT_EQ(m_store.enabledKeywordRules().size(), 1u);
    }
    // The store is usable again after a failed save.
    EXPECT_TRUE(m_store.replaceAllRules({rule("1", "1", "new", "r")}, {}));
    EXPECT_EQ(keywordsOf(m_store.readKeywordRules()), std::vector<std::string>{"new"});
}

TEST_F(RuleStoreTest, TableReadersTellAnUnreadableTableFromAnEmptyOne)
{
    // An empty table reads as an empty vector inside the optional, not as nullopt.
    const auto empty = m_store.readKeywordTable();
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
    ASSERT_TRUE(m_store.replaceAllRules({rule("1", "1", "kept", "r")}, {}));
    // The random replies' table loses a column the query needs: it can no longer be read.
    executeDirectly("alter table 随机回复 drop column 是否启用");
    RuleStore store;
    ASSERT_TRUE(store.open(m_path));
    // A failed query gives nullopt from readRandomTable, while readRandomReplies turns the same
    // failure into an empty list.
    EXPECT_FALSE(store.readRandomTable().has_value());
    EXPECT_TRUE(store.readRandomReplies().empty());
    ASSERT_TRUE(store.readKeywordTable().has_value());

    // A save of the keyword rules alone leaves that table as it is.
    const std::vector<KeywordRule> rules = {rule("1", "2", "new", "r")};
    // A null pointer leaves that table out of the save, so the keyword rules are replaced and the
    // damaged random table is never touched.
    ASSERT_TRUE(store.replaceRules(&rules, nullptr));
    EXPECT_EQ(keywordsOf(store.readKeywordRules()), std::vector<std::string>{"new"});
    EXPECT_FALSE(store.replaceAllRules(rules, {{0, "1", "x"}}));  // the insert needs the column
}

TEST_F(RuleStoreTest, KeptRulesFollowEveryChange)
{
    // A second RuleStore opens the same file as a separate connection.
    RuleStore settingsWindow;
    ASSERT_TRUE(settingsWindow.open(m_path));
    EXPECT_TRUE(m_store.enabledKeywordRules().empty());

    // A save through another connection.
    ASSERT_TRUE(settingsWindow.replaceAllRules({rule("1", "1", "a", "1"), rule("0", "1", "b", "2")}, {}));
    EXPECT_EQ(keywordsOf(m_store.enabledKeywordRules()), std::vector<std::string>{"a"});
    // A second call gives the same result, so reading the kept rules does not consume the change.
    EXPECT_EQ(keywordsOf(m_store.enabledKeywordRules()), std::vector<std::string>{"a"});

    // Single statements through another connection, and through this one.
    ASSERT_TRUE(settingsWindow.insertKeywordRule("1", "1", "c", "3"));
    EXPECT_EQ(keywordsOf(m_store.enabledKeywordRules()), (std::vector<std::string>{"a", "c"}));
    // Changes through this store's own connection show up too.
    ASSERT_TRUE(m_store.insertKeywordRule("1", "2", "d", "4"));
    EXPECT_EQ(keywordsOf(m_store.enabledKeywordRules()), (std::vector<std::string>{"a", "c", "d"}));
    ASSERT_TRUE(settingsWindow.clearRuleTable(kKeywordRuleTable));
    EXPECT_TRUE(m_store.enabledKeywordRules().empty());

    // Changes made outside the program's statements are seen as well.
    executeDirectly("insert into 关键词回复(是否启用,匹配类型,关键词,回复内容) values('1','1','e','5')");
    // Even a raw insert and update from an outside connection are reflected on the next call.
    EXPECT_EQ(keywordsOf(m_store.enabledKeywordRules()), std::vector<std::string>{"e"});
    executeDirectly("update 关键词回复 set 回复内容='6'");
    ASSERT_EQ(m_store.enabledKeywordRules().size(), 1u);
    EXPECT_EQ(m_store.enabledKeywordRules()[0].reply, "6");
}

// Rows another program wrote with a character GBK cannot hold (or with GBK bytes instead of
// UTF-8): read with "?" in their GBK texts and their stored texts beside them, never looked up
// for sending, and written back byte for byte.
TEST_F(RuleStoreTest, TextsGbkCannotHoldAreKeptAndNeverSent)
{
    ASSERT_TRUE(m_store.replaceAllRules({}, {}));
    // Keyword row 1 has an emoji in its reply, row 2 has one in its keyword, and row 3 is plain;
    // random row 2 holds raw non-UTF-8 bytes cast to text.
    executeDirectly("insert into 关键词回复(是否启用,匹配类型,关键词,回复内容) values"
                    "('1','1','在','您好😀'),('1','1','好😀','X'),('1','1','在','您好');"
                    "insert into 随机回复(是否启用,回复内容) values"
                    "('1','稍等😀'),('1',cast(X'C9D4B5C8' as text)),('1','稍等')");
    const auto rules = m_store.readKeywordTable();
    ASSERT_TRUE(rules.has_value());
    ASSERT_EQ(rules->size(), 3u);
    // The character GBK lacks reads as "?", the original text goes to storedReply, and
    // storedKeyword stays empty because that keyword fits.
    EXPECT_EQ((*rules)[0].reply, gbk("您好") + "?");
    EXPECT_EQ((*rules)[0].storedReply, "您好😀");
    EXPECT_EQ((*rules)[0].storedKeyword, "");
    EXPECT_EQ((*rules)[1].keyword, gbk("好") + "?");
    EXPECT_EQ((*rules)[1].storedKeyword, "好😀");
    // Row 3 has no stored texts, so heldInGbk is true.
    EXPECT_TRUE((*rules)[2].heldInGbk());
    const auto replies = m_store.readRandomTable();
    ASSERT_TRUE(replies.has_value());
    ASSERT_EQ(replies->size(), 3u);
    EXPECT_EQ((*replies)[1].storedReply, "\xC9\xD4\xB5\xC8");

    // Only what GBK holds is looked up.
    EXPECT_EQ(keywordsOf(m_store.readEnabledKeywordRules()), std::vector<std::string>{gbk("在")});
    ASSERT_EQ(m_store.enabledKeywordRules().size(), 1u);
    EXPECT_EQ(m_store.enabledKeywordRules()[0].reply, gbk("您好"));
    ASSERT_EQ(m_store.readEnabledRandomReplies().size(), 1u);
    EXPECT_EQ(m_store.readEnabledRandomReplies()[0].reply, gbk("稍等"));

    // Saved again as read, the file holds the same texts.
    const auto rawTexts = [&] {
        // Reads the columns straight from the file, without the store's conversion.
        return queryTexts(m_path, "select 关键词 || '|' || 回复内容 from 关键词回复 union all select 回复内容 from 随机回复");
    };
    const std::vector<std::string> before = rawTexts();
    // Saving the rows as read writes the stored originals rather than the "?" forms, so the raw
    // texts match.
    ASSERT_TRUE(m_store.replaceAllRules(*rules, *replies));
    EXPECT_EQ(rawTexts(), before);
}

TEST(RuleStoreOpen, FailuresSayWhy)
{
    TempDir folder;
    const std::filesystem::path path = folder.path() / "autoreply.db";
    RuleStore store;
    EXPECT_FALSE(store.open(path));
    // Each outcome sets lastFailure: a missing file gives Missing, non-database bytes give
    // Damaged, a directory at the path gives Other, and a successful open resets it to None.
    EXPECT_EQ(store.lastFailure(), RuleStoreFailure::Missing);
    writeFileBytes(path, "this is not a database\r\n");
    EXPECT_FALSE(store.open(path));
    EXPECT_EQ(store.lastFailure(), RuleStoreFailure::Damaged);
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_FALSE(store.open(path));
    EXPECT_EQ(store.lastFailure(), RuleStoreFailure::Other);
    std::filesystem::remove(path);
    ASSERT_TRUE(RuleStore::writeTemplate(path));
    ASSERT_TRUE(store.open(path));
    EXPECT_EQ(store.lastFailure(), RuleStoreFailure::None);

    // A save refused by the database, then one into a file that cannot be written.
    ASSERT_EQ(executeSql(path, "create trigger refuse before insert on 随机回复 begin select raise(abort, 'no'); end;"), "");
    EXPECT_FALSE(store.replaceAllRules({}, {{0, "1", "x"}}));
    EXPECT_EQ(store.lastFailure(), RuleStoreFailure::Other);
    // The store is closed before the file is made read-only, then reopened on it.
    store.close();
    const ReadOnlyFile readOnly(path);
    if (!readOnly.isReadOnly())
        GTEST_SKIP() << "no file can be made read-only here";
    ASSERT_TRUE(store.open(path));
    // Even an empty save writes to the file, so it fails on a read-only file and is reported as
    // ReadOnly.
    EXPECT_FALSE(store.replaceAllRules({}, {}));
    EXPECT_EQ(store.lastFailure(), RuleStoreFailure::ReadOnly);
}

TEST(RuleDatabase, EachThreadHasItsOwnConnection)
{
    TempDir folder;
    const std::filesystem::path path = folder.path() / "autoreply.db";
    ASSERT_TRUE(RuleStore::writeTemplate(path));
    RuleDatabase database;
    // Before open there is no connection for any caller.
    EXPECT_EQ(database.connection(), nullptr);
    ASSERT_TRUE(database.open(path));
    RuleStore* mine = database.connection();
    ASSERT_NE(mine, nullptr);
    // Repeated calls on one thread return the same store.
    EXPECT_EQ(database.connection(), mine);

    RuleStore* theirs = nullptr;
    size_t theirReplies = 0;
    // A second thread receives a different store, which reads the template's eight enabled replies
    // through its own connection.
    std::thread worker([&] {
        theirs = database.connection();
        if (theirs)
            theirReplies = theirs->readEnabledRandomReplies().size();
    });
    worker.join();
    EXPECT_NE(theirs, nullptr);
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(theirReplies, 8u);
}

TEST(RuleDatabase, FailedOpenLeavesItClosedForEveryThread)
{
    TempDir folder;
    const std::filesystem::path path = folder.path() / "autoreply.db";
    writeFileBytes(path, "not a database");
    RuleDatabase database;
    EXPECT_FALSE(database.open(path));
    EXPECT_FALSE(database.isOpen());
    EXPECT_EQ(database.connection(), nullptr);
    // The pointer starts non-null so the check below shows that the worker's call returned null.
    RuleStore* theirs = reinterpret_cast<RuleStore*>(1);
    std::thread worker([&] { theirs = database.connection(); });
    worker.join();
    EXPECT_EQ(theirs, nullptr);
}
