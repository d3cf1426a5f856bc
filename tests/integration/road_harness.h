#pragma once

#include "app_harness.h"

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane {
class FloatingBar;
} // namespace korvane

namespace korvane::testing {

// A test suite that shares one whole started program (shop watcher, floating bar, workers)
// against its simulator; the tests of one program run in order against it.
class SharedRoadTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { startProgram(std::nullopt); }
    static void TearDownTestSuite();
    // Starts the shared program; with a profile, the simulator has that merchant signed in from
    // the start, so it is the account the program serves (a suite's own SetUpTestSuite).
    static void startProgram(const std::optional<MerchantProfile>& signedIn);
    static AppHarness& h() { return *s_harness; }
    // The floating bar the shop watcher has loaded (it may not be shown yet).
    static FloatingBar& bar();

private:
    static AppHarness* s_harness;
};

// Waits until the floating bar is loaded and the account's storage is set up (the workers run).
bool waitForAccountSetUp(AppHarness& harness, int timeoutMs = kWaitLimitMs);
// Waits until the shop watcher has shown the bar with the shop's name.
bool waitForShownBar(AppHarness& harness, const QString& shopName, int timeoutMs = kWaitLimitMs);

// Chooses an item of the bar's right-click menu the way the user does: a right click on the
// bar (which ticks the menu afresh), then the item; the menu is closed again.
void chooseBarMenuItem(FloatingBar& bar, const QString& itemName);

// A real key press in the chat view (again when the engine lost it), then the page's report of
// an idle keyboard one second later: from then on replies are typed.
bool pressKeyInChatView(AppHarness& harness);

// Waits until the poll that runs now (if one does) and `polls` more have checked the chat page.
// All the program does on the page it does in a poll, so "nothing more happens" is known once
// they have run; on a busy machine a poll can take longer than its period.
bool waitForPolls(AppHarness& harness, int polls);

// The first reply the buyer got, waiting for it; nothing when none came in time.
std::optional<ChatText> waitForReply(PlatformSimulator& sim, const std::string& buyerId, int timeoutMs = kWaitLimitMs);

// Adds a keyword rule (enabled) to the account's rule database with a connection of its own.
bool addKeywordRule(AppHarness& harness, const std::string& matchType, const QString& keyword, const QString& reply);

// Waits until the chat-page check has run from start to end this many times more: each time the
// today count is set to a new number, which the check's next run shows on the bar's badge. The
// count goes back to the number of listed conversations after.
bool waitForChecks(AppHarness& harness, int checks);

// Today's operation log of the account, as UTF-8.
std::string operationLogText(AppHarness& harness);
// The lines of the log with the operation ("[自动回复]", "[自动回复未发送]", ...) whose detail
// begins with the nickname, without their time and line end.
std::vector<std::string> logLinesOf(const std::string& log, const std::string& operation, const std::string& nickname);
// The texts each buyer got, in the order the page sent them.
std::map<std::string, std::vector<std::string>> repliesByBuyer(const PlatformSimulator& sim);

} // namespace korvane::testing
