/*
 * Tests for the store that keeps per-account settings in a system.ini inside the account folder
 * held by the app state. The fixture points that folder at a temporary directory, and storeOnly
 * leaves a file holding one key under section system. The tests cover several behaviours: absent
 * keys read as defaults, switches and numbers parse strictly and are clamped, and the
 * disabled-emoji list is compared by value. Writes are seen by the next read, in write order.
 * Writes are refused once the signed-in account differs from the folder's account. Hand-edited
 * files still read.
 */
#include "core/settings_store.h"

#include "common/text.h"
#include "core/app_state.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace korvane;
using namespace korvane::testing;

namespace fs = std::filesystem;

namespace {

// One switch as stored: its key in the file, its setting, and what it reads as when the key is
// absent.
struct SwitchCase {
    const char* key;
    Setting setting;
    bool fallback;
};

const std::vector<SwitchCase>& switchKeys()
{
    // Built once on first call. Only RandomReplyText, MobileMode and TimedRefresh default to on.
    static const std::vector<SwitchCase> switches = {
        {"keywords-reply", Setting::KeywordsReply, false},
        {"random-reply", Setting::RandomReply, false},
        {"delay-reply", Setting::DelayReply, false},
        {"random-character", Setting::RandomCharacter, false},
        {"keyword-random-character", Setting::KeywordRandomCharacter, false},
        {"random-reply-text", Setting::RandomReplyText, true},
        {"mobile-mode", Setting::MobileMode, true},
        {"auto_refresh", Setting::AutoRefresh, false},
        {"timed_refresh", Setting::TimedRefresh, true},
    };
    return switches;
}

// The expected value is what readNumber returns after parsing and clamping.
struct NumberCase {
    const char* key;
    Setting setting;
    std::optional<std::string> stored;  // none: the key is absent
    int expected;
};

class SettingsStoreTest : public ::testing::Test
{
protected:
    // The store resolves its file from this folder, so every read and write lands in the temporary
    // directory.
    SettingsStoreTest() { m_state.accountDir.set(m_dir.path()); }

    fs::path iniFile() const { return m_dir.path() / "system.ini"; }

    // A file as a user might have left it, with only this key in section system.
    void storeOnly(const std::string& key, const std::optional<std::string>& value)
    {
        // The file is removed first, so an absent value leaves no file at all and no case sees the
        // previous case's key.
        fs::remove(iniFile());
        if (value)
            writeFileBytes(iniFile(), "[system]\r\n" + key + "=" + *value + "\r\n");
    }

