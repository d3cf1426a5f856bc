/*
 * Tests FloatingBarLogic. A setup timer waits for an account name, then once runs the worker
 * callback, opens the account's storage and database, logs the login and drives the creation UI.
 * Menu ticks are read from the settings file. Menu choices, the data-update toggle and exit
 * answers write settings or the log.
 */
#include "ui/floating_bar_logic.h"

#include "browser/auto_refresh.h"
#include "common/date_time.h"
#include "common/text.h"
#include "core/account_storage.h"
#include "core/operation_log.h"
#include "core/rule_database.h"
#include "core/settings_store.h"
#include "support/fake_creation_ui.h"
#include "support/fake_local_clock.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

using namespace korvane;
using korvane::fakes::FakeCreationUi;
using namespace korvane::testing;
using Calls = std::vector<std::string>;

namespace {

class FloatingBarLogicTest : public ::testing::Test
{
protected:
    // Setting the program folder first puts the account folder under the temporary directory.
    FloatingBarLogicTest() { m_state.programDir.set(m_dir.path()); }

    // The log file is named after the pinned clock's date.
    std::string todayLog() { return readFileBytes(m_state.logDir.get() / "20240303.txt"); }

    TempDir m_dir;
    AppState m_state;
    SettingsStore m_settings{m_state};
    // Members are built in declaration order, so the state, settings and clock exist before the
    // log, storage and bar they are passed to.
    fakes::FakeLocalClock m_clock{CivilTime{2024, 3, 3, 9, 0, 0}};
    OperationLog m_log{m_state, m_clock};
    RuleDatabase m_database;
    AccountStorage m_account{m_state, m_database, m_log};
    Calls m_calls;
    FakeCreationUi m_ui{m_calls};
    FloatingBarLogic m_bar{m_account, m_settings, m_log, m_ui, [this] { m_calls.push_back("workers"); }};
};

} // namespace

TEST_F(FloatingBarLogicTest, CreationWaitsForTheAccountThenRunsItsStepsInOrderOnce)
{
    EXPECT_FALSE(m_bar.onSetupTimer());
    EXPECT_FALSE(m_bar.onSetupTimer());
    EXPECT_EQ(m_calls, Calls{});
    EXPECT_TRUE(m_state.accountDir.get().empty());

    m_state.setAccountName("shop_a");
    EXPECT_TRUE(m_bar.onSetupTimer());
    EXPECT_TRUE(m_bar.isCreated());
    EXPECT_EQ(m_state.accountDir.get(), m_dir.path() / "data" / "shop_a");
    EXPECT_TRUE(m_database.isOpen());
    // Workers start first, then the settings item, the refresh box, and refresh controls with the
    // defaults "10 10 30 off timed" when no system.ini exists.
    EXPECT_EQ(m_calls, (Calls{"workers", "settingsItem", "refreshBox", "refresh 10 10 30 off timed"}));
    EXPECT_NE(todayLog().find(gbk("登录")), std::string::npos);

    // Later ticks (and a later account change) repeat nothing.
    m_state.setAccountName("shop_b");
    EXPECT_TRUE(m_bar.onSetupTimer());
    EXPECT_EQ(m_calls.size(), 4u);
}

TEST_F(FloatingBarLogicTest, RefreshControlsComeFromTheAccountsFile)
{
    m_state.setAccountName("shop_a");
    const auto accountDir = m_dir.path() / "data" / "shop_a";
    std::filesystem::create_directories(accountDir);
    korvane::testing::writeFileBytes(accountDir / "system.ini",
                                     "[system]\r\nauto_refresh=true\r\ntimed_refresh=false\r\nrandom_refresh_time=15\r\n");
    ASSERT_TRUE(m_bar.onSetupTimer());
    // auto_refresh=true, timed_refresh=false and random_refresh_time=15 appear as "on", "random"
    // and the middle 15, while 10 and 30 stay.
    EXPECT_EQ(m_calls.back(), "refresh 10 15 30 on random");
}

TEST_F(FloatingBarLogicTest, MenuTicksAreReadAfreshAndChoicesWriteTheOpposite)
{
    m_state.setAccountName("shop_a");
    ASSERT_TRUE(m_bar.onSetupTimer());
    EXPECT_EQ(m_bar.menuTicks(true), (FloatingBarLogic::MenuTicks{true, false, false, false}));

    const struct {
        // Each handler takes the tick as shown and writes its opposite, so choosing with false
        // stores true.
        void (FloatingBarLogic::*choose)(bool) const;
        const char* key;
    } items[] = {
        {&FloatingBarLogic::onKeywordsReplyChosen, "keywords-reply"},
        {&FloatingBarLogic::onRandomReplyChosen, "random-reply"},
        {&FloatingBarLogic::onDelayReplyChosen, "delay-reply"},
    };
    for (const auto& item : items) {
        (m_bar.*item.choose)(false);
        EXPECT_NE(readFileBytes(m_settings.filePath()).find(std::string(item.key) + "=true"),
                  std::string::npos);
        (m_bar.*item.choose)(true);
        EXPECT_NE(readFileBytes(m_settings.filePath()).find(std::string(item.key) + "=false"),
                  std::string::npos);
    }

    // Whatever changed the file in between, the next pop-up shows the file.
    m_settings.write(Setting::KeywordsReply, true);
    m_settings.write(Setting::DelayReply, true);
    // The argument becomes the first tick, and the written KeywordsReply and DelayReply show as
    // the second and fourth.
    EXPECT_EQ(m_bar.menuTicks(false), (FloatingBarLogic::MenuTicks{false, true, false, true}));
}

TEST_F(FloatingBarLogicTest, KeepOnTopExpandAndDataUpdate)
{
    EXPECT_FALSE(FloatingBarLogic::keepOnTopAfterChoice(true));
    EXPECT_TRUE(FloatingBarLogic::keepOnTopAfterChoice(false));
    // Not selected (collapsed) expands; selected collapses: two clicks return to 72.
    EXPECT_EQ(FloatingBarLogic::heightAfterExpandToggle(false), 348);
    EXPECT_EQ(FloatingBarLogic::heightAfterExpandToggle(true), 72);

    m_state.setAccountName("shop_a");
    ASSERT_TRUE(m_bar.onSetupTimer());
    m_bar.onDataUpdateToggled(true);
    EXPECT_NE(readFileBytes(m_settings.filePath()).find("data-update=true"), std::string::npos);
    m_bar.onDataUpdateToggled(false);
    EXPECT_NE(readFileBytes(m_settings.filePath()).find("data-update=false"), std::string::npos);
}

TEST_F(FloatingBarLogicTest, ExitWritesOneLineOnlyOnOk)
{
    m_state.setAccountName("shop_a");
    ASSERT_TRUE(m_bar.onSetupTimer());
    const std::string before = todayLog();
    EXPECT_FALSE(m_bar.onExitAnswer(false));
    EXPECT_EQ(todayLog(), before);
    EXPECT_TRUE(m_bar.onExitAnswer(true));
    // An OK appends one line: the pinned clock's stamp, four spaces, the action text, four spaces
    // and CRLF, all in gbk.
    EXPECT_EQ(todayLog(), before + gbk("2024/03/03 09:00:00    退出    \r\n"));
}
