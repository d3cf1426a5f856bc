#include "core/account_storage.h"

#include "common/crypto.h"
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
#include <set>
#include <utility>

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

    // Opens the account of this exact name (UTF-8), as the platform sent it.
    std::unique_ptr<ProgramRun> openAccount(std::string_view name)
    {
        auto run = std::make_unique<ProgramRun>(m_program.path());
        run->state.setAccountName(std::string(name));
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

    run.state.setAccountName("小店");
    EXPECT_TRUE(run.storage.step());
    EXPECT_TRUE(run.storage.isOpened());
    // Later calls change nothing, even when the account changes.
    run.state.setAccountName("other");
    EXPECT_TRUE(run.storage.step());
    EXPECT_EQ(run.state.accountDir.get(), dataDir() / utf8Path("小店"));
    EXPECT_EQ(logOf(run), line("登录") + line("创建数据库成功"));
}

TEST_F(AccountStorageTest, OnlyAnotherReportedAccountMarksTheFolderAsNotServing)
{
    // Before the folder is set, no name counts.
    ProgramRun run(m_program.path());
    EXPECT_FALSE(noteSignedInAccount(run.state, "shop_b"));
    run.state.setAccountName("shop_a");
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
        run.state.setAccountName(c.watcherName);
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
    const auto run = openAccount("拼多多旗舰店:客服1");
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
    const std::string name = "老店";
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

// The name a folder of its own gets: the readable part of the old folder name, the mark and
// the first 16 digits of the exact name's SHA-256.
std::string ownFolder(std::string_view readable, std::string_view name)
{
    return std::string(readable) + "\u2022" + sha256Hex(name).substr(0, 16);
}

TEST(AccountFolderName, NamesThatAlwaysWereTheirFolderKeepItExactly)
{
    // Older installs keep these accounts' settings, rules and logs in these folders.
    const std::pair<std::string, std::string> cases[] = {
        {"小店客服", "小店客服"},
        {"拼多多旗舰店:客服1", "拼多多旗舰店:客服1"},
        {"诺岚旗舰店:小美", "诺岚旗舰店:小美"},
        {"shop_kf1", "shop_kf1"},
        {"shop.name-1 (a)", "shop.name-1 (a)"},
        {"_", "_"},
        {"__", "__"},
        {"...", "..."},
        {"a?b", "a?b"},
        {"€x", "€x"},
        // The second byte of a GBK character may be 0x5C ('\\').
        {"乗嘰", "乗嘰"},
    };
    for (const auto& [name, folder] : cases) {
        EXPECT_EQ(accountFolderName(name), utf8Path(folder)) << name;
    }
}

TEST(AccountFolderName, EveryOtherNameGetsAFolderOfItsOwn)
{
    const std::pair<std::string, std::string> cases[] = {
        // Characters GBK cannot hold used to become "?".
        {"诺岚旗舰店:小美😀", ownFolder("诺岚旗舰店_小美_", "诺岚旗舰店:小美😀")},
        {"诺岚旗舰店:小美😁", ownFolder("诺岚旗舰店_小美_", "诺岚旗舰店:小美😁")},
        // Names that used to share their folder with a name that is its own folder name.
        {"shop/kf1", ownFolder("shop_kf1", "shop/kf1")},
        {"shop\\kf1", ownFolder("shop_kf1", "shop\\kf1")},
        {".", ownFolder("_", ".")},
        {"..", ownFolder("__", "..")},
        {"", ownFolder("_", "")},
        {"../../etc", ownFolder(".._.._etc", "../../etc")},
        {"/abs", ownFolder("_abs", "/abs")},
        {std::string("a\0b", 3), ownFolder("a", std::string("a\0b", 3))},
        {"x\r\ny\t\x7f", ownFolder("x__y__", "x\r\ny\t\x7f")},
        // Bytes that are no UTF-8.
        {"\xFF/", ownFolder("__", "\xFF/")},
        // A long name keeps 40 characters, far below the 255 bytes a folder name may have.
        {std::string(60, 'a') + "😀", ownFolder(std::string(40, 'a'), std::string(60, 'a') + "😀")},
    };
    std::set<fs::path> folders;
    for (const auto& [name, folder] : cases) {
        const fs::path made = accountFolderName(name);
        EXPECT_EQ(made, utf8Path(folder)) << name;
        EXPECT_EQ(std::distance(made.begin(), made.end()), 1) << name;
        EXPECT_TRUE(folders.insert(made).second) << name;
    }
    // Nor do they meet the names that are their own folder.
    for (const char* kept : {"shop_kf1", "_", "__", "诺岚旗舰店:小美"})
        EXPECT_FALSE(folders.contains(accountFolderName(kept))) << kept;
}

TEST_F(AccountStorageTest, AccountsWhoseNamesUsedToShareAFolderEachGetTheirOwn)
{
    // An older install holds shop_kf1's rules.
    {
        const auto older = openAccount("shop_kf1");
        ASSERT_TRUE(older->database.connection()->insertKeywordRule("1", "1", "kf1", "shop_kf1"));
    }
    const char* const names[] = {"shop_kf1", "shop/kf1", "shop\\kf1", "诺岚旗舰店:小美😀", "诺岚旗舰店:小美😁"};
    std::set<fs::path> accountDirs;
    for (const char* name : names) {
        const auto run = openAccount(name);
        const fs::path accountDir = run->state.accountDir.get();
        EXPECT_EQ(accountDir.parent_path(), dataDir()) << name;
        EXPECT_TRUE(accountDirs.insert(accountDir).second) << name;
        EXPECT_EQ(run->state.folderAccount.get(), name);
        // Only shop_kf1 finds its rules; every other account starts with its own.
        ASSERT_TRUE(run->database.isOpen()) << name;
        EXPECT_EQ(run->database.connection()->readKeywordRules().size(), std::string_view(name) == "shop_kf1" ? 1u : 0u)
            << name;
        ASSERT_TRUE(run->database.connection()->insertKeywordRule("1", "1", "kf", name));
    }
    EXPECT_EQ(accountDirs.count(dataDir() / "shop_kf1"), 1u);
}

TEST_F(AccountStorageTest, NamesThatDifferOnlyInCharactersGbkCannotHoldAreTwoAccounts)
{
    const auto run = openAccount("诺岚旗舰店:小美😀");
    EXPECT_FALSE(noteSignedInAccount(run->state, "诺岚旗舰店:小美😀"));
    EXPECT_FALSE(isAnotherAccountSignedIn(run->state));

    // The shop watcher keeps the other one: seen at once, before any report.
    run->state.setAccountName("诺岚旗舰店:小美😁");
    EXPECT_EQ(run->state.accountName.get(), gbk("诺岚旗舰店:小美") + "?");
    EXPECT_TRUE(isAnotherAccountSignedIn(run->state));
    EXPECT_TRUE(noteSignedInAccount(run->state, "诺岚旗舰店:小美😁"));
    EXPECT_TRUE(run->state.accountChanged.load());
    // The message names the folder's account as GBK shows it.
    EXPECT_NE(accountChangedMessage(run->state.folderAccount.get()).find(gbk("“诺岚旗舰店:小美?”")),
              std::string::npos);
}

TEST_F(AccountStorageTest, UnsafeAccountNameStaysInsideData)
{
    for (const std::string name : {"../../escaped", "..", "/", "a/..", "\xFF/.."}) {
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
