#include "core/settings_store.h"

#include "common/text.h"
#include "core/app_state.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace korvane;
using namespace korvane::testing;

namespace fs = std::filesystem;

namespace {

using SwitchReader = bool (SettingsStore::*)() const;
using NumberReader = std::string (SettingsStore::*)() const;

struct SwitchCase {
    const char* key;
    SwitchReader reader;
    bool fallback;
};

const std::vector<SwitchCase>& switchReaders()
{
    static const std::vector<SwitchCase> readers = {
        {"keywords-reply", &SettingsStore::readKeywordsReply, false},
        {"random-reply", &SettingsStore::readRandomReply, false},
        {"delay-reply", &SettingsStore::readDelayReply, false},
        {"random-character", &SettingsStore::readRandomCharacter, false},
        {"keyword-random-character", &SettingsStore::readKeywordRandomCharacter, false},
        {"random-reply-text", &SettingsStore::readRandomReplyText, true},
        {"mobile-mode", &SettingsStore::readMobileMode, true},
        {"auto_refresh", &SettingsStore::readAutoRefresh, false},
        {"timed_refresh", &SettingsStore::readTimedRefresh, true},
    };
    return readers;
}

struct NumberCase {
    const char* key;
    NumberReader reader;
    std::optional<std::string> stored;  // none: the key is absent
    const char* expected;
};

class SettingsStoreTest : public ::testing::Test
{
protected:
    SettingsStoreTest() { m_state.accountDir.set(m_dir.path()); }

    fs::path iniFile() const { return m_dir.path() / "system.ini"; }

    // A file as a user might have left it, with only this key in section system.
    void storeOnly(const std::string& key, const std::optional<std::string>& value)
    {
        fs::remove(iniFile());
        if (value)
            writeFileBytes(iniFile(), "[system]\r\n" + key + "=" + *value + "\r\n");
    }

