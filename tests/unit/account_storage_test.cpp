#include "core/account_storage.h"

#include "common/date_time.h"
#include "common/text.h"
#include "core/app_state.h"
#include "core/operation_log.h"
#include "core/rule_database.h"
#include "core/rule_store.h"
#include "support/fake_local_clock.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <memory>

using namespace korvane;
using namespace korvane::testing;

namespace fs = std::filesystem;

namespace {

fs::path utf8Path(std::string_view utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// One program run: its state, its operation log, the floating bar's connection and the set-up.
struct ProgramRun {
    explicit ProgramRun(const fs::path& programDir)
    {
        state.programDir.set(programDir);
    }
    AppState state;
    fakes::FakeLocalClock clock{CivilTime{2024, 3, 3, 14, 5, 9}};
    OperationLog log{state, clock};
    RuleDatabase database;
    AccountStorage storage{state, database, log};
};

class AccountStorageTest : public ::testing::Test
{
protected:

    std::unique_ptr<ProgramRun> openAccount(std::string_view gbkName)
    {
        auto run = std::make_unique<ProgramRun>(m_program.path());
        run->state.accountName.set(std::string(gbkName));
        EXPECT_TRUE(run->storage.step());
        return run;
    }

    static std::string logOf(const ProgramRun& run)
    {
        return readFileBytes(run.log.todayFile());
    }

    static std::string line(const char* operation)
    {
        return "2024/03/03 14:05:09    " + gbk(operation) + "    \r\n";
    }

    fs::path dataDir() const { return m_program.path() / "data"; }

    TempDir m_program;
};

} // namespace

TEST_F(AccountStorageTest, WaitsForTheAccountNameWithoutDoingAnything)
{
    ProgramRun run(m_program.path());
    EXPECT_FALSE(run.storage.step());
    EXPECT_FALSE(run.storage.step());
    EXPECT_FALSE(run.storage.isOpened());
    EXPECT_TRUE(run.state.accountDir.get().empty());
    EXPECT_FALSE(fs::exists(dataDir()));

    run.state.accountName.set(gbk("小店"));
    EXPECT_TRUE(run.storage.step());
    EXPECT_TRUE(run.storage.isOpened());
    // Later calls change nothing, even when the account changes.
    run.state.accountName.set("other");
    EXPECT_TRUE(run.storage.step());
    EXPECT_EQ(run.state.accountDir.get(), dataDir() / utf8Path("小店"));
    EXPECT_EQ(logOf(run), line("登录") + line("创建数据库成功"));
}

TEST_F(AccountStorageTest, OnlyAnotherReportedAccountMarksTheFolderAsNotServing)
{
    // Before the folder is set, no name counts.
    ProgramRun run(m_program.path());
    EXPECT_FALSE(noteSignedInAccount(run.state, "shop_b"));
    run.state.accountName.set("shop_a");
    ASSERT_TRUE(run.storage.step());
    EXPECT_EQ(run.state.folderAccount.get(), "shop_a");

    struct Case {
        const char* reported;   // a successfully reported name; nullptr: the watcher's name only
        const char* watcherName;
        bool marks;
        bool changedAfter;
    };
    const Case cases[] = {
        {"shop_a", "shop_a", false, false},  // the same account signs in again
        {"", "", false, false},              // a success without a name (sign-out, a half answer)
        {nullptr, "shop_b", false, true},    // the watcher already keeps another name: seen at once
        {"shop_b", "shop_b", true, true},    // marked by the first report of another account
        {"shop_b", "shop_b", false, true},   // once
        {"shop_a", "shop_a", false, true},   // the first account back: still marked for this run
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reported ? c.reported : "(none)") + " / " + c.watcherName);
        run.state.accountName.set(c.watcherName);
        if (c.reported) {
            EXPECT_EQ(noteSignedInAccount(run.state, c.reported), c.marks);
        }
        EXPECT_EQ(isAnotherAccountSignedIn(run.state), c.changedAfter);
    }
    EXPECT_TRUE(run.state.accountChanged.load());
    EXPECT_EQ(run.state.accountDir.get(), dataDir() / "shop_a");  // the folder never moves
    EXPECT_NE(accountChangedMessage("shop_a").find("shop_a"), std::string::npos);
}

