/*
 * Drives the whole started program the way a merchant and the platform would, and reads back what
 * it did. SharedRoadTest holds one AppHarness in a static pointer from startProgram until
 * TearDownTestSuite, so h() and bar() are only valid between the two. The waiting helpers all rest
 * on waitFor: waitForPolls counts the page poller's started and ended polls, and waitForChecks
 * uses the today count shown on the bar's badge as a marker of a finished check. The log helpers
 * turn today's operation log into UTF-8 and cut single lines out of it.
 */
#include "road_harness.h"

#include "app/gui/shop_session.h"
#include "browser/gui/qt_browser_bridge.h"
#include "common/text.h"
#include "core/operation_log.h"
#include "core/rule_store.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/skinned_window.h"
#include "platform/gui/window_kit.h"
#include "support/test_files.h"
#include "ui/gui/floating_bar.h"

#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QWebEngineView>

namespace korvane::testing {

AppHarness* SharedRoadTest::s_harness = nullptr;

void SharedRoadTest::startProgram(const std::optional<MerchantProfile>& signedIn)
{
    s_harness = new AppHarness(KorvaneApp::Start::Everything);
    if (signedIn)
        s_harness->sim().signIn(*signedIn);
    ASSERT_TRUE(s_harness->start());
    // An ASSERT failing here leaves only startProgram; the harness stays allocated and
    // TearDownTestSuite deletes it.
    ASSERT_TRUE(waitForAccountSetUp(*s_harness));
}

void SharedRoadTest::TearDownTestSuite()
{
    delete s_harness;
    s_harness = nullptr;
}

FloatingBar& SharedRoadTest::bar()
{
    return *s_harness->app().shopSession().floatingBar();
}

bool waitForAccountSetUp(AppHarness& harness, int timeoutMs)
{
    return waitFor(
        [&] { return harness.app().shopSession().floatingBar() && !harness.state().accountDir.get().empty(); },
        timeoutMs);
}

bool waitForShownBar(AppHarness& harness, const QString& shopName, int timeoutMs)
{
    return waitFor(
        [&] {
            FloatingBar* bar = harness.app().shopSession().floatingBar();
            return bar && bar->window()->isVisible()
                   && findUnit<QLabel>(bar->window(), QStringLiteral("标签EX_主窗口_用户名"))->text() == shopName;
        },
        timeoutMs);
}

void chooseBarMenuItem(FloatingBar& bar, const QString& itemName)
{
    const QPoint inside(280, 10);
    QContextMenuEvent click(QContextMenuEvent::Mouse, inside, bar.window()->mapToGlobal(inside));
    QCoreApplication::sendEvent(bar.window(), &click);
    findUnit<QAction>(bar.window(), itemName)->trigger();
    bar.menu()->hide();
}

bool pressKeyInChatView(AppHarness& harness)
{
    // The flag is cleared first, so the wait below can only end on a report made after this key
    // press.
    harness.state().keyboardIdle = false;
    harness.app().bridge().focus(harness.chatView());
    QWebEngineView* view = harness.view(harness.chatView());
    if (!view || !view->focusProxy())
        return false;
    // The engine can lose the first key after a page has loaded: the key is pressed again until
    // the page reports it (a second after the key when it got it).
    QElapsedTimer waited;
    waited.start();
    // Each round waits up to five seconds for the report, so the last round can run past
    // kWaitLimitMs by up to that much.
    while (waited.elapsed() < kWaitLimitMs) {
        QTest::keyClick(view->focusProxy(), Qt::Key_Shift);
        if (waitFor([&] { return harness.state().keyboardIdle.load(); }, 5000))
            return true;
    }
    return false;
}

bool waitForPolls(AppHarness& harness, int polls)
{
    const PagePoller& poller = harness.app().shopSession().pagePoller();
    // A poll that has started but not ended counts among those to wait for: with 10 started, 9
    // ended and polls 1, the target is 11, so both the running poll and the next one must end.
    const std::uint64_t last = poller.pollsStarted() + static_cast<std::uint64_t>(polls);
    const auto period = std::chrono::duration_cast<std::chrono::milliseconds>(PagePoller::kPeriod).count();
    // The time limit grows by one period for each poll waited for.
    return waitFor([&] { return poller.pollsEnded() >= last; }, kWaitLimitMs + polls * static_cast<int>(period));
}

std::optional<ChatText> waitForReply(PlatformSimulator& sim, const std::string& buyerId, int timeoutMs)
{
    // Stays empty when no reply arrives in time, so the result of waitFor is not needed.
    std::optional<ChatText> found;
    waitFor(
        [&] {
            for (const ChatText& reply : sim.replies()) {
                if (reply.buyerId == buyerId) {
                    found = reply;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

bool addKeywordRule(AppHarness& harness, const std::string& matchType, const QString& keyword, const QString& reply)
{
    // A separate store on the account's database path; false when either the open or the insert
    // fails.
    RuleStore store;
    return store.open(harness.state().databasePath.get())
           && store.insertKeywordRule("1", matchType, gbkText(keyword), gbkText(reply));
}

bool waitForChecks(AppHarness& harness, int checks)
{
    FloatingBar* bar = harness.app().shopSession().floatingBar();
    if (!bar)
        return false;
    auto* badge = findUnit<QAbstractButton>(bar->window(), QStringLiteral("按钮EX_客服消息"));
    // Numbers the tests' lists never reach; one after the other, so each is a new check's.
    constexpr int kFirstCount = 91;
    // The loop sets checks+1 counts, for 2: 91, 92, 93. A check that was already running when 91
    // was set can show it, so only the later changes prove whole checks.
    bool ran = true;
    for (int i = 0; i <= checks && ran; ++i) {
        harness.sim().setTodayCount(kFirstCount + i);
        ran = waitFor([&] { return badge->text() == QString::number(kFirstCount + i); }, 15000);
    }
    // Cleared even when a wait failed.
    harness.sim().setTodayCount(std::nullopt);
    return ran;
}

std::string operationLogText(AppHarness& harness)
{
    return ansiToUtf8(readFileBytes(harness.app().operationLog().todayFile()));
}

std::vector<std::string> logLinesOf(const std::string& log, const std::string& operation, const std::string& nickname)
{
    std::vector<std::string> lines;
    // The "|" after the nickname keeps 买家1 from matching the lines of 买家10.
    const std::string start = "    " + operation + "    [" + nickname + "|";
    for (size_t at = log.find(start); at != std::string::npos; at = log.find(start, at + 1))
        lines.push_back(log.substr(at + 4, log.find('\r', at) - at - 4));
    return lines;
}

std::map<std::string, std::vector<std::string>> repliesByBuyer(const PlatformSimulator& sim)
{
    std::map<std::string, std::vector<std::string>> replies;
    // Each buyer's texts keep the order of sim.replies().
    for (const ChatText& reply : sim.replies())
        replies[reply.buyerId].push_back(reply.text);
    return replies;
}

} // namespace korvane::testing
