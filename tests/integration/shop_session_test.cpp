// The whole program in-process against the simulated platform: the shop watcher brings the
// floating bar up, the bar's creation sets the account up and starts the workers, and buyers'
// messages get their replies typed into the chat page. The tests run in order on one program.
#include "road_harness.h"

#include "app/gui/shop_session.h"
#include "autoreply/gui/reply_debug_window.h"
#include "browser/gui/browser_window.h"
#include "browser/gui/qt_browser_bridge.h"
#include "common/crypto.h"
#include "common/text.h"
#include "common/text_scrambler.h"
#include "core/ini_file.h"
#include "core/operation_log.h"
#include "core/rule_store.h"
#include "platform/gui/feedback_label.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/skinned_window.h"
#include "platform/gui/window_kit.h"
#include "support/shown_text.h"
#include "support/test_files.h"
#include "ui/gui/floating_bar.h"
#include "ui/gui/settings_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace korvane;
using namespace korvane::testing;

namespace {

const QString kShopName = QStringLiteral("小李的杂货铺");
const QString kAccountName = QStringLiteral("店主小李");

class ShopSessionTest : public korvane::testing::SharedRoadTest
{
protected:
    SkinnedWindow* browserFrame() { return h().app().browserWindow().window(); }
    template<typename T>
    T* browserUnit(const char* name)
    {
        return findUnit<T>(browserFrame(), QString::fromUtf8(name));
    }
    template<typename T>
    T* barUnit(const char* name)
    {
        return findUnit<T>(bar().window(), QString::fromUtf8(name));
    }
    std::filesystem::path accountDir() { return h().home() / "data" / "店主小李"; }
    std::string operationLog() { return ansiToUtf8(readFileBytes(h().app().operationLog().todayFile())); }
    std::string systemIni(const char* key)
    {
        return readIniString(accountDir() / "system.ini", "system", key, "(none)");
    }
    static size_t count(const std::string& text, const std::string& part)
    {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
    static void loseFocus(QWidget* box)
    {
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(box, &out);
    }
};

} // namespace

TEST_F(ShopSessionTest, FloatingBarAppearsWithTheShopAndTheAccountIsSetUp)
{
    ASSERT_TRUE(korvane::testing::waitForShownBar(h(), kShopName));
    SkinnedWindow* window = bar().window();
    EXPECT_EQ(window->size(), QSize(300, 72));
    EXPECT_EQ(korvane::testing::shownText(barUnit<QLabel>("标签EX_主窗口_用户名")->toolTip()), kAccountName);
    const std::string caption = scrambleText(gbk("小李的杂货铺|987654321"), md5Hex(scrambleKeyText));
    EXPECT_EQ(window->windowTitle(), qtText(caption));
    EXPECT_TRUE(waitFor([&] { return !barUnit<QLabel>("图片框EX_主窗口_logo")->pixmap().isNull(); }));
    EXPECT_TRUE(waitFor([&] { return !browserUnit<QLabel>("图片框EX_浏览器_PDD头像")->pixmap().isNull(); }));

    // The browser window took the shop too, and the back office opened in a second view.
    const QString browserCaption = kShopName + QStringLiteral(" - ") + kAccountName;
    EXPECT_TRUE(waitFor([&] { return browserFrame()->windowTitle() == browserCaption; }));
    EXPECT_EQ(h().app().browserWindow().accountLabel()->text(), kShopName);
    EXPECT_EQ(korvane::testing::shownText(h().app().browserWindow().accountLabel()->toolTip()), kAccountName);
    EXPECT_TRUE(waitFor([&] { return h().state().browserCount() == 2; }));

    // The account's storage, and the settings entry points made usable.
    EXPECT_EQ(h().state().accountDir.get(), accountDir());
    EXPECT_TRUE(std::filesystem::is_regular_file(accountDir() / "autoreply.db"));
    EXPECT_TRUE(std::filesystem::is_directory(accountDir() / "log"));
    const std::string log = operationLog();
    EXPECT_EQ(count(log, "    登录    "), 1u);
    EXPECT_EQ(count(log, "    创建数据库成功    "), 1u);
    EXPECT_TRUE(browserUnit<QAction>("菜单_更多_系统设置")->isVisible());
    EXPECT_FALSE(browserUnit<QCheckBox>("选择框EX_浏览器_自动刷新")->isHidden());
    EXPECT_TRUE(browserUnit<QWidget>("选择夹EX_浏览器_自动刷新")->isHidden());  // auto_refresh is off
}

TEST_F(ShopSessionTest, SecondFeedbackOnlyBringsTheBarForward)
{
    FloatingBar* first = &bar();
    FeedbackLabel* label = h().app().browserWindow().accountLabel();
    label->raiseFeedback();
    label->raiseFeedback();
    // The label hands its feedback on through the event queue.
    ASSERT_TRUE(runQueuedCalls());
    EXPECT_EQ(h().app().shopSession().floatingBar(), first);
    // No set-up is left to run: the one bar's is done and its timer stopped.
    EXPECT_FALSE(first->setupTimer().isActive());
    EXPECT_EQ(count(operationLog(), "    登录    "), 1u);
}

TEST_F(ShopSessionTest, RefreshOptionsWriteTheirKeys)
{
    auto* box = browserUnit<QCheckBox>("选择框EX_浏览器_自动刷新");
    auto* page = browserUnit<QWidget>("选择夹EX_浏览器_自动刷新");
    auto* minutes = browserUnit<QLineEdit>("编辑框EX_浏览器_定时刷新");
    auto* lower = browserUnit<QLineEdit>("编辑框EX_浏览器_随机刷新");
    auto* upper = browserUnit<QLineEdit>("编辑框EX_浏览器_随机刷新1");
    // Loaded from the account's (empty) settings: timed mode, only the minutes box usable.
    EXPECT_TRUE(browserUnit<QRadioButton>("单选框EX_浏览器_定时刷新")->isChecked());
    EXPECT_TRUE(minutes->isEnabled());
    EXPECT_FALSE(lower->isEnabled());
    EXPECT_EQ(systemIni("auto_refresh"), "(none)");  // loading wrote nothing

    box->click();
    EXPECT_EQ(systemIni("auto_refresh"), "true");
    EXPECT_FALSE(page->isHidden());

    browserUnit<QRadioButton>("单选框EX_浏览器_随机刷新")->click();
    EXPECT_EQ(systemIni("random_refresh"), "true");
    EXPECT_EQ(systemIni("timed_refresh"), "false");
    EXPECT_FALSE(browserUnit<QRadioButton>("单选框EX_浏览器_定时刷新")->isChecked());
    EXPECT_FALSE(minutes->isEnabled());
    EXPECT_TRUE(upper->isEnabled());

    lower->setText(QStringLiteral("40"));
    loseFocus(lower);
    EXPECT_EQ(lower->text(), QStringLiteral("30"));  // not above the upper bound
    EXPECT_EQ(systemIni("random_refresh_time"), "30");
    upper->setText(QStringLiteral("5"));
    loseFocus(upper);
    EXPECT_EQ(upper->text(), QStringLiteral("30"));
    EXPECT_EQ(systemIni("random_refresh1_time"), "30");

    browserUnit<QRadioButton>("单选框EX_浏览器_定时刷新")->click();
    EXPECT_EQ(systemIni("timed_refresh"), "true");
    minutes->setText(QStringLiteral("5"));
    loseFocus(minutes);
    EXPECT_EQ(minutes->text(), QStringLiteral("10"));
    EXPECT_EQ(systemIni("timed_refresh_time"), "10");

    box->click();
    EXPECT_EQ(systemIni("auto_refresh"), "false");
    EXPECT_TRUE(page->isHidden());
}

TEST_F(ShopSessionTest, KeywordRuleReplyIsTypedIntoTheChatPage)
{
    ASSERT_TRUE(korvane::testing::addKeywordRule(h(), "1", QStringLiteral("发货"), QStringLiteral("亲，今天下午就发货哦")));
    chooseBarMenuItem(bar(), QStringLiteral("菜单_托盘_开启关键词回复"));
    EXPECT_EQ(systemIni("keywords-reply"), "true");
    ASSERT_TRUE(korvane::testing::pressKeyInChatView(h()));

    // Buyer ids are numbers, as the platform's are: the chat page's items are read up to the
    // first "-" after the id.
    h().sim().addBuyer("10001", "小王");
    h().sim().buyerWrites("10001", "请问什么时候发货？");
    const auto reply = waitForReply(h().sim(), "10001");
    ASSERT_TRUE(reply.has_value()) << "no reply reached the buyer; log:\n" << operationLog() << ansiToUtf8(readFileBytes(accountDir() / "keyworderrorlog.txt"));
    EXPECT_EQ(reply->text, "亲，今天下午就发货哦");
    EXPECT_TRUE(waitFor([&] { return operationLog().find("[自动回复]") != std::string::npos; }));
    EXPECT_NE(operationLog().find("    [自动回复]    [小王|请问什么时候发货？|亲，今天下午就发货哦]\r\n"), std::string::npos);
}

TEST_F(ShopSessionTest, UnmatchedMessageIsLoggedAndARandomReplyAnswersIt)
{
    chooseBarMenuItem(bar(), QStringLiteral("菜单_托盘_开启随机回复"));
    EXPECT_EQ(systemIni("random-reply"), "true");
    // A minimised browser window is restored before Enter is pressed.
    browserFrame()->showMinimized();
    ASSERT_TRUE(waitFor([&] { return browserFrame()->isMinimized(); }));
    h().sim().addBuyer("10002", "爱购物的猫");
    h().sim().buyerWrites("10002", "你们家有红色的吗");
    const auto reply = waitForReply(h().sim(), "10002");
    ASSERT_TRUE(reply.has_value()) << "no random reply reached the buyer" << operationLog();
    EXPECT_FALSE(browserFrame()->isMinimized());
    std::vector<std::string> defaults;
    for (const std::string& text : defaultRandomReplies())
        defaults.push_back(ansiToUtf8(text));
    EXPECT_NE(std::find(defaults.begin(), defaults.end(), reply->text), defaults.end()) << reply->text;
    const std::string misses = ansiToUtf8(readFileBytes(accountDir() / "keyworderrorlog.txt"));
    EXPECT_NE(misses.find("    你们家有红色的吗    \r\n"), std::string::npos);
}

TEST_F(ShopSessionTest, DelayedReplySkipsBuyersWithTimeLeft)
{
    chooseBarMenuItem(bar(), QStringLiteral("菜单_托盘_开启延迟回复"));
    EXPECT_EQ(systemIni("delay-reply"), "true");  // threshold 120 seconds
    h().sim().addBuyer("10003", "tb_8812");
    h().sim().addBuyer("10004", "阳光小铺");
    h().sim().buyerWrites("10003", "发货了吗，等了好久", 170);
    h().sim().buyerWrites("10004", "什么时候发货", 30);
    const auto reply = waitForReply(h().sim(), "10004");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->text, "亲，今天下午就发货哦");
    ASSERT_TRUE(waitForPolls(h(), 1));  // one more poll
    EXPECT_FALSE(waitForReply(h().sim(), "10003", 0).has_value());