TEST_F(AccountStorageTest, NewAccountGetsFoldersDatabaseAndLogLines)
{
    const auto run = openAccount(gbk("拼多多旗舰店:客服1"));
    const fs::path accountDir = dataDir() / utf8Path("拼多多旗舰店:客服1");
    EXPECT_EQ(run->state.accountDir.get(), accountDir);
    EXPECT_EQ(run->state.logDir.get(), accountDir / "log");
    EXPECT_EQ(run->state.databasePath.get(), accountDir / "autoreply.db");
    EXPECT_TRUE(fs::is_directory(accountDir / "log"));
    EXPECT_EQ(logOf(*run), line("登录") + line("创建数据库成功"));

    ASSERT_TRUE(run->database.isOpen());
    RuleStore* store = run->database.connection();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->readKeywordRules().empty());
    const std::vector<RandomReply> replies = store->readRandomReplies();
    ASSERT_EQ(replies.size(), 8u);
    for (size_t i = 0; i < replies.size(); ++i) {
        EXPECT_EQ(replies[i].id, static_cast<int64_t>(i + 1));
        EXPECT_EQ(replies[i].enabled, "1");
        EXPECT_EQ(replies[i].reply, defaultRandomReplies()[i]);
    }
}

TEST_F(AccountStorageTest, AccountSeenBeforeOnlyLogsIn)
{
    const std::string name = gbk("老店");
    {
        const auto first = openAccount(name);
        ASSERT_TRUE(first->database.connection()->insertKeywordRule("1", "1", "a", "b"));
    }
    const fs::path database = dataDir() / utf8Path("老店") / "autoreply.db";
    const std::string before = readFileBytes(database);

    const auto second = openAccount(name);
    EXPECT_EQ(logOf(*second), line("登录") + line("创建数据库成功") + line("登录"));
    EXPECT_EQ(readFileBytes(database), before);
    ASSERT_TRUE(second->database.isOpen());
    EXPECT_EQ(second->database.connection()->readKeywordRules().size(), 1u);
}

TEST_F(AccountStorageTest, DamagedDatabaseStaysInPlaceAndTheConnectionFails)
{
    const fs::path accountDir = dataDir() / "shop";
    fs::create_directories(accountDir);
    const std::string damaged = std::string("SQLite format 3\0", 16) + "garbage after the header";
    writeFileBytes(accountDir / "autoreply.db", damaged);

    const auto run = openAccount("shop");
    EXPECT_EQ(readFileBytes(accountDir / "autoreply.db"), damaged);
    EXPECT_EQ(logOf(*run), line("登录") + line("连接数据库失败"));
    EXPECT_FALSE(run->database.isOpen());
    EXPECT_EQ(run->database.connection(), nullptr);
    EXPECT_TRUE(fs::is_directory(accountDir / "log"));
}

TEST(AccountFolderName, UnsafeNamesStayOneFolderInsideData)
{
    struct Case {
        std::string gbkName;
        const char* expectedUtf8;
    };
    const Case cases[] = {
        {gbk("小店客服"), "小店客服"},
        {"shop.name-1 (a)", "shop.name-1 (a)"},
        {"...", "..."},
        {"..", "__"},
        {".", "_"},
        {"", "_"},
        {"../../etc", ".._.._etc"},
        {"a/b\\c", "a_b_c"},
        {"/abs", "_abs"},
        {std::string("a\0b", 3), "a_b"},
        {"x\r\ny\t\x7f", "x__y__"},
        // The second byte of a GBK character may be 0x5C ('\\').
        {gbk("乗嘰"), "乗嘰"},
        // A byte of 0x80 or above that starts no two-byte character stands
        // alone: the euro sign, a lead byte before a byte that cannot follow it.
        {"\x80/x", "€_x"},
        {"\x80/..", "€_.."},
        {"a\x81/..", "a?_.."},
        {"\x81\x01" "b", "?_b"},
        {"\xFF/", "?_"},
        // A well-formed pair without a character in GBK is one unknown character.
        {"\xA1\x5C" "x", "?x"},
    };
    for (const Case& c : cases) {
        const fs::path folder = accountFolderName(c.gbkName);
        EXPECT_EQ(folder, utf8Path(c.expectedUtf8)) << c.expectedUtf8;
        EXPECT_EQ(std::distance(folder.begin(), folder.end()), 1) << c.expectedUtf8;
    }
}

TEST_F(AccountStorageTest, UnsafeAccountNameStaysInsideData)
{
    for (const std::string name : {"../../escaped", "\x80/x", "\x80/..", "a\x81/.."}) {
        const auto run = openAccount(name);
        const fs::path accountDir = run->state.accountDir.get();
        EXPECT_EQ(accountDir.parent_path(), dataDir()) << name;
        EXPECT_TRUE(fs::exists(accountDir / "autoreply.db")) << name;
        EXPECT_TRUE(fs::is_directory(accountDir / "log")) << name;
        EXPECT_FALSE(logOf(*run).empty()) << name;
    }
    EXPECT_FALSE(fs::exists(dataDir() / "autoreply.db"));
    EXPECT_FALSE(fs::exists(dataDir() / "log"));
    EXPECT_FALSE(fs::exists(m_program.path().parent_path() / "escaped"));
    EXPECT_FALSE(fs::exists(m_program.path() / "escaped"));
}