    TempDir m_dir;
    AppState m_state;
    SettingsStore m_store{m_state};
};

TEST_F(SettingsStoreTest, NewAccountReadsTheDefaults)
{
    for (const auto& r : switchReaders())
        EXPECT_EQ((m_store.*r.reader)(), r.fallback) << r.key;
    EXPECT_EQ(m_store.readDelayReplyTime(), "120");
    EXPECT_EQ(m_store.readTimedRefreshTime(), "10");
    EXPECT_EQ(m_store.readRandomRefreshMin(), "10");
    EXPECT_EQ(m_store.readRandomRefreshMax(), "30");
    EXPECT_EQ(m_store.readRandomReplyExpression(), "");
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
    const std::vector<Stored> stored = {
        {"true", true}, {"True", false}, {"TRUE", false}, {"false", false},
        {"1", false},   {"yes", false},  {"", false},     {"truex", false},
    };
    for (const auto& r : switchReaders()) {
        for (const auto& s : stored) {
            storeOnly(r.key, s.text);
            EXPECT_EQ((m_store.*r.reader)(), s.on) << r.key << "=" << s.text;
        }
    }
}

TEST_F(SettingsStoreTest, NumbersAreClampedAndReadAsDecimalText)
{
    const NumberReader delay = &SettingsStore::readDelayReplyTime;
    const NumberReader timed = &SettingsStore::readTimedRefreshTime;
    const NumberReader low = &SettingsStore::readRandomRefreshMin;
    const NumberReader high = &SettingsStore::readRandomRefreshMax;
    const std::vector<NumberCase> cases = {
        {"delay-reply-time", delay, std::nullopt, "120"},
        {"delay-reply-time", delay, "59", "60"},
        {"delay-reply-time", delay, "60", "60"},
        {"delay-reply-time", delay, "180", "180"},
        {"delay-reply-time", delay, "181", "180"},
        {"delay-reply-time", delay, "90s", "90"},
        {"delay-reply-time", delay, "abc", "60"},
        {"delay-reply-time", delay, "", "60"},
        {"delay-reply-time", delay, "-100", "60"},
        {"delay-reply-time", delay, "99999999999", "180"},
        {"delay-reply-time", delay, gbk("９０"), "90"},
        {"timed_refresh_time", timed, std::nullopt, "10"},
        {"timed_refresh_time", timed, "5", "10"},
        {"timed_refresh_time", timed, "1000", "999"},
        {"timed_refresh_time", timed, "045", "45"},
        {"timed_refresh_time", timed, "999", "999"},
        {"timed_refresh_time", timed, gbk("４５"), "45"},
        {"random_refresh_time", low, std::nullopt, "10"},
        {"random_refresh_time", low, "9", "10"},
        {"random_refresh_time", low, "25", "25"},
        {"random_refresh1_time", high, std::nullopt, "30"},
        {"random_refresh1_time", high, "1000", "999"},
        {"random_refresh1_time", high, "", "10"},
    };
    for (const auto& c : cases) {
        storeOnly(c.key, c.stored);
        EXPECT_EQ((m_store.*c.reader)(), c.expected) << c.key << "=" << c.stored.value_or("<absent>");
    }
}

TEST_F(SettingsStoreTest, EmptyRandomReplyTextMeansEmojiCodes)
{
    storeOnly("random-reply-text", "");
    EXPECT_FALSE(m_store.readRandomReplyText());
}

TEST_F(SettingsStoreTest, DisabledEmojiAreComparedByValue)
{
    struct Case {
        std::string stored;
        int emoji;
        bool disabled;
    };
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
    EXPECT_TRUE(m_store.writeSwitch("keywords-reply", true));
    EXPECT_TRUE(m_store.readKeywordsReply());
    EXPECT_TRUE(m_store.writeSwitch(Setting::KeywordsReply, false));
    EXPECT_FALSE(m_store.readKeywordsReply());
    EXPECT_TRUE(m_store.write(Setting::DelayReplyTime, "150"));
    EXPECT_EQ(m_store.readDelayReplyTime(), "150");
    EXPECT_TRUE(m_store.write("random-reply-expression", "2,7"));
    EXPECT_TRUE(m_store.isEmojiDisabled(7));
    EXPECT_EQ(readFileBytes(iniFile()),
              "[system]\r\nkeywords-reply=false\r\ndelay-reply-time=150\r\nrandom-reply-expression=2,7\r\n");
}

TEST_F(SettingsStoreTest, HandEditedFileReads)
{
    writeFileBytes(iniFile(), "\xEF\xBB\xBF; my settings\n[other]\nkeywords-reply=false\n\n"
                              "[ SYSTEM ]\n  KEYWORDS-REPLY = true\nTimed_Refresh_Time=  300  ");
    EXPECT_TRUE(m_store.readKeywordsReply());
    EXPECT_EQ(m_store.readTimedRefreshTime(), "300");
    EXPECT_TRUE(m_store.writeSwitch(Setting::AutoRefresh, true));
    EXPECT_TRUE(m_store.readAutoRefresh());
    EXPECT_TRUE(m_store.readKeywordsReply());
    EXPECT_EQ(m_store.readTimedRefreshTime(), "300");
}

TEST_F(SettingsStoreTest, EverySettingHasItsStoredKey)
{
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
    for (const auto& [setting, key] : keys)
        EXPECT_EQ(settingKey(setting), key);
}

TEST(SettingsStoreWithoutAccount, ReadsDefaultsAndWritesNothing)
{
    TempDir dir;
    AppState state;
    const SettingsStore store(state);
    EXPECT_EQ(store.filePath(), fs::path());
    EXPECT_FALSE(store.writeSwitch(Setting::KeywordsReply, true));
    EXPECT_FALSE(store.readKeywordsReply());
    EXPECT_TRUE(store.readRandomReplyText());
    EXPECT_EQ(store.readDelayReplyTime(), "120");
    EXPECT_FALSE(fs::exists("system.ini"));

    // The path is taken from the state on every call.
    state.accountDir.set(dir.path());
    EXPECT_TRUE(store.writeSwitch(Setting::KeywordsReply, true));
    EXPECT_TRUE(store.readKeywordsReply());
    EXPECT_EQ(store.filePath(), dir.path() / "system.ini");
}

TEST(SettingsStoreWithoutAccount, MissingAccountFolderFailsQuietly)
{
    TempDir dir;
    AppState state;
    state.accountDir.set(dir.path() / "gone");
    const SettingsStore store(state);
    EXPECT_FALSE(store.write(Setting::DelayReplyTime, "90"));
    EXPECT_EQ(store.readDelayReplyTime(), "120");
}

} // namespace