    // Without the delay the waiting buyer is answered at the next poll.
    chooseBarMenuItem(bar(), QStringLiteral("菜单_托盘_开启延迟回复"));
    EXPECT_EQ(systemIni("delay-reply"), "false");
    EXPECT_TRUE(waitForReply(h().sim(), "10003").has_value());
}

TEST_F(ShopSessionTest, AnsweredBuyersAreNotAnsweredAgain)
{
    // The answered conversations stay listed (the list on one line, without their waiting time)
    // beside the waiting ones; two more polls answer none of them again.
    ASSERT_TRUE(waitForPolls(h(), 2));
    std::map<std::string, int> replies;
    for (const ChatText& reply : h().sim().replies())
        ++replies[reply.buyerId];
    EXPECT_EQ(replies, (std::map<std::string, int>{{"10001", 1}, {"10002", 1}, {"10003", 1}, {"10004", 1}}));
}

TEST_F(ShopSessionTest, BadgeShowsTodaysCount)
{
    auto* badge = barUnit<QAbstractButton>("按钮EX_客服消息");
    const auto shows = [&](const QString& text, int width) {
        return waitFor([&] { return !badge->isHidden() && badge->text() == text && badge->width() == width; });
    };
    EXPECT_TRUE(shows(QStringLiteral("4"), 14));  // the four conversations listed today
    h().sim().setTodayCount(150);
    EXPECT_TRUE(shows(QStringLiteral("99"), 24));
    h().sim().setTodayCount(12);
    EXPECT_TRUE(shows(QStringLiteral("12"), 24));
    h().sim().setTodayCount(0);
    EXPECT_TRUE(waitFor([&] { return badge->isHidden(); }));
    EXPECT_EQ(badge->geometry().topLeft(), QPoint(108, 32));
    h().sim().setTodayCount(std::nullopt);
}