    TempDir m_dir;
    AppState m_state;
    // Declared after m_state, so the state exists before the store is constructed from it;
    // reordering the members would break this.
    SettingsStore m_store{m_state};
};

TEST_F(SettingsStoreTest, NewAccountReadsTheDefaults)
{
    for (const auto& r : switchKeys())
        EXPECT_EQ(m_store.readSwitch(r.setting), r.fallback) << r.key;
    EXPECT_EQ(m_store.readNumber(Setting::DelayReplyTime), 120);
    EXPECT_EQ(m_store.readNumber(Setting::TimedRefreshTime), 10);
    EXPECT_EQ(m_store.readNumber(Setting::RandomRefreshMin), 10);
    EXPECT_EQ(m_store.readNumber(Setting::RandomRefreshMax), 30);
    EXPECT_EQ(m_store.readText(Setting::RandomReplyExpression), "");
    // Emoji are numbered 1 to 59, and none is disabled without a stored list.
    for (int emoji = 1; emoji <= 59; ++emoji)
        EXPECT_FALSE(m_store.isEmojiDisabled(emoji)) << emoji;
    EXPECT_FALSE(fs::exists(iniFile()));  // reading creates nothing
}

TEST_F(SettingsStoreTest, SwitchesAreOnOnlyForTheExactTextTrue)
{
    struct Stored {
        std::string text;
        bool on;
    };
    // Only the exact lowercase text counts as on. Case variants, 1, yes, empty and a longer word
    // starting with true all read as off.
    const std::vector<Stored> stored = {
        {"true", true}, {"True", false}, {"TRUE", false}, {"false", false},
        {"1", false},   {"yes", false},  {"", false},     {"truex", false},
    };
    for (const auto& r : switchKeys()) {
        for (const auto& s : stored) {
            storeOnly(r.key, s.text);
            EXPECT_EQ(m_store.readSwitch(r.setting), s.on) << r.key << "=" << s.text;
        }
    }
}

TEST_F(SettingsStoreTest, NumbersAreReadAndClamped)
{
    const Setting delay = Setting::DelayReplyTime;
    const Setting timed = Setting::TimedRefreshTime;
    const Setting low = Setting::RandomRefreshMin;
    const Setting high = Setting::RandomRefreshMax;
    // delay-reply-time is clamped to 60..180 and timed_refresh_time to 10..999. Leading digits are
    // read, so 90s gives 90. Text with no digits, an empty value or a negative number gives the
    // lower bound. A value too big for an int gives the upper bound. Full-width digits read like
    // ASCII ones. An empty random_refresh1_time gives 10, not its default of 30.
    const std::vector<NumberCase> cases = {
        {"delay-reply-time", delay, std::nullopt, 120},
        {"delay-reply-time", delay, "59", 60},
        {"delay-reply-time", delay, "60", 60},
        {"delay-reply-time", delay, "180", 180},
        {"delay-reply-time", delay, "181", 180},
        {"delay-reply-time", delay, "90s", 90},
        {"delay-reply-time", delay, "abc", 60},
        {"delay-reply-time", delay, "", 60},
        {"delay-reply-time", delay, "-100", 60},
        {"delay-reply-time", delay, "99999999999", 180},
        {"delay-reply-time", delay, gbk("９０"), 90},
        {"timed_refresh_time", timed, std::nullopt, 10},
        {"timed_refresh_time", timed, "5", 10},
        {"timed_refresh_time", timed, "1000", 999},
        {"timed_refresh_time", timed, "045", 45},
        {"timed_refresh_time", timed, "999", 999},
        {"timed_refresh_time", timed, gbk("４５"), 45},
        {"random_refresh_time", low, std::nullopt, 10},
        {"random_refresh_time", low, "9", 10},
        {"random_refresh_time", low, "25", 25},
        {"random_refresh1_time", high, std::nullopt, 30},
        {"random_refresh1_time", high, "1000", 999},
        {"random_refresh1_time", high, "", 10},
    };
    for (const auto& c : cases) {
        storeOnly(c.key, c.stored);
        // value_or labels the absent case in the failure message.
        EXPECT_EQ(m_store.readNumber(c.setting), c.expected) << c.key << "=" << c.stored.value_or("<absent>");
    }
}

TEST_F(SettingsStoreTest, EmptyRandomReplyTextMeansEmojiCodes)
{
    // An empty value reads as off, although an absent key reads as on.
    storeOnly("random-reply-text", "");
    EXPECT_FALSE(m_store.readSwitch(Setting::RandomReplyText));
}

TEST_F(SettingsStoreTest, DisabledEmojiAreComparedByValue)
{
    struct Case {
        std::string stored;
        int emoji;
        bool disabled;
    };
    // Items are split on ASCII commas and compared as numbers. 05 and leading blanks or tabs still
    // give 5, and trailing letters are ignored. Whole items are compared, so "12" disables neither
    // 1 nor 2. Empty items and 0 disable nothing. A full-width comma does not split, so "１７，３"
    // leaves 3 enabled.
    const std::vector<Case> cases = {
        {"1,,3", 1, true},   {"1,,3", 2, false},    {"1,,3", 3, true},    {"5", 5, true},
        {"05", 5, true},     {"1, 5", 5, true},     {"1,\t5", 5, true},   {gbk("５"), 5, true},
        {"3,17,42", 42, true}, {"3,17,42", 4, false}, {"12", 1, false},  {"12", 2, false},
        {"5abc", 5, true},   {"", 1, false},        {",", 1, false},      {"0,,", 0, false},
        {"3,17,", 17, true}, {gbk("１７，３"), 3, false},
    };
    for (const auto& c : cases) {
        storeOnly("random-reply-expression", c.stored);
        EXPECT_EQ(m_store.isEmojiDisabled(c.emoji), c.disabled) << c.stored << " / " << c.emoji;
    }
}

TEST_F(SettingsStoreTest, AWriteIsSeenByTheNextRead)
{
    EXPECT_TRUE(m_store.write(Setting::KeywordsReply, true));
    EXPECT_TRUE(m_store.readSwitch(Setting::KeywordsReply));
    EXPECT_TRUE(m_store.write(Setting::KeywordsReply, false));
    EXPECT_FALSE(m_store.readSwitch(Setting::KeywordsReply));
    EXPECT_TRUE(m_store.write(Setting::DelayReplyTime, "150"));
    EXPECT_EQ(m_store.readNumber(Setting::DelayReplyTime), 150);
    EXPECT_TRUE(m_store.write(Setting::RandomReplyExpression, "2,7"));
    EXPECT_TRUE(m_store.isEmojiDisabled(7));
    // The second write of keywords-reply replaced its value in place. New keys are appended in
    // write order, with CRLF line ends.
    EXPECT_EQ(readFileBytes(iniFile()),
              "[system]\r\nkeywords-reply=false\r\ndelay-reply-time=150\r\nrandom-reply-expression=2,7\r\n");

    // A box's text with blanks around it (which the file cannot keep) is stored as it reads.
    EXPECT_TRUE(m_store.write(Setting::TimedRefreshTime, " 20\t"));
    // Surrounding blanks and the tab are dropped on the way in.
    EXPECT_EQ(m_store.readText(Setting::TimedRefreshTime), "20");
}

TEST_F(SettingsStoreTest, NothingIsWrittenOnceAnotherAccountIsSignedIn)
{
    // Folder account and account name match, so writes are allowed.
    m_state.folderAccount.set("shop_a");
    m_state.setAccountName("shop_a");
    EXPECT_TRUE(m_store.write(Setting::KeywordsReply, true));
    // The watcher keeps another account's name: the first account's file is no longer written,
    // and it still reads as it stands.
    m_state.setAccountName("shop_b");
    EXPECT_FALSE(m_store.write(Setting::KeywordsReply, false));
    EXPECT_FALSE(m_store.write(Setting::DelayReplyTime, "150"));
    EXPECT_TRUE(m_store.readSwitch(Setting::KeywordsReply));
    EXPECT_EQ(readFileBytes(iniFile()), "[system]\r\nkeywords-reply=true\r\n");
}

TEST_F(SettingsStoreTest, HandEditedFileReads)
{
    // The file has a UTF-8 BOM, a semicolon comment, the same key in another section (ignored), a
    // padded upper-case section name, padded keys in other cases and no final newline.
    writeFileBytes(iniFile(), "\xEF\xBB\xBF; my settings\n[other]\nkeywords-reply=false\n\n"
                              "[ SYSTEM ]\n  KEYWORDS-REPLY = true\nTimed_Refresh_Time=  300  ");
    EXPECT_TRUE(m_store.readSwitch(Setting::KeywordsReply));
    EXPECT_EQ(m_store.readNumber(Setting::TimedRefreshTime), 300);
    // Writing into such a file keeps the keys already there readable.
    EXPECT_TRUE(m_store.write(Setting::AutoRefresh, true));
    EXPECT_TRUE(m_store.readSwitch(Setting::AutoRefresh));
    EXPECT_TRUE(m_store.readSwitch(Setting::KeywordsReply));
    EXPECT_EQ(m_store.readNumber(Setting::TimedRefreshTime), 300);
}

TEST_F(SettingsStoreTest, EverySettingHasItsStoredKey)
{
    // Keys mix hyphens and underscores. RandomRefreshMin and RandomRefreshMax map to
    // random_refresh_time and random_refresh1_time.
    const std::vector<std::pair<Setting, const char*>> keys = {
        {Setting::KeywordsReply, "keywords-reply"},
        {Setting::RandomReply, "random-reply"},
        {Setting::DelayReply, "delay-reply"},
        {Setting::DelayReplyTime, "delay-reply-time"},
        {Setting::RandomCharacter, "random-character"},
        {Setting::KeywordRandomCharacter, "keyword-random-character"},
        {Setting::RandomReplyText, "random-reply-text"},
        {Setting::MobileMode, "mobile-mode"},
        {Setting::RandomReplyExpression, "random-reply-expression"},
        {Setting::AutoRefresh, "auto_refresh"},
        {Setting::TimedRefresh, "timed_refresh"},
        {Setting::RandomRefresh, "random_refresh"},
        {Setting::TimedRefreshTime, "timed_refresh_time"},
        {Setting::RandomRefreshMin, "random_refresh_time"},
        {Setting::RandomRefreshMax, "random_refresh1_time"},
        {Setting::DataUpdate, "data-update"},
    };
    for (const auto& [setting, key] : keys) {
        fs::remove(iniFile());
        // write accepts text for any setting, switches included, and a fresh file holds just that
        // key.
        EXPECT_TRUE(m_store.write(setting, "x"));
        EXPECT_EQ(readFileBytes(iniFile()), "[system]\r\n" + std::string(key) + "=x\r\n");
        EXPECT_EQ(m_store.readText(setting), "x") << key;
    }
}

TEST(SettingsStoreWithoutAccount, ReadsDefaultsAndWritesNothing)
{
    TempDir dir;
    AppState state;
    const SettingsStore store(state);
    // No account folder gives an empty path, and write fails rather than writing beside the
    // program.
    EXPECT_EQ(store.filePath(), fs::path());
    EXPECT_FALSE(store.write(Setting::KeywordsReply, true));
    EXPECT_FALSE(store.readSwitch(Setting::KeywordsReply));
    EXPECT_TRUE(store.readSwitch(Setting::RandomReplyText));
    EXPECT_EQ(store.readNumber(Setting::DelayReplyTime), 120);
    // A relative system.ini in the working directory would be the sign of a write with no folder.
    EXPECT_FALSE(fs::exists("system.ini"));

    // The path is taken from the state on every call.
    state.accountDir.set(dir.path());
    EXPECT_TRUE(store.write(Setting::KeywordsReply, true));
    EXPECT_TRUE(store.readSwitch(Setting::KeywordsReply));
    EXPECT_EQ(store.filePath(), dir.path() / "system.ini");
}

TEST(SettingsStoreWithoutAccount, MissingAccountFolderFailsQuietly)
{
    TempDir dir;
    AppState state;
    // A folder that does not exist makes write return false without throwing, and reads fall back
    // to defaults.
    state.accountDir.set(dir.path() / "gone");
    const SettingsStore store(state);
    EXPECT_FALSE(store.write(Setting::DelayReplyTime, "90"));
    EXPECT_EQ(store.readNumber(Setting::DelayReplyTime), 120);
}

} // namespace