TEST_F(ShopSessionTest, ErrorTextMakesTheChatViewReload)
{
    const int loads = h().sim().chatPageLoads();
    h().sim().showError("网络连接失败");
    EXPECT_TRUE(waitFor([&] { return h().sim().chatPageLoads() > loads; }));
    EXPECT_TRUE(h().waitForChatPage());
}

TEST_F(ShopSessionTest, ChatButtonBringsTheBrowserWindowBackOnTheChatTab)
{
    h().app().browserWindow().switchBrowserTab(2);
    browserFrame()->hide();
    QTest::mouseClick(barUnit<QAbstractButton>("按钮EX_主窗口_客服平台"), Qt::LeftButton);
    EXPECT_TRUE(browserFrame()->isVisible());
    EXPECT_TRUE(h().app().browserWindow().isTabSelected(1));
}

TEST_F(ShopSessionTest, BarOpensTheSettingsAndTheDebuggingWindow)
{
    QTest::mouseClick(barUnit<QAbstractButton>("按钮EX_主窗口_系统设置"), Qt::LeftButton);
    SettingsWindow* settings = h().app().settingsWindows().current();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->window()->isVisible());
    chooseBarMenuItem(bar(), QStringLiteral("菜单_托盘_系统设置"));
    EXPECT_EQ(h().app().settingsWindows().current(), settings);  // one settings window at most
    settings->window()->hide();

    chooseBarMenuItem(bar(), QStringLiteral("菜单_托盘_自动回复调试"));
    ReplyDebugWindow* debug = h().app().replyDebugWindow();
    ASSERT_NE(debug, nullptr);
    EXPECT_TRUE(debug->window()->isVisible());
    chooseBarMenuItem(bar(), QStringLiteral("菜单_托盘_自动回复调试"));
    EXPECT_EQ(h().app().replyDebugWindow(), debug);
}

// Last: another account's sign-in stops the replies for the rest of the program's run.
TEST_F(ShopSessionTest, AnotherAccountSignedInIsNotAnsweredWithTheFirstAccountsRules)
{
    const MerchantProfile first{"店主小李", "小李的杂货铺", {}, "021-12345678", 987654321, {}};
    const MerchantProfile second{"店主小王", "小王的百货店", {}, "010-7654321", 123456789, {}};
    auto* badge = barUnit<QAbstractButton>("按钮EX_客服消息");
    auto* shopLabel = barUnit<QLabel>("标签EX_主窗口_用户名");
    const auto pageShows = [&](const char* condition) {
        return waitFor([&] { return h().runScript(h().chatView(), QString::fromUtf8(condition)).toBool(); });
    };
    // The merchant signs out in the chat view (it shows the login screen, whose info responses
    // report failure), signs in with the account and presses a key in the page.
    const auto signOutAndIn = [&](const MerchantProfile& merchant) {
        h().sim().signOut();
        QtBrowserBridge& bridge = h().app().bridge();
        bridge.loadUrl(h().chatView(), bridge.currentUrl(h().chatView()));
        EXPECT_TRUE(pageShows("document.readyState === 'complete' && !!document.getElementById('login')"));
        h().sim().signIn(merchant);
        EXPECT_TRUE(pageShows("!!document.querySelector('.workspace')"));
        EXPECT_TRUE(pressKeyInChatView(h()));
    };
    // A buyer writes; true once a check has listed the conversation on the badge.
    const auto buyerWrites = [&](const std::string& id, const std::string& text, int listed) {
        h().sim().addBuyer(id, "买家" + id);
        h().sim().buyerWrites(id, text);
        return waitFor([&] { return badge->text() == QString::number(listed); });
    };

    // The same account again, through the login screen's failed answers: still answered.
    const size_t sentBefore = count(operationLog(), "[自动回复]");
    signOutAndIn(first);
    ASSERT_TRUE(buyerWrites("10005", "什么时候发货", 5));
    ASSERT_TRUE(waitForReply(h().sim(), "10005").has_value());
    // The sent line follows once the page has taken the reply.
    ASSERT_TRUE(waitFor([&] { return count(operationLog(), "[自动回复]") == sentBefore + 1; }));
    EXPECT_FALSE(h().state().accountChanged.load());
    EXPECT_EQ(shopLabel->text(), kShopName);

    MessageBoxAnswerer ok(QMessageBox::Ok);
    const size_t sent = count(operationLog(), "[自动回复]");
    const std::string misses = readFileBytes(accountDir() / "keyworderrorlog.txt");
    signOutAndIn(second);
    ASSERT_TRUE(buyerWrites("10006", "发货了吗", 6));
    // Nothing was sent with the first account's rules, nothing went to its logs.
    EXPECT_FALSE(waitForReply(h().sim(), "10006", 3000).has_value());
    EXPECT_EQ(count(operationLog(), "[自动回复]"), sent);
    EXPECT_EQ(readFileBytes(accountDir() / "keyworderrorlog.txt"), misses);
    // The floating bar and a message say so.
    const QString notice = QStringLiteral("账号已更换，请重启Korvane");
    EXPECT_TRUE(waitFor([&] { return shopLabel->text() == notice; }));
    EXPECT_TRUE(waitFor([&] { return !ok.texts().isEmpty(); }));
    ASSERT_EQ(ok.texts().size(), 1);
    EXPECT_TRUE(ok.texts().front().startsWith(QStringLiteral("平台上登录的账号已更换，自动回复已停止。")))
        << ok.texts().front().toStdString();
    EXPECT_TRUE(ok.texts().front().contains(QStringLiteral("“店主小李”")));
    const QString unread = labelsNotReadInFull(bar().window()).join(QLatin1Char(' '));
    EXPECT_FALSE(unread.contains(QStringLiteral("标签EX_主窗口_用户名"))) << unread.toStdString();

    // The first account's settings and rules are neither shown nor changed for this shop.
    QTest::mouseClick(barUnit<QAbstractButton>("按钮EX_主窗口_系统设置"), Qt::LeftButton);
    chooseBarMenuItem(bar(), QStringLiteral("菜单_托盘_自动回复调试"));
    EXPECT_TRUE(waitFor([&] { return ok.texts().size() == 3; }))
        << ok.texts().join(QLatin1Char('\n')).toStdString();
    SettingsWindow* settings = h().app().settingsWindows().current();
    EXPECT_TRUE(!settings || !settings->window()->isVisible());
    chooseBarMenuItem(bar(), QStringLiteral("菜单_托盘_开启关键词回复"));
    EXPECT_EQ(systemIni("keywords-reply"), "true");

    // The first account signing in again changes nothing: still stopped, told once.
    signOutAndIn(first);
    ASSERT_TRUE(buyerWrites("10007", "发货", 7));
    EXPECT_FALSE(waitForReply(h().sim(), "10007", 3000).has_value());
    EXPECT_EQ(shopLabel->text(), notice);
    EXPECT_EQ(ok.texts().size(), 3);
    EXPECT_EQ(count(operationLog(), "[自动回复]"), sent);
}
